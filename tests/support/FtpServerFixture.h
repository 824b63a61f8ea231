#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A real FTP server (Debian's pyftpdlib) on 127.0.0.1 with a free port, a
// temporary root and one user. It stops when the fixture goes, and on its own
// after lifeSeconds in case a test dies first.
//
// Faults are switched on and off while it runs (setFaults), read by the server
// at every login and upload:
//   {"refuseLogin": true}                       every login answered 530
//   {"reset": {"match": "JRVMatch", "after": 300}}  an upload whose server path
//       contains "match" is cut with a TCP reset after that many bytes
//   {"stall": {"match": "debugLog", "after": 0}}    such an upload is no longer
//       read after that many bytes and never answered
// Every command the server gets is written to a log (commands()).
class FtpServerFixture {
public:
    // perm: pyftpdlib's permission letters ("elradfmw" full, "elr" read only).
    FtpServerFixture(QString user, QString password, QString perm = QStringLiteral("elradfmw"),
                     int lifeSeconds = 60)
        : m_user(std::move(user)), m_password(std::move(password)), m_perm(std::move(perm)),
          m_lifeSeconds(lifeSeconds)
    {
        start();
    }
    ~FtpServerFixture() { stop(); }
    FtpServerFixture(const FtpServerFixture&) = delete;
    FtpServerFixture& operator=(const FtpServerFixture&) = delete;

    // Stops the server: its port refuses connections until start() again.
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    // Starts (again) on the same port, with the same files.
    bool start()
    {
        static const char* script = R"PY(
import json, logging, os, socket, struct, sys, threading
from pyftpdlib.authorizers import AuthenticationFailed, DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer
logging.basicConfig(level=logging.CRITICAL)
root, user, password, perm, life, control, port = sys.argv[1:8]

def faults():
    try:
        with open(os.path.join(control, "faults.json")) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}

def note(line):
    with open(os.path.join(control, "commands.log"), "a") as f:
        f.write(line + "\n")

class Authorizer(DummyAuthorizer):
    def validate_authentication(self, username, password, handler):
        if faults().get("refuseLogin"):
            raise AuthenticationFailed("Authentication failed.")
        DummyAuthorizer.validate_authentication(self, username, password, handler)

held = []  # stalled data channels stay open, unread

class FaultyDTP(DTPHandler):
    rule = None
    def enable_receiving(self, type, cmd):
        name = getattr(self.file_obj, "name", "")
        for kind in ("reset", "stall"):
            rule = faults().get(kind)
            if rule and rule.get("match", "") in name:
                self.rule = (kind, int(rule.get("after", 0)))
        DTPHandler.enable_receiving(self, type, cmd)
    def handle_read(self):
        if self.rule is None:
            return DTPHandler.handle_read(self)
        kind, after = self.rule
        try:
            chunk = self.recv(self.ac_in_buffer_size)
        except OSError:
            return self.handle_error()
        if not chunk:
            self.transfer_finished = True
            return
        room = max(0, after - self.tot_bytes_received)
        self.tot_bytes_received += len(chunk)
        self.file_obj.write(chunk[:room])
        if self.tot_bytes_received < after:
            return
        self.file_obj.flush()
        if kind == "reset":
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close()
        else:
            held.append(self)
            self.del_channel()
    handle_read_event = handle_read

class Handler(FTPHandler):
    dtp_handler = FaultyDTP
    def pre_process_command(self, line, cmd, arg):
        note(line if cmd != "PASS" else "PASS ***")
        FTPHandler.pre_process_command(self, line, cmd, arg)

authorizer = Authorizer()
authorizer.add_user(user, password, root, perm=perm)
Handler.authorizer = authorizer
Handler.auth_failed_timeout = 0.05
server = FTPServer(("127.0.0.1", int(port)), Handler)
print(server.address[1], flush=True)
threading.Timer(float(life), lambda: os._exit(0)).start()
server.serve_forever(timeout=0.1)
)PY";
        stop();
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral("-c"), QString::fromLatin1(script), m_root.path(), m_user,
                                m_password, m_perm, QString::number(m_lifeSeconds), m_control.path(),
                                QString::number(m_port)});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        QByteArray line;
        while (!line.contains('\n') && m_process.waitForReadyRead(5000))
            line += m_process.readAllStandardOutput();
        const auto port = static_cast<quint16>(line.trimmed().toUInt());
        if (port == 0)
            return false;
        m_port = port;
        return true;
    }

    bool running() const { return m_port != 0 && m_process.state() == QProcess::Running; }
    quint16 port() const { return m_port; }
    QString root() const { return m_root.path(); }
    QString path(const QString& relative) const { return QDir(m_root.path()).filePath(relative); }
    QByteArray read(const QString& relative) const
    {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool write(const QString& relative, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    // The faults in force from the next command on; "{}" for none.
    bool setFaults(const QByteArray& json) const
    {
        QSaveFile file(QDir(m_control.path()).filePath(QStringLiteral("faults.json")));
        return file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.commit();
    }
    // The commands received so far, oldest first (passwords masked).
    QStringList commands() const
    {
        QFile file(QDir(m_control.path()).filePath(QStringLiteral("commands.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    int countCommands(const QString& prefix) const
    {
        int count = 0;
        for (const QString& line : commands())
            count += line.startsWith(prefix) ? 1 : 0;
        return count;
    }

private:
    QTemporaryDir m_root;
    QTemporaryDir m_control;
    QString m_user;
    QString m_password;
    QString m_perm;
    int m_lifeSeconds;
    QProcess m_process;
    quint16 m_port = 0;
};

// A loopback TCP port that takes connections (the kernel completes them) but
// never says a word: a server that has hung.
class SilentTcpListener {
public:
    SilentTcpListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(m_fd, 8) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~SilentTcpListener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SilentTcpListener(const SilentTcpListener&) = delete;
    SilentTcpListener& operator=(const SilentTcpListener&) = delete;
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// A loopback port with nothing listening: bound once to learn a free number, then closed.
inline quint16 ClosedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// Captures datagrams on a loopback UDP port.
class UdpCapture {
public:
    UdpCapture()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~UdpCapture()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    UdpCapture(const UdpCapture&) = delete;
    UdpCapture& operator=(const UdpCapture&) = delete;
    quint16 port() const { return m_port; }
    // The next datagram, or empty after waitMs.
    QByteArray next(int waitMs = 2000)
    {
        pollfd wait{m_fd, POLLIN, 0};
        if (::poll(&wait, 1, waitMs) <= 0)
            return QByteArray();
        char buffer[2048];
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        return got < 0 ? QByteArray() : QByteArray(buffer, static_cast<qsizetype>(got));
    }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};
