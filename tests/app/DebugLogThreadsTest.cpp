#include "tests/support/FakeClock.h"
#include "tests/support/TempDir.h"

#include "fcs/app/DataFolders.h"
#include "fcs/app/DebugLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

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

constexpr int kSteps = 6; // times the UI thread moves the log on while the loggers log

struct Case {
    const char* name;
    // How the UI thread moves the log on: it starts the next match's log, or
    // the loggers fill the file up to this small limit and it continues it.
    bool rotates;
    qint64 sizeLimit;
};

class DebugLogThreads : public ::testing::TestWithParam<Case> {};

// Logger threads log at once while the UI thread moves the log on to a new
// file. Every line ends up in exactly one file, each thread's in its order,
// the ticks add up, and a line goes to the file that was open when it was
// logged or to the next one.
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

        // Each logger waits at gate g (before its line g * kLines / (kSteps + 1))
        // until the UI thread has moved the log on g times; the UI thread takes
        // step k once every logger has reached gate k - 1. So the lines between
        // gates g and g + 1 are logged while file g, or a later one, is open, and
        // a rotation's file comes while they are being logged.
        std::mutex gateLock;
        std::condition_variable gateMoved;
        int stepsDone = 0;
        std::vector<int> reachedGate(kLoggers, 0);
        bool abandoned = false;
        std::atomic<int> loggersDone = 0;
        std::vector<std::thread> loggers;
        for (int id = 0; id < kLoggers; ++id)
            loggers.emplace_back([&, id] {
                int gate = 1;
                for (int i = 0; i < kLines; ++i) {
                    if (gate <= kSteps && i == gate * kLines / (kSteps + 1)) {
                        std::unique_lock lock(gateLock);
                        reachedGate[id] = gate;
                        gateMoved.notify_all();
                        gateMoved.wait(lock, [&] { return stepsDone >= gate || abandoned; });
                        ++gate;
                    }
                    logLine(log, id, i);
                }
                ++loggersDone;
            });
        bool served = true;
        for (int k = 1; k <= kSteps && served; ++k) {
            served = serveUiUntil([&] {
                const std::lock_guard lock(gateLock);
                return std::all_of(reachedGate.begin(), reachedGate.end(), [k](int g) { return g >= k - 1; });
            });
            if (c.rotates) {
                const QString match = QStringLiteral("Q%1").arg(k);
                log.RotateMatchLog(&match);
            } else {
                // The loggers' lines since the last step filled the file.
                served = served && serveUiUntil([&] { return files.size() >= k; });
            }
            const std::lock_guard lock(gateLock);
            stepsDone = k;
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
        ASSERT_TRUE(served) << "the UI thread and the loggers did not get through";
        // A full file found by a logger last is continued now.
        QCoreApplication::processEvents();
        log.CloseMatchLog();
        log.Flush(); // the last file goes up once the writer has written it
        EXPECT_EQ(log.droppedLines(), 0u);
    }

    if (c.rotates) {
        EXPECT_EQ(files.size(), kSteps + 1) << "one file per match";
    } else {
        EXPECT_GT(files.size(), kSteps) << "the loggers filled one file per step or more";
    }
    const FileLines found = readBack(files);
    EXPECT_TRUE(found.problems.isEmpty()) << found.problems.join('\n').toStdString();
    EXPECT_EQ(found.ticks, kLoggers * kLines) << "ticks counted";
    for (int id = 0; id < kLoggers; ++id) {
        const std::vector<Found>& lines = found.byLogger[id];
        ASSERT_EQ(lines.size(), static_cast<size_t>(kLines)) << "logger " << id << ": none lost, none twice";
        for (int i = 0; i < kLines; ++i) {
            ASSERT_EQ(lines[i].index, i) << "logger " << id << ": in the order logged";
            ASSERT_TRUE(i == 0 || lines[i].file >= lines[i - 1].file) << "logger " << id << " line " << i;
            int gates = 0; // that line i comes after
            while (gates < kSteps && i >= (gates + 1) * kLines / (kSteps + 1))
                ++gates;
            EXPECT_GE(lines[i].file, gates) << "logger " << id << " line " << i << " is in a file left before";
            if (c.rotates) {
                EXPECT_LE(lines[i].file, gates + 1)
                    << "logger " << id << " line " << i << " logged while match log " << gates
                    << " was open skipped the next one";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    UiThreadMovesTheLogOn, DebugLogThreads,
    ::testing::Values(Case{"RotatedForEachMatch", true, DebugLog::kSizeLimit},
                      Case{"ContinuedAtTheSizeLimit", false, 4000}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A disk that stalls: the log's open file is swapped under the writer for a
// FIFO whose buffer is full and which nobody reads, so the writer's next
// write waits until the disk "comes back" (release), or on its own after
// kGiveUpMs, so that a faulty log cannot hang the test.
class StalledDisk {
public:
    static constexpr int kGiveUpMs = 3000;

    StalledDisk(const QString& folder, const QString& openFile)
    {
        const QByteArray fifo = QDir(folder).filePath(QStringLiteral("stalled")).toLocal8Bit();
        if (mkfifo(fifo.constData(), 0600) != 0)
            return;
        m_reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int fill = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const int stall = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC); // blocks when full
        const QByteArray chunk(4096, 'x');
        while (fill >= 0 && ::write(fill, chunk.constData(), static_cast<size_t>(chunk.size())) > 0) {
        }
        // The writer's descriptor of the open file now leads into the full FIFO.
        const QByteArray target = QFileInfo(openFile).canonicalFilePath().toLocal8Bit();
        for (int fd = 0; fd < 1024 && m_swapped < 0 && stall >= 0; ++fd) {
            char path[4096];
            const QByteArray link = QByteArray("/proc/self/fd/") + QByteArray::number(fd);
            const ssize_t n = ::readlink(link.constData(), path, sizeof path);
            if (n > 0 && QByteArray(path, static_cast<qsizetype>(n)) == target)
                m_swapped = ::dup2(stall, fd);
        }
        for (const int fd : {fill, stall})
            if (fd >= 0)
                ::close(fd);
        m_drainer = std::thread([this] { drain(); });
    }
    ~StalledDisk()
    {
        release();
        m_drainer.join();
        if (m_reader >= 0)
            ::close(m_reader);
    }
    bool ready() const { return m_reader >= 0 && m_swapped >= 0; }
    // The disk comes back: the FIFO is read until the writer closes it.
    void release()
    {
        const std::lock_guard lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    void drain()
    {
        {
            std::unique_lock lock(m_lock);
            m_changed.wait_for(lock, std::chrono::milliseconds(kGiveUpMs), [this] { return m_released; });
        }
        char buffer[65536];
        for (int i = 0; i < 100000 && m_reader >= 0; ++i) {
            pollfd p{m_reader, POLLIN, 0};
            if (poll(&p, 1, 10000) != 1)
                return;
            if (::read(m_reader, buffer, sizeof buffer) == 0)
                return; // the writer closed it
        }
    }

    int m_reader = -1;
    int m_swapped = -1;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released = false;
    std::thread m_drainer;
};

// Nothing on the window's thread waits for the disk. With the disk stalled
// mid-match, the per-match log reaches its size limit and goes on in a new
// file, the next match is loaded and the match ends (each hands a finished
// file to the scoring server), while a timer of the window's keeps firing.
// Each finished file goes up once the disk is back and it is written whole.
TEST(DebugLogStalledDisk, TheWindowsTimerFiresOnTimeAndEachFinishedFileGoesUpWhole)
{
    TempFolders temp;
    FakeClock clock;
    FixedWallClock wall;
    DataFolders folders{temp.folders()};
    QStringList uploads;
    QStringList problems;
    DebugLog log(clock, wall, folders);
    log.setIdentity(QStringLiteral("FIELD1"));
    log.setIntegrationActive(true);
    log.setUploader([&](const QString& local, const QString&) {
        uploads << QFileInfo(local).fileName();
        QFile file(local);
        if (!file.open(QIODevice::ReadOnly))
            problems << QStringLiteral("unreadable: ") + local;
        else if (!uploads.last().startsWith(QStringLiteral("FIELD1_Q1_0")) && !file.readAll().contains("last words"))
            problems << QStringLiteral("sent before it was written whole: ") + local;
    });
    const QString first = QStringLiteral("Q1");
    log.RotateMatchLog(&first);
    ASSERT_TRUE(log.isOpen());
    log.setSizeLimit(4000);
    log.Flush();
    StalledDisk disk(temp.dir.path(), log.filePath());
    ASSERT_TRUE(disk.ready());

    QTimer windowTimer;
    QElapsedTimer sinceLastFire;
    qint64 longestGapMs = 0;
    int firesAfterWork = 0;
    bool workDone = false;
    QObject::connect(&windowTimer, &QTimer::timeout, [&] {
        if (sinceLastFire.isValid())
            longestGapMs = std::max(longestGapMs, sinceLastFire.elapsed());
        sinceLastFire.start();
        if (workDone)
            ++firesAfterWork;
    });
    windowTimer.start(10);
    QTimer::singleShot(30, [&] {
        // More than the size limit: the log goes on in a new file.
        for (int i = 0; i < 80; ++i)
            log.LogEvent(-1, QStringLiteral("a line of the first match, number %1").arg(i));
        log.LogEvent(-1, QStringLiteral("last words of the first match"));
        const QString second = QStringLiteral("Q2");
        log.RotateMatchLog(&second);
        log.LogEvent(-1, QStringLiteral("last words of the second match"));
        log.CloseMatchLog(); // the match-ended hook
        workDone = true;
    });
    ASSERT_TRUE(serveUiUntil([&] { return firesAfterWork >= 10; }));
    windowTimer.stop();
    EXPECT_LT(longestGapMs, 50) << "the window's thread waited for the disk";
    EXPECT_TRUE(uploads.isEmpty()) << "sent before the disk took it: " << uploads.join(' ').toStdString();

    disk.release();
    ASSERT_TRUE(serveUiUntil([&] { return uploads.size() >= 3; })) << uploads.join(' ').toStdString();
    EXPECT_EQ(uploads, (QStringList{QStringLiteral("FIELD1_Q1_0.log"), QStringLiteral("FIELD1_Q1_0-2.log"),
                                    QStringLiteral("FIELD1_Q2_1.log")}));
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

} // namespace
