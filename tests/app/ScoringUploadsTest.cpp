// The scoring server's uploads against a server that fails on purpose: cut
// transfers, stalls, refused logins, a server that is away and comes back, and
// a program that stops with uploads still owed.

#include "tests/support/FakeClock.h"
#include "tests/support/FtpServerFixture.h"
#include "tests/support/ScoringLinkFixture.h"
#include "tests/support/Waiting.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TempDir.h"

#include "fcs/app/DataFolders.h"
#include "fcs/app/Preferences.h"
#include "fcs/app/ScoringServerLink.h"
#include "fcs/app/ScoringUploadQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr quint32 kLoopback = ScoringLinkFixture::kLoopback;
const QString kUser = ScoringLinkFixture::kUser;
const QString kPassword = ScoringLinkFixture::kPassword;
// Remote names as the scoring server stores them, relative to its root; the queue and the fake
// server's read() and path() both take names in this form.
const QString kMatchLog = QStringLiteral("matchlog/FIELD1_020509_JRVMatch.csv");
const QString kDebugLog = QStringLiteral("debugLog/FIELD1_020509_12_0.log");

// Scoring transfers run on workers with their own time-outs: a longer bound.
bool pumpUntil(const std::function<bool()>& done, int boundMs = 10000)
{
    // Delegates to the shared pump with a 10 s default bound instead of the shorter one used
    // elsewhere.
    return ::pumpUntil(done, boundMs);
}

// Builds a CSV with a header of 25 bytes and then count rows of 52 bytes plus the row number's
// digits, each padded with 40 copies of a letter that changes per row; rows(10) is 556 bytes and
// rows(20) is 1096, so distinct counts never compare equal.
QByteArray rows(int count)
{
    QByteArray bytes = "\"Match#\",\"Team\",\"Notes\"\r\n";
    for (int i = 1; i <= count; ++i)
        bytes += QByteArray::number(i) + ",\"4242\",\"" + QByteArray(40, char('a' + i % 26)) + "\"\r\n";
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates any missing parent folders first, since the match log and debug log paths lie in
    // subfolders that may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// ---- the queue on its own -----------------------------------------------------

struct QueueTest : ::testing::Test {
    QTemporaryDir dir;
    QString folder() const { return dir.filePath(QStringLiteral("Outbox")); }
    QString local(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }
    static QByteArray payload(const ScoringUploadQueue::Entry& entry)
    {
        // Reads from sendOffset to the end, so the comparison sees only the payload the entry
        // would send and not whatever precedes it in the entry's file; an open or seek failure
        // yields a marker text that no expected payload equals.
        QFile file(entry.sendPath);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(entry.sendOffset))
            return "(unreadable)";
        return file.readAll();
    }
};

TEST_F(QueueTest, OldestFirstANewerCopyTakesTheWaitingOnesPlaceAndAllOfItSurvivesARestart)
{
    {
        // The two numbers are the back-off bounds this test relies on: an entry that fails at 1000
        // becomes due again at 6000.
        ScoringUploadQueue queue(folder(), 5000, 30000);
        const QString csv = local(QStringLiteral("JRVMatch.csv"), "row 1\r\n");
        ASSERT_EQ(queue.AddUpload(csv, kMatchLog), QString());
        ASSERT_EQ(queue.AddUpload(local(QStringLiteral("a.log"), "debug"), kDebugLog), QString());
        ASSERT_EQ(queue.AddDelete(QStringLiteral("icons/17.png")), QString());

        // The program's file changes and is gone: the queue has its own copy.
        writeFile(csv, "row 1\r\nrow 2\r\n");
        // Queuing the same remote name again replaces the waiting entry's payload in its original
        // position instead of adding a second entry.
        ASSERT_EQ(queue.AddUpload(csv, kMatchLog), QString());
        ASSERT_TRUE(QFile::remove(csv));
        ASSERT_EQ(queue.size(), 3u) << "the match log once, not twice";
        EXPECT_EQ(queue.entries()[0].remoteName, kMatchLog) << "in its first place";
        EXPECT_EQ(payload(queue.entries()[0]), QByteArray("row 1\r\nrow 2\r\n"));

        // An entry on its way is not changed under the worker: a newer copy queues behind.
        queue.Find(queue.entries()[0].number)->sending = true;
        writeFile(csv, "row 1\r\nrow 2\r\nrow 3\r\n");
        ASSERT_EQ(queue.AddUpload(csv, kMatchLog), QString());
        ASSERT_EQ(queue.size(), 4u);
        EXPECT_EQ(payload(queue.entries()[0]), QByteArray("row 1\r\nrow 2\r\n"));
        EXPECT_EQ(payload(queue.entries()[3]), QByteArray("row 1\r\nrow 2\r\nrow 3\r\n"));

        // A source that cannot be read gives a non-empty error text and leaves the queue
        // unchanged.
        EXPECT_FALSE(queue.AddUpload(dir.filePath(QStringLiteral("missing.png")), QStringLiteral("icons/1.png")).isEmpty());
        EXPECT_FALSE(queue.AddFinishedUpload(dir.filePath(QStringLiteral("missing.log")), QStringLiteral("debugLog/1.log")).isEmpty());
        EXPECT_EQ(queue.size(), 4u) << "nothing queued for a file that cannot be read";
        // A finished file is not copied: its entry names it.
        ASSERT_EQ(queue.AddFinishedUpload(local(QStringLiteral("closed.log"), "closed"), QStringLiteral("debugLog/closed.log")), QString());
        // The finished upload points at the caller's file, so that file must stay in place until
        // the entry is sent or removed.
        EXPECT_EQ(queue.entries()[4].sendPath, dir.filePath(QStringLiteral("closed.log")));
    }
    // A stray file in the folder, and an entry cut short as by a power
    // failure, are set aside and named; nothing half is ever sent.
    writeFile(QDir(folder()).filePath(QStringLiteral("000000000099.upload")), "garbage without a header");
    QFile whole(QDir(folder()).filePath(QStringLiteral("000000000002.upload")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    writeFile(QDir(folder()).filePath(QStringLiteral("000000000098.upload")), whole.readAll().chopped(1));

    ScoringUploadQueue again(folder(), 5000, 30000);
    // The five good entries load and the two bad files are counted in unreadable(), not in size().
    ASSERT_EQ(again.size(), 5u);
    EXPECT_EQ(again.unreadable().size(), 2);
    const QStringList expected{kMatchLog, kDebugLog, QStringLiteral("icons/17.png"), kMatchLog,
                               QStringLiteral("debugLog/closed.log")};
    for (size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again.entries()[i].remoteName, expected[static_cast<qsizetype>(i)]);
        // Entry 0 was saved while marked sending; reloading clears the flag so the transfer starts
        // over.
        EXPECT_FALSE(again.entries()[i].sending) << "a transfer cut by the stop goes again";
    }
    EXPECT_EQ(again.entries()[2].action, ScoringUploadQueue::Action::Delete);
    EXPECT_EQ(payload(again.entries()[1]), QByteArray("debug"));
    EXPECT_EQ(again.entries()[4].action, ScoringUploadQueue::Action::UploadInPlace);
    EXPECT_EQ(payload(again.entries()[4]), QByteArray("closed"));

    // A failed entry waits its own back-off; the next one is due instead.
    again.Find(again.entries()[0].number)->retry.failed(1000);
    ScoringUploadQueue::Entry* due = again.NextDue(1000);
    ASSERT_NE(due, nullptr);
    EXPECT_EQ(due->remoteName, kDebugLog);
    EXPECT_EQ(again.NextDue(6000)->remoteName, kMatchLog) << "oldest first once its back-off ran out";

    again.Remove(again.entries()[0].number);
    ASSERT_TRUE(again.AddUpload(local(QStringLiteral("b.log"), "later"), QStringLiteral("debugLog/b.log")).isEmpty());
    // A third queue reading the same folder proves that both the removal and the new entry reached
    // disk, not just the in-memory list.
    ScoringUploadQueue third(folder(), 5000, 30000);
    EXPECT_EQ(third.size(), 5u) << "removal and a new entry stay removed and added";
    EXPECT_GT(third.entries().back().number, third.entries().front().number) << "numbers keep growing";
}

// ---- the link against the fault-injecting server --------------------------------

struct UploadsFixture : ScoringLinkFixture {
    static ScoringServerLink::Options quick()
    {
        ScoringServerLink::Options options = Quick(1);
        // Gives each transfer a 5 s setting so that the stall test's transfers end well inside its
        // 15 s check.
        options.transferSeconds = 5;
        return options;
    }
    void make(quint16 ftpPort, ScoringServerLink::Options options = quick()) { makeLink(ftpPort, 9, options); }
    QString matchLogPath() const { return folders.DataPath(265, QStringLiteral("JRVMatch"), 266); }
    QString debugLogPath() const { return folders.DataPath(416, QStringLiteral("FIELD1_020509_12_0"), 414); }

    // The match log as the idle tick sends it.
    void writeMatchLog(const QByteArray& bytes)
    {
        writeFile(matchLogPath(), bytes);
        // The link is told of the write, the fake clock moves 100 ms, and only then is the pending
        // upload asked for, the order that the idle tick would follow.
        link->MatchLogWritten();
        clock.advance(100);
        link->UploadPendingMatchLog();
    }
    // Moves the clock past every back-off and lets the queue go again.
    void retryNow()
    {
        // Advancing the fake clock alone starts nothing; ServiceUploads must run to notice that a
        // back-off has expired.
        clock.advance(quick().maxRetryMs);
        link->ServiceUploads();
    }
};

// The match's telemetry CSV goes up with the match log only when the
// configuration asks for it, only once its match is over, and only once.
TEST_F(UploadsFixture, TheTelemetryCsvGoesUpWithTheMatchLogOnlyWhenAskedFor)
{
    const QString kFinished = QStringLiteral("Q1-2026-12-13-101500");
    const QString kRunning = QStringLiteral("Q2-2026-12-13-103000");
    const QString remoteFinished = QStringLiteral("telemetry/FIELD1_020509_%1.csv").arg(kFinished);
    const QString remoteRunning = QStringLiteral("telemetry/FIELD1_020509_%1.csv").arg(kRunning);
    // Each pass uses its own server and telemetry folder, and only the preference differs, so the
    // two outcomes can be compared directly.
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked for" : "not asked for");
        FtpServerFixture server(kUser, kPassword);
        ASSERT_TRUE(server.running());
        make(server.port());
        // Set after the link is made, so the link must read this preference when it uploads rather
        // than when it is built.
        prefs.uploadTelemetry = asked ? 1 : 0;
        QTemporaryDir telemetry;
        link->setTelemetryFolder(telemetry.path());
        writeFile(telemetry.filePath(kFinished + ".csv"), "time_s,phase\r\n0.000,autonomous\r\n");
        // The report beside the CSV is what marks the match as over; the running match below has
        // only its CSV.
        writeFile(telemetry.filePath(kFinished + ".html"), "<html></html>");
        // A match still recording: its report is not written yet.
        writeFile(telemetry.filePath(kRunning + ".csv"), "time_s,phase\r\n");
        ASSERT_TRUE(link->ConnectScoringServer());

        writeMatchLog(rows(2));
        ASSERT_TRUE(settled());
        EXPECT_EQ(server.read(kMatchLog), rows(2)) << "the match log as ever";
        EXPECT_EQ(QFile::exists(server.path(remoteFinished)), asked);
        if (asked) {
            EXPECT_EQ(server.read(remoteFinished), QByteArray("time_s,phase\r\n0.000,autonomous\r\n"));
        }
        EXPECT_FALSE(QFile::exists(server.path(remoteRunning))) << "not before its match is over";

        // Another row for the same match: the match log again, the CSV not.
        writeMatchLog(rows(3));
        ASSERT_TRUE(settled());
        EXPECT_EQ(server.read(kMatchLog), rows(3));
        // Counts renames to the CSV's bare file name: with telemetry on it is still 1 after the
        // second match log upload, so the CSV is not sent again.
        EXPECT_EQ(server.countCommands(QStringLiteral("RNTO ") + remoteFinished.section('/', -1)), asked ? 1 : 0);

        // The next match ends: its CSV follows.
        writeFile(telemetry.filePath(kRunning + ".html"), "<html></html>");
        writeMatchLog(rows(4));
        ASSERT_TRUE(settled());
        EXPECT_EQ(QFile::exists(server.path(remoteRunning)), asked);
        // Three match log uploads give three renames; with telemetry on, the two CSVs add two more
        // for 5.
        EXPECT_EQ(server.countCommands(QStringLiteral("RNTO ")), asked ? 5 : 3) << server.commands().join('\n').toStdString();
        // The link is dropped while this pass's server still exists, since the server is destroyed
        // at the end of the loop body and the link outlives it as a fixture member.
        link.reset();
    }
}

TEST_F(UploadsFixture, ACutUploadNeverReplacesTheServersCopy)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    make(server.port());
    ASSERT_TRUE(link->ConnectScoringServer());

    const QByteArray before = rows(10);
    writeMatchLog(before);
    ASSERT_TRUE(settled());
    ASSERT_EQ(server.read(kMatchLog), before);

    // Cut a few hundred bytes in: the complete copy stays.
    const QByteArray after = rows(20);
    // The new table must run well past the 300 byte cut below so that the reset lands
    // mid-transfer.
    ASSERT_GT(after.size(), 600);
    ASSERT_TRUE(server.setFaults(R"({"reset": {"match": "JRVMatch", "after": 300}})"));
    writeMatchLog(after);
    ASSERT_TRUE(settled());
    // The server still holds the 556 byte rows(10) copy, so the cut transfer never replaced it.
    EXPECT_EQ(server.read(kMatchLog), before) << "the server's copy shrank";
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("Scoring server upload of ") + kMatchLog)) << failures[0].toStdString();
    // A failed transfer stays queued and the link reports Failing until it goes through.
    EXPECT_EQ(link->uploadsWaiting(), 1u) << "still owed";
    EXPECT_EQ(link->state(), ScoringServerLink::State::Failing);

    // The server mends; the next attempt replaces the copy whole.
    ASSERT_TRUE(server.setFaults("{}"));
    retryNow();
    ASSERT_TRUE(settled());
    EXPECT_EQ(server.read(kMatchLog), after);
    // No partial file is left under the temporary name once the whole upload has been renamed into
    // place.
    EXPECT_FALSE(QFile::exists(server.path(kMatchLog + QStringLiteral(".part"))));
    EXPECT_EQ(link->uploadsWaiting(), 0u);
    EXPECT_EQ(link->state(), ScoringServerLink::State::Connected);
    // Two renames for three attempts: the first upload and the retry; the cut transfer never
    // reached its rename.
    EXPECT_EQ(server.countCommands(QStringLiteral("RNTO ")), 2);
}

TEST_F(UploadsFixture, AServerAwayAtTheEndOfAMatchGetsItsLogsOnceBackAndIsTriedAtLeastEvery30Seconds)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    make(server.port(), [] {
        ScoringServerLink::Options options = quick();
        // With one connect attempt per service call, each back-off round below makes exactly one
        // attempt, and each attempt adds to the count of failed lines in the log.
        options.connectAttempts = 1;
        return options;
    }());
    ASSERT_TRUE(link->ConnectScoringServer());

    // Stopped after a successful connect, so the uploads below find the server gone rather than
    // never present.
    server.stop();
    writeFile(debugLogPath(), "00:00:00.000 -1 Match 12\r\n");
    ASSERT_TRUE(link->UploadDebugLog(QStringLiteral("FIELD1_020509_12_0")));
    writeMatchLog(rows(3));
    ASSERT_TRUE(settled());
    EXPECT_EQ(link->uploadsWaiting(), 2u);
    EXPECT_EQ(link->state(), ScoringServerLink::State::Failing);
    EXPECT_TRUE(link->StateText().contains(QStringLiteral("2 files to send"))) << link->StateText().toStdString();
    // Two owed uploads and the repeated retries below add no further reports while the link stays
    // failing.
    ASSERT_EQ(failures.size(), 1) << "one report, however many attempts";

    // Back-offs on the program's clock: 5, 10, 20 s, then never more than 30 s.
    const qint32 expected[] = {5000, 10000, 20000, 30000, 30000};
    for (const qint32 delay : expected) {
        EXPECT_EQ(link->serverRetry().delayMs(), delay);
        const int connectsBefore = log.lines.filter(QStringLiteral("failed")).size();
        // One millisecond short of the back-off nothing may start; the next millisecond must start
        // the oldest entry, the debug log.
        clock.advance(delay - 1);
        link->ServiceUploads();
        EXPECT_FALSE(link->uploading()) << "tried before its back-off";
        clock.advance(1);
        link->ServiceUploads();
        EXPECT_TRUE(link->uploadRunning(kDebugLog)) << "not tried once its back-off ran out";
        ASSERT_TRUE(settled());
        // A rising count of failed lines shows a connect was really tried each round, not just the
        // back-off counted.
        EXPECT_GT(log.lines.filter(QStringLiteral("failed")).size(), connectsBefore);
    }
    EXPECT_EQ(failures.size(), 1);

    ASSERT_TRUE(server.start()) << "back on its port";
    retryNow();
    // Waits for both conditions, since the queue can empty just before the last worker finishes.
    ASSERT_TRUE(pumpUntil([this] { return link->uploadsWaiting() == 0 && !link->uploading(); }));
    EXPECT_EQ(server.read(kDebugLog), QByteArray("00:00:00.000 -1 Match 12\r\n"));
    EXPECT_EQ(server.read(kMatchLog), rows(3));
    const QStringList renames = server.commands().filter(QStringLiteral("RNTO "));
    ASSERT_EQ(renames.size(), 2);
    // The debug log was queued before the match log, so its rename comes first.
    EXPECT_TRUE(renames[0].contains(QStringLiteral(".log"))) << "oldest first";
    EXPECT_EQ(link->state(), ScoringServerLink::State::Connected);
}

TEST_F(UploadsFixture, UploadsOwedAtExitAreSentByTheNextRunAndAQueuedFileGoesOnce)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    make(server.port());
    ASSERT_TRUE(link->ConnectScoringServer());
    // Logins are refused from here on, after the link has already connected once.
    ASSERT_TRUE(server.setFaults(R"({"refuseLogin": true})"));

    writeFile(debugLogPath(), "debug 12\r\n");
    ASSERT_TRUE(link->UploadDebugLog(QStringLiteral("FIELD1_020509_12_0")));
    // Three rows while the server refuses: one queued copy, the newest.
    for (int count = 1; count <= 3; ++count) {
        writeMatchLog(rows(count));
        ASSERT_TRUE(settled());
    }
    EXPECT_EQ(link->uploadsWaiting(), 2u);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].endsWith(QStringLiteral(": login refused by the scoring server"))) << failures[0].toStdString();
    EXPECT_TRUE(failures[0].contains(QStringLiteral("user=scorer")));
    EXPECT_EQ(link->problem(), QStringLiteral("login refused by the scoring server for user scorer"));
    // Shutdown with work still owed leaves the queue on disk for the next link built on the same
    // folder.
    link->Shutdown();
    link.reset();
    // The program's own files change after the stop; what was owed is what goes.
    writeFile(matchLogPath(), "not this\r\n");

    ASSERT_TRUE(server.setFaults("{}"));
    // Counts stores from here on only, so that the earlier refused attempts do not affect the
    // total.
    const int storesBefore = server.countCommands(QStringLiteral("STOR "));
    make(server.port());
    // The new link reads the saved queue before it connects.
    EXPECT_EQ(link->uploadsWaiting(), 2u) << "the queue came back from disk";
    ASSERT_TRUE(link->ConnectScoringServer());
    ASSERT_TRUE(pumpUntil([this] { return link->uploadsWaiting() == 0 && !link->uploading(); }));
    EXPECT_EQ(server.read(kDebugLog), QByteArray("debug 12\r\n"));
    EXPECT_EQ(server.read(kMatchLog), rows(3));
    EXPECT_EQ(server.countCommands(QStringLiteral("STOR ")) - storesBefore, 2) << "each file once";
}

TEST_F(UploadsFixture, AStalledUploadEndsWithinItsLimitsAndLaterOnesPassIt)
{
    FtpServerFixture server(kUser, kPassword, QStringLiteral("elradfmw"), 90);
    ASSERT_TRUE(server.running());
    make(server.port());
    ASSERT_TRUE(link->ConnectScoringServer());

    struct Case {
        const char* what;
        qsizetype bytes; // small: all in the socket buffers, the answer never comes;
                         // large: the sender is held back and slows to nothing
    };
    const Case cases[] = {{"answer never comes", 2000}, {"sending held back", 24 * 1024 * 1024}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round's table has a different length, so the match log check below can only pass
        // once this round's upload has arrived.
        const QByteArray table = rows(4 + round++);
        // The fake server stalls any transfer whose name matches debugLog after its first 100
        // bytes.
        ASSERT_TRUE(server.setFaults(R"({"stall": {"match": "debugLog", "after": 100}})"));
        QByteArray debug(c.bytes, 'd');
        writeFile(debugLogPath(), debug);
        ASSERT_TRUE(link->UploadDebugLog(QStringLiteral("FIELD1_020509_12_0")));
        QElapsedTimer stalled;
        stalled.start();
        EXPECT_TRUE(link->uploadRunning(kDebugLog));
        writeMatchLog(table);
        // The match log is queued behind the stalled debug log rather than started on a second
        // connection.
        EXPECT_FALSE(link->matchLogUploadRunning()) << "one upload at a time";

        // The stalled transfer is given up within the response and low-speed limits ...
        ASSERT_TRUE(pumpUntil([this] { return !link->uploadRunning(kDebugLog); }, 20000));
        EXPECT_LT(stalled.elapsed(), 15000);
        // ... and the match log behind it goes at once, while the debug log waits its turn.
        ASSERT_TRUE(pumpUntil([&] { return server.read(kMatchLog) == table; }));
        ASSERT_TRUE(settled());
        ASSERT_NE(link->uploadRetry(kDebugLog), nullptr);
        // The given-up debug log is back in the queue, waiting out its own back-off.
        EXPECT_TRUE(link->uploadRetry(kDebugLog)->waiting());
        EXPECT_FALSE(QFile::exists(server.path(kDebugLog))) << "no partial copy under the real name";

        ASSERT_TRUE(server.setFaults("{}"));
        retryNow();
        ASSERT_TRUE(pumpUntil([this] { return link->uploadsWaiting() == 0 && !link->uploading(); }, 30000));
        // Sizes are compared rather than contents to avoid comparing 24 MiB of data.
        EXPECT_EQ(server.read(kDebugLog).size(), debug.size());
        // Removing the server's copy lets the next round's check that no copy exists start from a
        // clean state.
        ASSERT_TRUE(QFile::remove(server.path(kDebugLog)));
    }
}

TEST_F(UploadsFixture, ARefusedLoginSaysSoWithTheUserName)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(server.setFaults(R"({"refuseLogin": true})"));
    make(server.port());

    EXPECT_FALSE(link->ConnectScoringServer());
    EXPECT_EQ(link->problem(), QStringLiteral("login refused by the scoring server for user scorer"));
    EXPECT_EQ(link->state(), ScoringServerLink::State::Failing);
    // The address in the text is the fixture's loopback server.
    EXPECT_EQ(link->StateText(),
              QStringLiteral("Scoring server 127.0.0.1 failing: login refused by the scoring server for user scorer"));
    const QStringList said = log.lines.filter(QStringLiteral("login refused by the scoring server for user scorer"));
    EXPECT_EQ(said.size(), 1) << log.lines.join('\n').toStdString();
    // No log line may carry the raw server reply code or the password, only the plain-language
    // message.
    for (const QString& line : log.lines)
        EXPECT_FALSE(line.contains(QStringLiteral("530")) || line.contains(kPassword)) << line.toStdString();

    // An unreachable server is told apart from a refusing one.
    prefs.ssFtpPort = ClosedLoopbackPort();
    EXPECT_FALSE(link->ConnectScoringServer());
    EXPECT_TRUE(link->problem().startsWith(QStringLiteral("no answer on port"))) << link->problem().toStdString();

    // Turning integration off in the preferences shows as Off on the next state query, with no
    // call to the link.
    prefs.ssIntegration = 0;
    EXPECT_EQ(link->state(), ScoringServerLink::State::Off);
}

} // namespace
