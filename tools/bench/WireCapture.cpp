/*
 * Captures raw frames from one interface on a background thread, rebuilds each robot's TCP byte
 * stream to the control port, and records the kernel stamp of every driving tele-operated command
 * found in it. Start opens and filters a packet socket and launches Run. Run polls that socket
 * together with an eventfd that Stop writes to, and hands each parsed segment to OnSegment.
 * OnSegment keeps per-destination stream state that only the capture thread touches. The driving
 * stamps go into a map under m_lock, so the query methods and Clear can read them from other
 * threads.
 */
#include "tools/bench/WireCapture.h"

#include "fcs/link/NxtProtocol.h"
#include "tools/tervana-sim/NxtBrick.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::uint16_t kControlPort = 2901;

// Only IPv4 TCP segments to the control port reach the socket; the rest of the
// bridge's traffic (a discovery flood among it) stays in the kernel.
bool attachFilter(int fd)
{
    // Classic BPF jump targets are relative counts of statements, so inserting a statement means
    // recounting the offsets of the jumps that cross it.
    static sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 12),                 // ether type
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_IP, 0, 7),
        BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 23),                 // IP protocol
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, IPPROTO_TCP, 0, 5),
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 20),                 // fragment offset
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 0x1fff, 3, 0),
        BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 14),                // IP header length
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 16),                 // TCP destination port
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kControlPort, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 65535),
        BPF_STMT(BPF_RET | BPF_K, 0),
    };
    // The statement count is taken from the array itself, so it follows the table's size.
    sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    return setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

// Reads four bytes big-endian, the order TCP carries its sequence number in.
std::uint32_t be32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Accepts only full-size control messages whose first byte is 0 or 0x80, whose second byte is
// 0x09, and which are tele-operated with the stop flag clear.
bool isDrivingTeleop(const QByteArray& command)
{
    // Byte 5 set: tele-operated; byte 6 set: the stop flag.
    return command.size() == NxtProtocol::kControlMessageSize && (quint8(command[0]) & 0x7f) == 0
           && command[1] == 0x09 && command[5] == 1 && command[6] == 0;
}

} // namespace

WireCapture::~WireCapture() { Stop(); }

bool WireCapture::Start(const QString& interfaceName)
{
    const unsigned index = if_nametoindex(interfaceName.toLocal8Bit().constData());
    if (index == 0) {
        m_error = QStringLiteral("no interface %1").arg(interfaceName);
        return false;
    }
    m_socket = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
    if (m_socket < 0) {
        m_error = QStringLiteral("packet socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const int on = 1;
    // 16 MiB. SO_RCVBUFFORCE may exceed the system limit only with privilege; its result is
    // ignored, so capture goes on with the default buffer.
    const int buffer = 16 << 20;
    setsockopt(m_socket, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
    // Makes the kernel attach a nanosecond receive stamp to each packet, read back in Run as
    // SCM_TIMESTAMPNS.
    setsockopt(m_socket, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    if (!attachFilter(m_socket)) {
        m_error = QStringLiteral("packet filter: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        // Failures after the socket opened leave it open; Stop, or the destructor through it,
        // closes it.
        return false;
    }
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = static_cast<int>(index);
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        m_error = QStringLiteral("bind to %1: %2").arg(interfaceName, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Created before the thread starts, so Stop always has a descriptor to signal.
    m_wake = eventfd(0, EFD_CLOEXEC);
    m_thread = std::thread([this] { Run(); });
    return true;
}

void WireCapture::Stop()
{
    // Calling this again, or after a failed Start, only closes what is still open; each descriptor
    // is reset to -1 so it is never closed twice.
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        // Makes the eventfd readable, which wakes the thread's poll; the write result is not
        // needed.
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    for (int* fd : {&m_socket, &m_wake})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

void WireCapture::Run()
{
    unsigned char frame[65536];
    // Room for exactly one timestamp control message, aligned so the CMSG macros can walk it.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    for (;;) {
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake, POLLIN, 0}};
        // An interrupted poll leaves revents at 0 and falls through to a non-blocking read that
        // finds nothing; any other poll error ends the thread.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        // A stop request ends the thread even when packets are still queued.
        if (fds[1].revents)
            return;
        // Drains every queued packet without blocking; recvmsg failing, usually with EAGAIN,
        // returns to poll.
        for (;;) {
            iovec io{frame, sizeof frame};
            msghdr message{};
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(m_socket, &message, MSG_DONTWAIT);
            if (n < 0)
                break;
            // Stays 0 when the kernel attached no stamp.
            std::int64_t atNs = 0;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec stamp{};
                    std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
                    atNs = stamp.tv_sec * 1000000000LL + stamp.tv_nsec;
                }
            const size_t length = static_cast<size_t>(n);
            // Needs at least the 14-byte Ethernet header and a minimal 20-byte IPv4 header.
            if (length < 14 + 20)
                continue;
            const unsigned char* ip = frame + 14;
            const size_t ipHeader = (ip[0] & 0x0f) * 4u;
            const size_t ipTotal = (size_t(ip[2]) << 8) | ip[3];
            // The IP total length excludes Ethernet padding. It must also leave room for a minimal
            // TCP header: with a 20-byte IP header, total 40 means a bare TCP header with no
            // payload.
            if (ipTotal > length - 14 || ipHeader + 20 > ipTotal)
                continue;
            const unsigned char* tcp = ip + ipHeader;
            const size_t tcpHeader = (tcp[12] >> 4) * 4u;
            if (ipHeader + tcpHeader > ipTotal)
                continue;
            const bool syn = (tcp[13] & 0x02) != 0;
            // ip[19], the last byte of the destination address, keys the stream; the sequence
            // number is at TCP offset 4, and SYN is bit 0x02 of the flags byte.
            OnSegment(ip[19], be32(tcp + 4), syn, tcp + tcpHeader, ipTotal - ipHeader - tcpHeader, atNs);
        }
        tpacket_stats stats{};
        socklen_t size = sizeof stats;
        // Linux resets these counters on each read, so adding them up accumulates the drops over
        // the whole run.
        if (getsockopt(m_socket, SOL_PACKET, PACKET_STATISTICS, &stats, &size) == 0)
            m_dropped += stats.tp_drops;
    }
}

void WireCapture::OnSegment(int octet, std::uint32_t seq, bool syn, const unsigned char* payload,
                            std::size_t length, std::int64_t atNs)
{
    // A destination seen for the first time gets a fresh, unsynced stream.
    Stream& stream = m_streams[octet];
    if (syn) {
        // SYN uses one sequence number, so the first data byte is seq + 1.
        stream = Stream{true, seq + 1, {}};
        return;
    }
    if (length == 0)
        return;
    if (!stream.synced) {
        // Joined mid-stream: start at this segment, as a command starts a segment here.
        stream = Stream{true, seq, {}};
    }
    // A signed 32-bit difference handles wraparound: next 0xFFFFFFF0 and seq 0x00000010 give +32.
    const std::int32_t ahead = static_cast<std::int32_t>(seq - stream.next);
    if (ahead > 0) {
        // Bytes this socket never saw: what was pending is broken, start again here.
        stream.pending.clear();
        stream.next = seq;
    } else if (ahead < 0) {
        // A retransmission: only what lies past the bytes already taken is new.
        const std::size_t seen = static_cast<std::size_t>(-ahead);
        // For example, with next 1000, seq 990 and length 30, seen is 10, and the 20 bytes from
        // 1000 on are taken.
        if (seen >= length)
            return;
        payload += seen;
        length -= seen;
    }
    stream.pending.append(reinterpret_cast<const char*>(payload), static_cast<qsizetype>(length));
    stream.next += static_cast<std::uint32_t>(length);
    for (;;) {
        // A negative length means the command is incomplete, so wait for more bytes; 0 means it
        // cannot be framed; a positive value is the length of the first command.
        const int commandLength = NxtBrick::CommandLength(stream.pending);
        if (commandLength < 0)
            break;
        if (commandLength == 0) {
            // Not a command the field sends: nothing after it can be framed.
            stream.pending.clear();
            break;
        }
        const QByteArray command = stream.pending.left(commandLength);
        stream.pending.remove(0, commandLength);
        // The stamp is that of the segment that completed the command, so a command split over two
        // segments gets the later segment's time.
        if (isDrivingTeleop(command)) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_driving[octet].push_back(atNs);
        }
    }
}

std::vector<std::int64_t> WireCapture::DrivingTimes(int octet) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_driving.find(octet);
    // Returns a copy taken under the lock, or an empty vector for a robot with no record.
    return found == m_driving.end() ? std::vector<std::int64_t>{} : found->second;
}

std::size_t WireCapture::DrivingCount(int octet) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_driving.find(octet);
    return found == m_driving.end() ? 0 : found->second.size();
}

std::int64_t WireCapture::LatestDriving(const std::vector<int>& octets) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::int64_t latest = 0;
    for (int octet : octets)
        if (const auto found = m_driving.find(octet); found != m_driving.end() && !found->second.empty())
            latest = std::max(latest, found->second.back());
    return latest;
}

void WireCapture::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Drops only the recorded stamps; the stream state is kept, so reassembly continues
    // undisturbed.
    m_driving.clear();
}
