#include "tests/support/FakeClock.h"
#include "tests/support/TempDir.h"

#include "fcs/app/DataFolders.h"
#include "fcs/app/DebugLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

namespace {

constexpr int kLoggers = 3;
constexpr int kLines = 600; // per logger thread, each followed by a tick

// Where a logged line was found: the file (in the order the log made them)
// and the line's index among its logger's lines.
struct Found {
    int file;
    int index;
};

struct FileLines {
    std::vector<std::vector<Found>> byLogger = std::vector<std::vector<Found>>(kLoggers);
    int ticks = 0;
    QStringList problems;
};

// Reads the files back: which logger's line is where, and the ticks they count.
// Every logger line is one of three kinds: an event, a message or a dump that
// carries its logger and index.
FileLines readBack(const QStringList& files)
{
    static const QRegularExpression text(QStringLiteral("^\\S+: \\d+\\.\\d{3}  (\\d) (?:   |N> )w(\\d) #(\\d+)$"));
    static const QRegularExpression dump(
        QStringLiteral("^\\S+: \\d+\\.\\d{3} : (\\d) >T 77 ([0-9a-f]{2}) ([0-9a-f]{2}) ([0-9a-f]{2})$"));
    static const QRegularExpression ticks(QStringLiteral("^\\S+: \\d+\\.\\d{3}  -1 (?:Timer Tick|(\\d+) Timer Ticks)$"));
    FileLines out;
    for (int f = 0; f < files.size(); ++f) {
        QFile file(files[f]);
        if (!file.open(QIODevice::ReadOnly)) {
            out.problems << QStringLiteral("unreadable: ") + files[f];
            continue;
        }
        const QByteArray bytes = file.readAll();
        if (bytes.count("\r\n") != bytes.count("\n"))
            out.problems << QStringLiteral("a line without CR LF in ") + files[f];
        QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (lines.isEmpty() || !lines[0].startsWith(QStringLiteral("LOG START on ")))
            out.problems << QStringLiteral("no header first in ") + files[f];
        for (const QString& line : std::as_const(lines)) {
            if (const auto m = text.match(line); m.hasMatch()) {
                const int logger = m.captured(2).toInt();
                if (m.captured(1).toInt() != logger)
                    out.problems << QStringLiteral("mixed up: ") + line;
                out.byLogger[logger].push_back({f, m.captured(3).toInt()});
            } else if (const auto d = dump.match(line); d.hasMatch()) {
                const int logger = d.captured(2).toInt(nullptr, 16);
                if (d.captured(1).toInt() != logger)
                    out.problems << QStringLiteral("mixed up: ") + line;
                out.byLogger[logger].push_back(
                    {f, d.captured(3).toInt(nullptr, 16) * 256 + d.captured(4).toInt(nullptr, 16)});
            } else if (const auto t = ticks.match(line); t.hasMatch()) {
                out.ticks += t.captured(1).isEmpty() ? 1 : t.captured(1).toInt();
            }
        }
    }
    return out;
}

// Logs one line of logger `id` of each kind LogSink has, in turn, and a tick.
void logLine(DebugLog& log, int id, int i)
{
    const QString text = QStringLiteral("w%1 #%2").arg(id).arg(i);
    switch (i % 3) {
    case 0:
        log.LogEvent(id, text);
        break;
    case 1:
        log.LogMessage(id, LogSink::FromBrick, text);
        break;
    default: {
        const char bytes[] = {'w', static_cast<char>(id), static_cast<char>(i >> 8), static_cast<char>(i & 0xff)};
        log.LogDump(id, LogSink::ToModule, QByteArrayView(bytes, 4));
        break;
    }
    }
    log.LogTick(-1, QStringLiteral("Timer Tick"));
}

// Runs the UI thread's queued calls until `done`; a fault that never lets it
// come ends the wait rather than the test run.
template <typename Done>
bool serveUiUntil(Done done)
{
    QDeadlineTimer limit(60000);
    while (!done()) {
        if (limit.hasExpired())
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

struct Case {
    const char* name;
    int rotations;     // match logs the UI thread starts while the loggers log
    qint64 sizeLimit;  // small: the loggers' lines fill files
};

class DebugLogThreads : public ::testing::TestWithParam<Case> {};

// Logger threads log at once, while the UI thread starts the next match's log
// or continues a full one. Every line ends up in exactly one file, each
// thread's in its order; the ticks add up; a line goes to the file that was
// open when it was logged or to the next one.
TEST_P(DebugLogThreads, EveryLineInOneFileInItsThreadsOrder)
{
    const Case c = GetParam();
    TempFolders temp;
    FakeClock clock;
    FixedWallClock wall;
    DataFolders folders{temp.folders()};
    QStringList files; // every file the log finished, in order
    {
        DebugLog log(clock, wall, folders);
        log.setIdentity(QStringLiteral("FIELD1"));
        log.setIntegrationActive(true);
        log.setUploader([&files](const QString& local, const QString&) { files << local; });
        const QString first = QStringLiteral("Q0");
        log.RotateMatchLog(&first);
        ASSERT_TRUE(log.isOpen());
        log.setSizeLimit(c.sizeLimit);

        // Logger threads wait at gate g (before line g * kLines / (rotations + 1))
        // until the UI thread has started g logs; the UI thread starts log k once
        // every logger is past gate k - 1. So the lines between gates g and g + 1
        // are logged while log g is open or log g + 1 is being started.
        std::mutex gateLock;
        std::condition_variable gateMoved;
        int rotationsDone = 0;
        std::vector<int> passedGate(kLoggers, 0);
        bool abandoned = false;
        std::atomic<int> loggersDone = 0;
        auto gateAt = [&c](int g) { return g * kLines / (c.rotations + 1); };
        std::vector<std::thread> loggers;
        for (int id = 0; id < kLoggers; ++id)
            loggers.emplace_back([&, id] {
                int gate = 1;
                for (int i = 0; i < kLines; ++i) {
                    if (gate <= c.rotations && i == gateAt(gate)) {
                        std::unique_lock lock(gateLock);
                        passedGate[id] = gate;
                        gateMoved.notify_all();
                        gateMoved.wait(lock, [&] { return rotationsDone >= gate || abandoned; });
                        ++gate;
                    }
                    logLine(log, id, i);
                }
                ++loggersDone;
            });
        bool served = true;
        for (int k = 1; k <= c.rotations && served; ++k) {
            served = serveUiUntil([&] {
                const std::lock_guard lock(gateLock);
                return std::all_of(passedGate.begin(), passedGate.end(), [k](int g) { return g >= k - 1; });
            });
            const QString match = QStringLiteral("Q%1").arg(k);
            log.RotateMatchLog(&match);
            const std::lock_guard lock(gateLock);
            rotationsDone = k;
            gateMoved.notify_all();
        }
        served = served && serveUiUntil([&] { return loggersDone == kLoggers; });
        {
            const std::lock_guard lock(gateLock);
            abandoned = true;
            gateMoved.notify_all();
        }
        for (std::thread& logger : loggers)
            logger.join();
        ASSERT_TRUE(served) << "the loggers did not finish";
        // A full file found by a logger last is continued now.
        QCoreApplication::processEvents();
        log.CloseMatchLog();
        EXPECT_EQ(log.droppedLines(), 0u);
    }

    if (c.rotations > 0)
        EXPECT_EQ(files.size(), c.rotations + 1) << "one file per match";
    else
        EXPECT_GE(files.size(), 3) << "the loggers filled more than one file";
    const FileLines found = readBack(files);
    EXPECT_TRUE(found.problems.isEmpty()) << found.problems.join('\n').toStdString();
    EXPECT_EQ(found.ticks, kLoggers * kLines) << "ticks counted";
    for (int id = 0; id < kLoggers; ++id) {
        const std::vector<Found>& lines = found.byLogger[id];
        ASSERT_EQ(lines.size(), static_cast<size_t>(kLines)) << "logger " << id << ": none lost, none twice";
        for (int i = 0; i < kLines; ++i) {
            ASSERT_EQ(lines[i].index, i) << "logger " << id << ": in the order logged";
            ASSERT_TRUE(i == 0 || lines[i].file >= lines[i - 1].file) << "logger " << id << " line " << i;
            if (c.rotations == 0)
                continue;
            int chunk = 0; // the gates line i comes after
            while (chunk < c.rotations && i >= (chunk + 1) * kLines / (c.rotations + 1))
                ++chunk;
            EXPECT_TRUE(lines[i].file == chunk || lines[i].file == chunk + 1)
                << "logger " << id << " line " << i << " logged while log " << chunk << " was open is in log "
                << lines[i].file;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    UiThreadMovesTheLogOn, DebugLogThreads,
    ::testing::Values(Case{"RotatedForEachMatch", 6, DebugLog::kSizeLimit}, Case{"ContinuedAtTheSizeLimit", 0, 8000}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
