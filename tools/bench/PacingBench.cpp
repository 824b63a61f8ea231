// bench_pacing: how evenly the real tervofcs paces its control messages,
// side by side in the same run with bench_reference_sender, the least a
// control stream can be (timerfd deadlines, TCP_NODELAY, one thread).
//
// A private network namespace holds the field bridge (tvbr0, 10.77.0.1) and
// nine robot namespaces: robots 1-4 (10.77.0.11-14, teams 1001-1004) are
// linked and driven by tervofcs, robots 5-8 (10.77.0.15-18, silent on
// discovery) by the reference sender; the ninth namespace (10.77.0.19) only
// sends the discovery flood. Every control message the PC sends is captured
// on the bridge by a packet socket (WireCapture) and stamped by the kernel.
// Per row, the figures are over the tele-operated period of tervofcs, and the
// reference's messages in the same stretch of time.
//
//   bench_pacing [--program PATH[,PATH]] [--label NAME[,NAME]] [--rates 30,100]
//                [--rows quiet,busy,...] [--seconds S] [--soak-minutes M]
//
// With two programs (e.g. before and after a change) each row runs for one
// and then for the other, so that both meet the machine in much the same state.
//
// Rows: quiet; busy (two busy loops per processor); flood (20,000 junk
// datagrams to the discovery port 5 s into the period); display (the audience
// display full screen, 3840x2160, on a second monitor of Xvfb); disk (the
// program's data folder - match logs, debug logs, telemetry - on a full tmpfs);
// viewers (the field monitor on, 64 idle viewers on its live feed);
// telemetry-off (the telemetry folder on a full tmpfs, so the recording stops
// at its first write: the program has no switch for it).
// delay300 (or delayMS): robot 2 of each sender (10.77.0.12 and 10.77.0.16)
// behind a link with 300 ms each way (bench_link_delay, frames held in user
// space between the bridge and the robot's cable, since this kernel has no
// netem), from before the robots are linked: both senders' figures for that
// robot alone follow the row.
// --rows none runs none of them (e.g. for the soak alone).
// --soak-minutes M then plays matches back to back in one run of the program
// for M minutes at 30 per second, each as a referee plays it: 30 s autonomous,
// Continue in the pause, 2 min tele-operated, Load On Deck (the same four
// teams, so the robots are let go and linked again) and Start Match; the
// robots start their autonomous programs again between matches. The
// program's resident memory is printed when the robots are first linked,
// every minute, and at the end, with the pacing of each match.
//
// TERVANA_BENCH_VERBOSE=1 shows what tervofcs printed in each row.
//
// Needs root, Xvfb, dbus-run-session and python3-pyatspi. Nothing is sent on the
// machine's own interfaces.

#include "fcs/link/NxtProtocol.h"
#include "tests/support/NetnsField.h"
#include "tools/bench/FieldProgramRun.h"
#include "tools/bench/LoadMakers.h"
#include "tools/bench/PacingFigures.h"
#include "tools/bench/WireCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kFcsRobots[] = {11, 12, 13, 14};
constexpr int kReferenceRobots[] = {15, 16, 17, 18};
constexpr int kFloodRobot = 8; // its namespace only, no simulator
constexpr int kFloodDatagrams = 20000;
constexpr int kSoakAutonomousSeconds = 30;
constexpr int kSoakTeleopSeconds = 120;

struct Options {
    // The programs measured, each row for one after the other, so that they
    // share the machine's conditions as far as can be.
    QStringList programs;
    QList<int> rates = {30, 100};
    QStringList rows = {QStringLiteral("quiet"), QStringLiteral("busy"), QStringLiteral("flood"),
                        QStringLiteral("display"), QStringLiteral("disk"), QStringLiteral("viewers"),
                        QStringLiteral("telemetry-off")};
    int seconds = 20;
    int soakMinutes = 0;
    QStringList labels;
};

struct SoakResult {
    QString label;
    int matches = 0;
    int failedMatches = 0;
    long rssStartKiB = -1;
    long rssEndKiB = -1;
    long rssPeakKiB = -1;
    double minutes = 0;
    double worstP99Ms = 0;
    double worstReferenceP99Ms = 0;
    int missing = 0;
    int referenceMissing = 0;
    QString note;
};

struct RowResult {
    QString label;
    int rate = 0;
    QString row;
    PacingFigures fcs;
    PacingFigures reference;
    // A delay row: the two robots behind the long link, one of each sender.
    bool longLink = false;
    PacingFigures fcsLong;
    PacingFigures referenceLong;
    long rssStartKiB = -1;
    long rssEndKiB = -1;
    double seconds = 0;
    QString load;
    QString note;
};

Options parse(const QStringList& arguments)
{
    Options o;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& key = arguments[i];
        const QString& value = arguments[i + 1];
        if (key == QLatin1String("--program"))
            o.programs = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (key == QLatin1String("--rates")) {
            o.rates.clear();
            for (const QString& rate : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                o.rates << rate.toInt();
        } else if (key == QLatin1String("--rows"))
            o.rows = value == QLatin1String("none") ? QStringList()
                                                    : value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (key == QLatin1String("--seconds"))
            o.seconds = std::max(5, value.toInt());
        else if (key == QLatin1String("--soak-minutes"))
            o.soakMinutes = std::clamp(value.toInt(), 0, 24 * 60);
        else if (key == QLatin1String("--label"))
            o.labels = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else
            std::fprintf(stderr, "bench_pacing: %s is no option; ignored\n", qPrintable(key));
    }
    if (o.programs.isEmpty())
        o.programs << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tervofcs"));
    while (o.labels.size() < o.programs.size())
        o.labels << o.programs[o.labels.size()];
    return o;
}

std::int64_t realtimeNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '))
                                          : QString();
}

// The message the reference sends: a tele-operated control message with the
// neutral driver blocks, written with no reply asked, as tervofcs writes it.
QString referenceMessageHex()
{
    std::array<quint8, NxtProtocol::kControlMessageSize> message{};
    NxtProtocol::WriteDriverBlock(message.data() + 7, nullptr);
    NxtProtocol::WriteDriverBlock(message.data() + 14, nullptr);
    NxtProtocol::WriteControlFrame(message, 0, 0);
    message[0] = 0x80;
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(message.data()), message.size()).toHex());
}

// Starts the reference sender on its four robots for the given seconds.
void startReferenceSender(QProcess& reference, const QString& binDir, int rate, int seconds)
{
    QStringList arguments = {QString::number(1000000 / rate), QString::number(seconds), referenceMessageHex()};
    for (int octet : kReferenceRobots)
        arguments << QStringLiteral("10.77.0.%1").arg(octet);
    reference.start(QDir(binDir).filePath(QStringLiteral("bench_reference_sender")), arguments);
    reference.waitForStarted(5000);
}

// Whether the simulated robot has had a few commands since its latest control
// connection, in what its wire log gained from the offset on (a soak's logs grow large).
bool linkedAndRead(const QString& wireLog, qint64 fromOffset = 0)
{
    QFile file(wireLog);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(fromOffset))
        return false;
    bool connected = fromOffset == 0;
    int commands = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith('#')) {
            if (line.contains(" connected ")) {
                connected = true;
                commands = 0;
            }
        } else if (!line.trimmed().isEmpty()) {
            ++commands;
        }
    }
    return connected && commands >= 4;
}

bool waitUntil(const std::function<bool()>& done, int limitMs, int stepMs = 100)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QThread::msleep(static_cast<unsigned long>(stepMs));
    }
    return true;
}

// Robot 2 of each sender behind a long link: its cable leaves the bridge and a
// veth pair of its own takes its place, bench_link_delay carrying the frames
// between the two. Undone when it goes.
class LongLinks {
public:
    static constexpr int kRobots[] = {1, 5}; // 10.77.0.12 (tervofcs) and 10.77.0.16 (the reference)

    LongLinks(NetnsField& field, int delayMs, int seconds) : m_field(field)
    {
        for (int i : kRobots) {
            const QString cable = QStringLiteral("tvpc%1").arg(i);
            const QString bridgeSide = QStringLiteral("tvdl%1a").arg(i);
            const QString delaySide = QStringLiteral("tvdl%1b").arg(i);
            m_field.Ip({"link", "del", bridgeSide}); // left over by an earlier run, if at all
            if (!m_field.Ip({"link", "set", cable, "nomaster"})
                || !m_field.Ip({"link", "add", bridgeSide, "type", "veth", "peer", "name", delaySide})
                || !m_field.Ip({"link", "set", bridgeSide, "master", "tvbr0", "up"})
                || !m_field.Ip({"link", "set", delaySide, "up"})) {
                m_error = m_field.ipError();
                return;
            }
            auto delay = std::make_unique<QProcess>();
            delay->start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_link_delay")),
                         {delaySide, cable, QString::number(delayMs), QString::number(seconds)});
            if (!delay->waitForStarted(5000))
                m_error = QStringLiteral("bench_link_delay did not start");
            m_delays.push_back(std::move(delay));
        }
    }
    ~LongLinks()
    {
        for (auto& delay : m_delays) {
            delay->terminate();
            if (!delay->waitForFinished(5000))
                delay->kill();
            delay->waitForFinished(5000);
        }
        for (int i : kRobots) {
            m_field.Ip({"link", "del", QStringLiteral("tvdl%1a").arg(i)});
            m_field.Ip({"link", "set", QStringLiteral("tvpc%1").arg(i), "master", "tvbr0", "up"});
        }
    }
    LongLinks(const LongLinks&) = delete;
    LongLinks& operator=(const LongLinks&) = delete;
    QString error() const { return m_error; }

private:
    NetnsField& m_field;
    std::vector<std::unique_ptr<QProcess>> m_delays;
    QString m_error;
};

std::vector<std::vector<std::int64_t>> timesOf(const WireCapture& capture, const int (&octets)[4])
{
    std::vector<std::vector<std::int64_t>> robots;
    for (int octet : octets)
        robots.push_back(capture.DrivingTimes(octet));
    return robots;
}

class PacingBench {
public:
    PacingBench(const Options& options, NetnsField& field, WireCapture& capture)
        : m_options(options), m_field(field), m_capture(capture)
    {
    }

    RowResult Run(int program, int rate, const QString& row, int teleopSeconds);
    SoakResult RunSoak(int program, int minutes);

private:
    bool AllLinked(const std::array<qint64, 4>& fromOffsets) const;

    const Options& m_options;
    NetnsField& m_field;
    WireCapture& m_capture;
};

RowResult PacingBench::Run(int program, int rate, const QString& row, int teleopSeconds)
{
    RowResult result;
    result.label = m_options.labels.value(program);
    result.rate = rate;
    result.row = row;
    const QString binDir = QCoreApplication::applicationDirPath();
    const QString sourceDir = qEnvironmentVariable("TERVANA_SOURCE_DIR", QStringLiteral(TERVANA_SOURCE_DIR_DEFAULT));

    FieldProgramRun::Setup setup;
    setup.program = m_options.programs.value(program);
    setup.driverScript = QDir(sourceDir).filePath(QStringLiteral("tests/app/drive_tervofcs.py"));
    setup.frequency = rate;
    setup.teleopSeconds = teleopSeconds;
    if (row == QLatin1String("viewers"))
        setup.extraArguments << QStringLiteral("--monitor") << QStringLiteral("127.0.0.1:8088");
    if (row == QLatin1String("display"))
        // A second monitor, so that the display opens full screen at its size at start-up.
        // The first screen as large, so that none of the display is clipped.
        setup.xvfbScreens = QStringLiteral("3840x2160x24 3840x2160x24");
    if (row == QLatin1String("disk"))
        setup.fullFolder = QStringLiteral("Tervana FCS"); // match logs, debug logs, telemetry
    if (row == QLatin1String("telemetry-off"))
        setup.fullFolder = QStringLiteral("Tervana FCS/Telemetry");

    // The long link is in place before the robots are linked, as a radio's would be.
    const int delayMs = row.startsWith(QLatin1String("delay")) ? row.mid(5).toInt() : 0;
    std::unique_ptr<LongLinks> longLinks;
    if (delayMs > 0) {
        longLinks = std::make_unique<LongLinks>(m_field, delayMs, teleopSeconds + 300);
        if (!longLinks->error().isEmpty()) {
            result.note = QStringLiteral("no long link: ") + longLinks->error();
            return result;
        }
    }
    // Linked afresh for each row, as a field is between matches.
    for (int i = 0; i < 4; ++i)
        m_field.StartRobot(i, {"--name", QStringLiteral("NXT%1").arg(1001 + i), "--password", "bench",
                               "--teleop-program", "Teleop.rxe", "--program", "Auto.rxe", "--running", "Auto.rxe",
                               "--idle-priority", "--read-interval", "5"});
    m_capture.Clear();

    // The driver itself starts the program once more on a fresh display
    // server when the first one was not there for it.
    auto fcsRun = std::make_unique<FieldProgramRun>(setup);
    if (!fcsRun->Start()) {
        result.note = QStringLiteral("did not start: ") + fcsRun->error().right(300);
        return result;
    }
    FieldProgramRun& fcs = *fcsRun;
    if (!waitUntil([&] {
            for (int i = 0; i < 4; ++i)
                if (!linkedAndRead(m_field.wireLogPath(i)))
                    return false;
            return true;
        }, 60000)) {
        result.note = QStringLiteral("the four robots were not linked within 60 s");
        fcs.Finish();
        return result;
    }
    QThread::msleep(1500); // the exclusive-use pages, so that every position is good
    result.rssStartKiB = fcs.RssKiB();

    QProcess viewers;
    if (row == QLatin1String("viewers")) {
        viewers.start(QDir(binDir).filePath(QStringLiteral("bench_monitor_viewers")),
                      {QStringLiteral("127.0.0.1"), QStringLiteral("8088"), QStringLiteral("64")});
        viewers.waitForStarted(5000);
        QThread::msleep(1000);
    }

    QProcess reference;
    startReferenceSender(reference, binDir, rate, teleopSeconds + 120);

    fcs.Command(QStringLiteral("press Start Match"));
    fcs.Command(QStringLiteral("answer OK")); // asked only when a position is not good yet
    // The one-second autonomous period, then Continue once the robots run their
    // tele-operated programs, as an operator would.
    const std::vector<int> fcsOctets(std::begin(kFcsRobots), std::end(kFcsRobots));
    const bool teleop = waitUntil([&] {
        if (m_capture.LatestDriving(fcsOctets) > 0)
            return true;
        fcs.Command(QStringLiteral("press Continue"));
        return m_capture.LatestDriving(fcsOctets) > 0;
    }, 30000, 300);
    if (!teleop) {
        result.note = QStringLiteral("the tele-operated period did not begin");
        reference.terminate();
        reference.waitForFinished(5000);
        fcs.Finish();
        return result;
    }

    BusyLoops busy;
    if (row == QLatin1String("busy"))
        busy.Start(2 * static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN))));
    pid_t flood = -1;
    QElapsedTimer period;
    period.start();
    const int limitMs = teleopSeconds * 1000 + 30000;
    // The period is over once no driving message has gone for a second.
    while (period.elapsed() < limitMs) {
        QThread::msleep(200);
        if (row == QLatin1String("flood") && flood < 0 && period.elapsed() >= 5000)
            flood = StartDiscoveryFlood(m_field.robotNamespace(kFloodRobot), NetnsField::pcAddress(), kFloodDatagrams);
        if (period.elapsed() > 2000 && realtimeNs() - m_capture.LatestDriving(fcsOctets) > 1000000000LL)
            break;
    }
    busy.Stop();
    if (flood > 0) {
        const int sent = FinishFlood(flood);
        if (sent < kFloodDatagrams)
            result.note = QStringLiteral("the flood sent about %1 datagrams only").arg(sent);
    }
    result.rssEndKiB = fcs.RssKiB();
    reference.terminate();
    reference.waitForFinished(5000);
    if (viewers.state() != QProcess::NotRunning) {
        viewers.terminate();
        viewers.waitForFinished(5000);
        const QList<QByteArray> seen = viewers.readAllStandardOutput().simplified().split(' ');
        result.note = QStringLiteral("viewers: %1 upgraded, %2 pushes")
                          .arg(QString::fromLatin1(seen.value(0, "?")), QString::fromLatin1(seen.value(2, "?")));
    }
    const QString ended = fcs.Finish();
    if (qEnvironmentVariableIsSet("TERVANA_BENCH_VERBOSE"))
        std::fprintf(stderr, "bench_pacing: tervofcs and its driver printed:\n%s\n", qPrintable(fcs.Output()));
    if (ended != QLatin1String("exit 0"))
        result.note += QStringLiteral(" tervofcs ended: %1").arg(ended.isEmpty() ? QStringLiteral("?") : ended);

    const auto fcsTimes = timesOf(m_capture, kFcsRobots);
    std::int64_t from = std::numeric_limits<std::int64_t>::max();
    std::int64_t to = 0;
    for (const auto& times : fcsTimes)
        if (!times.empty()) {
            from = std::min(from, times.front());
            to = std::max(to, times.back());
        }
    const double periodMs = 1000.0 / rate;
    result.fcs = PacingFigures::Of(fcsTimes, periodMs, from, to);
    result.reference = PacingFigures::Of(timesOf(m_capture, kReferenceRobots), periodMs, from, to);
    result.seconds = to > from ? static_cast<double>(to - from) / 1e9 : 0;
    result.load = loadAverage();
    if (longLinks) {
        result.longLink = true;
        result.fcsLong = PacingFigures::Of({m_capture.DrivingTimes(kFcsRobots[LongLinks::kRobots[0]])}, periodMs, from, to);
        result.referenceLong =
            PacingFigures::Of({m_capture.DrivingTimes(kReferenceRobots[LongLinks::kRobots[1] - 4])}, periodMs, from, to);
    }
    return result;
}

bool PacingBench::AllLinked(const std::array<qint64, 4>& fromOffsets) const
{
    for (int i = 0; i < 4; ++i)
        if (!linkedAndRead(m_field.wireLogPath(i), fromOffsets[static_cast<std::size_t>(i)]))
            return false;
    return true;
}

// Prints the program's resident memory once a minute from the start of the
// soak, from whatever wait the soak is in, and keeps the highest.
class RssSampler {
public:
    explicit RssSampler(const FieldProgramRun& program)
        : m_program(program)
    {
        m_soak.start();
    }

    qint64 elapsedMs() const { return m_soak.elapsed(); }
    long peakKiB() const { return m_peakKiB; }
    void setMatch(int match) { m_match = match; }
    void Sample()
    {
        if (m_soak.elapsed() < m_nextMs)
            return;
        const long rss = m_program.RssKiB();
        m_peakKiB = std::max(m_peakKiB, rss);
        std::printf("  soak %ld min: RSS %ld KiB (match %d)\n", static_cast<long>(m_nextMs / 60000), rss, m_match);
        std::fflush(stdout);
        m_nextMs += 60000;
    }
    bool WaitUntil(const std::function<bool()>& done, int limitMs, int stepMs = 100)
    {
        return waitUntil([&] {
            Sample();
            return done();
        }, limitMs, stepMs);
    }
    void Pause(int ms)
    {
        WaitUntil([] { return false; }, ms);
    }

private:
    const FieldProgramRun& m_program;
    QElapsedTimer m_soak;
    qint64 m_nextMs = 60000;
    long m_peakKiB = -1;
    int m_match = 0;
};

SoakResult PacingBench::RunSoak(int program, int minutes)
{
    SoakResult result;
    result.label = m_options.labels.value(program);
    const QString binDir = QCoreApplication::applicationDirPath();
    const QString sourceDir = qEnvironmentVariable("TERVANA_SOURCE_DIR", QStringLiteral(TERVANA_SOURCE_DIR_DEFAULT));
    constexpr int rate = 30;
    const int matchSeconds = kSoakAutonomousSeconds + kSoakTeleopSeconds;

    FieldProgramRun::Setup setup;
    setup.program = m_options.programs.value(program);
    setup.driverScript = QDir(sourceDir).filePath(QStringLiteral("tests/app/drive_tervofcs.py"));
    setup.frequency = rate;
    setup.autonomousSeconds = kSoakAutonomousSeconds;
    setup.teleopSeconds = kSoakTeleopSeconds;
    setup.matches = minutes * 60 / matchSeconds + 2; // more than can be played

    // The teams start their autonomous programs again once the field has let them be for 3 s.
    for (int i = 0; i < 4; ++i)
        m_field.StartRobot(i, {"--name", QStringLiteral("NXT%1").arg(1001 + i), "--password", "bench",
                               "--teleop-program", "Teleop.rxe", "--program", "Auto.rxe", "--running", "Auto.rxe",
                               "--restart-after", "3000", "--idle-priority", "--read-interval", "5"});
    m_capture.Clear();
    FieldProgramRun fcs(setup);
    if (!fcs.Start()) {
        result.note = QStringLiteral("did not start: ") + fcs.error().right(300);
        return result;
    }
    if (!waitUntil([&] { return AllLinked({}); }, 60000)) {
        result.note = QStringLiteral("the four robots were not linked within 60 s");
        fcs.Finish();
        return result;
    }
    QThread::msleep(1500); // the exclusive-use pages, so that every position is good
    RssSampler sampler(fcs);
    result.rssStartKiB = fcs.RssKiB();
    std::printf("  soak of %s: robots linked, RSS %ld KiB; matches of %d s + %d s for %d min\n",
                qPrintable(result.label), result.rssStartKiB, kSoakAutonomousSeconds, kSoakTeleopSeconds, minutes);
    std::fflush(stdout);

    const std::vector<int> fcsOctets(std::begin(kFcsRobots), std::end(kFcsRobots));
    const double periodMs = 1000.0 / rate;
    int failedInARow = 0;
    for (int match = 1; sampler.elapsedMs() < minutes * 60000LL; ++match) {
        sampler.setMatch(match);
        if (match > 1) {
            // The next match, the same teams: the program lets the robots go
            // and links them again.
            std::array<qint64, 4> offsets{};
            for (int i = 0; i < 4; ++i)
                offsets[static_cast<std::size_t>(i)] = QFileInfo(m_field.wireLogPath(i)).size();
            fcs.Command(QStringLiteral("press Load On Deck"));
            if (!sampler.WaitUntil([&] { return AllLinked(offsets); }, 60000))
                std::printf("  soak match %d: the robots were not linked again within 60 s\n", match);
            sampler.Pause(1500);
        }
        m_capture.Clear();
        QProcess reference;
        startReferenceSender(reference, binDir, rate, matchSeconds + 120);

        fcs.Command(QStringLiteral("press Start Match"));
        fcs.Command(QStringLiteral("answer OK")); // asked only when a position is not good yet
        sampler.Pause(kSoakAutonomousSeconds * 1000);
        // Continue in the pause after the autonomous period, until the robots are driven.
        const bool teleop = sampler.WaitUntil([&] {
            if (m_capture.LatestDriving(fcsOctets) > 0)
                return true;
            fcs.Command(QStringLiteral("press Continue"));
            return m_capture.LatestDriving(fcsOctets) > 0;
        }, 60000, 500);
        if (teleop) {
            QElapsedTimer period;
            period.start();
            sampler.WaitUntil([&] {
                return period.elapsed() > 2000 && realtimeNs() - m_capture.LatestDriving(fcsOctets) > 1000000000LL;
            }, kSoakTeleopSeconds * 1000 + 30000, 200);
        }
        reference.terminate();
        reference.waitForFinished(5000);
        if (!teleop) {
            ++result.failedMatches;
            std::printf("  soak match %d: the tele-operated period did not begin\n", match);
            std::fflush(stdout);
            if (++failedInARow >= 3) {
                result.note = QStringLiteral("three matches in a row did not begin; the soak ended early");
                break;
            }
            continue;
        }
        failedInARow = 0;
        ++result.matches;
        const auto fcsTimes = timesOf(m_capture, kFcsRobots);
        std::int64_t from = std::numeric_limits<std::int64_t>::max();
        std::int64_t to = 0;
        for (const auto& times : fcsTimes)
            if (!times.empty()) {
                from = std::min(from, times.front());
                to = std::max(to, times.back());
            }
        const PacingFigures fcsFigures = PacingFigures::Of(fcsTimes, periodMs, from, to);
        const PacingFigures referenceFigures =
            PacingFigures::Of(timesOf(m_capture, kReferenceRobots), periodMs, from, to);
        result.worstP99Ms = std::max(result.worstP99Ms, fcsFigures.p99Ms);
        result.worstReferenceP99Ms = std::max(result.worstReferenceP99Ms, referenceFigures.p99Ms);
        result.missing += fcsFigures.missing;
        result.referenceMissing += referenceFigures.missing;
        std::printf("  soak match %d: tele-op %.1f s, tervofcs median / p99 / max %.3f / %.3f / %.2f ms, missing %d; "
                    "reference %.3f / %.3f / %.2f ms, missing %d; RSS %ld KiB\n",
                    match, to > from ? static_cast<double>(to - from) / 1e9 : 0.0, fcsFigures.medianMs,
                    fcsFigures.p99Ms, fcsFigures.maxMs, fcsFigures.missing, referenceFigures.medianMs,
                    referenceFigures.p99Ms, referenceFigures.maxMs, referenceFigures.missing, fcs.RssKiB());
        std::fflush(stdout);
        sampler.Pause(3000); // the stops and the match's end, as a referee waits for them
    }
    m_capture.Clear();
    result.rssEndKiB = fcs.RssKiB();
    result.rssPeakKiB = std::max({sampler.peakKiB(), result.rssStartKiB, result.rssEndKiB});
    result.minutes = static_cast<double>(sampler.elapsedMs()) / 60000;
    const QString ended = fcs.Finish();
    if (qEnvironmentVariableIsSet("TERVANA_BENCH_VERBOSE"))
        std::fprintf(stderr, "bench_pacing: tervofcs and its driver printed:\n%s\n", qPrintable(fcs.Output()));
    if (ended != QLatin1String("exit 0"))
        result.note += QStringLiteral(" tervofcs ended: %1").arg(ended.isEmpty() ? QStringLiteral("?") : ended);
    return result;
}

QString verdict(const RowResult& r)
{
    if (r.fcs.messages == 0)
        return QStringLiteral("no figures");
    QStringList misses;
    if (r.fcs.medianMs > 2 * r.reference.medianMs)
        misses << QStringLiteral("median %1x").arg(r.fcs.medianMs / std::max(r.reference.medianMs, 1e-6), 0, 'f', 1);
    if (r.fcs.p99Ms > 1.1 * r.reference.p99Ms)
        misses << QStringLiteral("p99 %1x").arg(r.fcs.p99Ms / std::max(r.reference.p99Ms, 1e-6), 0, 'f', 2);
    if (r.fcs.missing > r.reference.missing)
        misses << QStringLiteral("missing");
    if (r.row == QLatin1String("flood") && r.fcs.longestGapPeriods > 2)
        misses << QStringLiteral("gap %1 periods").arg(r.fcs.longestGapPeriods, 0, 'f', 1);
    // Over the long link: the worst gap within two periods of the plain writer's on it.
    if (r.longLink && r.fcsLong.longestGapPeriods > r.referenceLong.longestGapPeriods + 2)
        misses << QStringLiteral("long link gap %1 periods").arg(r.fcsLong.longestGapPeriods, 0, 'f', 1);
    return misses.isEmpty() ? QStringLiteral("meets") : QStringLiteral("misses: ") + misses.join(QStringLiteral(", "));
}

void printRow(const RowResult& r)
{
    auto figures = [](const PacingFigures& f) {
        return QStringLiteral("%1 / %2 / %3 ms, missing %4, mean interval %5 ms")
            .arg(f.medianMs, 0, 'f', 3)
            .arg(f.p99Ms, 0, 'f', 3)
            .arg(f.maxMs, 0, 'f', 2)
            .arg(f.missing)
            .arg(f.meanIntervalMs, 0, 'f', 3);
    };
    std::printf("| %s | %d/s | %s | %s | %s | %.1f | %.1f s | %ld / %ld KiB | %s | %s %s |\n", qPrintable(r.label),
                r.rate, qPrintable(r.row),
                qPrintable(figures(r.fcs)), qPrintable(figures(r.reference)), r.fcs.longestGapPeriods, r.seconds,
                r.rssStartKiB, r.rssEndKiB, qPrintable(verdict(r)), qPrintable(r.load), qPrintable(r.note));
    if (r.longLink) {
        auto gap = [](const PacingFigures& f) {
            return QStringLiteral("max |interval - period| %1 ms, longest gap %2 periods, missing %3, %4 messages")
                .arg(f.maxMs, 0, 'f', 1)
                .arg(f.longestGapPeriods, 0, 'f', 2)
                .arg(f.missing)
                .arg(f.messages);
        };
        std::printf("|  | | %s, the robot on the long link | %s | %s | | | | | |\n", qPrintable(r.row),
                    qPrintable(gap(r.fcsLong)), qPrintable(gap(r.referenceLong)));
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    NetnsField::EnterPrivateNetwork();
    QCoreApplication application(argc, argv);
    if (qEnvironmentVariableIsEmpty("TERVANA_BIN_DIR"))
        qputenv("TERVANA_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    const Options options = parse(application.arguments());
    for (const QString& program : options.programs)
        if (!QFile::exists(program)) {
            std::fprintf(stderr, "bench_pacing: no program %s\n", qPrintable(program));
            return 2;
        }
    QString why;
    if (!NetnsField::Available(why)) {
        std::fprintf(stderr, "bench_pacing: %s\n", qPrintable(why));
        return 2;
    }
    NetnsField field(9);
    if (!field.ok()) {
        std::fprintf(stderr, "bench_pacing: %s\n", qPrintable(field.error()));
        return 2;
    }
    for (int i = 4; i < 8; ++i)
        if (!field.StartRobot(i, {"--name", QStringLiteral("NXT%1").arg(2001 + i - 4), "--no-announce",
                                  "--idle-priority", "--read-interval", "5"})) {
            std::fprintf(stderr, "bench_pacing: %s\n", qPrintable(field.error()));
            return 2;
        }
    WireCapture capture;
    if (!capture.Start(QStringLiteral("tvbr0"))) {
        std::fprintf(stderr, "bench_pacing: capture: %s\n", qPrintable(capture.error()));
        return 2;
    }

    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    QString model;
    if (cpuinfo.open(QIODevice::ReadOnly))
        for (const QByteArray& line : cpuinfo.readAll().split('\n'))
            if (line.startsWith("model name")) {
                model = QString::fromLatin1(line.mid(line.indexOf(':') + 1).trimmed());
                break;
            }
    for (qsizetype i = 0; i < options.programs.size(); ++i)
        std::printf("bench_pacing: %s is %s\n", qPrintable(options.labels[i]), qPrintable(options.programs[i]));
    std::printf("bench_pacing: %ld processors, %s; kernel %s; load at start %s\n", ::sysconf(_SC_NPROCESSORS_ONLN), qPrintable(model),
                qPrintable(QSysInfo::kernelVersion()), qPrintable(loadAverage()));
    std::printf("|program|rate|row|tervofcs median / p99 / max, missing, mean interval|reference median / p99 / max, "
                "missing, mean interval|tervofcs longest gap (periods)|period measured|tervofcs RSS start / end|"
                "targets|load, notes|\n|---|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);

    PacingBench bench(options, field, capture);
    int failed = 0;
    for (int rate : options.rates)
        for (const QString& row : options.rows)
            for (int program = 0; program < options.programs.size(); ++program) {
                const RowResult result = bench.Run(program, rate, row, options.seconds);
                printRow(result);
                failed += result.fcs.messages == 0 ? 1 : 0;
            }
    if (options.soakMinutes > 0)
        for (int program = 0; program < options.programs.size(); ++program) {
            const SoakResult result = bench.RunSoak(program, options.soakMinutes);
            std::printf("soak of %s: %d matches played (%d did not begin) in %.1f min; RSS at start (robots linked) "
                        "%ld KiB, at end %ld KiB, highest sampled %ld KiB; worst p99 of a match %.3f ms (reference "
                        "%.3f ms), missing %d (reference %d)%s%s\n",
                        qPrintable(result.label), result.matches, result.failedMatches, result.minutes,
                        result.rssStartKiB, result.rssEndKiB, result.rssPeakKiB, result.worstP99Ms,
                        result.worstReferenceP99Ms, result.missing, result.referenceMissing,
                        result.note.isEmpty() ? "" : "; ", qPrintable(result.note));
            std::fflush(stdout);
            failed += result.matches == 0 ? 1 : 0;
        }
    if (capture.Dropped() > 0)
        std::printf("bench_pacing: the capture lost %u packets; figures may show gaps that were not there\n",
                    capture.Dropped());
    capture.Stop();
    return failed == 0 ? 0 : 1;
}
