/*
 * Runs the field program for a benchmark through a Python driver script and talks to that driver
 * over its standard input and output. Start writes a preferences file and a match schedule into a
 * fresh temporary home and points the child's environment at that home. It then launches the
 * driver under dbus-run-session, optionally inside a private mount namespace, and waits for the
 * driver to report "ready". Command sends one line and AnswerLine waits for the driver's "> "
 * answer, while standard error collects in m_stderr for Output. Start must succeed before Command,
 * RssKiB or Finish give meaningful results.
 */
#include "tools/bench/FieldProgramRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>

namespace {

// Debian's interpreter: the AT-SPI bindings are installed for it only.
const QString kPython = QStringLiteral("/usr/bin/python3");

// True only when the file opened and every byte was written; a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

FieldProgramRun::FieldProgramRun(Setup setup)
    : m_setup(std::move(setup))
{
}

FieldProgramRun::~FieldProgramRun()
{
    // Finish runs only while a driver exists and has not ended, so a run that was never started or
    // has already finished is left alone.
    if (m_driver && m_driver->state() != QProcess::NotRunning)
        Finish();
}

bool FieldProgramRun::Start()
{
    // If the temporary directory could not be made, there is nowhere to put the preferences, so
    // nothing is launched.
    if (!m_home.isValid()) {
        m_error = QStringLiteral("no temporary home");
        return false;
    }
    const QString schedule = m_home.filePath(QStringLiteral("matches.csv"));
    // The robots' field password and the periods' lengths.
    const QByteArray ini = "[Preferences]\nPassword=bench\nAutonomous%20Time%20Limit="
                           + QByteArray::number(m_setup.autonomousSeconds) + "\nTeleop%20Time%20Limit="
                           + QByteArray::number(m_setup.teleopSeconds) + "\nJoystick%20Frequency="
                           + QByteArray::number(m_setup.frequency) + "\n";
    // Rows use CRLF endings and the match count is at least one: matches = 0 still writes the
    // single row "1,1001,1002,1003,1004".
    QByteArray matches = "Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n";
    for (int match = 1; match <= std::max(1, m_setup.matches); ++match)
        matches += QByteArray::number(match) + ",1001,1002,1003,1004\r\n";
    // The directories are made before the files are written into them; any failure stops Start
    // with m_error set.
    if (!QDir().mkpath(m_home.filePath(QStringLiteral(".config/VANTO")))
        || !QDir().mkpath(m_home.filePath(QStringLiteral("Documents")))
        || !writeFile(m_home.filePath(QStringLiteral(".config/VANTO/tervofcs.ini")), ini)
        || !writeFile(schedule, matches)) {
        m_error = QStringLiteral("cannot write the program's preferences and schedule");
        return false;
    }

    m_driver = std::make_unique<QProcess>();
    // HOME and the XDG paths are redirected into the temporary home so that the program reads the
    // ini written above.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_home.filePath(QStringLiteral("etc-xdg")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    // Dropping the caller's session bus address leaves the child with only the bus that
    // dbus-run-session provides.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("TERVANA_NO_STARTUP_DIALOGS"), QStringLiteral("1"));
    if (!m_setup.xvfbScreens.isEmpty())
        env.insert(QStringLiteral("TERVANA_XVFB_SCREENS"), m_setup.xvfbScreens);
    m_driver->setProcessEnvironment(env);

    QStringList command = {QStringLiteral("dbus-run-session"), QStringLiteral("--"), kPython, m_setup.driverScript,
                           m_setup.program, QStringLiteral("--matches"), schedule};
    command << m_setup.extraArguments;
    // With a fullFolder the command becomes "unshare --mount ... /bin/sh -c SCRIPT sh FOLDER
    // dbus-run-session ...". In the script $1 is FOLDER, and after shift "$@" is the driver
    // command. The 1 MiB write fills the 64 KiB tmpfs, and "; true" keeps its expected failure
    // from stopping the chain.
    if (!m_setup.fullFolder.isEmpty()) {
        // A mount namespace of the program's own, so the full disk is its alone
        // and goes with it.
        const QString folder = m_home.filePath(QStringLiteral("Documents/") + m_setup.fullFolder);
        const QString script = QStringLiteral("mkdir -p \"$1\" && mount -t tmpfs -o size=64k bench-full \"$1\" "
                                              "&& { head -c 1048576 /dev/zero > \"$1/.fill\" 2>/dev/null; true; } "
                                              "&& shift && exec \"$@\"");
        command = QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                              QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), script,
                              QStringLiteral("sh"), folder}
                  + command;
        m_driver->start(QStringLiteral("unshare"), command);
    } else {
        // Without a fullFolder the first word, dbus-run-session, is the program and the rest are
        // its arguments.
        const QString first = command.takeFirst();
        m_driver->start(first, command);
    }
    if (!m_driver->waitForStarted(10000)) {
        m_error = QStringLiteral("the driver did not start");
        return false;
    }
    // Start waits up to 90 s for the main window; the error text carries the tail of standard
    // error.
    if (AnswerLine(90000) != QLatin1String("ready")) {
        m_error = QStringLiteral("no main window: %1").arg(Output());
        return false;
    }
    const QString pid = Command(QStringLiteral("pid"));
    // The answer "pid 4321" gives 4321; any other answer gives -1, which RssKiB reports as -1.
    m_pid = pid.startsWith(QLatin1String("pid ")) ? pid.mid(4).toLongLong() : -1;
    return true;
}

long FieldProgramRun::RssKiB() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(m_pid));
    // A line such as "VmRSS:   12345 kB" yields 12345; a missing pid or status file gives -1.
    if (m_pid <= 0 || !status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

QString FieldProgramRun::Command(const QString& text, int limitMs)
{
    if (!m_driver || m_driver->state() != QProcess::Running)
        return {};
    // One command per line; the answer is the next line the driver prefixes with "> ".
    m_driver->write(text.toUtf8() + '\n');
    return AnswerLine(limitMs);
}

QString FieldProgramRun::AnswerLine(int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    // Output lines without the "> " prefix are discarded, and standard error is gathered on each
    // pass. Waits last at most 100 ms, and the loop returns an empty string when the limit runs
    // out or the driver ends.
    while (timer.elapsed() < limitMs) {
        while (m_driver->canReadLine()) {
            const QByteArray line = m_driver->readLine().trimmed();
            if (line.startsWith("> "))
                return QString::fromUtf8(line.mid(2));
        }
        m_stderr += m_driver->readAllStandardError();
        if (m_driver->state() != QProcess::Running)
            break;
        m_driver->waitForReadyRead(100);
    }
    return {};
}

QString FieldProgramRun::Finish()
{
    // Closing standard input after the TERM command lets the driver end. A driver still running
    // after 30 s is killed.
    const QString ended = Command(QStringLiteral("signal TERM"));
    m_driver->closeWriteChannel();
    if (!m_driver->waitForFinished(30000)) {
        m_driver->kill();
        m_driver->waitForFinished(5000);
    }
    m_stderr += m_driver->readAllStandardError();
    return ended;
}

QString FieldProgramRun::Output()
{
    if (m_driver)
        m_stderr += m_driver->readAllStandardError();
    // Only the last 4000 bytes are returned; m_stderr itself keeps everything.
    return QString::fromLocal8Bit(m_stderr.right(4000));
}
