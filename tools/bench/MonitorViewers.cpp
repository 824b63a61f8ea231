// bench_monitor_viewers: idle viewers of the field monitor for bench_field.
// Opens COUNT WebSockets to /ws and reads whatever is pushed until SIGTERM or
// SIGINT, then prints what each side saw:
//   bench_monitor_viewers ADDR PORT COUNT
// Runs as its own process so that the viewers' work is not counted as the
// field program's.

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

struct Viewer {
    int fd = -1;
    std::string pending;
    bool upgraded = false;
    long messages = 0;
    long long bytes = 0;
    bool closed = false;
};

int connectTo(const char* host, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || ::inet_pton(AF_INET, host, &address.sin_addr) != 1
        || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Counts the whole frames in the viewer's buffer and drops them.
void takeFrames(Viewer& v)
{
    if (!v.upgraded) {
        const size_t end = v.pending.find("\r\n\r\n");
        if (end == std::string::npos)
            return;
        v.upgraded = v.pending.compare(0, 12, "HTTP/1.1 101") == 0;
        v.pending.erase(0, end + 4);
    }
    for (;;) {
        if (v.pending.size() < 2)
            return;
        const auto* p = reinterpret_cast<const unsigned char*>(v.pending.data());
        size_t header = 2;
        unsigned long long length = p[1] & 0x7f;
        if (length == 126) {
            header = 4;
            if (v.pending.size() < header)
                return;
            length = (static_cast<unsigned>(p[2]) << 8) | p[3];
        } else if (length == 127) {
            header = 10;
            if (v.pending.size() < header)
                return;
            length = 0;
            for (int i = 2; i < 10; ++i)
                length = (length << 8) | p[i];
        }
        if (v.pending.size() < header + length)
            return;
        if ((p[0] & 0x0f) == 0x1)
            ++v.messages;
        if ((p[0] & 0x0f) == 0x8)
            v.closed = true;
        v.pending.erase(0, header + length);
    }
}

}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_monitor_viewers ADDR PORT COUNT\n");
        return 2;
    }
    const char* host = argv[1];
    const int port = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    std::vector<Viewer> viewers(static_cast<size_t>(count));
    const std::string handshake = std::string("GET /ws HTTP/1.1\r\nHost: ") + host
                                  + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    int connected = 0;
    for (Viewer& v : viewers) {
        v.fd = connectTo(host, port);
        if (v.fd >= 0 && ::send(v.fd, handshake.data(), handshake.size(), MSG_NOSIGNAL) == ssize_t(handshake.size()))
            ++connected;
    }
    std::fprintf(stderr, "bench_monitor_viewers: %d of %d connected\n", connected, count);

    std::vector<pollfd> fds;
    char buffer[65536];
    while (!g_stop) {
        fds.clear();
        for (const Viewer& v : viewers)
            fds.push_back({v.closed ? -1 : v.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), 200) < 0)
            continue;
        for (size_t i = 0; i < viewers.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Viewer& v = viewers[i];
            const ssize_t n = ::recv(v.fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                v.closed = true;
                continue;
            }
            v.bytes += n;
            v.pending.append(buffer, static_cast<size_t>(n));
            takeFrames(v);
        }
    }

    long messages = 0;
    long long bytes = 0;
    int upgraded = 0;
    int closed = 0;
    for (const Viewer& v : viewers) {
        messages += v.messages;
        bytes += v.bytes;
        upgraded += v.upgraded ? 1 : 0;
        closed += v.closed ? 1 : 0;
        if (v.fd >= 0)
            ::close(v.fd);
    }
    std::printf("%d %d %ld %lld\n", upgraded, closed, messages, bytes);
    return 0;
}
