/*
 * Tests the scoring-server integration, from the status datagram's bytes up to transfers against a
 * live FTP server. The pure parts come first. BuildStatusDatagram turns a StatusDatagramInput,
 * built by hand or by StatusDatagramFromField from a FieldSnapshot, into 68 big-endian bytes that
 * wordAt reads back. LeadingDecimal, ScoringServerNames and ScoringServerRetry are checked on
 * their own. LinkFixture then drives a ScoringServerLink against FtpServerFixture, a silent
 * listener or a closed port. It pumps events until queued transfers answer through their
 * callbacks, the failures list, the busy record, the prompt or the log. A link must be connected
 * before it queues any transfer.
 */
#include "tests/support/FakeClock.h"
#include "tests/support/FtpServerFixture.h"
#include "tests/support/ScoringLinkFixture.h"
#include "tests/support/Waiting.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TempDir.h"

#include "fcs/app/DataFolders.h"
#include "fcs/app/Preferences.h"
#include "fcs/app/ScoringServerDatagram.h"
#include "fcs/app/ScoringServerFileService.h"
#include "fcs/app/ScoringServerLink.h"
#include "fcs/app/ScoringServerNames.h"
#include "fcs/app/ScoringServerRetry.h"
#include "fcs/schedule/Match.h"
#include "fcs/schedule/ScoringConfig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

constexpr quint32 kLoopback = ScoringLinkFixture::kLoopback;
const QString kUser = ScoringLinkFixture::kUser;
const QString kPassword = ScoringLinkFixture::kPassword;

// ---- status datagram ------------------------------------------------------

qint32 wordAt(const StatusDatagram& bytes, size_t offset)
{
    // Reads the four bytes at offset as one big-endian word, the order the datagram uses. The
    // signed cast keeps negative times such as -12.
    return static_cast<qint32>((quint32(bytes[offset]) << 24) | (quint32(bytes[offset + 1]) << 16)
                               | (quint32(bytes[offset + 2]) << 8) | quint32(bytes[offset + 3]));
}

// Input for an idle tick of match "12": keys 7 and 8, division 1, match type 1, all four positions
// good, and 120 s of teleop enabled. "Robots" has no leading digits and the fourth team is empty,
// so both give team number 0.
StatusDatagramInput idleMatch12()
{
    StatusDatagramInput input;
    input.tick.phase = MatchPhase::Idle;
    input.tick.timeShown = 30000; // autonomousSeconds 30 shown before the match
    input.tick.levels = {StatusGood, StatusGood, StatusGood, StatusGood};
    input.key1 = 7;
    input.key2 = 8;
    input.division = 1;
    input.matchType = 1;
    input.matchNumber = QStringLiteral("12");
    input.teamNames = {QStringLiteral("4242"), QStringLiteral("17"), QStringLiteral("Robots"), QString()};
    input.teleopEnabled = true;
    input.teleopSeconds = 120;
    return input;
}

TEST(StatusDatagramTest, IdleTickOfMatch12SendsTheWholeMatchTimeAndCodes1And0)
{
    const StatusDatagram bytes = BuildStatusDatagram(idleMatch12());
    // The datagram has 17 words. Nine header words sit at offsets 0 to 32, then each of the four
    // positions has a team number and a state, starting at offset 36.
    ASSERT_EQ(bytes.size(), 68u);
    // Network byte order: 1000 is 00 00 03 E8.
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(bytes[2], 0x03);
    EXPECT_EQ(bytes[3], 0xE8);
    EXPECT_EQ(wordAt(bytes, 4), 7);
    EXPECT_EQ(wordAt(bytes, 8), 8);
    EXPECT_EQ(wordAt(bytes, 12), 1);
    EXPECT_EQ(wordAt(bytes, 16), 1);
    // On an idle tick the period word is 1 and the phase code is 0.
    EXPECT_EQ(wordAt(bytes, 20), 1);
    EXPECT_EQ(wordAt(bytes, 24), 0);
    // Idle shows the whole match: the 30000 ms shown plus 120 s of teleop gives 150000.
    EXPECT_EQ(wordAt(bytes, 28), 150000);
    EXPECT_EQ(wordAt(bytes, 32), 12);
    EXPECT_EQ(wordAt(bytes, 36), 4242);
    EXPECT_EQ(wordAt(bytes, 44), 17);
    EXPECT_EQ(wordAt(bytes, 52), 0); // "Robots" has no digits
    EXPECT_EQ(wordAt(bytes, 60), 0);
    // The state words sit at offsets 40, 48, 56 and 64, each following its team number.
    for (size_t t = 0; t < 4; ++t)
        EXPECT_EQ(wordAt(bytes, 40 + 8 * t), 0) << "good is state 0";
}

// One row per phase: the tick's inputs, then the period, phase code and time expected at offsets
// 20, 24 and 28.
struct CodeCase {
    const char* name;
    MatchPhase phase;
    bool inEndGame;
    bool matchEnded;
    bool teleopEnabled;
    qint32 timeShown;
    qint32 period;
    qint32 phaseCode;
    qint32 time;
};

class StatusDatagramCodes : public ::testing::TestWithParam<CodeCase> {};

// Each row starts from the idle input and changes only the phase, the end-game and match-ended
// flags, the shown time and teleopEnabled, so every other word stays as in the idle test.
TEST_P(StatusDatagramCodes, PeriodPhaseAndTime)
{
    const CodeCase& c = GetParam();
    StatusDatagramInput input = idleMatch12();
    input.tick.phase = c.phase;
    input.tick.inEndGame = c.inEndGame;
    input.tick.matchEndedThisTick = c.matchEnded;
    input.tick.timeShown = c.timeShown;
    input.teleopEnabled = c.teleopEnabled;
    const StatusDatagram bytes = BuildStatusDatagram(input);
    EXPECT_EQ(wordAt(bytes, 20), c.period);
    EXPECT_EQ(wordAt(bytes, 24), c.phaseCode);
    EXPECT_EQ(wordAt(bytes, 28), c.time);
}

// Time traces: AutonomousRunning with 12000 shown adds the 120 s of teleop, giving 132000. Waiting
// reports the full 120000 whatever was shown, with teleop enabled or not. TeleopRunning and the
// end game send the shown time unchanged. IdleWithoutTeleop sends only the 30000 shown. Phase code
// 64 comes only from the tick that ended the match; the period is then 4 with inEndGame and 2
// without.
INSTANTIATE_TEST_SUITE_P(
    Phases, StatusDatagramCodes,
    ::testing::Values(
        CodeCase{"AutonomousRunning", MatchPhase::AutonomousRunning, false, false, true, 12000, 1, 1, 132000},
        CodeCase{"AutonomousEnded", MatchPhase::AutonomousEnded, false, false, true, 0, 1, 0, 120000},
        CodeCase{"AutonomousStarting", MatchPhase::AutonomousStarting, false, false, true, 30000, 0, 0, 150000},
        CodeCase{"Waiting", MatchPhase::Waiting, false, false, true, 0, 2, 16, 120000},
        CodeCase{"TeleopRunning", MatchPhase::TeleopRunning, false, false, true, 95000, 2, 17, 95000},
        CodeCase{"EndGame", MatchPhase::TeleopRunning, true, false, true, 20000, 4, 32, 20000},
        CodeCase{"MatchEndsThisTick", MatchPhase::MatchOver, true, true, true, 0, 4, 64, 0},
        CodeCase{"MatchEndsWithoutEndGame", MatchPhase::MatchOver, false, true, true, 0, 2, 64, 0},
        CodeCase{"MatchOver", MatchPhase::MatchOver, false, false, true, 0, 2, 18, 0},
        CodeCase{"TeleopEnded", MatchPhase::TeleopEnded, false, false, true, 0, 0, 0, 0},
        CodeCase{"IdleWithoutTeleop", MatchPhase::Idle, false, false, false, 30000, 1, 0, 30000},
        CodeCase{"WaitingWithoutTeleop", MatchPhase::Waiting, false, false, false, 5000, 2, 16, 120000}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

// Everything the datagram says of the field comes from the field's snapshot.
TEST(StatusDatagramTest, ReadFromTheFieldSnapshot)
{
    FieldSnapshot field;
    field.phase = MatchPhase::TeleopRunning;
    field.inEndGame = true;
    // timeLeftMs is 0 while clockReadingMs is -12, and timeShown comes out as -12, so the
    // datagram's time is taken from clockReadingMs.
    field.timeLeftMs = 0;
    field.clockReadingMs = -12; // a period's last tick may read below 0
    field.matchNumber = QStringLiteral("31b");
    field.matchType = 2;
    field.settings.teleopSeconds = 150;
    const std::array<const char*, 4> teams{"4242", "17", "Robots", ""};
    const std::array<StatusLevel, 4> levels{StatusGood, StatusError, StatusWarning, StatusNone};
    for (size_t t = 0; t < 4; ++t) {
        field.positions[t].team = QString::fromLatin1(teams[t]);
        field.positions[t].statusLevel = levels[t];
    }
    // The e-stop on the fourth position makes its state 3 even though its level is StatusNone.
    field.positions[3].eStop = true;

    // False means this tick did not end the match. Passing true instead yields phase code 64,
    // which is checked at the end.
    StatusDatagramInput input = StatusDatagramFromField(field, false);
    EXPECT_EQ(input.tick.timeShown, -12);
    EXPECT_EQ(input.teleopSeconds, 150);
    const StatusDatagram bytes = BuildStatusDatagram(input);
    EXPECT_EQ(wordAt(bytes, 16), 2);
    EXPECT_EQ(wordAt(bytes, 20), 4) << "the end game";
    EXPECT_EQ(wordAt(bytes, 24), 32);
    EXPECT_EQ(wordAt(bytes, 28), -12);
    // "31b" gives 31 from its leading digits.
    EXPECT_EQ(wordAt(bytes, 32), 31);
    const std::array<qint32, 4> numbers{4242, 17, 0, 0};
    // Expected states: good 0, error 2, warning 1, and 3 for the e-stopped position.
    const std::array<qint32, 4> states{0, 2, 1, 3};
    for (size_t t = 0; t < 4; ++t) {
        EXPECT_EQ(wordAt(bytes, 36 + 8 * t), numbers[t]) << t;
        EXPECT_EQ(wordAt(bytes, 40 + 8 * t), states[t]) << t;
    }
    EXPECT_EQ(wordAt(BuildStatusDatagram(StatusDatagramFromField(field, true)), 24), 64)
        << "the tick that ended the match says so";
}

TEST(StatusDatagramTest, PositionStatesFollowHaltAndLevel)
{
    StatusDatagramInput input = idleMatch12();
    input.tick.levels = {StatusGood, StatusError, StatusWarning, StatusNone};
    input.tick.halted = {true, false, false, false};
    StatusDatagram bytes = BuildStatusDatagram(input);
    EXPECT_EQ(wordAt(bytes, 40), 3) << "halted whatever its level";
    EXPECT_EQ(wordAt(bytes, 48), 2);
    EXPECT_EQ(wordAt(bytes, 56), 1);
    EXPECT_EQ(wordAt(bytes, 64), 0);

    // A halt on any position gives 3, not only on the first.
    input.tick.halted = {false, true, true, true};
    bytes = BuildStatusDatagram(input);
    for (size_t t = 1; t < 4; ++t)
        EXPECT_EQ(wordAt(bytes, 40 + 8 * t), 3);

    input.tick.halted = {};
    input.tick.levels = {4, -1, 0, 0}; // not yet refreshed
    bytes = BuildStatusDatagram(input);
    // Levels outside the known ones give state 0, the same as good.
    EXPECT_EQ(wordAt(bytes, 40), 0);
    EXPECT_EQ(wordAt(bytes, 48), 0);
}

TEST(StatusDatagramTest, LeadingDecimalStopsAtTheFirstNonDigit)
{
    // Only digits from the very start count: a leading space or letter gives 0, an empty string
    // gives 0, and a value too large for 32 bits stops at 2147483647.
    EXPECT_EQ(LeadingDecimal(QStringLiteral("12")), 12);
    EXPECT_EQ(LeadingDecimal(QStringLiteral("12a3")), 12);
    EXPECT_EQ(LeadingDecimal(QStringLiteral(" 12")), 0);
    EXPECT_EQ(LeadingDecimal(QStringLiteral("JRV4242")), 0);
    EXPECT_EQ(LeadingDecimal(QString()), 0);
    EXPECT_EQ(LeadingDecimal(QStringLiteral("99999999999999")), 2147483647);
}

// ---- names and retry schedule ---------------------------------------------

TEST(ScoringServerNamesTest, RemoteNames)
{
    // The match list sits at the root, match logs go under matchlog as the station name plus
    // _JRVMatch.csv, debug logs go under debugLog with .log, and logos go under icons with .png. A
    // team text that could leave its folder gives an empty name instead of a path.
    EXPECT_EQ(ScoringServerNames::MatchList(), QStringLiteral("Matches.txt"));
    EXPECT_EQ(ScoringServerNames::MatchLog(QStringLiteral("FIELD1_020509")),
              QStringLiteral("matchlog/FIELD1_020509_JRVMatch.csv"));
    EXPECT_EQ(ScoringServerNames::DebugLog(QStringLiteral("FIELD1_020509_12_0")),
              QStringLiteral("debugLog/FIELD1_020509_12_0.log"));
    EXPECT_EQ(ScoringServerNames::TeamLogo(QStringLiteral("4242")), QStringLiteral("icons/4242.png"));
    // A team text from a match file never leaves its folder, here or there.
    for (const char* bad : {"", ".", "..", "../4242", "a/b", "a\\b", "a\r\nDELE x"})
        EXPECT_TRUE(ScoringServerNames::TeamLogo(QString::fromLatin1(bad)).isEmpty()) << bad;
}

// The retry starts ready. Each failure doubles the wait from 5000 up to a cap of 120000. An
// attempt is ready exactly delay ms after the failure: one ms earlier it is not. succeeded()
// resets the wait to the first step.
TEST(ScoringServerRetryTest, DelaysDoubleFromFiveSecondsToTwoMinutes)
{
    FakeClock clock;
    ScoringServerRetry retry;
    EXPECT_TRUE(retry.ready(clock.nowMs()));
    const qint32 expected[] = {5000, 10000, 20000, 40000, 80000, 120000, 120000};
    for (const qint32 delay : expected) {
        retry.failed(clock.nowMs());
        EXPECT_EQ(retry.delayMs(), delay);
        clock.advance(delay - 1);
        EXPECT_FALSE(retry.ready(clock.nowMs()));
        clock.advance(1);
        EXPECT_TRUE(retry.ready(clock.nowMs()));
    }
    retry.succeeded();
    retry.failed(clock.nowMs());
    EXPECT_EQ(retry.delayMs(), 5000) << "a success starts over";
}

TEST(ScoringServerRetryTest, SurvivesTheClockWrap)
{
    ScoringServerRetry retry;
    // 2147483000 + 5000 passes the signed 32-bit limit of 2147483647, so the ready time wraps to a
    // negative value. ready must still count exactly 5000 ms across the wrap: 4999 ms later is not
    // ready, 5000 ms later is.
    retry.failed(2147483000);
    EXPECT_FALSE(retry.ready(static_cast<qint32>(2147483000u + 4999u)));
    EXPECT_TRUE(retry.ready(static_cast<qint32>(2147483000u + 5000u)));
}

// ---- the link against a real FTP server -------------------------------------

// Scoring transfers run on workers with their own time-outs: a longer bound.
bool pumpUntil(const std::function<bool()>& done, int boundMs = 10000)
{
    // Forwards to the shared helper with a 10 s default bound. This overload hides the global one
    // inside the namespace, so the tests below get the longer bound.
    return ::pumpUntil(done, boundMs);
}

// Builds on ScoringLinkFixture, which supplies the link, prefs, clock, folders, temp, log, prompt
// and the failures and busy records used below.
struct LinkFixture : ScoringLinkFixture {
    static ScoringServerLink::Options quick() { return Quick(); }
    // Builds the link with the quick options. Tests that read no datagrams keep the default
    // message port 9.
    void make(quint16 ftpPort, quint16 messagePort = 9) { makeLink(ftpPort, messagePort, quick()); }

    // WriteOnly truncates any earlier contents. The ASSERT only returns from this helper.
    void writeLocal(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Counts the log lines that contain part; the tests use it to count the attempts of one
    // upload.
    int logLinesWith(const QString& part) const
    {
        int count = 0;
        for (const QString& line : log.lines)
            count += line.contains(part) ? 1 : 0;
        return count;
    }

    // Waits until the fixture reports the link settled, with no transfer left running or queued.
    bool idle() { return settled(); }
};

TEST_F(LinkFixture, ConnectsAndStreamsTheStatusDatagram)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    UdpCapture capture;
    make(server.port(), capture.port());

    // Before connecting, the status text reports that integration is not possible.
    EXPECT_EQ(link->IntegrationStatusText(), QStringLiteral("Unable to integrate with scoring server 127.0.0.1"));
    ASSERT_TRUE(link->ConnectScoringServer());
    EXPECT_TRUE(link->integrationActive());
    EXPECT_EQ(link->IntegrationStatusText(), QStringLiteral("Connected to Scoring Server at 127.0.0.1."));

    prefs.ssKey1 = 7;
    prefs.ssKey2 = 8;
    prefs.ssDivision = 1;
    FieldSnapshot field;
    field.matchNumber = QStringLiteral("12");
    field.matchType = 1;
    field.clockReadingMs = 30000;
    field.positions[0].team = QStringLiteral("4242");
    // The keys and division are read from prefs when the datagram is sent, so setting them after
    // the connect still counts.
    link->SendStatusDatagram(field, false);
    const QByteArray got = capture.next();
    ASSERT_EQ(got.size(), 68);
    StatusDatagram bytes{};
    std::copy(got.begin(), got.end(), bytes.begin());
    EXPECT_EQ(wordAt(bytes, 0), 1000);
    EXPECT_EQ(wordAt(bytes, 4), 7);
    // 150000 matches the idle unit test: a 30000 ms reading plus the whole teleop period.
    EXPECT_EQ(wordAt(bytes, 28), 150000);
    EXPECT_EQ(wordAt(bytes, 32), 12);
    EXPECT_EQ(wordAt(bytes, 36), 4242);

    link->DisconnectScoringServer();
    EXPECT_FALSE(link->integrationActive());
    link->SendStatusDatagram(field, false);
    // capture.next(100) waits 100 ms; an inactive link must send nothing.
    EXPECT_TRUE(capture.next(100).isEmpty()) << "nothing is sent while inactive";
}

TEST_F(LinkFixture, UploadsTheMatchLogUnderTheStationNameAfterItSettles)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    make(server.port());
    ASSERT_TRUE(link->ConnectScoringServer());

    const QByteArray rows = "\"Match\",\"Team\"\r\n\"12\",\"4242\"\r\n";
    writeLocal(folders.DataPath(265, QStringLiteral("JRVMatch"), 266), rows);
    link->MatchLogWritten();
    // pendingMatchLogUpload holds the clock time when the log was written, and 0 when no upload is
    // pending.
    const qint32 writtenAt = link->pendingMatchLogUpload();
    EXPECT_NE(writtenAt, 0);

    // The upload waits until more than 66 ms have passed since the write: at 66 nothing starts, at
    // 67 it does.
    clock.advance(66);
    link->UploadPendingMatchLog();
    EXPECT_FALSE(link->matchLogUploadRunning()) << "not before more than 66 ms";
    clock.advance(1);
    link->UploadPendingMatchLog();
    EXPECT_TRUE(link->matchLogUploadRunning());
    // While the upload runs, another tick must not queue a second copy.
    link->UploadPendingMatchLog(); // the next tick does not queue it twice
    EXPECT_LE(link->transfersPending(), 1u);
    ASSERT_TRUE(pumpUntil([this] { return !link->matchLogUploadRunning(); }));
    // The remote name carries the station name FIELD1_020509 given to the link.
    EXPECT_EQ(server.read(QStringLiteral("matchlog/FIELD1_020509_JRVMatch.csv")), rows);
    // A finished upload clears the pending time back to 0.
    EXPECT_EQ(link->pendingMatchLogUpload(), 0);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(LinkFixture, UploadsDebugLogsAndLogosIntoTheirFoldersAndFetchesLogosBack)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    make(server.port());
    ASSERT_TRUE(link->ConnectScoringServer());

    const QByteArray debugLog = "00:00:00.000 -1 Start\r\n";
    writeLocal(folders.DataPath(416, QStringLiteral("FIELD1_020509_12_0"), 414), debugLog);
    // The logo contains CR, LF, NUL, 0x1A and 0xFF bytes. Any text-mode translation would change
    // them, so equality below proves a binary transfer.
    QByteArray logo("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    logo += QByteArray(300, '\xFF');
    const QString localLogo = folders.DataPath(278, QStringLiteral("4242"), 181);
    writeLocal(localLogo, logo);

    EXPECT_TRUE(link->UploadDebugLog(QStringLiteral("FIELD1_020509_12_0")));
    EXPECT_TRUE(link->UploadTeamLogo(QStringLiteral("4242")));
    // A team text that could leave its folder gives an empty remote name, so the call returns
    // false and nothing is queued.
    EXPECT_FALSE(link->UploadTeamLogo(QStringLiteral("../4242"))) << "nothing queued for a bad name";
    ASSERT_TRUE(idle());
    EXPECT_EQ(server.read(QStringLiteral("debugLog/FIELD1_020509_12_0.log")), debugLog);
    EXPECT_EQ(server.read(QStringLiteral("icons/4242.png")), logo) << "image mode keeps every byte";

    // The local copy is removed so that the file checked afterwards can only have come from the
    // server.
    ASSERT_TRUE(QFile::remove(localLogo));
    int answers = 0;
    bool fetched = false;
    ASSERT_TRUE(link->FetchTeamLogo(QStringLiteral("4242"), [&](bool ok, const QString&) {
        ++answers;
        fetched = ok;
    }));
    ASSERT_TRUE(pumpUntil([&] { return answers == 1; }));
    EXPECT_TRUE(fetched);
    QFile back(localLogo);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), logo);

    EXPECT_TRUE(link->DeleteTeamLogo(QStringLiteral("4242")));
    ASSERT_TRUE(idle());
    // Delivers any pending completion before the server's copy is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(server.path(QStringLiteral("icons/4242.png"))));
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

TEST_F(LinkFixture, FetchesMatchesTxtShowingBusyAndRefusesEmptyOrBinaryLists)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    make(server.port());
    ASSERT_TRUE(link->ConnectScoringServer());
    const QString local = link->MatchListLocalPath();
    EXPECT_TRUE(local.endsWith(QStringLiteral("Tervana FCS/ScoringServer/MachList.csv")));

    struct Case {
        QByteArray served;
        bool ok;
        const char* message;
    };
    // The good list is served first, so the refused cases after it can check that it stays on
    // disk.
    const QByteArray list = "1|4242|17|3|5|Q\r\n2|9|8|7|6|Q\r\n";
    const Case cases[] = {
        {list, true, ""},
        {QByteArray(), false, "The file Matches.txt on the scoring server is empty."},
        {QByteArray("1|42\0\x01\x02", 7), false, "The file Matches.txt on the scoring server is not a text file."},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(server.write(QStringLiteral("Matches.txt"), c.served));
        busy.clear();
        int answers = 0;
        bool ok = false;
        QString message;
        ASSERT_TRUE(link->FetchMatchList(local, [&](bool good, const QString& text) {
            ++answers;
            ok = good;
            message = text;
        }));
        // Busy is reported as true as soon as the fetch is queued, and as false once it answers,
        // whatever the outcome.
        EXPECT_EQ(busy, std::vector<bool>{true});
        ASSERT_TRUE(pumpUntil([&] { return answers == 1; }));
        EXPECT_EQ(busy, (std::vector<bool>{true, false}));
        EXPECT_EQ(ok, c.ok);
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.message))) << message.toStdString();
        // A refused list leaves the last good copy as it was.
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), list);
    }
    EXPECT_TRUE(failures.isEmpty()) << "operator fetches answer through their own callback";
}

// A list with a configuration block carries the field password: the saved
// copy is its owner's alone from its first byte; a plain list is not.
TEST_F(LinkFixture, AMatchListWithAPasswordLineIsSavedOwnerOnly)
{
    // With umask 022, a file created without explicit permissions gets group and other read. Each
    // case shows whether the save removes them.
    const mode_t oldMask = ::umask(022);
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    make(server.port());
    ASSERT_TRUE(link->ConnectScoringServer());
    const QString local = link->MatchListLocalPath();
    struct Case {
        const char* what;
        QByteArray served;
        QFileDevice::Permissions others;
    };
    const QFileDevice::Permissions none;
    const Case cases[] = {
        {"plain list", "1|4242|17|3|5|Q\r\n", QFileDevice::ReadGroup | QFileDevice::ReadOther},
        {"a team called Passwords", "1|Passwords|17|3|5|Q\r\n", QFileDevice::ReadGroup | QFileDevice::ReadOther},
        {"block with a password", "MajorVersion 3\r\nPassword: field 7\r\nEndConfig\r\n1|4242|17|3|5|Q\r\n", none},
        {"lower case key", "majorversion 3\r\n  password,x\r\nEndConfig\r\n1|4242|17|3|5|Q\r\n", none},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(server.write(QStringLiteral("Matches.txt"), c.served));
        int answers = 0;
        ASSERT_TRUE(link->FetchMatchList(local, [&](bool, const QString&) { ++answers; }));
        ASSERT_TRUE(pumpUntil([&] { return answers == 1; }));
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The list is saved byte for byte whichever permissions it gets.
        EXPECT_EQ(file.readAll(), c.served) << c.what;
        EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), c.others)
            << c.what;
    }
    ::umask(oldMask);
}

TEST_F(LinkFixture, RefusedLoginAsksToTurnIntegrationOffAndMasksThePassword)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    make(server.port());
    prefs.password = QStringLiteral("wrong-one");

    // No keeps integration on. Yes turns it off, and the status text then says so.
    prompt.answers = {Prompt::Answer::No};
    EXPECT_FALSE(link->ConnectAtStartup());
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0], QStringLiteral("Unable to connect to the scoring server 127.0.0.1. Would you like "
                                              "to turn off scoring server integration ?"));
    EXPECT_EQ(prefs.ssIntegration, 1) << "No leaves it set";
    prompt.answers = {Prompt::Answer::Yes};
    EXPECT_FALSE(link->ConnectAtStartup());
    EXPECT_EQ(prefs.ssIntegration, 0);
    EXPECT_EQ(link->IntegrationStatusText(), QStringLiteral("Scoring Server integration is off"));

    // A fetch whose login fails later tells so, without the password.
    prefs.password = kPassword;
    // The password changes only after a good connect, so the failure comes from the fetch's own
    // login.
    ASSERT_TRUE(link->ConnectScoringServer());
    prefs.password = QStringLiteral("wrong-one");
    QString message;
    bool answered = false;
    ASSERT_TRUE(link->FetchFile(QStringLiteral("Matches.txt"), temp.dir.filePath(QStringLiteral("m.txt")),
                                [&](bool ok, const QString& text) {
                                    answered = true;
                                    EXPECT_FALSE(ok);
                                    message = text;
                                }));
    ASSERT_TRUE(pumpUntil([&] { return answered; }));
    // The message gives the host, the user and the port, masks the password as six asterisks, and
    // ends with the refusal reason.
    EXPECT_EQ(message, QString::asprintf("Failed to connect to FTP Server: 127.0.0.1 for user=scorer "
                                         "pass=****** port=%d: login refused by the scoring server",
                                         server.port()));
    for (const QString& line : log.lines + failures + prompt.asked)
        EXPECT_FALSE(line.contains(QStringLiteral("wrong-one")) || line.contains(kPassword)) << line.toStdString();
    // A failed fetch leaves no local file behind.
    EXPECT_FALSE(QFile::exists(temp.dir.filePath(QStringLiteral("m.txt"))));
}

TEST_F(LinkFixture, RefusedUploadIsReportedOnceAndRetriedWithBackOff)
{
    // With this third argument the server accepts the login but refuses the upload, so connect
    // succeeds and the transfer fails.
    FtpServerFixture server(kUser, kPassword, QStringLiteral("elr"));
    ASSERT_TRUE(server.running());
    make(server.port());
    ASSERT_TRUE(link->ConnectScoringServer()) << "the login itself is fine";

    const QString csv = folders.DataPath(265, QStringLiteral("JRVMatch"), 266);
    writeLocal(csv, "\"Match\"\r\n");
    link->MatchLogWritten();
    clock.advance(100);
    link->UploadPendingMatchLog();
    ASSERT_TRUE(pumpUntil([this] { return !link->matchLogUploadRunning(); }));
    // The first failure reaches failures once and the log once.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("Scoring server upload of matchlog/FIELD1_020509_JRVMatch.csv failed: ")))
        << failures[0].toStdString();
    EXPECT_EQ(logLinesWith(QStringLiteral("upload of matchlog")), 1);
    // The refused upload stays queued.
    EXPECT_EQ(link->uploadsWaiting(), 1u) << "still to be sent";
    // Retry state is kept for each remote name.
    const ScoringServerRetry& retry = *link->uploadRetry(QStringLiteral("matchlog/FIELD1_020509_JRVMatch.csv"));

    // Every idle tick asks; only the back-off lets an attempt through.
    const qint32 delays[] = {5000, 10000, 20000};
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(retry.delayMs(), delays[round]);
        for (int tick = 0; tick < 30; ++tick) {
            // Thirty ticks of (delay - 1) / 30 ms stay short of the delay. In the first round 30 ×
            // 166 = 4980 < 5000, so every tick is refused.
            clock.advance((delays[round] - 1) / 30);
            link->UploadPendingMatchLog();
            EXPECT_FALSE(link->matchLogUploadRunning());
        }
        // Jumping to nextAttemptAt lets exactly one attempt through. Each attempt adds one log
        // line while failures stays at one.
        clock.set(retry.nextAttemptAt());
        link->UploadPendingMatchLog();
        EXPECT_TRUE(link->matchLogUploadRunning());
        ASSERT_TRUE(pumpUntil([this] { return !link->matchLogUploadRunning(); }));
        EXPECT_EQ(logLinesWith(QStringLiteral("upload of matchlog")), round + 2);
    }
    EXPECT_EQ(failures.size(), 1) << "shown once, not per attempt";
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\"Match\"\r\n")) << "nothing lost locally";
}

TEST_F(LinkFixture, UnreachableServerFailsTheConnectAndReadConfigAsksBothQuestions)
{
    // Nothing listens on ClosedLoopbackPort, so the connect is refused.
    make(ClosedLoopbackPort());
    EXPECT_FALSE(link->ConnectScoringServer());
    EXPECT_FALSE(link->integrationActive());
    EXPECT_FALSE(link->UploadFile(QStringLiteral("x"), QStringLiteral("x"))) << "no transfers while inactive";

    // Yes to integrating, then Yes to turning integration off after the connect fails.
    prompt.answers = {Prompt::Answer::Yes, Prompt::Answer::Yes};
    EXPECT_FALSE(link->OfferIntegration(kLoopback, 5, 6, ClosedLoopbackPort(), 9));
    ASSERT_EQ(prompt.asked.size(), 2);
    EXPECT_EQ(prompt.asked[0], QStringLiteral("Would you like to integrate with the scoring server ?"));
    EXPECT_TRUE(prompt.asked[1].startsWith(QStringLiteral("Unable to connect to the scoring server 127.0.0.1.")));
    // The keys are stored even though the connect failed, and the division is set to 1.
    EXPECT_EQ(prefs.ssIntegration, 0);
    EXPECT_EQ(prefs.ssKey1, 5);
    EXPECT_EQ(prefs.ssKey2, 6);
    EXPECT_EQ(prefs.ssDivision, 1);

    prompt.answers = {Prompt::Answer::No};
    prefs.ssIntegration = 1;
    // No to the first question turns integration off without a connect attempt, so only one more
    // question is asked.
    EXPECT_FALSE(link->OfferIntegration(kLoopback, 5, 6, 21, 9));
    EXPECT_EQ(prefs.ssIntegration, 0) << "No turns integration off";
    EXPECT_EQ(prompt.asked.size(), 3);
}

TEST_F(LinkFixture, ReadConfigConnectsWhenTheServerAnswers)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    make(ClosedLoopbackPort());
    prefs.ssIntegration = 0;
    prompt.answers = {Prompt::Answer::Yes};
    // One Yes is enough: the connect succeeds, so no second question comes. The FTP port passed in
    // is stored in prefs.
    EXPECT_TRUE(link->OfferIntegration(kLoopback, 1, 2, server.port(), 9));
    EXPECT_EQ(prefs.ssIntegration, 1);
    EXPECT_EQ(prefs.ssFtpPort, server.port());
    EXPECT_TRUE(link->integrationActive());
    // TurnOffIntegration clears both the active link and ssIntegration.
    link->TurnOffIntegration();
    EXPECT_FALSE(link->integrationActive());
    EXPECT_EQ(prefs.ssIntegration, 0);
}

TEST_F(LinkFixture, HungServerNeitherBlocksTheCallerNorShutdown)
{
    // The listener accepts connections but never sends a greeting, so every login against it hangs
    // until its time-out.
    SilentTcpListener silent;
    ASSERT_NE(silent.port(), 0);
    make(silent.port());
    EXPECT_FALSE(link->ConnectScoringServer()) << "the greeting never comes: the connect times out";

    // Active against a real server, then the server hangs.
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    prefs.ssFtpPort = server.port();
    ASSERT_TRUE(link->ConnectScoringServer());
    // Once connected, the port is moved to the silent listener, so the transfers queued next hang.
    prefs.ssFtpPort = silent.port();
    const QString csv = folders.DataPath(265, QStringLiteral("JRVMatch"), 266);
    writeLocal(csv, "\"Match\"\r\n");
    bool answered = false;
    ASSERT_TRUE(link->UploadFile(csv, QStringLiteral("matchlog/x.csv")));
    ASSERT_TRUE(link->FetchTeamLogo(QStringLiteral("4242"), [&](bool, const QString&) { answered = true; }));
    // Both calls return at once with two transfers queued; neither has answered.
    EXPECT_EQ(link->transfersPending(), 2u) << "queued, the caller goes on";
    EXPECT_FALSE(answered);
    link->Shutdown(); // abandons the running transfer and drops the queue
    EXPECT_EQ(link->transfersPending(), 0u);
    // Any late callback would be delivered here; answered must stay false.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered) << "no answers after shutdown";
    EXPECT_FALSE(link->integrationActive());
}

TEST_F(LinkFixture, HungServerTransferEndsWithinItsTimeOutsAndIsReported)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    SilentTcpListener silent;
    make(server.port());
    ASSERT_TRUE(link->ConnectScoringServer());
    // The fetch makes its own connection and meets the silent listener, not the server.
    prefs.ssFtpPort = silent.port();
    QString message;
    bool answered = false;
    ASSERT_TRUE(link->FetchMatchList(link->MatchListLocalPath(), [&](bool ok, const QString& text) {
        answered = true;
        EXPECT_FALSE(ok);
        message = text;
    }));
    // The transfer's own time-outs must end it within the 10 s bound.
    ASSERT_TRUE(pumpUntil([&] { return answered; }, 10000));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Failed to connect to FTP Server: 127.0.0.1 for user=scorer pass=******")));
    // Busy goes from true to false even when the fetch fails.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
}

// Records what the link hands to its message socket.
class RecordingSocket : public ScoringServerSocket {
public:
    // One call to Send: a copy of the bytes and the time-out the link passed.
    struct Sent {
        QByteArray bytes;
        int timeoutMs;
    };
    bool Open(quint32 address, quint16 port) override
    {
        opened = {address, port};
        open = true;
        return true;
    }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    int Send(const void* bytes, int length, int timeoutMs) override
    {
        sent->push_back({QByteArray(static_cast<const char*>(bytes), length), timeoutMs});
        return 0; // stayed unwritable: the link must not care
    }
    // The address and port from the last Open.
    std::pair<quint32, quint16> opened{};
    bool open = false;
    // Points into a vector that the test owns, because the socket itself moves into the link.
    std::vector<Sent>* sent = nullptr;
};

TEST_F(LinkFixture, TheDefaultsAreTwoSecondsThreeAttemptsAndATenMillisecondDatagramWait)
{
    const ScoringServerLink::Options defaults;
    EXPECT_EQ(defaults.connectTimeoutMs, 2000);
    EXPECT_EQ(defaults.connectAttempts, 3);
    EXPECT_EQ(defaults.datagramWaitMs, 10);
    EXPECT_EQ(defaults.firstRetryMs, 5000);
    EXPECT_EQ(defaults.maxRetryMs, 30000) << "pending uploads are tried at least every 30 s";

    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    std::vector<RecordingSocket::Sent> sent;
    auto socket = std::make_unique<RecordingSocket>();
    socket->sent = &sent;
    // The raw pointer stays valid while withSocket owns the socket.
    RecordingSocket* raw = socket.get();
    prefs.username = kUser;
    prefs.password = kPassword;
    ScoringConfig config;
    config.address = kLoopback;
    config.key1 = 3;
    config.key2 = 4;
    config.ftpPort = server.port();
    config.messagePort = 1999;
    ScoringServerLink::Options options = quick();
    // The other options stay quick, but the datagram wait is restored to its default so that the
    // recorded time-out is 10.
    options.datagramWaitMs = ScoringServerLink::Options{}.datagramWaitMs;
    ScoringServerLink withSocket({clock, prompt, log, prefs, folders, QStringLiteral("FIELD1_020509")}, {},
                                 options, std::move(socket));
    // ApplyScoringConfig opens the message socket on the address and message port, sets the
    // division to 1, and points the file service at config.ftpPort.
    ASSERT_TRUE(withSocket.ApplyScoringConfig(config));
    EXPECT_EQ(raw->opened, (std::pair<quint32, quint16>{kLoopback, 1999}));
    EXPECT_EQ(prefs.ssDivision, 1);
    EXPECT_EQ(withSocket.fileServiceSettings().port, server.port());

    FieldSnapshot field;
    field.matchNumber = QStringLiteral("3");
    withSocket.SendStatusDatagram(field, false);
    withSocket.SendStatusDatagram(field, false);
    // Send returns 0 both times, yet both ticks reach the socket: a datagram that was not written
    // is neither retried nor queued.
    ASSERT_EQ(sent.size(), 2u) << "an unsent datagram is dropped, the next tick sends again";
    EXPECT_EQ(sent[0].bytes.size(), 68);
    EXPECT_EQ(sent[0].timeoutMs, 10);
}

TEST_F(LinkFixture, AMissingLocalFileIsReportedAndNothingIsSent)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    make(server.port());
    ASSERT_TRUE(link->ConnectScoringServer());
    // A missing local file returns false and adds one failure starting "Unable to read "; nothing
    // reaches the server.
    EXPECT_FALSE(link->UploadDebugLog(QStringLiteral("never-written"))) << "nothing to queue";
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("Unable to read "))) << failures[0].toStdString();
    EXPECT_FALSE(QFile::exists(server.path(QStringLiteral("debugLog/never-written.log"))));
}

TEST(ScoringFileServiceTest, UrlsEscapeNamesAndStayOnTheServer)
{
    FileServiceSettings settings;
    settings.address = kLoopback;
    settings.port = 8721;
    const ScoringFileService service(settings);
    // A space becomes %20 and # becomes %23, while the path stays under the configured address and
    // port. An empty name gives the root URL.
    EXPECT_EQ(service.url(QStringLiteral("icons/Team 7#.png")), QStringLiteral("ftp://127.0.0.1:8721/icons/Team%207%23.png"));
    EXPECT_EQ(service.url(QString()), QStringLiteral("ftp://127.0.0.1:8721/"));
}

} // namespace
