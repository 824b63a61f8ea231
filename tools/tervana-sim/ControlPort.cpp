#include "tools/tervana-sim/ControlPort.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// More than any command; a peer that sends this much unframed gets cut off.
constexpr int kMaxBuffered = 4096;
constexpr int kSplitPauseMs = 30;
}

ControlPort::ControlPort(NxtBrick& brick, WireLog& wireLog, ControlPortFaults faults)
    : m_brick(brick), m_wireLog(wireLog), m_faults(faults)
{
}

ControlPort::~ControlPort()
{
    Stop();
}

void ControlPort::SetFaults(const ControlPortFaults& faults)
{
    const std::lock_guard<std::mutex> lock(m_faultsLock);
    m_faults = faults;
    m_outageUntil = faults.outageMs > 0 ? WireLog::NowMs() + faults.outageMs : 0;
}

ControlPortFaults ControlPort::faults() const
{
    const std::lock_guard<std::mutex> lock(m_faultsLock);
    return m_faults;
}

bool ControlPort::Listen(const QString& address, quint16 port, QString* error)
{
    // errno stays the cause, so that the caller can tell a port in use.
    auto fail = [&](const char* what) {
        const int cause = errno;
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(cause)));
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
        errno = cause;
        return false;
    };
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, address.toLatin1().constData(), &addr.sin_addr) != 1) {
        errno = EINVAL;
        return fail("address");
    }
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return fail("socket");
    const int on = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Asked for here already: the kernel starts stamping arrivals a moment
    // after the first socket asks, which would miss a connection's first commands.
    setsockopt(m_listen, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return fail("bind");
    if (::listen(m_listen, 4) != 0)
        return fail("listen");
    socklen_t length = sizeof addr;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &length);
    m_port = ntohs(addr.sin_port);
    return true;
}

bool ControlPort::Start(const QString& address, quint16 port, QString* error)
{
    if (m_listen < 0 && !Listen(address, port, error))
        return false;
    m_wake = ::eventfd(0, EFD_CLOEXEC);
    if (m_wake < 0) {
        if (error)
            *error = QStringLiteral("eventfd: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_thread = std::thread([this] { Run(); });
    return true;
}

void ControlPort::Stop()
{
    if (m_wake >= 0) {
        const eventfd_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int* fd : {&m_client, &m_listen, &m_wake}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

int ControlPort::NextTimeoutMs() const
{
    long long due = -1;
    if (!m_pending.empty())
        due = m_pending.front().due;
    if (!m_inFlight.empty() && (due < 0 || m_inFlight.front().due < due))
        due = m_inFlight.front().due;
    if (due < 0)
        return -1;
    const long long wait = due - WireLog::NowMs();
    return wait < 0 ? 0 : static_cast<int>(wait);
}

long long ControlPort::DeliveryTime(const ControlPortFaults& faults, long long arrival)
{
    // A lost segment comes again after the retransmission time-out.
    constexpr int kRetransmitMs = 200;
    long long due = arrival + faults.linkDelayMs;
    if (faults.lossPercent > 0) {
        m_lossSeed = m_lossSeed * 1103515245u + 12345u;
        if (static_cast<int>((m_lossSeed >> 16) % 100) < faults.lossPercent)
            due += kRetransmitMs;
    }
    {
        const std::lock_guard<std::mutex> lock(m_faultsLock);
        due = std::max(due, m_outageUntil);
    }
    // A stream keeps its order: nothing overtakes what was held back.
    due = std::max(due, m_lastDelivery);
    m_lastDelivery = due;
    return due;
}

void ControlPort::Run()
{
    for (;;) {
        pollfd fds[3] = {{m_wake, POLLIN, 0}, {m_listen, POLLIN, 0}, {m_client, POLLIN, 0}};
        const bool onTimer = m_readIntervalMs > 0 && m_client >= 0 && !m_closing;
        int timeout = NextTimeoutMs();
        if (onTimer)
            timeout = timeout < 0 ? m_readIntervalMs : std::min(timeout, m_readIntervalMs);
        const int ready = ::poll(fds, m_client >= 0 && !onTimer && !m_closing ? 3 : 2, timeout);
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        while (!m_inFlight.empty() && m_inFlight.front().due <= WireLog::NowMs() && m_client >= 0) {
            const InFlight next = m_inFlight.front();
            m_inFlight.pop_front();
            Deliver(next.command, next.due);
        }
        // An orderly close comes after the data it follows, however late that is.
        if (m_closing && m_inFlight.empty())
            DropClient("peer closed");
        while (!m_pending.empty() && m_pending.front().due <= WireLog::NowMs()) {
            SendReply(m_pending.front().bytes);
            m_pending.pop_front();
        }
        if (fds[1].revents & POLLIN)
            Accept();
        if (onTimer) {
            for (int i = 0; i < 256 && m_client >= 0 && Receive(); ++i) {
            }
        } else if (m_client >= 0 && fds[2].fd == m_client && fds[2].revents) {
            Receive();
        }
    }
}

void ControlPort::Accept()
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(m_listen, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    bool cut = false;
    {
        const std::lock_guard<std::mutex> lock(m_faultsLock);
        cut = WireLog::NowMs() < m_outageUntil;
    }
    if (cut) {
        // No connection gets through an outage: the field's connect fails.
        const linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(fd);
        m_wireLog.Note(QStringLiteral("connection cut by the outage"));
        return;
    }
    if (m_client >= 0)
        DropClient("replaced by a new connection");
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    m_client = fd;
    m_commands = 0;
    if (m_counters)
        ++m_counters->connections;
    m_buffer.clear();
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    m_wireLog.Note(QStringLiteral("connected %1:%2").arg(QLatin1String(text)).arg(ntohs(peer.sin_port)));
}

void ControlPort::DropClient(const char* why)
{
    if (m_client < 0)
        return;
    // Commands are read one at a time; closing with some still unread would
    // reset the connection instead of closing it.
    char discard[2048];
    for (int i = 0; i < 32 && ::recv(m_client, discard, sizeof discard, MSG_DONTWAIT) > 0; ++i) {
    }
    ::close(m_client);
    m_client = -1;
    m_buffer.clear();
    m_pending.clear();
    m_inFlight.clear();
    m_lastDelivery = 0;
    m_closing = false;
    m_wireLog.Note(QStringLiteral("closed: %1").arg(QLatin1String(why)));
}

namespace {
// Bytes still missing from the command at the head of the buffer, so that each
// read ends with a command and its arrival stamp is that command's own.
qsizetype bytesWanted(const QByteArray& buffer)
{
    const int declared = NxtBrick::DeclaredLength(buffer);
    if (declared > 0)
        return std::max<qsizetype>(1, declared - buffer.size());
    if (declared == 0)
        return 2048; // no command: take what there is, it is logged as unknown
    const qsizetype header = buffer.size() >= 2 ? 4 : 2;
    return header - buffer.size();
}

// The kernel's arrival time of the bytes just read, on the monotonic clock;
// -1 when the socket gave none.
long long arrivalMs(msghdr& message)
{
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS)
            continue;
        timespec arrived{};
        std::memcpy(&arrived, CMSG_DATA(c), sizeof arrived);
        timespec real{}, mono{};
        clock_gettime(CLOCK_REALTIME, &real);
        clock_gettime(CLOCK_MONOTONIC, &mono);
        const long long ageNs = (static_cast<long long>(real.tv_sec) - arrived.tv_sec) * 1000000000LL
                                + (real.tv_nsec - arrived.tv_nsec);
        const long long monoNs = static_cast<long long>(mono.tv_sec) * 1000000000LL + mono.tv_nsec;
        return (monoNs - std::max(0LL, ageNs)) / 1000000;
    }
    return -1;
}
}

bool ControlPort::Receive()
{
    // The wire log stamps each command with its arrival at this socket, not
    // with the moment this thread got round to it.
    char chunk[2048];
    const qsizetype wanted = std::min<qsizetype>(bytesWanted(m_buffer), sizeof chunk);
    iovec io{chunk, static_cast<size_t>(wanted)};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(m_client, &message, MSG_DONTWAIT);
    if (n == 0 && !m_inFlight.empty()) {
        // Still on its way over the impaired link: delivered before the close.
        m_closing = true;
        return false;
    }
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        // A reset takes whatever was still on its way with it.
        DropClient(n == 0 ? "peer closed" : "connection reset");
        return false;
    }
    if (n < 0)
        return false;
    m_arrivalMs = arrivalMs(message);
    m_buffer.append(chunk, n);
    for (;;) {
        const int length = NxtBrick::CommandLength(m_buffer);
        if (length < 0) {
            if (m_buffer.size() > kMaxBuffered)
                DropClient("too much unframed data");
            return m_client >= 0;
        }
        if (length == 0) {
            m_wireLog.Note(QStringLiteral("unknown bytes %1").arg(QString::fromLatin1(m_buffer.toHex(' '))));
            m_buffer.clear();
            return true;
        }
        const QByteArray command = m_buffer.left(length);
        m_buffer.remove(0, length);
        const ControlPortFaults faults = this->faults();
        const long long arrival = m_arrivalMs >= 0 ? m_arrivalMs : WireLog::NowMs();
        const long long due = DeliveryTime(faults, arrival);
        if (due > arrival || !m_inFlight.empty()) {
            m_inFlight.push_back({due, command});
            continue;
        }
        Deliver(command, arrival);
        if (m_client < 0)
            return false;
    }
}

void ControlPort::Deliver(const QByteArray& command, long long atMs)
{
    // Stamped when the brick got it: over an impaired link, later than it left the field.
    m_wireLog.Command(command, atMs);
    ++m_commands;
    if (m_counters)
        m_counters->CountCommand(command);
    const QByteArray reply = m_brick.Execute(command);
    if (m_counters)
        m_counters->CountBrickReply(reply);
    const ControlPortFaults faults = this->faults();
    if (!reply.isEmpty() && !faults.silent) {
        // Replies leave in order: one made while others wait is not sent ahead of them.
        long long due = WireLog::NowMs() + faults.delayMs + faults.linkDelayMs;
        {
            const std::lock_guard<std::mutex> lock(m_faultsLock);
            due = std::max(due, m_outageUntil);
        }
        if (due > WireLog::NowMs() || !m_pending.empty())
            m_pending.push_back({due, reply});
        else
            SendReply(reply);
    }
    if (faults.closeAfter > 0 && m_commands >= faults.closeAfter)
        DropClient("command limit reached");
}

void ControlPort::SendReply(const QByteArray& reply)
{
    if (m_client < 0)
        return;
    if (m_counters)
        m_counters->CountReply(reply.size());
    const ControlPortFaults faults = this->faults();
    auto sendAll = [this](const char* data, qsizetype size) {
        while (size > 0) {
            const ssize_t n = ::send(m_client, data, static_cast<size_t>(size), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    };
    if (faults.split && reply.size() > 1) {
        const qsizetype half = reply.size() / 2;
        if (!sendAll(reply.constData(), half)) {
            DropClient("send failed");
            return;
        }
        // Long enough that the two halves reach the peer as two reads.
        ::usleep(kSplitPauseMs * 1000);
        if (!sendAll(reply.constData() + half, reply.size() - half))
            DropClient("send failed");
        return;
    }
    const QByteArray bytes = faults.doubled ? reply + reply : reply;
    if (!sendAll(bytes.constData(), bytes.size()))
        DropClient("send failed");
}
