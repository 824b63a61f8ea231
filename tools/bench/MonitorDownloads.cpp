// bench_monitor_downloads: the memory the field monitor holds for readers of a
// large report. In one process (the figure is this process's resident set):
// the monitor on loopback with an 8 MiB report, then COUNT clients that ask
// for it and do not read; the resident set is sampled while they wait, then
// every client reads the whole file and it is compared byte for byte.
//   bench_monitor_downloads [COUNT] [MiB]
// Prints one row of docs/bench/monitor-downloads.md.

#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/monitor/MonitorServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The resident set in bytes, from the kernel's own count.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

int connectAndAsk(quint16 port, const QByteArray& path)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    const QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Everything until the server closes (bounded in time); the body after the head.
QByteArray readAll(int fd, int limitMs)
{
    QByteArray raw;
    QElapsedTimer t;
    t.start();
    char buffer[65536];
    while (t.elapsed() < limitMs) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        raw.append(buffer, n);
    }
    const qsizetype end = raw.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : raw.mid(end + 4);
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 32;
    const qsizetype mib = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;

    QTemporaryDir home;
    QByteArray report;
    report.reserve(mib * 1024 * 1024);
    for (int row = 0; report.size() < mib * 1024 * 1024; ++row)
        report += "<tr><td>" + QByteArray::number(row) + "</td><td>" + QByteArray::number(row * 7919 % 10007)
                  + "</td></tr>\r\n";
    report.truncate(mib * 1024 * 1024);
    QFile file(home.filePath(QStringLiteral("Q30-2026-12-13-150000.html")));
    if (!file.open(QIODevice::WriteOnly) || file.write(report) != report.size())
        return 1;
    file.close();
    const QByteArray path = "/telemetry/Q30-2026-12-13-150000.html";

    FieldSnapshotFeed feed;
    MonitorServer server(feed, {}, home.path());
    if (!server.Start(MonitorAddress{QHostAddress(QStringLiteral("127.0.0.1")), 0})) {
        std::fprintf(stderr, "bench_monitor_downloads: %s\n", qPrintable(server.error()));
        return 1;
    }
    QThread::msleep(500);
    const qint64 baseline = residentBytes();

    std::vector<int> clients;
    for (int i = 0; i < count; ++i)
        clients.push_back(connectAndAsk(server.port(), path));
    // While they wait: several of the gate's looks at every queue.
    qint64 peak = baseline;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000) {
        peak = std::max(peak, residentBytes());
        QThread::msleep(50);
    }
    const int open = server.counters().viewers;

    int whole = 0;
    QElapsedTimer reading;
    reading.start();
    for (const int fd : clients) {
        if (fd >= 0 && readAll(fd, 60000) == report)
            ++whole;
        if (fd >= 0)
            ::close(fd);
    }
    const double seconds = double(reading.elapsed()) / 1000.0;
    std::printf("| %d readers of %lld MiB, not reading | %.1f MB | %.1f MB | +%.1f MB | %lld KiB | %d of %d "
                "open | %d of %d whole, %.0f MB/s one after the other |\n",
                count, static_cast<long long>(mib), double(baseline) / 1e6, double(peak) / 1e6,
                double(peak - baseline) / 1e6, static_cast<long long>(server.counters().peakQueuedBytes / 1024), open,
                count, whole, count, double(count) * double(mib) * 1.048576 / seconds);
    server.Stop();
    return whole == count ? 0 : 1;
}
