/*
 * Predicts, before Qt starts, whether Qt's platform plug-in will find a display. The plug-in is
 * taken from a -platform argument or QT_QPA_PLATFORM, and each ';'-separated candidate is checked
 * in turn; the first that looks reachable ends the check with an empty answer. X is checked by
 * connecting to the display's local socket, and Wayland by the socket file being present.
 * Otherwise the first problem, or X's problem when nothing was requested, is returned with advice
 * on how to run.
 */
#include "platform/DisplayCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const QString kHowToRun = QStringLiteral("Start it inside a desktop session, or without a screen with "
                                         "QT_QPA_PLATFORM=offscreen.");

QString requestedPlatform(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        // Both "-platform xcb" and "--platform=xcb" are read. The first match wins, and the
        // environment is consulted only when there is none.
        if ((argument == "-platform" || argument == "--platform") && i + 1 < argc)
            return QString::fromLocal8Bit(argv[i + 1]);
        if (argument.startsWith("-platform=") || argument.startsWith("--platform="))
            return QString::fromLocal8Bit(argument.mid(argument.indexOf('=') + 1));
    }
    return qEnvironmentVariable("QT_QPA_PLATFORM");
}

bool connects(const QByteArray& path, bool abstract, int& error)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract socket's name starts with a zero byte in sun_path, which the zeroed address
    // already holds; the name is cut to fit the rest.
    const size_t offset = abstract ? 1 : 0;
    const size_t length = std::min(static_cast<size_t>(path.size()), sizeof address.sun_path - 1 - offset);
    std::memcpy(address.sun_path + offset, path.constData(), length);
    // The length passed counts only the used part of sun_path, since an abstract name is not
    // zero-terminated.
    const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + length);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), size) == 0;
    error = ok ? 0 : errno;
    ::close(fd);
    return ok;
}

// Empty when the X display named by DISPLAY answers (or is on another host,
// which is not tried from here).
QString xProblem()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("no display: DISPLAY is not set.");
    QString local = display;
    if (local.startsWith(QLatin1String("unix:")))
        local = local.mid(4);
    if (!local.startsWith(QLatin1Char(':')))
        return QString();
    // ":1.0" gives the number "1", so the socket tried is /tmp/.X11-unix/X1.
    const QString number = local.mid(1).section(QLatin1Char('.'), 0, 0);
    bool numeric = false;
    number.toUInt(&numeric);
    if (!numeric)
        return QStringLiteral("no display: DISPLAY=%1 is not a display name.").arg(display);
    const QByteArray socket = "/tmp/.X11-unix/X" + number.toLatin1();
    int error = 0;
    // The path socket is tried first, then the abstract one of the same name; error keeps the last
    // failure.
    if (connects(socket, false, error) || connects(socket, true, error))
        return QString();
    return QStringLiteral("no display: the X display %1 (DISPLAY) does not answer: %2.")
        .arg(display, QString::fromLocal8Bit(std::strerror(error)));
}

QString waylandProblem()
{
    const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return QStringLiteral("no display: WAYLAND_DISPLAY is not set.");
    const QString path = QDir::isAbsolutePath(name)
                             ? name
                             : qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path))
        return QStringLiteral("no display: the Wayland display %1 is not there.").arg(path);
    return QString();
}
}

namespace DisplayCheck {

QString Problem(int argc, char** argv)
{
    const QString requested = requestedPlatform(argc, argv);
    // Without a choice Qt takes Wayland in a Wayland session and X otherwise.
    const QStringList candidates = requested.isEmpty()
                                       ? QStringList{QStringLiteral("wayland"), QStringLiteral("xcb")}
                                       : requested.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QString first;
    for (const QString& candidate : candidates) {
        // A candidate such as "wayland:option" is judged only by its name before any colon.
        const QString name = candidate.section(QLatin1Char(':'), 0, 0).trimmed();
        QString problem;
        if (name == QLatin1String("xcb"))
            problem = xProblem();
        else if (name.startsWith(QLatin1String("wayland")))
            problem = waylandProblem();
        // Other plug-ins (offscreen, vnc, linuxfb, ...) need no display server.
        if (problem.isEmpty())
            return QString();
        if (first.isEmpty())
            first = problem;
    }
    if (requested.isEmpty())
        first = xProblem(); // what most desktops offer; say what it lacks
    return first + QLatin1Char(' ') + kHowToRun;
}

}
