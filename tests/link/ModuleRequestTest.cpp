// The team entry's module page requests against a scripted HTTP client, on
// the fake clock: which request goes first, what each answer does, the retry
// rule, and that a request in flight never outlives its entry.
#include "fcs/app/Preferences.h"
#include "fcs/link/ModulePages.h"
#include "fcs/link/NxtProtocol.h"
#include "fcs/link/TeamEntry.h"
#include "tests/link/FakeHttpClient.h"
#include "tests/link/SimRobot.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingLog.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace NxtProtocol;

namespace {

// These are the paths as the scripted client records them. The exclusive-use request adds its
// ?acquire= query, which the tests append where they check it.
const QString kExclusive = QStringLiteral("/tervana/exclusiveUse.cgi");
const QString kResult = QStringLiteral("/tervana/TERVANALastErrorByIP.htm");
const QString kDevice = QStringLiteral("/tervana/TERVANADeviceInfo.htm");
const QString kPartial = QStringLiteral("/tervana/TERVANAPartialInfoTerse.htm");
const QString kLogo = QStringLiteral("/nxt/team.gif");

struct Requests : ::testing::Test {
    FakeClock clock;
    RecordingLog log;
    Preferences prefs;
    // The client is shared with the entry through SetHttpClient, so the test scripts answers and
    // reads back the requests the entry made.
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    QTemporaryDir logos;
    std::unique_ptr<TeamEntry> entry;
    int handled = 0;

    void SetUp() override
    {
        // The space and & in this password must reach the module as "Field%201%262".
        prefs.password = QStringLiteral("Field 1&2");
        entry = std::make_unique<TeamEntry>(clock, log, prefs, 1);
        entry->SetHttpClient(http);
        entry->SetModuleName(QStringLiteral("JRV4242"));
        // Nothing listens there: a control link started by a test fails at once.
        entry->moduleAddress = QStringLiteral("127.0.0.100");
        entry->moduleHttpPort = 8080;
        // Stored logos are looked for under the second and third folders. The logo test expects
        // teamlogo/4242.png to be written there.
        entry->logoFolders = {QString(), logos.filePath(QStringLiteral("teamlogo")),
                              logos.filePath(QStringLiteral("teamtimerlogo"))};
        // pageHandled counts answers the entry handled. The test with the entry gone expects it to
        // stay 0.
        entry->pageHandled = [this](TeamEntry&) { ++handled; };
    }
    void TearDown() override
    {
        // A request the test left held is let go first, so that destroying the entry does not wait
        // on it.
        http->release();
        entry.reset();
    }

    // Runs queued calls until no request is in flight (bounded).
    bool settle()
    {
        // Both must hold: the busy bit is clear and the worker has finished, since the bit and the
        // thread can end at different moments. The wait lasts up to 3000 ms.
        return pumpUntil([&] { return !(entry->flags & HTTP_BUSY) && !entry->isHttpWorkerRunning(); }, 3000);
    }
    int count(const QString& line) const { return static_cast<int>(log.lines.count(line)); }
};

// One Update starts the request most due. The order is exclusive use, its result, forced exclusive
// use, the forced result, the device page, partial information, and the logo. Only the unforced
// exclusive request uses a 1500 ms connect time-out with no retries, and HTTP_BUSY starts nothing.
TEST_F(Requests, ScheduleOrder)
{
    struct Case {
        const char* what;
        quint32 flags;
        QString path; // empty: nothing starts
        HttpRequest::Transfer transfer;
        int connectMs, retries;
    } cases[] = {
        {"exclusive first", WANT_EXCLUSIVE | WANT_RESULT | WANT_DEVICE_PAGE,
         kExclusive + QStringLiteral("?acquire=Field%201%262"), HttpRequest::Text, 1500, 0},
        {"then its result", WANT_RESULT | WANT_EXCLUSIVE_FORCE | WANT_DEVICE_PAGE, kResult, HttpRequest::Text, 2000, 3},
        {"forcing holds back the rest", WANT_EXCLUSIVE_FORCE | WANT_RESULT_FORCE | WANT_DEVICE_PAGE,
         kExclusive + QStringLiteral("?acquire=Field%201%262&force"), HttpRequest::Text, 2000, 3},
        {"forced result", WANT_RESULT_FORCE | WANT_DEVICE_PAGE | WANT_LOGO, kResult, HttpRequest::Text, 2000, 3},
        {"device page", WANT_DEVICE_PAGE | WANT_PARTIAL_INFO | WANT_LOGO, kDevice, HttpRequest::Text, 2000, 3},
        {"partial information", WANT_PARTIAL_INFO | WANT_LOGO, kPartial, HttpRequest::Text, 2000, 3},
        {"logo last, as bytes", WANT_LOGO, kLogo, HttpRequest::Bytes, 2000, 3},
        {"busy", WANT_DEVICE_PAGE | HTTP_BUSY, QString(), HttpRequest::Text, 0, 0},
    };
    // Holding keeps each request in flight, so the flags and the log can be checked while it runs.
    http->hold();
    size_t started = 0;
    for (const Case& c : cases) {
        entry->flags = c.flags;
        entry->Update();
        if (c.path.isEmpty()) {
            EXPECT_FALSE(entry->isHttpWorkerRunning()) << c.what;
            continue;
        }
        // waitForRequests counts every request since the client was made, so the expected number
        // grows case by case.
        ASSERT_TRUE(http->waitForRequests(++started)) << c.what;
        const HttpRequest r = http->requests().back();
        EXPECT_EQ(r.url, QStringLiteral("http://127.0.0.100:8080") + c.path) << c.what;
        EXPECT_EQ(r.transfer, c.transfer) << c.what;
        EXPECT_EQ(r.connectTimeoutMs, c.connectMs) << c.what;
        EXPECT_EQ(r.connectRetries, c.retries) << c.what;
        EXPECT_TRUE(entry->flags & HTTP_BUSY) << c.what;
        EXPECT_EQ(entry->flags & c.flags, c.flags) << "the bit stays set while the request runs: " << c.what;
        // One at a time: a second update starts nothing.
        entry->Update();
        EXPECT_EQ(http->requests().size(), started) << c.what;
        EXPECT_TRUE(log.lines.last().startsWith(QStringLiteral("msg 1 4 [Thread "))) << c.what;
        EXPECT_TRUE(log.lines.last().endsWith(ModulePages::UrlForLog(r.url))) << c.what;
        EXPECT_FALSE(log.lines.last().contains(ModulePages::PercentEncode(prefs.password)))
            << "the password stays out of the debug log: " << c.what;
        // Let it end without its answer mattering.
        entry->Reset();
        http->release();
        ASSERT_TRUE(settle());
        http->hold();
        entry->SetModuleName(QStringLiteral("JRV4242"));
        entry->moduleAddress = QStringLiteral("127.0.0.100");
    }
    // With flags due but no module address, Update starts no request.
    entry->flags = WANT_DEVICE_PAGE;
    entry->moduleAddress.clear();
    entry->Update();
    EXPECT_FALSE(entry->isHttpWorkerRunning()) << "no address, no request";
}

// The reply to the exclusive request itself is not checked here. The success text in the result
// reply is what opens the TCP link and clears both wants. handled counts at least one call per
// page answer.
TEST_F(Requests, ConnectTakesExclusiveUseThenTheLink)
{
    http->answerText(kExclusive, QStringLiteral("OK"));
    http->answerText(kResult, QStringLiteral("Exclusive use successfully acquired"));
    entry->Connect(false);
    ASSERT_TRUE(pumpUntil([&] { return count(QStringLiteral("1|Connect TCP")) == 1; }));
    EXPECT_EQ(http->paths(), QStringList({kExclusive + QStringLiteral("?acquire=Field%201%262"), kResult}));
    EXPECT_EQ(entry->flags & (WANT_EXCLUSIVE | WANT_RESULT), 0u);
    EXPECT_FALSE(entry->heldByOther);
    EXPECT_TRUE(entry->moduleInfo.lastError.isEmpty());
    EXPECT_TRUE(log.lines.contains(QStringLiteral("msg 1 6 Exclusive use successfully acquired")));
    EXPECT_GE(handled, 2);
}

TEST_F(Requests, RefusedAndHeldResults)
{
    struct Case {
        const char* what;
        QString reply;
        bool held;
        QString holder;
    } cases[] = {
        {"wrong password", QStringLiteral("Invalid Password"), false, QString()},
        {"held elsewhere", QStringLiteral("Exclusive use already held by 10.0.0.9"), true, QStringLiteral("10.0.0.9")},
    };
    for (const Case& c : cases) {
        http->clearAnswers();
        http->answerText(kExclusive, QStringLiteral("OK"));
        http->answerText(kResult, c.reply);
        entry->Connect(false);
        // The loop waits for the reply to be stored and the request to settle, so the next case's
        // Connect does not meet a busy entry.
        ASSERT_TRUE(pumpUntil([&] { return entry->moduleInfo.exclusiveReply == c.reply && settle(); })) << c.what;
        EXPECT_EQ(count(QStringLiteral("1|Connect TCP")), 0) << c.what;
        EXPECT_FALSE(entry->connected) << c.what;
        EXPECT_EQ(entry->heldByOther, c.held) << c.what;
        EXPECT_EQ(entry->moduleInfo.clientIp, c.holder) << c.what;
        QString text;
        // A refused or held entry reports status 1, with the module's reply as the status text.
        EXPECT_EQ(entry->EvaluateStatus(text, false, MatchPhase::Idle), 1) << c.what;
        EXPECT_EQ(text, c.reply) << "the reply is the status: " << c.what;
    }

    // The operator forces it.
    http->clearAnswers();
    http->answerText(kExclusive, QStringLiteral("OK"));
    http->answerText(kResult, QStringLiteral("Exclusive use successfully acquired"));
    // Requests from the loop above stay recorded, so only those made after this point are
    // compared.
    const size_t before = http->requests().size();
    entry->Connect(true);
    ASSERT_TRUE(pumpUntil([&] { return count(QStringLiteral("1|Connect TCP")) == 1; }));
    const QStringList paths = http->paths().mid(static_cast<qsizetype>(before));
    EXPECT_EQ(paths, QStringList({kExclusive + QStringLiteral("?acquire=Field%201%262&force"), kResult}));
    EXPECT_FALSE(entry->heldByOther);
}

// A time-out leaves the request due and repeats it at the next Update. The link is closed only
// once more than 5000 ms have passed since lastActivity. With lastActivity at t, a retry at t+5000
// closes nothing and one at t+5001 closes the link.
TEST_F(Requests, TimeOutRetriesAndClosesOnlyAfterFiveSilentSeconds)
{
    http->answerError(kExclusive, HttpError::kTimeout);
    entry->lastActivity = clock.nowMs();
    const int closes = count(QStringLiteral("1|Close Connection"));

    // Within 5000 ms of the latest activity: repeated, the link left alone.
    entry->Connect(false);
    ASSERT_TRUE(http->waitForRequests(1));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(entry->flags & WANT_EXCLUSIVE) << "the request stays due";
    EXPECT_EQ(count(QStringLiteral("1|Close Connection")), closes);
    EXPECT_EQ(http->requests().size(), 1u) << "repeated at the next update, not at once";
    clock.advance(5000);
    entry->Update();
    ASSERT_TRUE(http->waitForRequests(2));
    ASSERT_TRUE(settle());
    EXPECT_EQ(count(QStringLiteral("1|Close Connection")), closes) << "5000 ms is not more than 5000 ms";

    // More than 5000 ms without any sign: the link is closed as well.
    clock.advance(1);
    entry->Update();
    ASSERT_TRUE(http->waitForRequests(3));
    ASSERT_TRUE(settle());
    EXPECT_EQ(count(QStringLiteral("1|Close Connection")), closes + 1);
    EXPECT_TRUE(entry->flags & WANT_EXCLUSIVE);

    // Connection aborted and reset count as time-outs; other errors end the request.
    struct Case {
        int error;
        bool retried;
    } cases[] = {{HttpError::kConnectionAborted, true}, {HttpError::kConnectionReset, true},
                 {HttpError::kCannotConnect, false}, {HttpError::kInvalidResponse, false},
                 {HttpError::kNameNotResolved, false}, {HttpError::kInvalidUrl, false}};
    for (const Case& c : cases) {
        http->clearAnswers();
        http->answerError(kDevice, c.error);
        entry->flags = WANT_DEVICE_PAGE;
        // Activity is set to now for each case, so these requests fall inside the 5000 ms window
        // and close no link.
        entry->lastActivity = clock.nowMs();
        entry->Update();
        ASSERT_TRUE(pumpUntil([&] { return !entry->isHttpWorkerRunning() && !(entry->flags & HTTP_BUSY); }));
        EXPECT_EQ((entry->flags & WANT_DEVICE_PAGE) != 0, c.retried) << c.error;
        // An address that makes no page address is told in words, not as a number.
        EXPECT_EQ(entry->moduleInfo.lastError.startsWith(QLatin1String("No page address")),
                  c.error == HttpError::kInvalidUrl)
            << c.error;
        // An error that ends the request is logged with its number and its text.
        if (!c.retried) {
            EXPECT_TRUE(log.lines.contains(QStringLiteral("msg 1 7 Error %1: %2")
                                               .arg(c.error)
                                               .arg(QLatin1String(HttpError::Text(c.error)))))
                << c.error;
        }
    }
}

TEST_F(Requests, PagesFillTheEntry)
{
    // "12.25" becomes moduleBatteryMv 12250 and "5.1" becomes usbMv 5100, through the same
    // volt-to-millivolt parse.
    http->answerText(kDevice, QStringLiteral("\"version\":\"V2.10/x\",\"BatteryVoltage\":\"12.25\",\"USBVoltage\":\"5.1\""));
    entry->flags = WANT_DEVICE_PAGE;
    entry->Update();
    ASSERT_TRUE(pumpUntil([&] { return !(entry->flags & WANT_DEVICE_PAGE) && settle(); }));
    EXPECT_EQ(entry->moduleBatteryMv, 12250);
    EXPECT_EQ(entry->usbMv, 5100);
    EXPECT_EQ(entry->moduleInfo.versionMajor, 2);
    EXPECT_EQ(entry->moduleInfo.versionMinor, 10);

    // The lastError field is a single space, not empty, so no field shifts and the trimmed error
    // is empty. The total is 5 + 1 + 20 + 2 = 28.
    http->answerText(kPartial, QStringLiteral("5;1;20;2;40;900;30;60;NXT; ;11.5;5.0;1;2;3;4;7.5;3.3"));
    entry->flags = WANT_PARTIAL_INFO;
    entry->Update();
    ASSERT_TRUE(pumpUntil([&] { return !(entry->flags & WANT_PARTIAL_INFO) && settle(); }));
    EXPECT_EQ(entry->moduleBatteryMv, 11500);
    EXPECT_EQ(entry->moduleInfo.messageTotal(), 28);
    EXPECT_EQ(entry->moduleInfo.counters, (std::array<qint32, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(entry->moduleInfo.lastError.isEmpty());
}

// After BeginMatchStats, the final reading comes from the partial page if it arrives. Otherwise it
// comes from the counters already known: after a refusal at once, or after three time-outs. Either
// way matchLog fires once, statsState returns to 0 and the want is cleared.
TEST_F(Requests, MatchEndReadingComesOnceWhateverHappens)
{
    struct Case {
        const char* what;
        std::vector<int> errors; // the answers in turn; 0 the page
        qint32 endTotal;
    } cases[] = {
        {"the page", {0}, 40},
        {"a refusal: figures from what is known", {HttpError::kCannotConnect}, 10},
        {"time-outs give up after three", {HttpError::kTimeout, HttpError::kTimeout, HttpError::kTimeout}, 10},
    };
    for (const Case& c : cases) {
        http->clearAnswers();
        for (const int error : c.errors) {
            if (error == 0)
                http->answerText(kPartial, QStringLiteral("40;0;0;0;0;0;0;0;NXT; ;12.0;5.0;0;0;0;0;0;0"));
            else
                http->answerError(kPartial, error);
        }
        int reported = 0;
        entry->matchLog = [&reported](TeamEntry&) { ++reported; };
        // This is set in every case, so the known total is 10 even after the first case's page
        // stored 40. That page's other counters are 0.
        entry->moduleInfo.nAutonomous = 10;
        entry->BeginMatchStats();
        entry->statsState = 2;
        entry->lastActivity = clock.nowMs();
        entry->flags = WANT_PARTIAL_INFO;
        // Two more Updates than scripted answers show that no second reading or report follows.
        for (size_t i = 0; i < c.errors.size() + 2; ++i) {
            entry->Update();
            pumpUntil([&] { return !entry->isHttpWorkerRunning() && !(entry->flags & HTTP_BUSY); });
        }
        EXPECT_EQ(reported, 1) << c.what;
        EXPECT_EQ(entry->statsState, 0) << c.what;
        EXPECT_EQ(entry->endTotal, c.endTotal) << c.what;
        EXPECT_EQ(entry->flags & WANT_PARTIAL_INFO, 0u) << c.what;
    }
}

TEST_F(Requests, FiguresFromCountersAtTheLimitStayDefined)
{
    // The start total is taken at the lowest int. At the end, two counters at the highest int push
    // both the total and the difference from the start past the int range, and both clamp to
    // 2147483647.
    entry->moduleInfo.nAutonomous = -2147483647 - 1;
    entry->BeginMatchStats();
    entry->moduleInfo.nAutonomous = 2147483647;
    entry->moduleInfo.nTeleOp = 2147483647;
    entry->messagesSent = 5;
    entry->TakeFinalReading();
    EXPECT_EQ(entry->endTotal, 2147483647);
    EXPECT_EQ(entry->receivedDuringMatch, 2147483647);
    EXPECT_EQ(entry->lostDuringMatch, 0) << "never derived from the module's counters";
}

TEST_F(Requests, LogoIsStoredAndApproved)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(qRgb(9, 99, 199));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The logo is answered as raw bytes with status 200. The entry decodes them as an image and
    // logs them as hex.
    http->answer(kLogo, {HttpError::kNone, 200, {}, png});
    int stored = 0;
    entry->timerLogoStored = [&stored](TeamEntry&) { ++stored; };

    entry->flags = WANT_LOGO;
    entry->Update();
    ASSERT_TRUE(pumpUntil([&] { return !(entry->flags & WANT_LOGO) && settle(); }));
    EXPECT_FALSE(entry->logo.isNull());
    EXPECT_EQ(entry->logo.pixel(0, 0), qRgb(9, 99, 199));
    EXPECT_TRUE(entry->logoWritten);
    EXPECT_FALSE(entry->logoOnTimer);
    EXPECT_TRUE(entry->displayDirty);
    EXPECT_EQ(stored, 0) << "not approved yet";
    EXPECT_TRUE(log.lines.contains(QStringLiteral("dump 1 6 ") + QString::fromLatin1(png.toHex())));

    // Once the stored file is also in the timer folder, the next logo answer sets logoOnTimer and
    // calls timerLogoStored once.
    QFile::copy(logos.filePath(QStringLiteral("teamlogo/4242.png")), logos.filePath(QStringLiteral("teamtimerlogo/4242.png")));
    entry->flags = WANT_LOGO;
    entry->Update();
    ASSERT_TRUE(pumpUntil([&] { return !(entry->flags & WANT_LOGO) && settle(); }));
    EXPECT_TRUE(entry->logoOnTimer);
    EXPECT_EQ(stored, 1);
}

// The success reply arrives after the Reset, so it must not open a link, and Reset leaves no flags
// set.
TEST_F(Requests, ResetForgetsTheRequestInFlight)
{
    http->hold();
    http->answerText(kResult, QStringLiteral("Exclusive use successfully acquired"));
    entry->flags = WANT_RESULT;
    entry->Update();
    ASSERT_TRUE(http->waitForRequests(1));
    entry->Reset();
    http->release();
    pumpFor(100);
    EXPECT_EQ(count(QStringLiteral("1|Connect TCP")), 0) << "the result belonged to the module before the reset";
    EXPECT_EQ(entry->flags, 0u);
}

TEST_F(Requests, EntryGoneWhileARequestRuns)
{
    http->hold();
    entry->flags = WANT_DEVICE_PAGE;
    entry->Update();
    ASSERT_TRUE(http->waitForRequests(1));
    // The entry is destroyed while its request is held. Once released, the answer reaches nothing,
    // so handled stays 0.
    entry.reset(); // cancels and joins; nothing calls back into it afterwards
    http->release();
    pumpFor(50);
    EXPECT_EQ(handled, 0);
}

// RequestReset made during a request does not clear the module name until that request has ended.
TEST_F(Requests, RequestResetWaitsForTheRequest)
{
    http->hold();
    http->answerText(kDevice, QStringLiteral("\"status\":\"x\""));
    entry->flags = WANT_DEVICE_PAGE;
    entry->Update();
    ASSERT_TRUE(http->waitForRequests(1));
    entry->RequestReset();
    EXPECT_FALSE(entry->moduleName.isEmpty()) << "not while the request runs";
    http->release();
    ASSERT_TRUE(pumpUntil([&] { return entry->moduleName.isEmpty(); }));
}
}
