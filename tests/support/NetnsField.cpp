/*
 * Builds and tears down a bridged network of namespaces by running the "ip" command, and drives
 * one simulator process per robot inside them. Available checks for root, the process-wide flag
 * set by EnterPrivateNetwork, an ip binary and the simulator. The constructor then clears
 * namespaces left by dead runs and builds the field, keeping the first ip failure in m_error.
 * StartRobot, SwitchFaults, StopRobot and KillRobot each act on one Robot slot, whose output
 * string gathers what its process printed; the start and fault waits search that string. Each ip
 * call and each wait is bounded by the limits below.
 */
#include "tests/support/NetnsField.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <csignal>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
// Keeps the first result of EnterPrivateNetwork so later calls do not unshare again; Available
// reads it to tell whether the process really moved.
int g_entered = -1; // -1 not tried, 0 failed, 1 in a private namespace

QString simProgram()
{
    return qEnvironmentVariable("TERVANA_BIN_DIR") + QStringLiteral("/tervana-sim");
}

// Bounds in milliseconds: one ip command, a simulator start or fault switch, and each of the
// terminate and kill waits when stopping.
constexpr int kIpLimitMs = 5000;
constexpr int kStartLimitMs = 5000;
constexpr int kStopLimitMs = 3000;
}

bool NetnsField::EnterPrivateNetwork()
{
    // unshare is tried only as root; a non-root process records 0 without trying.
    if (g_entered < 0)
        g_entered = (geteuid() == 0 && unshare(CLONE_NEWNET) == 0) ? 1 : 0;
    return g_entered == 1;
}

bool NetnsField::Available(QString& why)
{
    if (geteuid() != 0) {
        why = QStringLiteral("a simulated field needs root (network namespaces)");
        return false;
    }
    if (g_entered != 1) {
        why = QStringLiteral("the test process is not in a private network namespace "
                             "(main must call NetnsField::EnterPrivateNetwork first)");
        return false;
    }
    // The lookup tries PATH first and then two usual sbin locations, so ip is found even when PATH
    // lacks them.
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty()
        && !QFile::exists(QStringLiteral("/usr/sbin/ip")) && !QFile::exists(QStringLiteral("/sbin/ip"))) {
        why = QStringLiteral("the \"ip\" command (iproute2) is not installed");
        return false;
    }
    if (!QFile::exists(simProgram())) {
        why = QStringLiteral("tervana-sim is not built (%1)").arg(simProgram());
        return false;
    }
    return true;
}

NetnsField::NetnsField(int robots)
{
    QString why;
    if (!Available(why)) {
        m_error = why;
        return;
    }
    // Namespaces live in /run/netns on the file system, so ones a killed run left behind are still
    // there and are cleared before building.
    RemoveStaleNamespaces();
    Build(robots);
}

NetnsField::~NetnsField()
{
    // Simulators are stopped before their namespaces are deleted, so no process is still inside
    // one.
    for (int i = 0; i < robotCount(); ++i)
        StopRobot(i);
    // The veth pairs go first and at once: a deleted namespace releases its
    // end only later, and the next field wants the same names.
    for (int i = 0; i < robotCount(); ++i)
        Ip({QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("tvpc%1").arg(i)});
    for (const Robot& robot : m_robots)
        Ip({QStringLiteral("netns"), QStringLiteral("del"), robot.ns});
    Ip({QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("tvbr0")});
}

// On a timeout the process is killed and reaped before returning. Merged channels put ip's error
// text into readAll for the message. m_ipError holds only the latest failure and is not cleared on
// success.
bool NetnsField::Ip(const QStringList& arguments)
{
    QProcess ip;
    ip.setProcessChannelMode(QProcess::MergedChannels);
    ip.start(QStringLiteral("ip"), arguments);
    if (!ip.waitForFinished(kIpLimitMs)) {
        ip.kill();
        ip.waitForFinished(kIpLimitMs);
        m_ipError = QStringLiteral("ip %1: no answer").arg(arguments.join(QLatin1Char(' ')));
        return false;
    }
    if (ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0) {
        m_ipError = QStringLiteral("ip %1: %2")
                      .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(ip.readAll()).trimmed());
        return false;
    }
    return true;
}

// Names look like "tervana-<pid>-r<i>", and section 1 is the pid: "tervana-4321-r0" gives "4321".
// A namespace is deleted only when that pid parses positive and /proc/4321 is gone, so namespaces
// of a live test process stay.
void NetnsField::RemoveStaleNamespaces()
{
    QDir run(QStringLiteral("/run/netns"));
    for (const QString& name : run.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (!name.startsWith(QLatin1String("tervana-")))
            continue;
        const QString pid = name.section(QLatin1Char('-'), 1, 1);
        if (pid.toInt() > 0 && !QFile::exists(QStringLiteral("/proc/") + pid))
            Ip({QStringLiteral("netns"), QStringLiteral("del"), name});
    }
}

void NetnsField::Build(int robots)
{
    const QString bridge = QStringLiteral("tvbr0");
    // failed copies the last ip error into m_error, which makes ok() false. Build stops at the
    // first failure and leaves what it made for the destructor.
    auto failed = [this] { m_error = m_ipError; };
    if (!Ip({"link", "set", "lo", "up"}) || !Ip({"link", "add", bridge, "type", "bridge"})
        || !Ip({"addr", "add", pcAddress() + "/24", "dev", bridge}) || !Ip({"link", "set", bridge, "up"}))
        return failed();
    for (int i = 0; i < robots; ++i) {
        Robot robot;
        robot.ns = QStringLiteral("tervana-%1-r%2").arg(QCoreApplication::applicationPid()).arg(i);
        if (!Ip({"netns", "add", robot.ns}))
            return failed();
        // A robot joins m_robots only after its namespace exists, so the destructor deletes only
        // namespaces that were made.
        m_robots.push_back(std::move(robot));
        const QString ns = m_robots.back().ns;
        const QString pcSide = QStringLiteral("tvpc%1").arg(i);
        Ip({"link", "del", pcSide}); // left over by an earlier field, if at all
        if (!Ip({"link", "add", pcSide, "type", "veth", "peer", "name", "eth0", "netns", ns})
            || !Ip({"link", "set", pcSide, "master", bridge, "up"})
            || !Ip({"-n", ns, "addr", "add", robotAddress(i) + "/24", "dev", "eth0"})
            || !Ip({"-n", ns, "link", "set", "eth0", "up"}) || !Ip({"-n", ns, "link", "set", "lo", "up"})
            // The module's broadcasts need a route to leave by.
            || !Ip({"-n", ns, "route", "add", "default", "via", pcAddress()}))
            return failed();
    }
}

QString NetnsField::robotNamespace(int i) const
{
    // An out-of-range index gives an empty string.
    return i >= 0 && i < robotCount() ? m_robots[static_cast<size_t>(i)].ns : QString();
}

QString NetnsField::wireLogPath(int i) const
{
    // The file lives in m_dir, the field's temporary folder, which goes away with the field.
    return m_dir.filePath(QStringLiteral("robot%1.log").arg(i));
}

bool NetnsField::StartRobot(int i, const QStringList& extraArguments)
{
    // A field that failed to build starts nothing.
    if (!ok() || i < 0 || i >= robotCount())
        return false;
    StopRobot(i);
    Robot& robot = m_robots[static_cast<size_t>(i)];
    // output is cleared only here, so it covers a single run; StopRobot has appended the previous
    // run's last output just before.
    robot.output.clear();
    robot.sim = std::make_unique<QProcess>();
    robot.sim->setProcessChannelMode(QProcess::MergedChannels);
    // "ip netns exec" becomes the simulator, so it gets the signal itself.
    robot.sim->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    QStringList arguments = {QStringLiteral("netns"), QStringLiteral("exec"), robot.ns, simProgram(),
                             QStringLiteral("--address"), robotAddress(i),
                             QStringLiteral("--discovery-address"), QStringLiteral("0.0.0.0"),
                             QStringLiteral("--announce-interval"), QStringLiteral("1000"),
                             QStringLiteral("--wire-log"), wireLogPath(i),
                             QStringLiteral("--control"), controlPath(i)};
    arguments << extraArguments;
    robot.sim->start(QStringLiteral("ip"), arguments);
    if (!robot.sim->waitForStarted(kStartLimitMs)) {
        m_error = QStringLiteral("robot %1: the simulator did not start").arg(i);
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // The simulator counts as ready once it prints " listening on ". The loop reads in 100 ms
    // steps; a process that exits or stays silent past kStartLimitMs ends the wait, with all it
    // printed in error().
    while (!robot.output.contains(QLatin1String(" listening on "))) {
        if (timer.elapsed() > kStartLimitMs || robot.sim->state() != QProcess::Running) {
            robot.output += QString::fromLocal8Bit(robot.sim->readAll());
            m_error = QStringLiteral("robot %1: the simulator is not serving: %2").arg(i).arg(robot.output);
            return false;
        }
        robot.sim->waitForReadyRead(100);
        robot.output += QString::fromLocal8Bit(robot.sim->readAll());
    }
    return true;
}

QString NetnsField::controlPath(int i) const
{
    return m_dir.filePath(QStringLiteral("robot%1-faults.txt").arg(i));
}

bool NetnsField::SwitchFaults(int i, const QString& kinds)
{
    if (!IsRunning(i))
        return false;
    Robot& robot = m_robots[static_cast<size_t>(i)];
    // The control file is rewritten before the signal, so the simulator finds the new kinds when
    // SIGUSR1 arrives.
    QFile control(controlPath(i));
    if (!control.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    control.write(kinds.toLocal8Bit());
    control.close();
    // Counting "faults switched" before signalling makes the wait look for a new acknowledgement:
    // with 2 already seen, it waits for a third.
    const qsizetype said = robot.output.count(QLatin1String("faults switched"));
    ::kill(static_cast<pid_t>(robot.sim->processId()), SIGUSR1);
    QElapsedTimer timer;
    timer.start();
    while (robot.output.count(QLatin1String("faults switched")) == said) {
        if (timer.elapsed() > kStartLimitMs)
            return false;
        robot.sim->waitForReadyRead(20);
        robot.output += QString::fromLocal8Bit(robot.sim->readAll());
    }
    return true;
}

void NetnsField::StopRobot(int i)
{
    if (i < 0 || i >= robotCount())
        return;
    Robot& robot = m_robots[static_cast<size_t>(i)];
    if (!robot.sim)
        return;
    // SIGTERM goes first, then SIGKILL if the process has not finished within kStopLimitMs, so a
    // stop takes at most about twice that limit.
    if (robot.sim->state() != QProcess::NotRunning) {
        robot.sim->terminate();
        if (!robot.sim->waitForFinished(kStopLimitMs)) {
            robot.sim->kill();
            robot.sim->waitForFinished(kStopLimitMs);
        }
    }
    // The last output stays in robot.output after the process object is released, so RobotOutput
    // still returns it after a stop.
    robot.output += QString::fromLocal8Bit(robot.sim->readAll());
    robot.sim.reset();
}

void NetnsField::KillRobot(int i)
{
    if (i < 0 || i >= robotCount())
        return;
    Robot& robot = m_robots[static_cast<size_t>(i)];
    if (!robot.sim)
        return;
    // With SIGKILL the process cannot catch the signal, so it runs no shutdown steps of its own.
    robot.sim->kill();
    robot.sim->waitForFinished(kStopLimitMs);
    robot.output += QString::fromLocal8Bit(robot.sim->readAll());
    robot.sim.reset();
}

bool NetnsField::IsRunning(int i) const
{
    if (i < 0 || i >= robotCount())
        return false;
    const Robot& robot = m_robots[static_cast<size_t>(i)];
    // A process that is still starting or has exited counts as not running.
    return robot.sim && robot.sim->state() == QProcess::Running;
}

QString NetnsField::RobotOutput(int i)
{
    if (i < 0 || i >= robotCount())
        return {};
    Robot& robot = m_robots[static_cast<size_t>(i)];
    // Pending output is appended to the store before returning, so repeated calls return growing
    // text and lose nothing already read.
    if (robot.sim)
        robot.output += QString::fromLocal8Bit(robot.sim->readAll());
    return robot.output;
}

bool NetnsField::SetLinkUp(int i, bool up)
{
    if (i < 0 || i >= robotCount())
        return false;
    // Only the PC-side end is toggled; eth0 in the robot's namespace keeps its address and route.
    return Ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("tvpc%1").arg(i),
               up ? QStringLiteral("up") : QStringLiteral("down")});
}
