/*
 * Holds one Linux socket descriptor in an atomic, so threads that read, write or query see either
 * the open socket or -1. CreateSocket binds the socket, and for streams also listens. ConnectTo
 * optionally binds, then connects with a time-out that a wake descriptor can cut short. Both hand
 * the new descriptor to store, which refuses it when one is already held. Stores, sends, queries
 * and closes are serialised by m_sendMutex. While a wake descriptor is registered, CloseSocket
 * parks the closed descriptor and signals the eventfd instead of closing it; EndWatch or the next
 * close releases it.
 */
#include "fcs/link/SocketEndpoint.h"

#include "fcs/link/SocketAddress.h"
#include "fcs/link/SocketErrors.h"
#include "platform/LocalInterfaces.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// close can overwrite errno, so the caller still reports the earlier failure.
void closeKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

void wake(int wakeFd)
{
    // Adds 1 to the eventfd counter, making it readable; a failed write is ignored.
    if (wakeFd < 0)
        return;
    const eventfd_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
}

bool setOption(int fd, int level, int option)
{
    const int on = 1;
    return setsockopt(fd, level, option, &on, sizeof on) == 0;
}

// Connects a non-blocking socket, waiting on it and on the wake descriptor,
// for at most timeoutMs.
bool connectWaking(int fd, const sockaddr_in& remote, int wakeFd, int timeoutMs)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) {
        if (errno != EINPROGRESS)
            return false;
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (;;) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            // Elapsed milliseconds come from the monotonic clock. For example, with a 3000 ms
            // time-out and 1200 ms spent, poll waits at most 1800 ms.
            const long long spent = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
            if (spent >= timeoutMs) {
                errno = ETIMEDOUT;
                return false;
            }
            pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
            // Without a wake descriptor, only the socket is polled.
            const int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, static_cast<int>(timeoutMs - spent));
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            // poll timed out; the loop checks the elapsed time again and reports ETIMEDOUT.
            if (ready == 0)
                continue;
            // A wake wins even when the socket is also ready, and the connect fails with
            // ECANCELED.
            if (fds[1].revents != 0) {
                errno = ECANCELED;
                return false;
            }
            if (fds[0].revents != 0)
                break;
        }
        // POLLOUT only means the connect has finished; SO_ERROR tells whether it succeeded.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return false;
        if (error != 0) {
            errno = error;
            return false;
        }
    }
    return fcntl(fd, F_SETFL, flags) == 0;
}
}

SocketEndpoint::~SocketEndpoint()
{
    // The wake descriptor is cleared first, so CloseSocket closes the socket directly instead of
    // parking it.
    m_wakeFd.store(-1);
    CloseSocket();
    EndWatch();
}

bool SocketEndpoint::store(int fd)
{
    const std::lock_guard lock(m_sendMutex);
    int expected = -1;
    // Only a holder still at -1 takes the descriptor. Otherwise the new one is closed and errno
    // becomes kAccessDenied.
    if (m_socket.compare_exchange_strong(expected, fd))
        return true;
    ::close(fd);
    errno = SocketErrors::kAccessDenied;
    return false;
}

bool SocketEndpoint::CreateSocket(const QString& localHost, const QString& service, int family,
                                  int type, int options)
{
    if (isOpen()) {
        errno = SocketErrors::kAccessDenied;
        return false;
    }
    const int fd = ::socket(family, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = true;
    if (options & kReuseAddress)
        ok = setOption(fd, SOL_SOCKET, SO_REUSEADDR);
    // Broadcast is set only on datagram sockets.
    if (ok && type == SOCK_DGRAM && (options & kBroadcast))
        ok = setOption(fd, SOL_SOCKET, SO_BROADCAST);
    QString bindHost = localHost;
    // Interface-wide binding ties the socket to the device that owns localHost and binds to any
    // address. With no such device it fails with EADDRNOTAVAIL.
    if (ok && type == SOCK_DGRAM && (options & kInterfaceWide)) {
        const QByteArray device = LocalInterfaces::Owner(localHost).name.toLocal8Bit();
        if (device.isEmpty()) {
            errno = EADDRNOTAVAIL;
            ok = false;
        } else {
            ok = setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, device.constData(),
                            static_cast<socklen_t>(device.size())) == 0;
            bindHost = QStringLiteral("0.0.0.0");
        }
    }
    sockaddr_in address{};
    if (ok) {
        SocketAddress::BuildAddress(service, address, bindHost, family);
        ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    // Stream sockets made here become listeners.
    if (ok && type == SOCK_STREAM)
        ok = ::listen(fd, SOMAXCONN) == 0;
    if (!ok) {
        closeKeepingErrno(fd);
        return false;
    }
    return store(fd);
}

bool SocketEndpoint::ConnectTo(const QString& localHost, const QString& remoteHost,
                               const QString& service, int family, int type, int wakeFd,
                               int timeoutMs)
{
    if (isOpen()) {
        errno = SocketErrors::kAccessDenied;
        return false;
    }
    const int fd = ::socket(family, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = true;
    // Bind only when a local address is configured: the link leaves from that interface.
    if (!localHost.isEmpty()) {
        sockaddr_in local{};
        // Service "0" lets the system choose the local port.
        if (!SocketAddress::BuildAddress(QStringLiteral("0"), local, localHost, family)) {
            errno = EADDRNOTAVAIL;
            ok = false;
        } else {
            ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
        }
    }
    sockaddr_in remote{};
    if (ok) {
        SocketAddress::BuildAddress(service, remote, remoteHost, AF_INET);
        if (type == SOCK_STREAM)
            setOption(fd, IPPROTO_TCP, TCP_NODELAY); // control messages go out as they are made
        ok = connectWaking(fd, remote, wakeFd, timeoutMs);
    }
    if (!ok) {
        closeKeepingErrno(fd);
        return false;
    }
    return store(fd);
}

void SocketEndpoint::CloseSocket()
{
    const std::lock_guard lock(m_sendMutex);
    // The exchange lets only one caller get the descriptor; later callers find -1 and return.
    const int fd = m_socket.exchange(-1);
    if (fd == -1)
        return;
    const int saved = errno;
    // Abortive mode sets SO_LINGER to zero, so the close sends a reset and drops queued data.
    if (m_abortive.load()) {
        // No shutdown: it would send what is queued first. The reset comes with the close.
        const linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    } else {
        ::shutdown(fd, SHUT_RDWR);
    }
    const int wakeFd = m_wakeFd.load();
    if (wakeFd >= 0) {
        // Only one descriptor is parked at a time; any one parked earlier is closed now.
        const int older = m_parked.exchange(fd);
        if (older != -1)
            ::close(older);
        wake(wakeFd);
    } else {
        ::close(fd);
    }
    errno = saved;
}

void SocketEndpoint::BeginWatch(int wakeFd)
{
    m_wakeFd.store(wakeFd);
}

void SocketEndpoint::EndWatch()
{
    m_wakeFd.store(-1);
    const int parked = m_parked.exchange(-1);
    if (parked != -1)
        ::close(parked);
}

int SocketEndpoint::Read(char* buffer, sockaddr_in* from, bool wait)
{
    const int fd = m_socket.load();
    if (fd == -1) {
        errno = SocketErrors::codeOf(SocketErrors::ConnectionError::NotSocket);
        return -1;
    }
    if (!buffer) {
        errno = SocketErrors::kInvalidParameter;
        return -1;
    }
    // Without wait, an empty socket returns -1 at once with errno from recv. The buffer must hold
    // kReadSize bytes.
    const int flags = wait ? 0 : MSG_DONTWAIT;
    ssize_t n;
    if (from) {
        socklen_t length = sizeof *from;
        n = ::recvfrom(fd, buffer, kReadSize, flags, reinterpret_cast<sockaddr*>(from), &length);
    } else {
        n = ::recv(fd, buffer, kReadSize, flags);
    }
    // A zero-length read is reported as a connection reset.
    if (n == 0) {
        errno = SocketErrors::codeOf(SocketErrors::ConnectionError::ConnectionReset);
        return -1;
    }
    return n < 0 ? -1 : static_cast<int>(n);
}

int SocketEndpoint::Write(const void* bytes, int length, const sockaddr_in* to, quint32 timeoutMs)
{
    if (m_socket.load() == -1) {
        errno = SocketErrors::codeOf(SocketErrors::ConnectionError::NotSocket);
        return -1;
    }
    if (!bytes || length < 0) {
        errno = SocketErrors::kInvalidParameter;
        return -1;
    }
    // With kInfinite there is no poll; the send is still non-blocking and may fail at once.
    if (timeoutMs != kInfinite) {
        // The wait is outside the critical section: another thread's write
        // never waits behind this one.
        pollfd pfd{m_socket.load(), POLLOUT, 0};
        // Time-outs above INT_MAX are clamped. A time-out returns 0, meaning nothing was sent.
        const int ready = ::poll(&pfd, 1, timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(timeoutMs));
        if (ready == 0)
            return 0;
        if (ready < 0)
            return -1;
    }
    const std::lock_guard lock(m_sendMutex);
    // The descriptor is read again under the lock, because a close may have happened during the
    // wait.
    const int fd = m_socket.load();
    if (fd == -1) {
        errno = SocketErrors::codeOf(SocketErrors::ConnectionError::NotSocket);
        return -1;
    }
    // MSG_NOSIGNAL makes a broken connection fail with EPIPE instead of raising SIGPIPE.
    const int flags = MSG_NOSIGNAL | MSG_DONTWAIT;
    ssize_t n;
    if (to)
        n = ::sendto(fd, bytes, static_cast<size_t>(length), flags,
                     reinterpret_cast<const sockaddr*>(to), sizeof *to);
    else
        n = ::send(fd, bytes, static_cast<size_t>(length), flags);
    return n < 0 ? -1 : static_cast<int>(n);
}

int SocketEndpoint::UnsentBytes() const
{
    const std::lock_guard lock(m_sendMutex);
    const int fd = m_socket.load();
    int unsent = 0;
    // SIOCOUTQNSD counts queued bytes not yet sent. A closed socket or a failed query gives 0.
    if (fd == -1 || ::ioctl(fd, SIOCOUTQNSD, &unsent) != 0)
        return 0;
    return unsent;
}

SendFigures SocketEndpoint::Figures() const
{
    const std::lock_guard lock(m_sendMutex);
    const int fd = m_socket.load();
    SendFigures figures;
    tcp_info info{};
    socklen_t length = sizeof info;
    int unsent = 0;
    // Any failed query returns the default figures, with known left false.
    if (fd == -1 || getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0
        || ::ioctl(fd, SIOCOUTQNSD, &unsent) != 0)
        return figures;
    figures.known = true;
    figures.unsentBytes = unsent;
    figures.unacked = info.tcpi_unacked;
    figures.retransmits = info.tcpi_retransmits;
    figures.probes = info.tcpi_probes;
    return figures;
}

bool SocketEndpoint::IsStalled() const
{
    // The stall decision is left to ControlHold::stalled, applied to the current figures.
    return ControlHold::stalled(Figures());
}

int SocketEndpoint::GetSocketType() const
{
    const int fd = m_socket.load();
    if (fd == -1) {
        errno = SocketErrors::codeOf(SocketErrors::ConnectionError::NotSocket);
        return -1;
    }
    int type = 0;
    socklen_t length = sizeof type;
    // Returns the SO_TYPE value, for example SOCK_STREAM, or -1 when the query fails.
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0)
        return -1;
    return type;
}

bool SocketEndpoint::GetLocalAddress(sockaddr_in& address) const
{
    const int fd = m_socket.load();
    socklen_t length = sizeof address;
    // False when the socket is closed or getsockname fails.
    return fd != -1 && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
}

bool SocketEndpoint::GetPeerAddress(sockaddr_in& address) const
{
    const int fd = m_socket.load();
    socklen_t length = sizeof address;
    return fd != -1 && getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
}
