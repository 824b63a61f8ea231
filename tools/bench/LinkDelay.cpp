// bench_link_delay: a long radio link between two interfaces, in user space,
// for kernels without the netem queueing discipline. Every frame that arrives
// on one interface is sent out of the other DELAY_MS later, in order, both
// ways, as a cable with that much delay would carry it: TCP sees the round
// trip and paces itself by it.
//
//   bench_link_delay IFACE_A IFACE_B DELAY_MS SECONDS
//
// Ends after SECONDS or on SIGTERM/SIGINT. Frames keep their offload header
// (PACKET_VNET_HDR), so a locally built segment whose checksum is left to the
// device, or a large one left to segmentation, goes on as it came. Run only in
// a private network namespace on interfaces made for it.

#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

long long nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

int openInterface(const char* name)
{
    const int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK, htons(ETH_P_ALL));
    if (fd < 0)
        return -1;
    const int one = 1;
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = static_cast<int>(if_nametoindex(name));
    packet_mreq promiscuous{};
    promiscuous.mr_ifindex = address.sll_ifindex;
    promiscuous.mr_type = PACKET_MR_PROMISC;
    if (address.sll_ifindex == 0 || ::setsockopt(fd, SOL_PACKET, PACKET_VNET_HDR, &one, sizeof one) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::setsockopt(fd, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &promiscuous, sizeof promiscuous) != 0) {
        ::close(fd);
        return -1;
    }
    // What this program sends out of the interface is not taken in again.
    ::setsockopt(fd, SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one);
    return fd;
}

struct Frame {
    long long dueNs;
    std::vector<char> bytes; // the offload header, then the frame
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_link_delay IFACE_A IFACE_B DELAY_MS SECONDS\n");
        return 2;
    }
    const long long delayNs = std::atoll(argv[3]) * 1000000LL;
    const long long endNs = nowNs() + std::atoll(argv[4]) * 1000000000LL;
    const int fds[2] = {openInterface(argv[1]), openInterface(argv[2])};
    if (fds[0] < 0 || fds[1] < 0) {
        std::fprintf(stderr, "bench_link_delay: %s or %s: %s\n", argv[1], argv[2], std::strerror(errno));
        return 2;
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    const int timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK);
    // A constant delay keeps the order: one queue per way, sent from the front.
    std::deque<Frame> queues[2];
    long long carried[2] = {0, 0};
    long long lost = 0;
    // The offload header (struct virtio_net_hdr, 10 bytes), then up to 64 KiB of frame.
    std::vector<char> buffer(65536 + 10);
    while (!g_stop && nowNs() < endNs) {
        long long next = endNs;
        for (const auto& queue : queues)
            if (!queue.empty() && queue.front().dueNs < next)
                next = queue.front().dueNs;
        itimerspec when{};
        when.it_value.tv_sec = next / 1000000000LL;
        when.it_value.tv_nsec = next % 1000000000LL;
        ::timerfd_settime(timer, TFD_TIMER_ABSTIME, &when, nullptr);
        pollfd waits[3] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}, {timer, POLLIN, 0}};
        if (::poll(waits, 3, 1000) < 0 && errno != EINTR)
            break;
        for (int side = 0; side < 2; ++side) {
            for (;;) {
                const ssize_t n = ::recv(fds[side], buffer.data(), buffer.size(), 0);
                if (n <= 0)
                    break;
                queues[side].push_back({nowNs() + delayNs, std::vector<char>(buffer.begin(), buffer.begin() + n)});
            }
        }
        unsigned long long expired = 0;
        if (::read(timer, &expired, sizeof expired) < 0 && errno != EAGAIN)
            break;
        const long long now = nowNs();
        for (int side = 0; side < 2; ++side) {
            std::deque<Frame>& queue = queues[side];
            while (!queue.empty() && queue.front().dueNs <= now) {
                const std::vector<char>& bytes = queue.front().bytes;
                if (::send(fds[1 - side], bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()))
                    ++carried[side];
                else
                    ++lost;
                queue.pop_front();
            }
        }
    }
    std::printf("carried %lld %lld lost %lld\n", carried[0], carried[1], lost);
    return 0;
}
