/*
 * Tests the CSV row format and the writer that queues rows, writes them to one file per match in a
 * folder, and writes an HTML report when the match ends. The writer is driven with Begin, then
 * Push for each row, then End. The tests call Drain before they look at the disk. The cases cover
 * a round trip through the CSV format, the cap on file size, purging old matches when the folder
 * is over its cap, a stalled disk played by a FIFO that nobody reads, long matches fed by a real
 * recorder, and a full tmpfs that must stop recording with a single message.
 */
#include "fcs/telemetry/TelemetryCsv.h"
#include "fcs/telemetry/TelemetryRecorder.h"
#include "fcs/telemetry/TelemetryReport.h"
#include "fcs/telemetry/TelemetryWriter.h"
#include "tests/support/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <mutex>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A sample row for the given position and time; every other field is fixed, so a parsed row can be
// compared whole.
TelemetryRow sample(int position, qint32 ms)
{
    TelemetryRow r;
    r.matchMs = ms;
    r.phase = MatchPhase::TeleopRunning;
    r.position = position;
    r.team = QStringLiteral("1234");
    r.link = LinkState::Linked;
    r.brickBatteryMv = 7900;
    r.roundTripMs = 15;
    r.sent = 20;
    r.lost = 1;
    r.late = 2;
    r.stopFlag = false;
    return r;
}

// Returns no lines when the file cannot be opened, and drops empty pieces so the trailing CRLF
// adds no line.
QStringList linesOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

TEST(TelemetryCsvTest, RowsComeBackAsTheyWereWrittenQuotesAndAllIncluded)
{
    TelemetryRow event = sample(3, 61250);
    event.kind = TelemetryRow::Kind::Event;
    // Quotes, a comma and non-ASCII letters in one field exercise CSV quoting and UTF-8, and a
    // round trip of -1 covers a missing measurement.
    event.team = QStringLiteral("Team \"Ålö\", 42");
    event.event = QStringLiteral("error: Program \"drive\" not found, try again");
    event.sent = event.lost = event.late = 0;
    event.roundTripMs = -1;
    for (const TelemetryRow& row : {sample(0, 0), event}) {
        const auto back = TelemetryCsv::parse(QString::fromUtf8(TelemetryCsv::line(row)));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, row);
    }
    // Neither the header line nor a line with too few fields parses as a row.
    EXPECT_FALSE(TelemetryCsv::parse(QString::fromUtf8(TelemetryCsv::header())));
    EXPECT_FALSE(TelemetryCsv::parse(QStringLiteral("12.000,tele-op,Red 1,12")));
}

TEST(TelemetryWriterTest, AMatchIsOnDiskAsItRunsAndItsReportFollowsAtTheEnd)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Telemetry"));
    // Default limits, with no message callback.
    TelemetryWriter writer(folder, {});
    writer.Begin(QStringLiteral("Q12-2026-12-13-150102"), QStringLiteral("Match Q12"));
    for (int s = 0; s < 3; ++s)
        for (int t = 0; t < 4; ++t)
            writer.Push(sample(t, s * 1000));
    writer.Drain();
    // Before the match ends: header and rows are there, the report is not.
    const QString csv = folder + QStringLiteral("/Q12-2026-12-13-150102.csv");
    const QStringList lines = linesOf(csv);
    // 13 lines: the header plus 3 seconds times 4 robots, all on disk before End is called.
    ASSERT_EQ(lines.size(), 13);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("time_s,phase,position,team")));
    EXPECT_TRUE(writer.lastReport().isEmpty());

    // The report is written only after End, and the writer's queue holds it until Drain.
    writer.End();
    writer.Drain();
    EXPECT_EQ(writer.lastReport(), folder + QStringLiteral("/Q12-2026-12-13-150102.html"));
    EXPECT_TRUE(QFileInfo::exists(writer.lastReport()));
    EXPECT_EQ(writer.dropped(), 0);
    EXPECT_FALSE(writer.stopped());
}

TEST(TelemetryWriterTest, PastTheFileCapRowsAreDroppedCountedAndTheReportSaysSo)
{
    QTemporaryDir dir;
    TelemetryLimits limits;
    // With a 1000-byte cap and 100 rows, more than 80 dropped means that fewer than 20 rows fit
    // after the header.
    limits.maxFileBytes = 1000;
    TelemetryWriter writer(dir.path(), limits);
    writer.Begin(QStringLiteral("M1"), QStringLiteral("M1"));
    for (int s = 0; s < 100; ++s)
        writer.Push(sample(0, s * 1000));
    writer.End();
    writer.Drain();
    EXPECT_LE(QFileInfo(dir.filePath(QStringLiteral("M1.csv"))).size(), 1000);
    EXPECT_GT(writer.dropped(), 80);
    QFile html(writer.lastReport());
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    EXPECT_TRUE(html.readAll().contains("size limit"));
}

TEST(TelemetryWriterTest, AFullFolderLosesItsOldestMatchesFirst)
{
    QTemporaryDir dir;
    TelemetryLimits limits;
    limits.maxFileBytes = 4000;
    // Five old files of 3000 bytes make 15000, over the 12000 cap. Keeping two leaves 6000 plus up
    // to 4000 for the new file, which fits; keeping three would need 13000, which does not.
    limits.maxFolderBytes = 12000;
    // Five old matches of 3000 bytes each, oldest first by time.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    for (int m = 0; m < 5; ++m) {
        QFile f(dir.filePath(QStringLiteral("old%1.csv").arg(m)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, 'x'));
        f.close();
        // Dated once written: closing after a write would date it now.
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.setFileTime(base.addSecs(m * 60), QFileDevice::FileModificationTime);
    }
    // A 50000-byte file of another kind: if it were counted or purged, the expectations below
    // could not hold.
    QFile other(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(QByteArray(50000, 'n'));
    other.close();

    TelemetryWriter writer(dir.path(), limits);
    writer.Begin(QStringLiteral("new"), QStringLiteral("new"));
    writer.Drain();
    // Room for the new match under the cap: two old ones remain, the newest two.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("old0.csv"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("old2.csv"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("old3.csv"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("old4.csv"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("notes.txt")))) << "only telemetry is purged";
}

TEST(TelemetryWriterTest, AStuckDiskFillsTheQueueWhichDropsAndCountsInsteadOfWaiting)
{
    // A pipe nobody reads stands for a disk that stopped answering.
    QTemporaryDir dir;
    const QByteArray pipePath = QFile::encodeName(dir.filePath(QStringLiteral("M.csv")));
    // A FIFO takes the place of the match's CSV file, so every write to it blocks once its buffer
    // is full.
    ASSERT_EQ(::mkfifo(pipePath.constData(), 0600), 0);
    // Opening the read end without blocking lets the writer's open for writing complete, and the
    // reader is not read until later.
    const int reader = ::open(pipePath.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    TelemetryLimits limits;
    // A queue of eight rows fills almost at once while the writer is stuck on the pipe.
    limits.queueRows = 8;
    TelemetryWriter writer(dir.path(), limits);
    writer.Begin(QStringLiteral("M"), QStringLiteral("M"));
    constexpr int kRows = 20000; // far more than the pipe holds
    for (int i = 0; i < kRows; ++i)
        writer.Push(sample(0, i));
    // The writer took at most what the pipe holds; the rest did not wait.
    EXPECT_GT(writer.dropped(), kRows / 2);

    // The disk answers again: everything still queued goes through.
    std::atomic<bool> done{false};
    // Empties the pipe until told to stop; read returns -1 on an empty non-blocking FIFO, so the
    // thread then sleeps 1 ms and tries again.
    std::thread sink([&] {
        char buffer[4096];
        while (!done)
            if (::read(reader, buffer, sizeof buffer) <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    writer.Drain();
    done = true;
    sink.join();
    ::close(reader);
    // A stalled disk that recovers is not taken for a full one, so recording goes on.
    EXPECT_FALSE(writer.stopped());
}

// Matches as long as a period can be, one after another, fed as the field's
// thread feeds them: the writer holds no more rows than its queue, whatever
// the length, and the report it reads back from the file is the report of
// every row recorded.
TEST(TelemetryWriterTest, ALongMatchAndTheMatchesAfterItHoldNoMoreRowsThanTheQueue)
{
    QTemporaryDir dir;
    TelemetryLimits limits;
    // With a queue of 64 rows and a Drain every second, the queue must hold one second's rows and
    // never the whole match.
    limits.queueRows = 64;
    TelemetryWriter writer(dir.path(), limits);
    TelemetryRecorder recorder;
    FakeClock clock;
    constexpr qint32 kTickMs = 100;
    // 3599000 ms at 100 ms ticks gives 35991 feeds, and seconds 0 to 3599, for each match.
    constexpr qint32 kMatchMs = 60 * 60 * 1000 - 1000; // 59:59
    FieldSnapshot field;
    for (int t = 0; t < 4; ++t) {
        PositionSnapshot& p = field.positions[static_cast<size_t>(t)];
        p.team = QString::number(101 * (t + 1));
        p.link = LinkState::Linked;
        p.brickBatteryMv = 8000;
        p.roundTripMs = 12;
        p.stopFlag = false;
    }

    for (int match = 1; match <= 3; ++match) {
        const QString name = QStringLiteral("M%1").arg(match);
        writer.Begin(name, name);
        recorder.Start(clock.nowMs());
        std::vector<TelemetryRow> recorded;
        qint64 mostHeld = 0;
        for (qint32 ms = 0; ms <= kMatchMs; ms += kTickMs) {
            // The phase changes at 30 s, which adds a mode event for each robot.
            field.phase = ms < 30000 ? MatchPhase::AutonomousRunning : MatchPhase::TeleopRunning;
            for (PositionSnapshot& p : field.positions) {
                // Sent and answered grow together, so no second counts anything as lost.
                p.messagesSent += 3;
                p.messagesAnswered += 3;
                p.brickBatteryMv = 8000 - ms / 10000;
            }
            // Now and then a robot drops and comes back: events among the samples.
            field.positions[1].link = (ms / 1000) % 600 == 300 ? LinkState::Failed : LinkState::Linked;
            for (TelemetryRow& row : recorder.Feed(field, clock.nowMs())) {
                recorded.push_back(row);
                writer.Push(std::move(row));
            }
            mostHeld = std::max(mostHeld, writer.rowsHeld());
            // Ten ticks make a second of four samples plus the odd event, far under the 64-row
            // queue.
            if (ms % 1000 == 0)
                writer.Drain(); // the disk keeps up, as a real one does
            clock.advance(kTickMs);
        }
        // One last feed after the loop records the end of the match and its events.
        field.phase = MatchPhase::MatchOver;
        for (TelemetryRow& row : recorder.Feed(field, clock.nowMs())) {
            recorded.push_back(row);
            writer.Push(std::move(row));
        }
        recorder.Stop();
        writer.End();
        writer.Drain();
        // The counters restart for the next match; the recorder takes a fall as a restart, not as
        // a negative count.
        for (PositionSnapshot& p : field.positions)
            p.messagesSent = p.messagesAnswered = 0;

        // 3600 samples per robot make 14400, more than 4 times 3599, before any event rows are
        // counted.
        EXPECT_GT(recorded.size(), 4u * 3599) << name.toStdString();
        EXPECT_LE(mostHeld, limits.queueRows) << name.toStdString();
        EXPECT_EQ(writer.rowsHeld(), 0) << name.toStdString();
        EXPECT_EQ(writer.dropped(), 0) << name.toStdString();
        QFile html(writer.lastReport());
        ASSERT_TRUE(html.open(QIODevice::ReadOnly)) << name.toStdString();
        // The report read back from the file must equal a report built from every row the recorder
        // produced.
        EXPECT_EQ(html.readAll(), TelemetryReport(name, std::move(recorded)).html()) << name.toStdString();
    }
}

// A real full disk: a tiny tmpfs of its own (root only).
TEST(TelemetryWriterTest, AFullDiskStopsRecordingWithOneMessage)
{
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    // A 64 KB tmpfs mounted over the temporary folder fills quickly; mounting needs root, so the
    // test skips elsewhere.
    if (::mount("tervana-telemetry", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    // Declared after dir, so it is destroyed first and detaches the mount before the temporary
    // folder is removed; MNT_DETACH unmounts even while files are still open.
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{mountPoint};

    QStringList messages;
    // The lock keeps the callback correct on whatever thread the writer calls it from.
    std::mutex lock;
    {
        // The inner scope destroys the writer before messages are counted, so a message sent
        // during shutdown is counted too.
        TelemetryWriter writer(dir.path(), {}, [&](QString m) {
            std::lock_guard guard(lock);
            messages << m;
        });
        writer.Begin(QStringLiteral("M"), QStringLiteral("M"));
        // 3000 rows of 250 ms each, drained in steps of 100 rows, are far more than 64 KB can
        // hold.
        for (int s = 0; s < 3000; ++s) {
            writer.Push(sample(s % 4, s * 250));
            if (s % 100 == 0)
                writer.Drain(); // flushed in pieces, as a match does
        }
        writer.End();
        writer.Drain();
        EXPECT_TRUE(writer.stopped());
        // Once recording has stopped, no report is written.
        EXPECT_TRUE(writer.lastReport().isEmpty());
    }
    // Many failed writes still give exactly one message.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Telemetry recording stopped: ")));
}
}
