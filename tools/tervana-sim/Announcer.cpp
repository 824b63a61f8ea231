/*
 * Makes the module known to discovery over UDP. Bind (or Start, if Bind was not called) opens the
 * socket, and Start launches a thread that runs Run. Run sends the name, address and status line
 * to announceTo every interval, and answers any datagram whose first byte is 'D' with the same
 * text, sent straight back to its sender. m_status is shared between SetStatus callers and that
 * thread under m_mutex. Stop wakes the thread through an eventfd, joins it and closes both
 * descriptors; the destructor calls Stop.
 */
#include "tools/tervana-sim/Announcer.h"

#include <QCryptographicHash>
#include <QDir>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A steady clock, so a change of the wall clock cannot stall or rush the announcement schedule.
long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Gives "a.b.c.d:port", with the port converted from network order; used only for the log line.
QString dotted(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(text)).arg(ntohs(address.sin_port));
}
}

Announcer::Announcer(AnnouncerConfig config, WireLog& wireLog)
    : m_config(std::move(config)), m_wireLog(wireLog), m_status(m_config.status)
{
    // An empty address is made from the name, so the same name always yields the same address.
    if (m_config.mac.isEmpty())
        m_config.mac = MacFor(m_config.name);
}

Announcer::~Announcer()
{
    Stop();
}

// Every field ends in CRLF, the last one included; ("R1", "M", "A") gives "R1\r\nM\r\nA\r\n".
QByteArray Announcer::Format(const QByteArray& name, const QByteArray& mac, const QByteArray& status)
{
    return name + "\r\n" + mac + "\r\n" + status + "\r\n";
}

QByteArray Announcer::MacFor(const QByteArray& name)
{
    // The first three bytes of the SHA-1 of the name are appended as upper-case hex pairs after
    // the fixed first three octets, giving six colon-separated octets.
    const QByteArray hash = QCryptographicHash::hash(name, QCryptographicHash::Sha1);
    QByteArray mac = "00:16:53";
    for (int i = 0; i < 3; ++i)
        mac += ':' + hash.mid(i, 1).toHex().toUpper();
    return mac;
}

bool Announcer::InPrivateNetwork()
{
    struct stat own {};
    // Namespaces are compared by the inode and device of their /proc link; if our own cannot be
    // read, the answer is false.
    if (::stat("/proc/self/ns/net", &own) != 0)
        return false;
    struct stat other {};
    if (::stat("/proc/1/ns/net", &other) == 0)
        return own.st_ino != other.st_ino || own.st_dev != other.st_dev;
    // Process 1 may be out of sight (containers); a namespace made with
    // "ip netns add" is one of those kept under /run/netns.
    const QDir named(QStringLiteral("/run/netns"));
    // If any entry under /run/netns is the same inode and device as ours, we are in a named
    // namespace. With no entries, or no match, the answer is false.
    for (const QString& name : named.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (::stat(named.filePath(name).toLocal8Bit().constData(), &other) == 0
            && own.st_ino == other.st_ino && own.st_dev == other.st_dev)
            return true;
    }
    return false;
}

bool Announcer::IsValidStatus(const QByteArray& status)
{
    // Only these four exact lines, or "E:" or "U:" followed by at least one character, are
    // accepted; "E:" alone has size 2 and fails.
    if (status == "A" || status == "Y" || status == "O" || status == "OL")
        return true;
    return (status.startsWith("E:") || status.startsWith("U:")) && status.size() > 2;
}

void Announcer::SetStatus(const QByteArray& status)
{
    // The lock is needed because the worker thread reads m_status through Announcement while other
    // threads set it.
    std::lock_guard lock(m_mutex);
    m_status = status;
}

QByteArray Announcer::Announcement() const
{
    std::lock_guard lock(m_mutex);
    return Format(m_config.name, m_config.mac, m_status);
}

bool Announcer::Bind(QString* error)
{
    // Besides formatting errno, the lambda closes a half-built socket and resets m_socket to -1,
    // so a later Start tries Bind again.
    auto fail = [&](const char* what) {
        if (error)
            *error = QStringLiteral("announcements: %1: %2")
                         .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
        return false;
    };
    // A disabled announcer succeeds without any socket; Start returns early the same way.
    if (!m_config.enabled)
        return true;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(m_config.port);
    // Only a dotted IPv4 text parses. Anything else sets EINVAL, so the message reads as an
    // invalid argument.
    if (inet_pton(AF_INET, m_config.bindAddress.toLatin1().constData(), &local.sin_addr) != 1) {
        errno = EINVAL;
        return fail("address");
    }
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return fail("socket");
    const int on = 1;
    // Without SO_BROADCAST, the kernel refuses sendto to a broadcast address.
    if (setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        return fail("broadcast");
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return fail("bind");
    return true;
}

bool Announcer::Start(QString* error)
{
    if (!m_config.enabled)
        return true;
    if (m_socket < 0 && !Bind(error))
        return false;
    m_wake = ::eventfd(0, EFD_CLOEXEC);
    if (m_wake < 0) {
        if (error)
            *error = QStringLiteral("announcements: eventfd: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // A limited broadcast is for a field in a namespace of its own; on the
    // machine's own network it could leave the machine.
    in_addr target{};
    // This is decided before the thread starts. An unparsable announceTo, or a limited broadcast
    // outside a private namespace, leaves announcing off, but requests are still answered.
    m_announcing = inet_pton(AF_INET, m_config.announceTo.toLatin1().constData(), &target) == 1
                   && (target.s_addr != INADDR_BROADCAST || InPrivateNetwork());
    m_thread = std::thread([this] { Run(); });
    return true;
}

void Announcer::Stop()
{
    // The write makes m_wake readable, so Run's poll returns and the thread exits. It is joined
    // before any descriptor is closed.
    if (m_wake >= 0) {
        const eventfd_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int* fd : {&m_socket, &m_wake}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

// With MSG_DONTWAIT and the result ignored, a full send buffer drops the datagram instead of
// blocking the thread.
void Announcer::SendTo(const QByteArray& bytes, const void* address)
{
    ::sendto(m_socket, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_DONTWAIT,
             static_cast<const sockaddr*>(address), sizeof(sockaddr_in));
}

void Announcer::Run()
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(m_config.port);
    const bool haveTarget = m_announcing
        && inet_pton(AF_INET, m_config.announceTo.toLatin1().constData(), &target.sin_addr) == 1;
    // Starting at now sends the first announcement at once.
    long long next = nowMs();
    char buffer[2048];
    for (;;) {
        const long long now = nowMs();
        if (haveTarget && now >= next) {
            SendTo(Announcement(), &target);
            // The next time is measured from now, not from the old deadline. With a 3000 ms
            // interval and a wake at 3010, the next send is at 6010, not a catch-up burst.
            next = now + m_config.intervalMs;
        }
        // poll sleeps until the next announcement is due (1200 ms left gives 1200), or forever
        // (-1) when there is nothing to announce.
        const int wait = haveTarget ? static_cast<int>(std::max(0LL, next - now)) : -1;
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int ready = ::poll(fds, 2, wait);
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[1].revents != 0)
            return;
        // Reading SO_ERROR clears a pending socket error, such as one from an earlier sendto, so
        // that poll does not keep returning at once.
        if (ready > 0 && (fds[0].revents & POLLERR)) {
            int pending = 0;
            socklen_t size = sizeof pending;
            getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &pending, &size);
        }
        // A timeout, an interruption or an error alone goes back to the top to check the schedule.
        if (ready <= 0 || !(fds[0].revents & POLLIN))
            continue;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(m_socket, buffer, sizeof buffer, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        // Only a request is answered; other modules' announcements are not ours.
        if (n > 0 && buffer[0] == 'D') {
            m_wireLog.Note(QStringLiteral("discovery request from %1").arg(dotted(from)));
            // The reply goes to the requester's own address and port, not to announceTo.
            SendTo(Announcement(), &from);
        }
    }
}
