#include "fcs/link/DiscoveryListener.h"
#include "fcs/link/NxtDiscovery.h"
#include "tests/link/SimRobot.h"
#include "tests/support/RecordingLog.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Listeners on this binary's own loopback addresses, 127.0.0.80-89, and small
// UDP sockets standing in for modules.
namespace {

struct UdpPeer {
    // With port 0 the kernel picks a free port, and getsockname reads the chosen one back into
    // port. bound records whether bind succeeded, which the tests that need a fixed or known port
    // assert first.
    explicit UdpPeer(const char* address, quint16 port = 0)
    {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        inet_pton(AF_INET, address, &local.sin_addr);
        bound = ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
        socklen_t length = sizeof local;
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
        this->port = ntohs(local.sin_port);
    }
    ~UdpPeer() { ::close(fd); }

    // Fire and forget: the result of sendto is not checked, so a lost datagram shows up only as a
    // later pumpUntil timeout.
    void sendTo(const char* address, quint16 toPort, const QByteArray& bytes) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(toPort);
        inet_pton(AF_INET, address, &to.sin_addr);
        ::sendto(fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0,
                 reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

    // One datagram within the limit, with its sender; empty when none came.
    QByteArray receive(sockaddr_in& from, int limitMs = 2000) const
    {
        pollfd pfd{fd, POLLIN, 0};
        // Only a ready datagram gives 1; a timeout or an error returns an empty array, so a
        // missing request fails the comparison instead of hanging the test.
        if (::poll(&pfd, 1, limitMs) != 1)
            return {};
        // recvfrom cuts a UDP datagram longer than this buffer to 4096 bytes.
        char buffer[4096];
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        return n > 0 ? QByteArray(buffer, static_cast<int>(n)) : QByteArray();
    }

    int fd = -1;
    bool bound = false;
    quint16 port = 0;
};

// With an empty targets list, Broadcast has no request target; 30303 is the fixed discovery port
// the other tests block or expect.
DiscoveryOptions listenOn(const QStringList& addresses, quint16 port = 30303,
                          const QStringList& targets = {})
{
    DiscoveryOptions options;
    options.listenAddresses = addresses;
    options.requestTargets = targets;
    options.port = port;
    return options;
}

TEST(DiscoveryListener, AnnouncementReachesTheListThroughTheUiThread)
{
    RecordingLog log;
    CNXTDiscovery discovery(log, listenOn({QStringLiteral("127.0.0.80")}));
    ASSERT_EQ(discovery.GetListenerCount(), 1);
    EXPECT_EQ(discovery.GetListenerAddress(0), QStringLiteral("127.0.0.80"));
    EXPECT_TRUE(discovery.IsListenerAddress(QStringLiteral("127.0.0.80")));
    EXPECT_FALSE(discovery.IsListenerAddress(QStringLiteral("127.0.0.81")));
    // The port is set only once the listener has bound, which happens asynchronously; sending
    // earlier would go to port 0.
    ASSERT_TRUE(pumpUntil([&] { return discovery.GetListenerPort(0) != 0; }, 2000));
    int changes = 0;
    discovery.Register([&](bool, int) { ++changes; });

    UdpPeer module("127.0.0.81");
    // The lines end in CRLF here and in LF in other tests, so both line ends are accepted;
    // FindByName then matches "42" against NXT0042, as the later expectation shows.
    module.sendTo("127.0.0.80", discovery.GetListenerPort(0), "NXT0042\r\n00:04:A3:12:34:56\r\nU:127.0.0.80\r\n");
    ASSERT_TRUE(pumpUntil([&] { return changes == 1; }, 3000));
    const CNXTEntry* entry = discovery.GetEntry(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, QStringLiteral("NXT0042"));
    EXPECT_EQ(entry->teamNumber, 42);
    EXPECT_EQ(entry->address, QStringLiteral("127.0.0.81"));
    EXPECT_EQ(entry->localAddress, QStringLiteral("127.0.0.80"));
    EXPECT_FALSE(entry->nullInterface);
    EXPECT_EQ(entry->state, 4) << "held by this station's own listener address";
    EXPECT_EQ(discovery.FindByName(QStringLiteral("42")), 0);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("-1|Start Listener: Local address: 127.0.0.80")));
}

TEST(DiscoveryListener, RequestGoesToTheTargetsAndTheAnswerIsListed)
{
    // The module binds first, so the request port is one nobody else holds.
    UdpPeer module("127.0.0.83");
    // The module's ephemeral port becomes the discovery port, so a request sent to a target on
    // that port reaches this socket and no other program.
    ASSERT_TRUE(module.bound);
    RecordingLog log;
    CNXTDiscovery discovery(log, listenOn({QStringLiteral("127.0.0.82")}, module.port,
                                          {QStringLiteral("127.0.0.83"), QStringLiteral("127.0.0.82")}));
    ASSERT_TRUE(pumpUntil([&] { return discovery.GetListenerPort(0) != 0; }, 2000));
    discovery.Broadcast();

    sockaddr_in from{};
    EXPECT_EQ(module.receive(from), QByteArray("D"));
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    EXPECT_STREQ(text, "127.0.0.82");
    // The request comes from the listener's own socket, so the answer sent back to that address
    // and port lands on the listener.
    EXPECT_EQ(ntohs(from.sin_port), discovery.GetListenerPort(0));
    // The answer goes back where the request came from.
    module.sendTo(text, ntohs(from.sin_port), "JRV7\nmac-7\nY\n");
    ASSERT_TRUE(pumpUntil([&] { return discovery.GetEntryCount() == 1; }, 3000));
    EXPECT_EQ(discovery.GetEntry(0)->state, 3);
    // The request also reached the listener itself and was not listed.
    pumpFor(100);
    EXPECT_EQ(discovery.GetEntryCount(), 1);
}

TEST(DiscoveryListener, TakenPortFallsBackToAnEphemeralOne)
{
    // Holding 30303 on the listener's exact address makes its bind fail, so a fallback port is
    // expected.
    UdpPeer blocker("127.0.0.84", 30303);
    RecordingLog log;
    CNXTDiscovery discovery(log, listenOn({QStringLiteral("127.0.0.84")}));
    ASSERT_TRUE(pumpUntil([&] { return discovery.GetListenerPort(0) != 0; }, 2000));
    EXPECT_NE(discovery.GetListenerPort(0), 30303);
    UdpPeer module("127.0.0.85");
    module.sendTo("127.0.0.84", discovery.GetListenerPort(0), "NXT9\nm9\n");
    EXPECT_TRUE(pumpUntil([&] { return discovery.GetEntryCount() == 1; }, 3000));
}

TEST(DiscoveryListener, BusyPortIsToldAndTakenOnceFree)
{
    auto blocker = std::make_unique<UdpPeer>("127.0.0.84", 30303);
    ASSERT_TRUE(blocker->bound);
    RecordingLog log;
    DiscoveryOptions options = listenOn({QStringLiteral("127.0.0.84")});
    // A 100 ms retry lets the 300 ms pump below cover several failed retries, which must still log
    // the problem only once.
    options.portRetryMs = 100;
    CNXTDiscovery discovery(log, options);
    QStringList told;
    discovery.OnProblemChanged([&](const QString& problem) { told << problem; });
    // Problem is set only after the first failed bind, so it is polled instead of read straight
    // after construction.
    ASSERT_TRUE(pumpUntil([&] { return !discovery.Problem().isEmpty(); }, 3000));
    EXPECT_TRUE(discovery.Problem().startsWith(QLatin1String("Discovery port 30303 is in use by another program on 127.0.0.84")))
        << discovery.Problem().toStdString();
    EXPECT_EQ(log.lines.filter(QStringLiteral("-1|Discovery port 30303 is in use")).size(), 1) << "said once";
    pumpFor(300);
    EXPECT_EQ(log.lines.filter(QStringLiteral("-1|Discovery port 30303 is in use")).size(), 1) << "said once";

    blocker.reset();
    ASSERT_TRUE(pumpUntil([&] { return discovery.GetListenerPort(0) == 30303; }, 3000));
    ASSERT_TRUE(pumpUntil([&] { return discovery.Problem().isEmpty(); }, 3000));
    // One notice when the problem appeared and one when it cleared after the port was freed.
    EXPECT_EQ(told.size(), 2);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("-1|Discovery port 30303 bound")));
    UdpPeer module("127.0.0.85");
    module.sendTo("127.0.0.84", 30303, "NXT9\nm9\n");
    EXPECT_TRUE(pumpUntil([&] { return discovery.GetEntryCount() == 1; }, 3000));
}

TEST(DiscoveryListener, FloodIsShedAndCounted)
{
    RecordingLog log;
    CNXTDiscovery discovery(log, listenOn({QStringLiteral("127.0.0.86")}));
    ASSERT_TRUE(pumpUntil([&] { return discovery.GetListenerPort(0) != 0; }, 2000));
    const quint16 port = discovery.GetListenerPort(0);
    UdpPeer flood("127.0.0.87");
    constexpr int kFlood = 3000;
    QElapsedTimer elapsed;
    elapsed.start();
    // 3000 datagrams sent back to back; the kernel may drop some too, so only upper bounds and a
    // nonzero drop count are checked.
    for (int i = 0; i < kFlood; ++i)
        flood.sendTo("127.0.0.86", port, "NXT" + QByteArray::number(5000 + i) + "\nm" + QByteArray::number(i) + "\n");
    pumpFor(300);
    // Two extra turns allow for the partly used turns at the start and the end of the measured
    // span.
    const qint64 turns = elapsed.elapsed() / DiscoveryListener::kTurnMs + 2;
    // Bounded per turn: the list (and the UI thread) saw only that many.
    EXPECT_LE(discovery.GetEntryCount(), turns * DiscoveryListener::kDatagramsPerTurn);
    EXPECT_GT(discovery.DroppedDatagrams(), 0);
    discovery.Broadcast();
    EXPECT_EQ(log.lines.filter(QStringLiteral("-1|Discovery flood: ")).size(), 1);

    // Once it is over, a module is heard again.
    const int before = discovery.GetEntryCount();
    // Waiting one full turn lets the shedding end, so the next announcement is counted again.
    pumpFor(DiscoveryListener::kTurnMs + 20);
    flood.sendTo("127.0.0.86", port, "NXT0042\nm42\nA\n");
    EXPECT_TRUE(pumpUntil([&] { return discovery.GetEntryCount() == before + 1; }, 2000));
}

TEST(DiscoveryListener, UnusableAddressGivesAListenerThatReportsTheError)
{
    RecordingLog log;
    // 192.0.2.0/24 is documentation space: no interface of this machine has it.
    CNXTDiscovery discovery(log, listenOn({QStringLiteral("192.0.2.199")}));
    ASSERT_EQ(discovery.GetListenerCount(), 1);
    EXPECT_TRUE(pumpUntil([&] { return log.lines.contains(QStringLiteral("-1|****ERROR: Null Entry passed")); }, 3000));
    EXPECT_EQ(discovery.GetListenerPort(0), 0);
    discovery.Broadcast(); // nothing open to send through; must not fail
}

TEST(DiscoveryListener, GarbageIsDroppedAndTheListenerKeepsListening)
{
    RecordingLog log;
    CNXTDiscovery discovery(log, listenOn({QStringLiteral("127.0.0.86")}));
    ASSERT_TRUE(pumpUntil([&] { return discovery.GetListenerPort(0) != 0; }, 2000));
    const quint16 port = discovery.GetListenerPort(0);
    UdpPeer module("127.0.0.87");

    // Bytes of every value, none of them forming a text line end pattern the parser relies on.
    QByteArray binary(300, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i * 37);
    const QByteArray garbage[] = {
        "D",
        "DNXT1\nm\n",
        "NXT0042 without a line end",
        "\n\n\n",
        "\r\r\r",
        QByteArray(1, '\0'),
        binary,
        QByteArray(60000, 'x'),
        QByteArray(),
    };
    for (const QByteArray& bytes : garbage)
        module.sendTo("127.0.0.86", port, bytes);
    // Oversized: read as far as the buffer goes and parsed harmlessly.
    module.sendTo("127.0.0.86", port, "NXT3\nm3\nE:" + QByteArray(60000, 'z'));
    module.sendTo("127.0.0.86", port, "NXT0042\nm42\nA\n");
    ASSERT_TRUE(pumpUntil([&] { return discovery.FindByName(QStringLiteral("42")) >= 0; }, 3000));
    pumpFor(50);
    // Only NXT3 and NXT0042 are listed, in arrival order, so none of the garbage produced an
    // entry.
    ASSERT_EQ(discovery.GetEntryCount(), 2);
    EXPECT_EQ(discovery.GetEntryName(0), QStringLiteral("NXT3"));
    EXPECT_LE(discovery.GetEntry(0)->detail.size(), 2048);
    EXPECT_EQ(discovery.GetEntryName(1), QStringLiteral("NXT0042"));
}

// The bytes waiting in the receive queues of the UDP sockets on port bound to
// address or to every address (a listener bound to its interface), from this
// network namespace's /proc/net/udp; -1 without one.
int UdpReceiveQueue(const QString& address, quint16 port)
{
    // Each row of /proc/net/udp gives local address:port as hex, then remote, state, and
    // tx_queue:rx_queue in the fifth field.
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    in_addr parsed{};
    inet_pton(AF_INET, address.toLatin1().constData(), &parsed);
    // The kernel prints the address as the host-order number of its network-order bytes.
    const QByteArray portPart = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    const QByteArray bound = QByteArray::number(parsed.s_addr, 16).toUpper().rightJustified(8, '0') + portPart;
    const QByteArray everywhere = "00000000" + portPart;
    int queued = -1;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 4 && (fields[1] == bound || fields[1] == everywhere))
            queued = std::max(queued, 0) + fields[4].mid(fields[4].indexOf(':') + 1).toInt(nullptr, 16);
    }
    return queued;
}

// Waits, without handling events, until the listener thread has read every
// datagram sent to address:port; bounded.
bool waitUntilRead(const QString& address, quint16 port)
{
    // Up to 1000 sleeps of 5 ms, about five seconds; no events are handled, so any calls the
    // listener thread queues stay undelivered.
    for (int i = 0; i < 1000; ++i) {
        if (UdpReceiveQueue(address, port) == 0)
            return true;
        QThread::msleep(5);
    }
    return false;
}

TEST(DiscoveryListener, DestroyedWithAnnouncementsStillQueued)
{
    RecordingLog log;
    UdpPeer module("127.0.0.89");
    // Three rounds, each with port 0 so that every instance binds a fresh ephemeral port, repeat
    // the teardown with work pending.
    for (int round = 0; round < 3; ++round) {
        auto discovery = std::make_unique<CNXTDiscovery>(log, listenOn({QStringLiteral("127.0.0.88")}, 0));
        // This callback fails the test if any change from the 50 queued announcements is still
        // delivered after reset.
        discovery->Register([](bool, int) { FAIL() << "no change reaches a destroyed discovery"; });
        ASSERT_TRUE(pumpUntil([&] { return discovery->GetListenerPort(0) != 0; }, 2000));
        const quint16 port = discovery->GetListenerPort(0);
        for (int i = 0; i < 50; ++i)
            module.sendTo("127.0.0.88", port, "NXT" + QByteArray::number(i) + "\nm\n");
        // Until the listener thread read them all (and queued its calls), running none of them.
        ASSERT_TRUE(waitUntilRead(QStringLiteral("127.0.0.88"), port)) << "the listener left announcements unread";
        discovery.reset();
        // This runs whatever is still queued for this thread, which is where a call aimed at the
        // destroyed discovery would surface.
        QCoreApplication::processEvents();
    }
}

}
