// bench_reference_sender: the least a control stream can be, for bench_pacing
// to hold the field program against in the same run. One thread, absolute
// deadlines on the monotonic clock (timerfd), TCP_NODELAY, and the same
// control message written to every robot each period:
//
//   bench_reference_sender PERIOD_US SECONDS MESSAGE_HEX ADDR [ADDR...]
//
// Connects to port 2901 of each address, then sends until SECONDS have passed
// or SIGTERM/SIGINT. A deadline that passed while the thread was held back is
// counted as late and skipped, never made up by sending twice. At the end it
// prints "sent N late L" on standard output.

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

std::vector<unsigned char> fromHex(const char* text)
{
    std::vector<unsigned char> bytes;
    const size_t length = std::strlen(text);
    for (size_t i = 0; i + 1 < length; i += 2) {
        const char pair[3] = {text[i], text[i + 1], 0};
        bytes.push_back(static_cast<unsigned char>(std::strtoul(pair, nullptr, 16)));
    }
    return bytes;
}

int connectTo(const char* address)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(2901);
    if (inet_pton(AF_INET, address, &peer.sin_addr) != 1
        || ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        ::close(fd);
        return -1;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s PERIOD_US SECONDS MESSAGE_HEX ADDR [ADDR...]\n", argv[0]);
        return 2;
    }
    const long periodUs = std::strtol(argv[1], nullptr, 10);
    const long seconds = std::strtol(argv[2], nullptr, 10);
    const std::vector<unsigned char> message = fromHex(argv[3]);
    if (periodUs <= 0 || seconds <= 0 || message.empty()) {
        std::fprintf(stderr, "bench_reference_sender: bad period, length or message\n");
        return 2;
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGPIPE, SIG_IGN);

    std::vector<int> robots;
    for (int i = 4; i < argc; ++i) {
        const int fd = connectTo(argv[i]);
        if (fd < 0) {
            std::fprintf(stderr, "bench_reference_sender: no connection to %s:2901: %s\n", argv[i],
                         std::strerror(errno));
            return 1;
        }
        robots.push_back(fd);
    }

    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    const long long periodNs = periodUs * 1000LL;
    const long long total = seconds * 1000000LL / periodUs;
    long long sent = 0;
    long long late = 0;
    for (long long tick = 0; tick < total && !g_stop; ++tick) {
        const long long ns = next.tv_nsec + periodNs;
        next.tv_sec += static_cast<time_t>(ns / 1000000000LL);
        next.tv_nsec = static_cast<long>(ns % 1000000000LL);
        itimerspec deadline{};
        deadline.it_value = next;
        timerfd_settime(timer, TFD_TIMER_ABSTIME, &deadline, nullptr);
        std::uint64_t expirations = 0;
        if (::read(timer, &expirations, sizeof expirations) < 0 && errno == EINTR)
            continue;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long behind = (now.tv_sec - next.tv_sec) * 1000000000LL + (now.tv_nsec - next.tv_nsec);
        if (behind > periodNs) {
            // Held back past the next deadline as well: skip the ones that passed.
            const long long skipped = behind / periodNs;
            late += skipped;
            tick += skipped;
            const long long ahead = next.tv_nsec + skipped * periodNs;
            next.tv_sec += static_cast<time_t>(ahead / 1000000000LL);
            next.tv_nsec = static_cast<long>(ahead % 1000000000LL);
        }
        for (int fd : robots)
            if (::send(fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size()))
                ++sent;
    }
    for (int fd : robots)
        ::close(fd);
    ::close(timer);
    std::printf("sent %lld late %lld\n", sent, late);
    return 0;
}
