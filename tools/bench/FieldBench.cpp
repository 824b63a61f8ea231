// bench_field: real matches of the main window against four simulated robots
// in a private network namespace, with eight virtual joysticks moving. Reports
// the interval between consecutive control messages per robot (from the
// simulators' wire logs), the tick's own duration, the CPU share and the peak
// memory of this process, and writes the intervals and an SVG histogram.
//
//   bench_field [--frequency N] [--autonomous S] [--teleop S] [--matches K]
//               [--server none|gone] [--out DIR] [--stall-watch on|off]
//               [--viewers N] [--impair KINDS] [--stick-to-wire N]
//
// --stick-to-wire N: in the first tele-operated period, Red 1's first stick
// (the others keep moving) is moved N times to a new position, at varied
// phases of the period; each move's time to the first control message that
// carries it, as robot 1's wire log stamps its arrival, is reported (median,
// worst, and both in periods). The sticks are SDL virtual sticks in this
// process: they are read as a real controller is, at the program's poll.
//
// --impair: robot 2 (Red 2) gets an impaired link for the tele-operated period
// (tervana-sim fault kinds, e.g. "link-delay:300", "loss:10", "outage:3000",
// or "cable:MS", its cable pulled for MS; outages begin 3 s into the period).
// The others must not notice, and the impaired robot's gaps must be no longer
// than the impairment itself.
//
// Beside the matches runs bench_stall_watch (unless --stall-watch off): missing
// messages are also counted apart where they fell into a moment when every
// processor of the machine was held back at once (a virtual machine's host
// pausing it), which no program on the machine can prevent. Its wake-ups keep
// the processors out of their deeper idle states, which makes the ticks a
// little quicker: compare with a run without it.
//
// --server gone: integration with a scoring server that answered at start-up
// and is gone before the first match, so every upload fails and is retried.
//
// --viewers N: the field monitor on (127.0.0.1:8088 inside the namespace) with
// N idle viewers on its live feed, kept by bench_monitor_viewers in a process
// of its own; what they received is reported beside the figures.
//
// Needs root (network namespaces). The robots live on 10.77.0.11-14; nothing
// is sent on the machine's own interfaces.

#include "fcs/app/Competition.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/joystick/JoystickMgr.h"
#include "fcs/link/NxtDiscovery.h"
#include "fcs/link/NxtProtocol.h"
#include "fcs/link/TeamEntry.h"
#include "fcs/monitor/MonitorServer.h"
#include "platform/Clock.h"
#include "platform/WallClock.h"
#include "tests/support/FtpServerFixture.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/NetnsField.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/VirtualJoystickRig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QTimerEvent>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Time the host of a virtual machine kept its processors from it ("steal" in
// /proc/stat), in seconds over all processors; 0 where it is not counted.
double stolenSeconds()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
    // cpu user nice system idle iowait irq softirq steal ...
    if (fields.size() < 9 || fields[0] != "cpu")
        return 0;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    return ticksPerSecond > 0 ? fields[8].toDouble() / static_cast<double>(ticksPerSecond) : 0;
}

// Moments when every processor of the machine was held back at once, from
// bench_stall_watch's lines ("<processor> <sleep began ms> <ms late>"): where
// the late windows of all processors overlap.
std::vector<std::pair<double, double>> machineStalls(const QByteArray& watchOutput, int processors)
{
    std::vector<std::pair<double, int>> edges; // +1 where a processor falls behind, -1 where it is back
    for (const QByteArray& line : watchOutput.split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() != 3)
            continue;
        const double began = parts[1].toDouble();
        const double late = parts[2].toDouble();
        edges.emplace_back(began, +1);
        edges.emplace_back(began + 1 + late, -1);
    }
    std::sort(edges.begin(), edges.end());
    std::vector<std::pair<double, double>> stalls;
    int behind = 0;
    double from = 0;
    for (const auto& [at, step] : edges) {
        if (behind >= processors && step < 0)
            stalls.emplace_back(from, at);
        behind += step;
        if (behind >= processors && step > 0)
            from = at;
    }
    return stalls;
}

// Times each delivery of the main window's tick timer.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    std::vector<double> tickMicros;
    std::vector<double> tickStartMs; // when each tick began, to tell the sender's jitter from the robots'
    std::vector<int> tickPhase;      // the match phase each tick began in
    // Per tick, the UI thread's context switches: voluntary ones mean it waited
    // in the kernel (disk, a lock), involuntary ones that it was pushed off its processor.
    std::vector<long> tickWaits;
    std::vector<long> tickPreemptions;
    // Other events of the UI thread that took long enough to hold back a tick:
    // when (ms, monotonic), how long (us), the event type and the receiver's class.
    struct SlowEvent {
        double startMs;
        double micros;
        int type;
        QByteArray receiver;
    };
    std::vector<SlowEvent> slowEvents;
    std::function<int()> phase;
    int tickPeriodMs = -1;
    bool recording = false;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!recording)
            return QApplication::notify(receiver, event);
        auto* timer = qobject_cast<QTimer*>(receiver);
        if (event->type() != QEvent::Timer || !timer || timer->timerType() != Qt::PreciseTimer
            || timer->interval() != tickPeriodMs) {
            const auto start = std::chrono::steady_clock::now();
            const int type = event->type(); // the event may be gone after delivery
            // Static text of the class, still there when delivery deleted the receiver.
            const char* name = receiver ? receiver->metaObject()->className() : "";
            const bool handled = QApplication::notify(receiver, event);
            const double micros =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            if (micros > 2000)
                slowEvents.push_back({std::chrono::duration<double, std::milli>(start.time_since_epoch()).count(),
                                      micros, type, QByteArray(name)});
            return handled;
        }
        tickPhase.push_back(phase ? phase() : -1);
        rusage before{};
        getrusage(RUSAGE_THREAD, &before);
        // Timed inside the bookkeeping, so that only the tick itself counts.
        const auto start = std::chrono::steady_clock::now();
        const bool handled = QApplication::notify(receiver, event);
        const auto end = std::chrono::steady_clock::now();
        rusage after{};
        getrusage(RUSAGE_THREAD, &after);
        tickStartMs.push_back(std::chrono::duration<double, std::milli>(start.time_since_epoch()).count());
        tickMicros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        tickWaits.push_back(after.ru_nvcsw - before.ru_nvcsw);
        tickPreemptions.push_back(after.ru_nivcsw - before.ru_nivcsw);
        return handled;
    }
};

struct Options {
    int frequency = 30;
    int autonomous = 10;
    int teleop = 20;
    int matches = 1;
    QString server = QStringLiteral("none");
    bool stallWatch = true;
    int viewers = 0;
    QString out = QStringLiteral("bench-field");
    QString impair;
    int stickToWire = 0;
};

// The robot whose link --impair impairs.
constexpr int kImpaired = 1;

Options parse(const QStringList& arguments)
{
    Options o;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& key = arguments[i];
        const QString& value = arguments[i + 1];
        if (key == QLatin1String("--frequency"))
            o.frequency = value.toInt();
        else if (key == QLatin1String("--autonomous"))
            o.autonomous = value.toInt();
        else if (key == QLatin1String("--teleop"))
            o.teleop = value.toInt();
        else if (key == QLatin1String("--matches"))
            o.matches = std::max(1, value.toInt());
        else if (key == QLatin1String("--server"))
            o.server = value;
        else if (key == QLatin1String("--out"))
            o.out = value;
        else if (key == QLatin1String("--stall-watch"))
            o.stallWatch = value != QLatin1String("off");
        else if (key == QLatin1String("--viewers"))
            o.viewers = std::max(0, value.toInt());
        else if (key == QLatin1String("--impair"))
            o.impair = value;
        else if (key == QLatin1String("--stick-to-wire"))
            o.stickToWire = std::clamp(value.toInt(), 0, 100);
    }
    return o;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(std::ceil(p * values.size())) - 1);
    return values[index];
}

// Timestamps (ms) of the running periods' control messages in a wire log:
// "80 09 00 ..." or, with a reply required, "00 09 00 ...", as long as the
// control message, with the stop flag (byte 6) clear. The stop messages that
// open and close each period keep a cadence of their own and are left out.
std::vector<qint64> controlMessageTimes(const QString& path, qint64 from, qint64 to)
{
    std::vector<qint64> times;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return times;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('#'))
            continue;
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 4 || (parts[1] != "80" && parts[1] != "00") || parts[2] != "09")
            continue;
        if (parts.size() - 1 != NxtProtocol::kControlMessageSize || parts[7] != "00")
            continue;
        const qint64 at = parts[0].toLongLong();
        if (at >= from && at <= to)
            times.push_back(at);
    }
    return times;
}

// Runs the event loop until done() holds, checking every 10 ms; false after limitMs.
bool waitFor(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || timer.elapsed() > limitMs)
            loop.quit();
    });
    check.start(10);
    if (!done())
        loop.exec();
    return done();
}

void writeHistogram(const QString& path, const std::vector<double>& intervals, double periodMs,
                    const QString& title)
{
    QMap<int, int> bins;
    for (double v : intervals)
        ++bins[static_cast<int>(std::lround(v))];
    const int lo = std::min(static_cast<int>(periodMs) - 5, bins.isEmpty() ? 0 : bins.firstKey());
    const int hi = std::max(static_cast<int>(periodMs) + 6, bins.isEmpty() ? 0 : bins.lastKey());
    int top = 1;
    for (int count : bins)
        top = std::max(top, count);
    const int width = 640, height = 360, left = 60, bottom = 40, plotW = width - left - 20,
              plotH = height - bottom - 40;
    const double barW = static_cast<double>(plotW) / (hi - lo + 1);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QTextStream svg(&file);
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << width / 2 << "\" y=\"20\" text-anchor=\"middle\">" << title << "</text>\n";
    for (auto it = bins.cbegin(); it != bins.cend(); ++it) {
        // Counts on a log scale, so that the rare long gaps stay visible.
        const double h = plotH * std::log10(1.0 + it.value()) / std::log10(1.0 + top);
        const double x = left + (it.key() - lo) * barW;
        svg << "<rect x=\"" << x + 1 << "\" y=\"" << (height - bottom - h) << "\" width=\""
            << std::max(1.0, barW - 2) << "\" height=\"" << h << "\" fill=\"#3070b0\"/>\n";
        svg << "<text x=\"" << x + barW / 2 << "\" y=\"" << (height - bottom - h - 4)
            << "\" text-anchor=\"middle\" font-size=\"9\">" << it.value() << "</text>\n";
    }
    for (int ms = lo; ms <= hi; ++ms)
        if ((ms - lo) % 2 == 0)
            svg << "<text x=\"" << left + (ms - lo) * barW + barW / 2 << "\" y=\"" << height - bottom + 16
                << "\" text-anchor=\"middle\">" << ms << "</text>\n";
    svg << "<line x1=\"" << left << "\" y1=\"" << height - bottom << "\" x2=\"" << left + plotW << "\" y2=\""
        << height - bottom << "\" stroke=\"black\"/>\n"
        << "<text x=\"" << width / 2 << "\" y=\"" << height - 6
        << "\" text-anchor=\"middle\">interval between control messages (ms); bar height: count, log scale</text>\n"
        << "</svg>\n";
}

// Red 1's first stick moved `moves` times in the tele-operated period: the
// time (ms) from each move to the arrival of the first control message that
// carries it on robot 1, read from its wire log (stamped on arrival with the
// same monotonic clock, in whole ms).
std::vector<double> moveStick(VirtualJoystickRig& rig, const QString& wireLog, int moves, int frequency,
                              const std::function<bool()>& teleop)
{
    std::vector<double> latencies;
    waitFor(teleop, 5000);
    waitFor([] { return false; }, 500);
    const double periodMs = 1000.0 / frequency;
    for (int k = 0; k < moves && teleop(); ++k) {
        // Varied phases: waits that are no multiple of the period.
        waitFor([] { return false; }, 150 + static_cast<int>(std::fmod(k * 0.37 * periodMs, periodMs)));
        const int x = k % 2 == 0 ? 40 + k : -40 - k;
        const QByteArray hex = QByteArray::number(static_cast<quint8>(x), 16).rightJustified(2, '0');
        const double movedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
        rig.axisRaw(0, 0, (x + 127) * 257);
        double arrivedMs = -1;
        waitFor([&] {
            QFile file(wireLog);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            while (!file.atEnd()) {
                const QList<QByteArray> parts = file.readLine().trimmed().split(' ');
                // Time, then the 22 bytes: x1 of the first driver is byte 7.
                if (parts.size() != 1 + NxtProtocol::kControlMessageSize || parts[2] != "09" || parts[7] != "00")
                    continue;
                const double at = parts[0].toDouble();
                if (at + 1 >= movedMs && parts[8] == hex) {
                    arrivedMs = at;
                    return true;
                }
            }
            return false;
        }, 2000);
        if (arrivedMs >= 0)
            latencies.push_back(std::max(0.0, arrivedMs - movedMs));
    }
    return latencies;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    NetnsField::EnterPrivateNetwork();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "dummy");
    qputenv("SDL_VIDEODRIVER", "dummy");
    qputenv("TERVANA_NO_STARTUP_DIALOGS", "1");
    TimedApplication application(argc, argv);
    if (qEnvironmentVariableIsEmpty("TERVANA_BIN_DIR"))
        qputenv("TERVANA_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    const Options options = parse(application.arguments());

    QString why;
    if (!NetnsField::Available(why)) {
        std::fprintf(stderr, "bench_field: %s\n", qPrintable(why));
        return 2;
    }
    NetnsField field(4);
    if (!field.ok()) {
        std::fprintf(stderr, "bench_field: %s\n", qPrintable(field.error()));
        return 2;
    }
    for (int i = 0; i < 4; ++i) {
        if (!field.StartRobot(i, {"--name", QStringLiteral("NXT%1").arg(1001 + i), "--password", "bench",
                                  "--teleop-program", "Teleop.rxe", "--program", "Auto.rxe", "--running",
                                  "Auto.rxe", "--idle-priority", "--read-interval", "5"})) {
            std::fprintf(stderr, "bench_field: %s\n", qPrintable(field.error()));
            return 2;
        }
    }

    QTemporaryDir home;
    const QString schedule = home.filePath("bench-matches.csv");
    {
        QFile file(schedule);
        if (!file.open(QIODevice::WriteOnly))
            return 2;
        QByteArray text = "MajorVersion 1\r\nAutonomousPeriod " + QByteArray::number(options.autonomous)
                          + "\r\nTeleopPeriod " + QByteArray::number(options.teleop)
                          + "\r\nEndOfMatchWarning 5\r\nPassword bench\r\nEndConfig\r\n"
                            "Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n";
        for (int m = 1; m <= options.matches; ++m)
            text += QByteArray::number(m) + ",1001,1002,1003,1004\r\n";
        file.write(text);
    }

    SteadyClock clock;
    SystemWallClock wall;
    MemorySettingsStore settings;
    settings.writeInt("Preferences", "Joystick Frequency", options.frequency);
    std::unique_ptr<FtpServerFixture> server;
    if (options.server == QLatin1String("gone")) {
        server = std::make_unique<FtpServerFixture>("bench", "bench", "elradfmw", 600);
        if (!server->running()) {
            std::fprintf(stderr, "bench_field: the FTP server did not start\n");
            return 2;
        }
        settings.writeInt("Preferences", "SS Integration", 1);
        settings.writeString("Preferences", "SS IPAddr", "127.0.0.1");
        settings.writeInt("Preferences", "SS FtpPort", server->port());
        settings.writeInt("Preferences", "SS MsgPort", 1999);
        settings.writeInt("Preferences", "SS Division", 1);
        settings.writeString("Preferences", "Username", "bench");
        settings.writeString("Preferences", "Password", "bench");
    }
    RecordingSound sound;
    ScriptedPrompt prompt;
    UserFolders folders{home.filePath("local"), home.filePath("documents"), QCoreApplication::applicationDirPath()};
    CTervoFCSApp app({clock, wall, settings, sound, prompt, folders, "BENCH"});
    app.setDiscoveryFactory([](LogSink& log, const CommandLine&) {
        return std::make_unique<CNXTDiscovery>(log, DiscoveryOptions{});
    });

    VirtualJoystickRig rig;
    for (int i = 0; i < 8; ++i)
        rig.plug();
    QStringList arguments{"tervofcs", "--matches", schedule};
    if (options.viewers > 0)
        arguments << "--monitor" << "127.0.0.1:8088";
    if (!app.Initialise(arguments))
        return 2;
    if (options.viewers > 0 && !app.monitor()) {
        std::fprintf(stderr, "bench_field: the field monitor did not start\n");
        return 2;
    }
    // The server answered at start-up; now it goes away for good.
    if (server)
        std::fprintf(stderr, "bench_field: scoring-server integration %s; the server goes now\n",
                     app.integrationActive() ? "active" : "NOT active");
    server.reset();
    if (CJoystickMgr* joysticks = app.joystickManager()) {
        joysticks->Enumerate();
        for (int p = 0; p < 8; ++p)
            joysticks->SetMappedJoystick(p, p);
    }

    int exitCode = 0;
    {
        CCompetition window(app);
        application.tickPeriodMs = window.tickPeriodMs();
        // The field runs on a thread of its own: it is read from its snapshots.
        auto fieldNow = [&app] { return app.fieldFeed().latest(); };
        auto phaseNow = [&fieldNow] { return fieldNow()->phase; };
        application.phase = [&phaseNow] { return static_cast<int>(phaseNow()); };
        auto* start = qobject_cast<QAbstractButton*>(window.control(112));
        QTimer sticks;
        int phase = 0;
        QObject::connect(&sticks, &QTimer::timeout, [&] {
            ++phase;
            for (int n = options.stickToWire > 0 ? 1 : 0; n < rig.count(); ++n)
                for (int a = 0; a < 4; ++a)
                    rig.axisRaw(n, a, 32768 + static_cast<int>(30000 * std::sin((phase + n * 7 + a * 3) / 10.0)));
        });
        sticks.start(20);

        std::vector<double> intervals;
        std::vector<std::vector<double>> perRobot(4);
        // The most messages a robot got within 100 ms: a burst of stale ones after an outage.
        std::vector<size_t> burst(4, 0);
        std::vector<int> missing(4, 0);
        // The gaps that lost messages: from, to (ms, monotonic) and how many.
        struct Gap {
            qint64 from;
            qint64 to;
            int lost;
        };
        std::vector<Gap> gaps;
        // Beside the matches, a watch on the machine itself: a gap while every
        // processor was held by a virtual machine's host is not the program's.
        QProcess stallWatch;
        if (options.stallWatch)
            stallWatch.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_stall_watch")),
                         {QStringLiteral("--late"), QStringLiteral("5")});
        const bool watching = options.stallWatch && stallWatch.waitForStarted(5000);
        QProcess viewers;
        if (options.viewers > 0) {
            viewers.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_monitor_viewers")),
                          {QStringLiteral("127.0.0.1"), QStringLiteral("8088"), QString::number(options.viewers)});
            if (!viewers.waitForStarted(5000))
                std::fprintf(stderr, "bench_field: bench_monitor_viewers did not start\n");
        }
        if (options.stallWatch && !watching)
            std::fprintf(stderr, "bench_field: bench_stall_watch did not start; machine stalls are not told apart\n");
        std::vector<int> received(4, 0);
        std::vector<double> stickToWire;
        double cpu = 0;
        double stolen = 0;
        double wallSeconds = 0;
        for (int m = 0; m < options.matches && exitCode == 0; ++m) {
            if (!waitFor([&] {
                    for (const PositionSnapshot& position : fieldNow()->positions)
                        if (!position.connected)
                            return false;
                    return true;
                }, 60000)) {
                std::fprintf(stderr, "bench_field: the four robots did not connect within 60 s\n");
                exitCode = 1;
                break;
            }
            // The simulators stamp their wire logs with the same monotonic clock.
            auto monotonicMs = [] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                    .count();
            };
            const double cpuBefore = cpuSeconds();
            const double stolenBefore = stolenSeconds();
            QElapsedTimer elapsed;
            elapsed.start();
            application.recording = true;
            std::vector<std::pair<qint64, qint64>> periods;
            const int limit = (options.autonomous + options.teleop) * 1000 + 30000;
            qint64 from = monotonicMs();
            start->click();
            waitFor([&] { return phaseNow() == MatchPhase::Waiting
                                              || phaseNow() == MatchPhase::MatchOver; },
                    limit);
            periods.emplace_back(from, monotonicMs());
            std::fprintf(stderr, "bench_field: autonomous ended after %lld ms\n",
                         static_cast<long long>(monotonicMs() - from));
            if (phaseNow() == MatchPhase::Waiting) {
                // As an operator would: Continue once every robot runs its tele-operated program.
                waitFor([&] {
                    for (const PositionSnapshot& position : fieldNow()->positions)
                        if (position.program.isEmpty() || position.program != position.teleopProgram)
                            return false;
                    return start->isEnabled();
                }, 10000);
                from = monotonicMs();
                start->click();
                if (options.impair.startsWith(QLatin1String("cable:"))) {
                    // The cable out for a while: the network itself loses everything, both ways.
                    const int outMs = options.impair.mid(6).toInt();
                    QTimer::singleShot(3000, [&field, outMs] {
                        field.SetLinkUp(kImpaired, false);
                        QTimer::singleShot(outMs, [&field] { field.SetLinkUp(kImpaired, true); });
                    });
                } else if (!options.impair.isEmpty()) {
                    QTimer::singleShot(options.impair.startsWith(QLatin1String("outage")) ? 3000 : 0, [&] {
                        if (!field.SwitchFaults(kImpaired, options.impair))
                            std::fprintf(stderr, "bench_field: the impairment was not switched on\n");
                    });
                }
                if (m == 0 && options.stickToWire > 0)
                    stickToWire = moveStick(rig, field.wireLogPath(0), options.stickToWire, options.frequency,
                                            [&] { return phaseNow() == MatchPhase::TeleopRunning; });
                waitFor([&] { return phaseNow() == MatchPhase::MatchOver
                                     || phaseNow() == MatchPhase::Idle; },
                        limit);
                periods.emplace_back(from, monotonicMs());
                std::fprintf(stderr, "bench_field: tele-operated period ended after %lld ms\n",
                             static_cast<long long>(monotonicMs() - from));
                if (phaseNow() != MatchPhase::MatchOver
                    && phaseNow() != MatchPhase::Idle) {
                    std::fprintf(stderr, "bench_field: the match did not end (phase %d)\n",
                                 static_cast<int>(phaseNow()));
                    const auto stuck = fieldNow();
                    for (int t = 0; t < 4; ++t) {
                        const PositionSnapshot& position = stuck->positions[static_cast<size_t>(t)];
                        std::fprintf(stderr, "  position %d: connected %d program '%s' status '%s'\n", t,
                                     position.connected, qPrintable(position.program),
                                     qPrintable(position.statusText));
                    }
                    exitCode = 1;
                }
            }
            application.recording = false;
            cpu += cpuSeconds() - cpuBefore;
            stolen += stolenSeconds() - stolenBefore;
            wallSeconds += elapsed.elapsed() / 1000.0;

            // The gaps that count are those inside each period; the first
            // message of a period follows the button press within one tick.
            const double period = 1000.0 / options.frequency;
            for (int t = 0; t < 4; ++t) {
                for (const auto& [begin, end] : periods) {
                    const std::vector<qint64> times =
                        controlMessageTimes(field.wireLogPath(t), begin + 100, end - 100);
                    received[static_cast<size_t>(t)] += static_cast<int>(times.size());
                    for (size_t a = 0, b = 0; b < times.size(); ++b) {
                        while (times[b] - times[a] > 100)
                            ++a;
                        burst[static_cast<size_t>(t)] = std::max(burst[static_cast<size_t>(t)], b - a + 1);
                    }
                    for (size_t k = 1; k < times.size(); ++k) {
                        const double gap = static_cast<double>(times[k] - times[k - 1]);
                        intervals.push_back(gap);
                        perRobot[static_cast<size_t>(t)].push_back(gap);
                        if (gap > 1.5 * period) {
                            const int lost = static_cast<int>(std::lround(gap / period)) - 1;
                            missing[static_cast<size_t>(t)] += lost;
                            gaps.push_back({times[k - 1], times[k], lost});
                        }
                    }
                }
            }
            // Back to Idle for the next match: every position's Connect clears its flag.
            for (int t = 0; t < 4; ++t)
                if (auto* connect = qobject_cast<QAbstractButton*>(window.control(117 + t)))
                    if (phaseNow() == MatchPhase::MatchOver)
                        connect->click();
            if (!options.impair.isEmpty() && !options.impair.startsWith(QLatin1String("cable:")))
                field.SwitchFaults(kImpaired, QString());
            if (m + 1 < options.matches)
                if (auto* next = qobject_cast<QAbstractButton*>(window.control(189)))
                    next->click();
        }

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double period = 1000.0 / options.frequency;
        QDir().mkpath(options.out);
        QString tag = QStringLiteral("f%1-%2").arg(options.frequency).arg(options.server);
        if (options.viewers > 0)
            tag += QStringLiteral("-v%1").arg(options.viewers);
        if (!options.impair.isEmpty())
            tag += QLatin1Char('-') + QString(options.impair).replace(QLatin1Char(':'), QLatin1Char('-'));
        {
            QFile file(QDir(options.out).filePath(tag + "-intervals.txt"));
            if (file.open(QIODevice::WriteOnly))
                for (double v : intervals)
                    file.write(QByteArray::number(v) + "\n");
        }
        {
            QFile file(QDir(options.out).filePath(tag + "-slow-events.txt"));
            if (file.open(QIODevice::WriteOnly))
                for (const auto& slow : application.slowEvents)
                    file.write(QByteArray::number(slow.startMs, 'f', 3) + ' ' + QByteArray::number(slow.micros, 'f', 1)
                               + ' ' + QByteArray::number(slow.type) + ' ' + slow.receiver + '\n');
        }
        {
            // Each tick: when it began (ms, monotonic), how long it took (us), its phase,
            // and the UI thread's voluntary and involuntary context switches during it.
            QFile file(QDir(options.out).filePath(tag + "-ticks.txt"));
            if (file.open(QIODevice::WriteOnly))
                for (size_t k = 0; k < application.tickMicros.size() && k < application.tickStartMs.size(); ++k)
                    file.write(QByteArray::number(application.tickStartMs[k], 'f', 3) + ' '
                               + QByteArray::number(application.tickMicros[k], 'f', 1) + ' '
                               + QByteArray::number(application.tickPhase[k]) + ' '
                               + QByteArray::number(application.tickWaits[k]) + ' '
                               + QByteArray::number(application.tickPreemptions[k]) + '\n');
        }
        writeHistogram(QDir(options.out).filePath(tag + "-intervals.svg"), intervals, period,
                       QStringLiteral("Control-message intervals, %1 per second, scoring server %2")
                           .arg(options.frequency)
                           .arg(options.server));
        int missingTotal = 0;
        for (int n : missing)
            missingTotal += n;
        std::vector<std::pair<double, double>> stalls;
        if (watching) {
            stallWatch.terminate();
            stallWatch.waitForFinished(5000);
            const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
            stalls = machineStalls(stallWatch.readAllStandardOutput(), processors > 0 ? static_cast<int>(processors) : 1);
        }
        int missingInStalls = 0;
        for (const Gap& gap : gaps) {
            // Wire-log stamps are whole milliseconds.
            const bool stalled = std::any_of(stalls.begin(), stalls.end(), [&](const auto& stall) {
                return stall.first < static_cast<double>(gap.to + 1) && stall.second > static_cast<double>(gap.from);
            });
            if (stalled)
                missingInStalls += gap.lost;
        }
        if (watching) {
            QFile file(QDir(options.out).filePath(tag + "-machine-stalls.txt"));
            if (file.open(QIODevice::WriteOnly))
                for (const auto& [from, to] : stalls)
                    file.write(QByteArray::number(from, 'f', 3) + ' ' + QByteArray::number(to - from, 'f', 1) + '\n');
        }
        std::printf("bench_field: frequency %d/s (period %.2f ms), scoring server %s, %d match(es) of %d+%d s\n",
                    options.frequency, period, qPrintable(options.server), options.matches, options.autonomous,
                    options.teleop);
        std::printf("  control messages received per robot: %d %d %d %d\n", received[0], received[1],
                    received[2], received[3]);
        if (!options.impair.isEmpty())
            std::printf("  robot %d impaired in the tele-operated period: %s\n", kImpaired + 1,
                        qPrintable(options.impair));
        for (int t = 0; t < 4; ++t) {
            const std::vector<double>& own = perRobot[static_cast<size_t>(t)];
            std::printf("  robot %d interval ms: median %.1f  p99 %.1f  max %.1f  missing %d  most in 100 ms %zu\n",
                        t + 1, percentile(own, 0.5), percentile(own, 0.99),
                        own.empty() ? 0.0 : *std::max_element(own.begin(), own.end()),
                        missing[static_cast<size_t>(t)], burst[static_cast<size_t>(t)]);
        }
        std::printf("  interval ms: median %.1f  p99 %.1f  max %.1f  (n=%zu)  missing %d\n",
                    percentile(intervals, 0.5), percentile(intervals, 0.99),
                    intervals.empty() ? 0.0 : *std::max_element(intervals.begin(), intervals.end()),
                    intervals.size(), missingTotal);
        if (watching) {
            double longest = 0;
            for (const auto& [from, to] : stalls)
                longest = std::max(longest, to - from);
            std::printf("  machine stalls (every processor held back at once): %zu, longest %.1f ms; "
                        "missing messages in gaps with one: %d of %d\n",
                        stalls.size(), longest, missingInStalls, missingTotal);
        }
        if (options.viewers > 0) {
            const int open = app.monitor()->counters().viewers.load();
            viewers.terminate();
            viewers.waitForFinished(5000);
            const QList<QByteArray> seen = viewers.readAllStandardOutput().simplified().split(' ');
            std::printf("  monitor viewers: %d asked, %s upgraded, %s closed by the server, %s pushes received "
                        "(%s bytes); %d dropped as slow, %d open at the end\n",
                        options.viewers, seen.value(0, "?").constData(), seen.value(1, "?").constData(),
                        seen.value(2, "?").constData(), seen.value(3, "?").constData(),
                        app.monitor()->counters().droppedSlow.load(), open);
        }
        if (options.stickToWire > 0) {
            const double median = percentile(stickToWire, 0.5);
            const double worst = stickToWire.empty() ? 0.0 : *std::max_element(stickToWire.begin(), stickToWire.end());
            std::printf("  stick to wire (%zu of %d moves seen): median %.1f ms (%.2f periods), worst %.1f ms (%.2f periods)\n",
                        stickToWire.size(), options.stickToWire, median, median / period, worst, worst / period);
            std::printf("  stick to wire ms:");
            for (double v : stickToWire)
                std::printf(" %.1f", v);
            std::printf("\n");
        }
        std::printf("  tick us: median %.1f  p99 %.1f  max %.1f  (n=%zu)\n",
                    percentile(application.tickMicros, 0.5), percentile(application.tickMicros, 0.99),
                    application.tickMicros.empty()
                        ? 0.0
                        : *std::max_element(application.tickMicros.begin(), application.tickMicros.end()),
                    application.tickMicros.size());
        std::vector<double> tickIntervals;
        for (size_t k = 1; k < application.tickStartMs.size(); ++k)
            tickIntervals.push_back(application.tickStartMs[k] - application.tickStartMs[k - 1]);
        std::printf("  tick start interval ms: median %.2f  p99 %.2f  max %.2f\n", percentile(tickIntervals, 0.5),
                    percentile(tickIntervals, 0.99),
                    tickIntervals.empty() ? 0.0 : *std::max_element(tickIntervals.begin(), tickIntervals.end()));
        std::printf("  CPU %.2f %% of one core over %.1f s; peak memory %.1f MB\n",
                    wallSeconds > 0 ? 100.0 * cpu / wallSeconds : 0.0, wallSeconds, usage.ru_maxrss / 1024.0);
        // A tick held back while the host had the processor is no fault of the program's.
        std::printf("  processor time taken by the virtual machine's host meanwhile: %.0f ms\n", stolen * 1000);
    }
    app.Shutdown();
    return exitCode;
}
