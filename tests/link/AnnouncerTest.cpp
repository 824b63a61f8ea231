/*
 * Tests the simulator's Announcer against real UDP sockets on loopback addresses. It sends its
 * three-line announcement on a timer and answers each "D" request at the request's source.
 * SimOptions fills the AnnouncerConfig from command-line flags, and MacFor derives a hardware
 * address from a name. The last test closes the loop: a CNXTDiscovery listener hears the simulated
 * module and lists it with the state its status implies.
 */
#include "fcs/link/NxtDiscovery.h"
#include "tests/link/SimRobot.h"
#include "tests/support/RecordingLog.h"
#include "tools/tervana-sim/Announcer.h"
#include "tools/tervana-sim/SimOptions.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// The simulator's announcements on 127.0.0.90-93.
namespace {

// A plain UDP socket on one address. Binding to port 0 lets the kernel choose a free port, which
// getsockname then reads back into port.
struct Peer {
    explicit Peer(const char* address)
    {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, address, &local.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        socklen_t length = sizeof local;
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
        port = ntohs(local.sin_port);
    }
    ~Peer() { ::close(fd); }
    // Returns an empty array when nothing arrives within limitMs or recv fails. A datagram longer
    // than 2048 bytes is cut to the buffer.
    QByteArray receive(int limitMs = 2000) const
    {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, limitMs) != 1)
            return {};
        char buffer[2048];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        return n > 0 ? QByteArray(buffer, static_cast<int>(n)) : QByteArray();
    }
    void sendTo(const char* address, quint16 toPort, const QByteArray& bytes) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(toPort);
        inet_pton(AF_INET, address, &to.sin_addr);
        ::sendto(fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0,
                 reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // Reset to -1 where a test closes the socket by hand, so the destructor's close does not touch
    // a descriptor that may have been reused.
    int fd = -1;
    quint16 port = 0;
};

TEST(Announcer, AnnouncesEveryIntervalAndAnswersRequests)
{
    Peer station("127.0.0.91");
    WireLog wireLog;
    QTemporaryDir dir;
    ASSERT_TRUE(wireLog.Open(dir.filePath(QStringLiteral("wire.log"))));
    AnnouncerConfig config;
    config.bindAddress = QStringLiteral("127.0.0.90");
    config.port = station.port; // announcements go to the station's port
    config.announceTo = QStringLiteral("127.0.0.91");
    config.intervalMs = 100;
    config.name = "JRV5";
    config.mac = "00:16:53:00:00:05";
    config.status = "E:10.0.0.9";
    Announcer announcer(config, wireLog);
    QString error;
    ASSERT_TRUE(announcer.Start(&error)) << error.toStdString();

    // Each announcement is the name, the hardware address and the status, each ending in CR LF. At
    // a 100 ms interval, two arrive well within the 2 s wait.
    EXPECT_EQ(station.receive(), QByteArray("JRV5\r\n00:16:53:00:00:05\r\nE:10.0.0.9\r\n"));
    EXPECT_EQ(station.receive(), QByteArray("JRV5\r\n00:16:53:00:00:05\r\nE:10.0.0.9\r\n"));

    // A second socket on the same address but its own port: periodic announcements go only to the
    // station's port, so anything it receives is an answer to its own request.
    Peer asker("127.0.0.91");
    // The new status must already appear in the next answer.
    announcer.SetStatus("OL");
    asker.sendTo("127.0.0.90", station.port, "D");
    EXPECT_EQ(asker.receive(), QByteArray("JRV5\r\n00:16:53:00:00:05\r\nOL\r\n"));
    // Anything but a request gets no answer.
    asker.sendTo("127.0.0.90", station.port, "NXT1\r\nm\r\nA\r\n");
    // 200 ms of silence stands for "no answer".
    EXPECT_TRUE(asker.receive(200).isEmpty());
    announcer.Stop();
    QFile log(dir.filePath(QStringLiteral("wire.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The wire log names the requester's address; the port after the colon varies, so it is not
    // matched.
    EXPECT_TRUE(log.readAll().contains("discovery request from 127.0.0.91:"));
}

TEST(Announcer, OptionsAndDefaults)
{
    SimOptions options;
    QString error;
    ASSERT_TRUE(options.Parse({"--status", "U:10.0.0.5", "--announce-to", "127.0.0.10", "--announce-interval",
                               "500", "--discovery-address", "0.0.0.0", "--discovery-port", "30304",
                               "--mac", "aa", "--no-announce"},
                              error));
    EXPECT_EQ(options.announce.status, QByteArray("U:10.0.0.5"));
    EXPECT_EQ(options.announce.announceTo, QStringLiteral("127.0.0.10"));
    EXPECT_EQ(options.announce.intervalMs, 500);
    EXPECT_EQ(options.announce.bindAddress, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(options.announce.port, 30304);
    EXPECT_EQ(options.announce.mac, QByteArray("aa"));
    EXPECT_FALSE(options.announce.enabled);
    // Refused statuses: an unknown letter, E or U with no detail or an empty one, an empty status
    // and a lower-case letter.
    for (const char* bad : {"X", "E", "E:", "U", "", "a"}) {
        SimOptions other;
        EXPECT_FALSE(other.Parse({"--status", bad}, error)) << bad;
    }
    SimOptions defaults;
    EXPECT_TRUE(defaults.announce.enabled);
    EXPECT_EQ(defaults.announce.announceTo, QStringLiteral("255.255.255.255"));
    EXPECT_EQ(defaults.announce.port, 30303);
    // MacFor is stable for a name and differs between these two names. Its 17 characters match the
    // length of the 00:16:53:00:00:05 form.
    EXPECT_EQ(Announcer::MacFor("JRV5"), Announcer::MacFor("JRV5"));
    EXPECT_NE(Announcer::MacFor("JRV5"), Announcer::MacFor("JRV6"));
    EXPECT_EQ(Announcer::MacFor("JRV5").size(), 17);
}

// After the probe is closed its port is very likely still free, so both the announcer and the
// discovery listener can use it.
TEST(Announcer, DiscoveryListsTheSimulatedModules)
{
    // A port free on these addresses for both sides.
    Peer probe("127.0.0.93");
    const quint16 port = probe.port;
    ::close(probe.fd);
    // The socket was closed on the line above, and this keeps the destructor from closing it
    // again.
    probe.fd = -1;

    WireLog wireLog;
    AnnouncerConfig config;
    config.bindAddress = QStringLiteral("127.0.0.93");
    config.port = port;
    config.announceTo = QStringLiteral("127.0.0.92");
    config.intervalMs = 60000; // only the first announcement and the answers
    config.name = "NXT0042";
    config.status = "U:127.0.0.92";
    Announcer announcer(config, wireLog);
    ASSERT_TRUE(announcer.Start());

    RecordingLog log;
    DiscoveryOptions options;
    options.listenAddresses = {QStringLiteral("127.0.0.92")};
    // Requests go straight to the announcer's address instead of a broadcast.
    options.requestTargets = {QStringLiteral("127.0.0.93")};
    options.port = port;
    CNXTDiscovery discovery(log, options);
    // Broadcast is only called once the listener holds the shared port.
    ASSERT_TRUE(pumpUntil([&] { return discovery.GetListenerPort(0) == port; }, 2000));
    discovery.Broadcast();
    // "42" finds NXT0042 by its team number, and index 0 means it is the only entry.
    ASSERT_TRUE(pumpUntil([&] { return discovery.FindByName(QStringLiteral("42")) == 0; }, 3000));
    const CNXTEntry* entry = discovery.GetEntry(0);
    EXPECT_EQ(entry->address, QStringLiteral("127.0.0.93"));
    EXPECT_EQ(entry->localAddress, QStringLiteral("127.0.0.92"));
    EXPECT_EQ(entry->mac, QString::fromLatin1(Announcer::MacFor("NXT0042")));
    EXPECT_EQ(entry->state, 4);
}

}
