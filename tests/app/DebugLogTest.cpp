/*
 * Tests DebugLog, which writes a CR LF text log through a background writer: the startup log and
 * its header, line formats with time of day and elapsed seconds, how repeated ticks are counted,
 * hex dump layouts, the purge age rule, per-match rotation with uploads, never reusing an existing
 * file, and going on in a new file at a size limit. Most tests share a fixture that builds a temp
 * folder tree, a fake elapsed-time clock and a fixed wall clock, and hands all three to the log. A
 * test must call Flush (or destroy the log) before reading a file, because lines reach the disk
 * only once the writer has caught up.
 */
#include "tests/support/FakeClock.h"
#include "tests/support/TempDir.h"

#include "fcs/app/DataFolders.h"
#include "fcs/app/DebugLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Members are built in declaration order, so clock, wall and folders exist before log takes
// references to them, and they are destroyed after it.
struct DebugLogFixture : ::testing::Test {
    TempFolders temp;
    FakeClock clock;
    // The wall clock reads 14:05:09, which the header shows as 02:05:09 PM and each line prefix as
    // 02:05:09 on a 12-hour clock.
    FixedWallClock wall{QDateTime(QDate(2026, 12, 11), QTime(14, 5, 9))};
    DataFolders folders{temp.folders()};
    DebugLog log{clock, wall, folders};

    QStringList lines()
    {
        // Flushes first so every queued line is on disk before the file is read.
        log.Flush();
        QFile file(log.filePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Fails if any LF lacks a CR before it, since the CR LF count must then fall short of the
        // LF count.
        EXPECT_FALSE(bytes.contains("\n") && bytes.count("\r\n") != bytes.count("\n"))
            << "every line ends with CR LF";
        QString text = QString::fromLatin1(bytes);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QStringList all = text.split(QLatin1Char('\n'));
        // The final CR LF leaves one empty piece after the split: "A\r\nB\r\n" becomes ["A", "B",
        // ""], and then ["A", "B"].
        if (!all.isEmpty() && all.back().isEmpty())
            all.removeLast();
        return all;
    }
};

TEST_F(DebugLogFixture, StartupLogGoesToDocumentsAndStartsWithTheHeader)
{
    log.setIdentity(QStringLiteral("FIELD1_020509"));
    // The file is the given name plus ".log" in the documents branch of the temp tree.
    ASSERT_TRUE(log.OpenDebugLog(420, QStringLiteral("2026-Dec-11-14-05-09")));
    EXPECT_EQ(log.filePath(), temp.dir.filePath("documents/Tervana FCS/DebugLog/2026-Dec-11-14-05-09.log"));
    const QStringList all = lines();
    ASSERT_EQ(all.size(), 1);
    // The header goes on past the time, so only its start is checked.
    EXPECT_TRUE(all[0].startsWith(QStringLiteral("LOG START on FIELD1_020509 at Friday 11-Dec-2026 02:05:09 PM ")))
        << all[0].toStdString();
    // A second open while a log is open returns false.
    EXPECT_FALSE(log.OpenDebugLog(420, QStringLiteral("other"))) << "one log at a time";
}

TEST_F(DebugLogFixture, TicksAreCoalescedBeforeTheNextLine)
{
    ASSERT_TRUE(log.OpenDebugLog(420, QStringLiteral("ticks")));
    // 1234 ms on the fake clock shows as 1.234 elapsed seconds on each line.
    clock.advance(1234);
    // Three ticks are only counted; the next event first writes them as one plural line, "-1 3
    // Timer Ticks".
    for (int i = 0; i < 3; ++i)
        log.LogTick(-1, QStringLiteral("Timer Tick"));
    log.LogEvent(-1, QStringLiteral("Start Match Requested"));
    // A lone tick followed by an event is written as its text alone, with no count.
    log.LogTick(-1, QStringLiteral("Timer Tick"));
    log.LogEvent(2, QStringLiteral("Halt Requested"));
    // This tick is still held when lines() runs, so it reaches the file only through Flush.
    log.LogTick(1, QStringLiteral("Connect"));
    const QStringList all = lines();
    ASSERT_EQ(all.size(), 6);
    EXPECT_EQ(all[1], QStringLiteral("02:05:09: 1.234  -1 3 Timer Ticks"));
    EXPECT_EQ(all[2], QStringLiteral("02:05:09: 1.234  *    Start Match Requested"));
    EXPECT_EQ(all[3], QStringLiteral("02:05:09: 1.234  -1 Timer Tick"));
    EXPECT_EQ(all[4], QStringLiteral("02:05:09: 1.234  2    Halt Requested"));
    EXPECT_EQ(all[5], QStringLiteral("02:05:09: 1.234  1    Connect"));
}

TEST_F(DebugLogFixture, MessageAndDumpLines)
{
    ASSERT_TRUE(log.OpenDebugLog(420, QStringLiteral("messages")));
    // 61005 ms shows as 61.005 seconds, not folded into minutes.
    clock.advance(61005);
    log.LogMessage(3, LogSink::FromBrickOdd, QStringLiteral("Battery"));
    const char bytes[] = {0x02, 0x0b, 0x00, char(0xa6), 0x1c};
    // Dump lines carry a colon after the elapsed time and the bytes as lowercase two-digit hex,
    // separated by spaces.
    log.LogDump(0, LogSink::ToModule, QByteArrayView(bytes, 5));
    const QStringList all = lines();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[1], QStringLiteral("02:05:09: 61.005  3 ?N>? Battery"));
    EXPECT_EQ(all[2], QStringLiteral("02:05:09: 61.005 : 0 >T 02 0b 00 a6 1c"));
}

TEST_F(DebugLogFixture, TimeOfDayFollowsTheWallClockLineByLine)
{
    // The time of day is formatted once a second; a new second shows at once.
    ASSERT_TRUE(log.OpenDebugLog(420, QStringLiteral("seconds")));
    log.LogEvent(-1, QStringLiteral("a"));
    // 900 ms later is still the same second, so the prefix stays the same.
    wall.set(QDateTime(QDate(2026, 12, 11), QTime(14, 5, 9, 900)));
    log.LogEvent(-1, QStringLiteral("b"));
    wall.set(QDateTime(QDate(2026, 12, 11), QTime(14, 5, 10)));
    log.LogEvent(-1, QStringLiteral("c"));
    // 23:59:59 prints as 11:59:59 with no AM or PM in the line prefix.
    wall.set(QDateTime(QDate(2026, 12, 11), QTime(23, 59, 59)));
    log.LogEvent(-1, QStringLiteral("d"));
    const QStringList all = lines();
    ASSERT_EQ(all.size(), 5);
    EXPECT_TRUE(all[1].startsWith(QStringLiteral("02:05:09: "))) << all[1].toStdString();
    EXPECT_TRUE(all[2].startsWith(QStringLiteral("02:05:09: "))) << all[2].toStdString();
    EXPECT_TRUE(all[3].startsWith(QStringLiteral("02:05:10: "))) << all[3].toStdString();
    EXPECT_TRUE(all[4].startsWith(QStringLiteral("11:59:59: "))) << all[4].toStdString();
}

TEST_F(DebugLogFixture, ClosedLogWritesNothingAndDropsTicks)
{
    log.LogTick(-1, QStringLiteral("Timer Tick"));
    log.LogEvent(-1, QStringLiteral("lost"));
    // Ticks are not counted while no log is open, so none wait for the next one.
    EXPECT_EQ(log.pendingTicks(), 0);
    EXPECT_FALSE(log.isOpen());
}

// An orderly end (a normal exit, SIGTERM) destroys the log: what was logged
// up to then is in the file, the last line whole, however far the writer was behind.
TEST(DebugLogShutdown, EveryLineLoggedBeforeTheLogIsDestroyedIsInTheFile)
{
    TempFolders temp;
    FakeClock clock;
    FixedWallClock wall;
    DataFolders folders{temp.folders()};
    QString path;
    constexpr int kLines = 2000;
    {
        // The log is destroyed at the end of this block without any Flush call, so everything in
        // the file comes from destruction alone.
        DebugLog log(clock, wall, folders);
        ASSERT_TRUE(log.OpenDebugLog(420, QStringLiteral("shutdown")));
        path = log.filePath();
        for (int i = 0; i < kLines; ++i)
            log.LogEvent(-1, QStringLiteral("line %1").arg(i));
        // No line was discarded by the queue, even with 2000 lines logged in a row.
        EXPECT_EQ(log.droppedLines(), 0u);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_EQ(text.count("*    line "), kLines);
    // The file ends with the last line and its CR LF, so the final write was not cut short.
    EXPECT_TRUE(text.endsWith(QByteArray("*    line ") + QByteArray::number(kLines - 1) + "\r\n"));
}

// Ticks still being counted when a log ends are written to that log, not
// dropped and not carried into the next one.
TEST(DebugLogShutdown, TicksCountedWhenTheLogEndsAreWrittenToIt)
{
    TempFolders temp;
    FakeClock clock;
    FixedWallClock wall;
    DataFolders folders{temp.folders()};
    QString startupPath;
    QString firstMatchPath;
    QString secondMatchPath;
    {
        DebugLog log(clock, wall, folders);
        // Per-match files open only while integration is active.
        log.setIntegrationActive(true);
        const QString first = QStringLiteral("Q1");
        log.RotateMatchLog(&first);
        ASSERT_TRUE(log.isOpen());
        firstMatchPath = log.filePath();
        for (int i = 0; i < 4; ++i)
            log.LogTick(-1, QStringLiteral("Timer Tick"));
        const QString second = QStringLiteral("Q2");
        // Rotating writes the four held ticks into the first match file before it closes.
        log.RotateMatchLog(&second);
        ASSERT_TRUE(log.isOpen());
        secondMatchPath = log.filePath();
        log.LogTick(-1, QStringLiteral("Timer Tick"));
        // These two ticks are still held when the log is destroyed and must land in the second
        // file.
        log.LogTick(-1, QStringLiteral("Timer Tick"));
    }
    auto text = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    };
    const QByteArray first = text(firstMatchPath);
    const QByteArray second = text(secondMatchPath);
    EXPECT_TRUE(first.endsWith(" -1 4 Timer Ticks\r\n")) << first.toStdString();
    EXPECT_TRUE(second.endsWith(" -1 2 Timer Ticks\r\n")) << second.toStdString();
    // The count from the first file is not carried into the second.
    EXPECT_FALSE(second.contains("4 Timer Ticks"));
}

TEST(DebugLogHex, ThreeLayouts)
{
    auto buffer = [](int n) {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b.append(char(i));
        return b;
    };
    // Each wrapped row starts with a newline and 14 spaces.
    const QString pad = QStringLiteral("\n") + QString(14, QLatin1Char(' '));

    // Up to 34 bytes stay on one line with no offsets.
    const QString h20 = DebugLog::HexText(buffer(20));
    EXPECT_FALSE(h20.contains('\n'));
    EXPECT_TRUE(h20.startsWith(QStringLiteral("00 01 02")));
    EXPECT_TRUE(h20.endsWith(QStringLiteral("12 13")));

    // 40 bytes wrap at 16 per row, giving rows 00–0f, 10–1f and 20–27, which makes two newlines
    // and no offsets.
    const QString h40 = DebugLog::HexText(buffer(40));
    EXPECT_EQ(h40.count('\n'), 2);
    EXPECT_TRUE(h40.contains(QStringLiteral("0f") + pad + QStringLiteral("10 11")));
    EXPECT_TRUE(h40.contains(QStringLiteral("1f") + pad + QStringLiteral("20 21")));
    EXPECT_FALSE(h40.contains(QStringLiteral(": ")));

    // 64 bytes get a four-digit hex offset at the start of each 16-byte row.
    const QString h64 = DebugLog::HexText(buffer(64));
    EXPECT_TRUE(h64.startsWith(QStringLiteral("0000: 00 01")));
    EXPECT_TRUE(h64.contains(pad + QStringLiteral("0010: 10 11")));
    EXPECT_TRUE(h64.contains(pad + QStringLiteral("0020: 20")));
    EXPECT_TRUE(h64.contains(pad + QStringLiteral("0030: 30")));
    EXPECT_TRUE(h64.endsWith(QStringLiteral("3e 3f")));

    // 34 bytes stay on one line; 35 break.
    EXPECT_FALSE(DebugLog::HexText(buffer(34)).contains('\n'));
    EXPECT_TRUE(DebugLog::HexText(buffer(35)).contains('\n'));
    EXPECT_TRUE(DebugLog::HexText({}).isEmpty());
}

TEST(DebugLogPurge, AgeRule)
{
    // Ages are in seconds; the table pins both sides of the seven-day mark, and exactly seven days
    // is still kept.
    const qint64 day = 86400;
    struct Case {
        qint64 age;
        bool purge;
    };
    for (const Case c : {Case{3 * day, false}, Case{7 * day - 1, false}, Case{7 * day, false},
                         Case{7 * day + 3600, false}, Case{7 * day + 1, true},
                         Case{7 * day + 3599, true}, Case{8 * day, true}, Case{10 * day, true}})
        EXPECT_EQ(DebugLog::IsPurgeAge(c.age), c.purge) << c.age;
}

TEST_F(DebugLogFixture, PurgeDeletesOnlyOldStartupLogs)
{
    const QString folder = folders.FolderPath(420);
    const QDateTime now = wall.now();
    struct File {
        const char* name;
        qint64 ageSeconds;
        bool kept;
    };
    // Only .log files past the age rule go; ten.txt stays at the same age because of its
    // extension.
    const File files[] = {{"three.log", 3 * 86400, true},
                          {"seven.log", 7 * 86400 + 77, false},
                          {"ten.log", 10 * 86400, false},
                          {"ten.txt", 10 * 86400, true}};
    for (const File& f : files) {
        QFile file(folder + '/' + f.name);
        // The data is written and the file closed first, so flushing the write cannot move the
        // modification time set below.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(now.addSecs(-f.ageSeconds), QFileDevice::FileModificationTime);
        file.close();
    }
    // Birth times cannot be set here, so the test ages files by their write time.
    log.setCreationTime([](const QFileInfo& info) { return info.lastModified(); });
    log.PurgeDebugLogs();
    for (const File& f : files)
        EXPECT_EQ(QFile::exists(folder + '/' + f.name), f.kept) << f.name;
}

TEST_F(DebugLogFixture, PerMatchLogsRotateOnlyWithIntegration)
{
    QStringList uploads;
    log.setIdentity(QStringLiteral("FIELD1_020509"));
    log.setUploader([&](const QString& local, const QString& remote) { uploads << local + '>' + remote; });
    const QString match = QStringLiteral("12");
    // Without integration, rotating opens nothing.
    log.RotateMatchLog(&match);
    EXPECT_FALSE(log.isOpen()) << "no per-match log without integration";

    log.setIntegrationActive(true);
    log.RotateMatchLog(&match);
    ASSERT_TRUE(log.isOpen());
    // Per-match files go in the local branch, named identity, match and a rotation count that
    // starts at 0.
    EXPECT_EQ(log.filePath(), temp.dir.filePath("local/Tervana FCS/DebugLog/FIELD1_020509_12_0.log"));
    log.RotateMatchLog(&match);
    // Rotating again for the same match raises the count to 1.
    EXPECT_TRUE(log.filePath().endsWith(QStringLiteral("FIELD1_020509_12_1.log")));
    log.Flush(); // the finished file goes up once the writer has written it
    ASSERT_EQ(uploads.size(), 1);
    // The remote name is "debugLog/" plus the local file name.
    EXPECT_TRUE(uploads[0].endsWith(QStringLiteral(">debugLog/FIELD1_020509_12_0.log")));
    // Closing finishes the last file, which uploads after the next Flush.
    log.CloseMatchLog();
    EXPECT_FALSE(log.isOpen());
    log.Flush();
    EXPECT_EQ(uploads.size(), 2);
}

// A restart within the same second as a crash: the crashed run's log stays
// whole and the new run writes beside it.
TEST_F(DebugLogFixture, AnExistingLogIsNeverReusedOrEmptied)
{
    const QString name = QStringLiteral("2026-Dec-11-14-05-09");
    ASSERT_TRUE(log.OpenDebugLog(420, name));
    log.LogEvent(-1, QStringLiteral("the crashed run's last words"));
    const QString crashed = log.filePath();

    DebugLog restarted{clock, wall, folders};
    ASSERT_TRUE(restarted.OpenDebugLog(420, name));
    // The name is taken, so the new run gets "-2", and a third run gets "-3"; the first file is
    // neither opened again nor emptied.
    EXPECT_EQ(restarted.filePath(), folders.FolderPath(420) + "/" + name + "-2.log");
    DebugLog third{clock, wall, folders};
    ASSERT_TRUE(third.OpenDebugLog(420, name));
    EXPECT_TRUE(third.filePath().endsWith(name + "-3.log"));

    // Flushes the first log so its line is on disk before it is read.
    log.Flush();
    QFile file(crashed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("the crashed run's last words"));
}

TEST_F(DebugLogFixture, ALogAtItsSizeLimitGoesOnInANewFile)
{
    // Once a file passes 400 bytes it ends with a pointer line and logging goes on in the next
    // free "-N" name.
    log.setSizeLimit(400);
    ASSERT_TRUE(log.OpenDebugLog(420, QStringLiteral("long")));
    const QString first = log.filePath();
    for (int i = 0; i < 12; ++i)
        log.LogEvent(-1, QStringLiteral("event %1 with some words").arg(i));
    const QString second = log.filePath();
    EXPECT_TRUE(second.endsWith(QStringLiteral("/long-2.log"))) << second.toStdString();
    ASSERT_TRUE(log.isOpen());
    log.Flush();
    // 120 bytes leaves room for the one line that may cross the limit.
    EXPECT_LE(QFileInfo(first).size(), 400 + 120) << "one line past the limit at most";

    QFile a(first);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    const QByteArray firstText = a.readAll();
    EXPECT_TRUE(firstText.trimmed().endsWith("Log continues in long-2.log (size limit 400 bytes)"))
        << firstText.toStdString();
    const QStringList all = lines();
    ASSERT_GE(all.size(), 2);
    EXPECT_TRUE(all[0].startsWith(QStringLiteral("LOG START on"))) << all[0].toStdString();
    EXPECT_TRUE(all[1].endsWith(QStringLiteral("Log continued from long.log"))) << all[1].toStdString();
    // Nothing lost between the two.
    const QString both = QString::fromLatin1(firstText) + all.join('\n');
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(both.contains(QStringLiteral("event %1 with").arg(i))) << i;
    // The default limit is 64 MiB.
    EXPECT_EQ(DebugLog::kSizeLimit, 64LL * 1024 * 1024) << "the limit the help text gives";
}

TEST_F(DebugLogFixture, PerMatchLogsGoUpUnderTheNamesTheyGot)
{
    QStringList uploads;
    log.setIdentity(QStringLiteral("FIELD1_020509"));
    log.setIntegrationActive(true);
    log.setUploader([&](const QString& local, const QString& remote) {
        uploads << QFileInfo(local).fileName() + '>' + remote;
    });
    // Left by an earlier run of the same second.
    QDir().mkpath(folders.FolderPath(416));
    QFile earlier(folders.FolderPath(416) + "/FIELD1_020509_12_0.log");
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();

    const QString match = QStringLiteral("12");
    // The name _12_0.log is taken, so the first file becomes _12_0-2.log.
    log.RotateMatchLog(&match);
    // The limit set here applies to the file already open.
    log.setSizeLimit(300);
    for (int i = 0; i < 6; ++i)
        log.LogEvent(-1, QStringLiteral("a line of the match %1").arg(i));
    log.CloseMatchLog();
    log.Flush();
    ASSERT_EQ(uploads.size(), 2);
    // The size-limit continuation takes the next "-N" suffix, -3, not a new rotation count, and
    // each file is uploaded under the name it actually got.
    EXPECT_EQ(uploads[0], QStringLiteral("FIELD1_020509_12_0-2.log>debugLog/FIELD1_020509_12_0-2.log"));
    EXPECT_EQ(uploads[1], QStringLiteral("FIELD1_020509_12_0-3.log>debugLog/FIELD1_020509_12_0-3.log"));
    QFile kept(earlier.fileName());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
}

} // namespace
