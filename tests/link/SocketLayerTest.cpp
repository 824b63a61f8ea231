/*
 * Exercises the socket layer on loopback addresses: the open, read, write and close rules of
 * SocketEndpoint, the table in SocketErrors that decides when a read loop ends, the SocketAddress
 * helpers, and the watch thread of SocketClientImpl as seen through a RecordingHandler. Most tests
 * pair the code under test with a raw far side, such as a Listener, an accepted peer or a second
 * endpoint, and check what crossed the wire with plain system calls. Handler notifications come
 * from the watch thread, so tests block on them with a bounded wait instead of polling state. The
 * last test races two writer threads against a close-and-reconnect loop.
 */
#include "fcs/link/SocketAddress.h"
#include "fcs/link/SocketClientImpl.h"
#include "fcs/link/SocketEndpoint.h"
#include "fcs/link/SocketErrors.h"
#include "fcs/link/SocketHandler.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
using namespace std::chrono_literals;

// Records the watch thread's notifications; waits for them with a bound.
class RecordingHandler : public SocketHandler {
public:
    // Each callback appends a fixed event string, and the tests match these strings exactly, so
    // renaming one here means changing every waitFor and count that names it.
    void ThreadStarted(SocketEndpoint&) override { add("started"); }
    void ThreadEnding(SocketEndpoint&) override { add("ending"); }
    void DataArrived(SocketEndpoint&, const char* bytes, int count, const sockaddr_in&) override
    {
        // The count bounds the copy, so the bytes need not be null-terminated; three bytes "abc"
        // are recorded as "data abc".
        add("data " + std::string(bytes, static_cast<size_t>(count)));
    }
    void PeerLost(SocketEndpoint&) override { add("lost"); }
    void SocketFailed(SocketEndpoint&, int error) override { add("failed " + std::to_string(error)); }
    void SocketReady(SocketEndpoint&) override { add("ready"); }

    // The predicate scans the whole history, so an event recorded before the call satisfies it at
    // once; returns false only when limit passes without the event ever being recorded.
    bool waitFor(const std::string& event, std::chrono::milliseconds limit = 3000ms)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] {
            return std::find(m_events.begin(), m_events.end(), event) != m_events.end();
        });
    }
    // Returns a copy taken under the lock, so a caller can inspect it while the watch thread keeps
    // appending.
    std::vector<std::string> events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    int count(const std::string& event)
    {
        // Counts a snapshot, so a concurrent add cannot change the result halfway through the
        // count.
        const auto all = events();
        return static_cast<int>(std::count(all.begin(), all.end(), event));
    }

private:
    void add(std::string event)
    {
        // Appending and notifying under one lock means a waiter cannot test the predicate between
        // the push and the wake-up and then sleep through it.
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

const QString kHost = QStringLiteral("127.0.0.30");

// A plain listening socket for the far side of a test.
struct Listener {
    explicit Listener(const QString& host, int backlog = 4)
    {
        // The address is value-initialised, so the port stays 0 and the kernel picks a free one,
        // which getsockname then reads back as decimal text.
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
        const int on = 1;
        // SO_REUSEADDR lets a later test bind the same address while earlier connections are still
        // in TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // ok is false if either bind or listen failed; port is still filled in, so tests that need
        // a working listener assert ok themselves.
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
             && ::listen(fd, backlog) == 0;
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = QString::number(ntohs(address.sin_port));
    }
    // Tests that close fd early set it to -1, so this close then fails with EBADF instead of
    // closing a number reused by another file.
    ~Listener() { ::close(fd); }
    // Blocks until a connection is queued; returns -1 on failure, so callers check that the result
    // is not negative.
    int acceptOne() { return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
    int fd = -1;
    bool ok = false;
    QString port;
};

TEST(SocketEndpoint, ReopeningAnOpenEndpointIsRefusedWithAccessDenied)
{
    Listener listener(kHost);
    ASSERT_TRUE(listener.ok);
    SocketEndpoint endpoint;
    ASSERT_TRUE(endpoint.ConnectTo(QString(), kHost, listener.port, AF_INET, SOCK_STREAM));
    const int before = endpoint.handle();

    // errno is cleared first so the expectation sees only what the refused call set, not something
    // left over from earlier.
    errno = 0;
    EXPECT_FALSE(endpoint.ConnectTo(QString(), kHost, listener.port, AF_INET, SOCK_STREAM));
    EXPECT_EQ(errno, SocketErrors::kAccessDenied);
    errno = 0;
    // A second open of another kind is refused too, and handle and type stay the same, so the
    // refused calls left the open socket untouched.
    EXPECT_FALSE(endpoint.CreateSocket(kHost, QStringLiteral("0"), AF_INET, SOCK_DGRAM, 0));
    EXPECT_EQ(errno, SocketErrors::kAccessDenied);
    EXPECT_EQ(endpoint.handle(), before);
    EXPECT_EQ(endpoint.GetSocketType(), SOCK_STREAM);

    // A second close on a closed endpoint is allowed; afterwards the type reads -1 and both Read
    // and Write return -1 rather than touching a stale descriptor.
    endpoint.CloseSocket();
    endpoint.CloseSocket();
    EXPECT_FALSE(endpoint.isOpen());
    EXPECT_EQ(endpoint.GetSocketType(), -1);
    char buffer[SocketEndpoint::kReadSize];
    EXPECT_EQ(endpoint.Read(buffer), -1);
    EXPECT_EQ(endpoint.Write("x", 1), -1);
}

TEST(SocketEndpoint, ReadOfAClosedPeerIsAConnectionReset)
{
    Listener listener(kHost);
    SocketEndpoint endpoint;
    ASSERT_TRUE(endpoint.ConnectTo(QString(), kHost, listener.port, AF_INET, SOCK_STREAM));
    const int peer = listener.acceptOne();
    ASSERT_GE(peer, 0);
    ASSERT_EQ(::send(peer, "hi", 2, 0), 2);
    ::close(peer);
    char buffer[SocketEndpoint::kReadSize];
    // The two bytes the peer sent before closing are still delivered in full by the first Read.
    EXPECT_EQ(endpoint.Read(buffer), 2);
    errno = 0;
    // The peer's orderly close is not returned as 0: Read reports -1 with errno ECONNRESET, so
    // callers treat end of stream as a lost peer.
    EXPECT_EQ(endpoint.Read(buffer), -1);
    EXPECT_EQ(errno, ECONNRESET);
}

TEST(SocketEndpoint, TimedWriteOnAFullSocketSendsNothing)
{
    Listener listener(kHost);
    SocketEndpoint endpoint;
    ASSERT_TRUE(endpoint.ConnectTo(QString(), kHost, listener.port, AF_INET, SOCK_STREAM));
    const int peer = listener.acceptOne(); // never reads
    ASSERT_GE(peer, 0);
    // Shrinking both buffers to 4096 bytes lets a few 1024-byte writes fill the path; the 100000
    // cap bounds the loop if writes never fail.
    int shrink = 4096;
    setsockopt(endpoint.handle(), SOL_SOCKET, SO_SNDBUF, &shrink, sizeof shrink);
    setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &shrink, sizeof shrink);
    const QByteArray block(1024, 'z');
    int writes = 0;
    // The untimed write never waits: it fails once the buffers are full.
    while (endpoint.Write(block.constData(), static_cast<int>(block.size())) > 0 && writes < 100000)
        ++writes;
    // The loop stops at the first Write that returns 0 or less, and errno then shows that the
    // buffers were full and not that the link broke.
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    EXPECT_LT(writes, 100000);
    // With a 20 ms bound and a peer that never reads, the timed Write returns 0: it queues no
    // bytes at all rather than part of the block.
    EXPECT_EQ(endpoint.Write(block.constData(), static_cast<int>(block.size()), nullptr, 20), 0);
    ::close(peer);
}

TEST(SocketEndpoint, DatagramListenerFallsBackToTheAlternatePort)
{
    SocketEndpoint first;
    // The first endpoint holds a kernel-chosen port, so the client's preferred port is certain to
    // be taken.
    ASSERT_TRUE(first.CreateSocket(kHost, QStringLiteral("0"), AF_INET, SOCK_DGRAM, SocketEndpoint::kBroadcast));
    sockaddr_in taken{};
    ASSERT_TRUE(first.GetLocalAddress(taken));
    const QString takenPort = QString::number(ntohs(taken.sin_port));

    RecordingHandler handler;
    SocketClientImpl<RecordingHandler> client;
    client.SetHandler(&handler);
    // The first argument is the local address, the third the preferred port, which is the taken
    // one, and the fourth the alternate "0"; the bound port must then differ from the taken one.
    ASSERT_TRUE(client.Start(kHost, QString(), takenPort, QStringLiteral("0"), AF_INET, SOCK_DGRAM,
                             SocketEndpoint::kBroadcast));
    ASSERT_TRUE(handler.waitFor("ready"));
    sockaddr_in bound{};
    ASSERT_TRUE(client.endpoint.GetLocalAddress(bound));
    EXPECT_NE(bound.sin_port, taken.sin_port);
    EXPECT_EQ(client.endpoint.localAddress, kHost);

    // It receives, and keeps listening through errors that are not fatal to a datagram socket.
    EXPECT_EQ(first.Write("D", 1, &bound), 1);
    EXPECT_TRUE(handler.waitFor("data D"));
    client.Stop();
    EXPECT_FALSE(client.IsRunning());
    // Stopping a datagram client reports no lost peer and exactly one ending.
    EXPECT_EQ(handler.count("lost"), 0);
    EXPECT_EQ(handler.count("ending"), 1);
}

// One connection error and whether it ends a stream read loop and a datagram read loop.
struct RuleCase {
    SocketErrors::ConnectionError error;
    bool streamEnds;
    bool datagramEnds;
};

TEST(SocketErrors, StreamAndDatagramRule)
{
    using E = SocketErrors::ConnectionError;
    // Every listed error ends a stream loop; only NotSocket and NetworkDown also end a datagram
    // loop, where the others concern a single far side.
    const RuleCase cases[] = {
        {E::NotSocket, true, true},          {E::NetworkDown, true, true},
        {E::NetworkUnreachable, true, false}, {E::NetworkReset, true, false},
        {E::ConnectionAborted, true, false}, {E::ConnectionReset, true, false},
        {E::ShutDown, true, false},          {E::HostDown, true, false},
        {E::HostUnreachable, true, false},
    };
    // Ties this table to kConnectionErrors, so an error added to the list fails here until its
    // expected rule is written down.
    ASSERT_EQ(std::size(cases), SocketErrors::kConnectionErrors.size());
    for (const RuleCase& c : cases) {
        const int code = SocketErrors::codeOf(c.error);
        EXPECT_NE(code, 0);
        EXPECT_EQ(SocketErrors::endsReadLoop(code, true), c.streamEnds) << code;
        EXPECT_EQ(SocketErrors::endsReadLoop(code, false), c.datagramEnds) << code;
    }
    // Codes outside the list never end the loop, on either kind of socket.
    EXPECT_FALSE(SocketErrors::endsReadLoop(EINVAL, true));
    EXPECT_FALSE(SocketErrors::endsReadLoop(ECONNREFUSED, false));
}

TEST(SocketClientImpl, StreamPeerThatClosesIsLostOnce)
{
    Listener listener(kHost);
    RecordingHandler handler;
    SocketClientImpl<RecordingHandler> client;
    client.SetHandler(&handler);
    ASSERT_TRUE(client.Start(QString(), kHost, listener.port, QString(), AF_INET, SOCK_STREAM, 0));
    const int peer = listener.acceptOne();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(handler.waitFor("ready"));
    // A Start while the client is already running is refused and must leave the running link
    // alone.
    EXPECT_FALSE(client.Start(QString(), kHost, listener.port, QString(), AF_INET, SOCK_STREAM, 0))
        << "a second start while open is refused";
    ::send(peer, "abc", 3, 0);
    ASSERT_TRUE(handler.waitFor("data abc"));
    ::close(peer);
    // Closing the peer makes the thread report the lost peer once and then end; the order checked
    // below is started first and ending last.
    ASSERT_TRUE(handler.waitFor("ending"));
    EXPECT_EQ(handler.count("lost"), 1);
    client.Stop();
    const auto events = handler.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "started");
    EXPECT_EQ(events.back(), "ending");
}

TEST(SocketClientImpl, RefusedConnectReportsTheErrorAndEnds)
{
    Listener listener(kHost);
    const QString port = listener.port;
    ::close(listener.fd);
    listener.fd = -1;
    RecordingHandler handler;
    SocketClientImpl<RecordingHandler> client;
    client.SetHandler(&handler);
    ASSERT_TRUE(client.Start(QString(), kHost, port, QString(), AF_INET, SOCK_STREAM, 0));
    ASSERT_TRUE(handler.waitFor("ending"));
    // The refusal reaches the handler as one "failed" event carrying ECONNREFUSED, with no "ready"
    // before the thread ends.
    EXPECT_EQ(handler.count("failed " + std::to_string(ECONNREFUSED)), 1);
    EXPECT_EQ(handler.count("ready"), 0);
    client.Stop();
}

TEST(SocketClientImpl, StopEndsAThreadBlockedInARead)
{
    Listener listener(kHost);
    RecordingHandler handler;
    SocketClientImpl<RecordingHandler> client;
    client.SetHandler(&handler);
    ASSERT_TRUE(client.Start(QString(), kHost, listener.port, QString(), AF_INET, SOCK_STREAM, 0));
    const int peer = listener.acceptOne(); // stays silent
    ASSERT_TRUE(handler.waitFor("ready"));
    // The descriptor number is captured before Stop, because after it the endpoint no longer
    // reports it.
    const int fd = client.endpoint.handle();
    client.Stop();
    EXPECT_FALSE(client.IsRunning());
    EXPECT_FALSE(client.endpoint.isOpen());
    EXPECT_EQ(handler.events().back(), "ending");
    // Stop closes the socket from this side, and the thread must tell that apart from a peer that
    // went away.
    EXPECT_EQ(handler.count("lost"), 0) << "a local close is no lost peer";
    // The descriptor is closed only now that the thread is gone.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    ::close(peer);
}

TEST(SocketClientImpl, StopEndsAThreadStillConnecting)
{
    // A listener whose queue is full drops further connection attempts, so the
    // next connect hangs until stopped.
    Listener listener(kHost, 0);
    // The fillers stay open until the end; closing one early would free a queue slot and let the
    // pending connect complete.
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(listener.port.toUShort());
        inet_pton(AF_INET, "127.0.0.30", &address.sin_addr);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
    }
    RecordingHandler handler;
    SocketClientImpl<RecordingHandler> client;
    client.SetHandler(&handler);
    ASSERT_TRUE(client.Start(QString(), kHost, listener.port, QString(), AF_INET, SOCK_STREAM, 0));
    ASSERT_TRUE(handler.waitFor("started"));
    // No "ready" within 100 ms confirms the connect is still pending, so Stop below has to end a
    // thread that is stuck in connect.
    EXPECT_FALSE(handler.waitFor("ready", 100ms)) << "the connect should still be pending";
    client.Stop();
    EXPECT_FALSE(client.IsRunning());
    EXPECT_FALSE(client.endpoint.isOpen());
    EXPECT_EQ(handler.events().back(), "ending");
    for (const int fd : fillers)
        ::close(fd);
}

TEST(SocketEndpoint, ConnectThatIsSwallowedTimesOut)
{
    Listener listener(kHost, 0);
    // Same queue-filling setup as the previous test, so any further connect to this listener stays
    // pending.
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(listener.port.toUShort());
        inet_pton(AF_INET, "127.0.0.30", &address.sin_addr);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
    }
    // Through the watch thread, as the control link connects: reported as failed.
    RecordingHandler handler;
    SocketClientImpl<RecordingHandler> client;
    client.SetHandler(&handler);
    // Timing starts before Start, so the bound covers the whole connect attempt from the watch
    // thread.
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(client.Start(QString(), kHost, listener.port, QString(), AF_INET, SOCK_STREAM, 0));
    ASSERT_TRUE(handler.waitFor("failed " + std::to_string(ETIMEDOUT), 6000ms));
    // The failure must come no earlier than kConnectTimeoutMs, with 50 ms slack for timer
    // granularity, and within 1.5 s after it.
    EXPECT_GE(elapsed.elapsed(), SocketEndpoint::kConnectTimeoutMs - 50);
    EXPECT_LT(elapsed.elapsed(), SocketEndpoint::kConnectTimeoutMs + 1500);
    EXPECT_TRUE(handler.waitFor("ending"));
    client.Stop();
    EXPECT_FALSE(client.endpoint.isOpen());
    // And directly, with a shorter bound.
    SocketEndpoint endpoint;
    errno = 0;
    // The last argument gives a 200 ms bound; a failed connect sets ETIMEDOUT and leaves the
    // endpoint closed.
    EXPECT_FALSE(endpoint.ConnectTo(QString(), kHost, listener.port, AF_INET, SOCK_STREAM, -1, 200));
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_FALSE(endpoint.isOpen());
    for (const int fd : fillers)
        ::close(fd);
}

TEST(SocketEndpoint, AbortiveCloseResetsInsteadOfDeliveringWhatIsQueued)
{
    struct Case {
        const char* what;
        bool abortive;
        bool watched;
    } cases[] = {{"orderly", false, false}, {"abortive", true, false}, {"abortive, watched", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listener listener(kHost);
        RecordingHandler handler;
        SocketClientImpl<RecordingHandler> client;
        client.SetHandler(&handler);
        SocketEndpoint plain;
        SocketEndpoint& endpoint = c.watched ? client.endpoint : plain;
        if (c.watched) {
            ASSERT_TRUE(client.Start(QString(), kHost, listener.port, QString(), AF_INET, SOCK_STREAM, 0));
            ASSERT_TRUE(handler.waitFor("ready"));
        } else {
            ASSERT_TRUE(endpoint.ConnectTo(QString(), kHost, listener.port, AF_INET, SOCK_STREAM));
        }
        const int peer = listener.acceptOne();
        ASSERT_GE(peer, 0);
        // Set after the connection is made and before the close, so in the watched case it governs
        // the close that Stop performs.
        endpoint.SetAbortiveClose(c.abortive);
        // Five bytes are queued before the close, so an abortive close has unread data to discard.
        ASSERT_EQ(endpoint.Write("stale", 5), 5);
        if (c.watched)
            client.Stop();
        else
            endpoint.CloseSocket();
        // What arrived may be read; then an orderly close ends the stream, an
        // abortive one resets it.
        char buffer[64];
        ssize_t n = 0;
        int reads = 0;
        errno = 0;
        // Reading stops at end of stream, at an error, or after ten successful reads, so the loop
        // always ends.
        while ((n = ::recv(peer, buffer, sizeof buffer, 0)) > 0 && ++reads < 10) {
        }
        // Afterwards n and errno tell the two closes apart: an abortive close ends with -1 and
        // ECONNRESET, an orderly one with 0.
        if (c.abortive) {
            EXPECT_EQ(n, -1);
            EXPECT_EQ(errno, ECONNRESET);
        } else {
            EXPECT_EQ(n, 0);
        }
        ::close(peer);
    }
}

TEST(SocketAddress, ResolvesHostsAndPorts)
{
    EXPECT_EQ(SocketAddress::ResolveHost(QStringLiteral("127.0.0.5")), 0x7F000005u);
    EXPECT_EQ(SocketAddress::ResolveHost(QStringLiteral("255.255.255.255")), 0xFFFFFFFFu);
    // A name that does not resolve yields 0xFFFFFFFF, the same value as the broadcast address.
    EXPECT_EQ(SocketAddress::ResolveHost(QStringLiteral("no-such-host.invalid")), 0xFFFFFFFFu);
    EXPECT_NE(SocketAddress::ResolveHost(QString()), 0u);
    EXPECT_EQ(SocketAddress::ResolvePort(QStringLiteral("2901")), 2901);
    // ResolvePort reads the leading digits, so "2901x" gives 2901; an unknown name or an empty
    // string gives 0.
    EXPECT_EQ(SocketAddress::ResolvePort(QStringLiteral("2901x")), 2901);
    EXPECT_EQ(SocketAddress::ResolvePort(QStringLiteral("no-such-service")), 0);
    EXPECT_EQ(SocketAddress::ResolvePort(QString()), 0);
    // The service-name lookup is checked only where a services database exists to answer it.
    if (QFile::exists(QStringLiteral("/etc/services"))) {
        EXPECT_EQ(SocketAddress::ResolvePort(QStringLiteral("http")), 80);
    }
    sockaddr_in address{};
    EXPECT_FALSE(SocketAddress::BuildAddress(QStringLiteral("0"), address, QStringLiteral("0.0.0.0")));
    EXPECT_TRUE(SocketAddress::BuildAddress(QStringLiteral("2901"), address, QStringLiteral("127.0.0.31")));
    EXPECT_EQ(address.sin_family, AF_INET);
    EXPECT_EQ(ntohs(address.sin_port), 2901);
    EXPECT_EQ(ntohl(address.sin_addr.s_addr), 0x7F00001Fu);
    QString name;
    EXPECT_TRUE(SocketAddress::GetLocalHostName(name));
    EXPECT_FALSE(name.isEmpty());
}
}

// Two threads write whole messages while a third closes and reopens the link:
// the peer sees only whole messages, and no write lands in a descriptor the
// close handed to another file.
TEST(SocketEndpoint, WritersOnTwoThreadsNeverSplitAMessageNorWriteAReusedDescriptor)
{
    // Each message is 22 bytes of one letter, so any interleaving or partial write shows up as a
    // mixed or short slot.
    constexpr int kMessage = 22;
    // A backlog of 64 holds each reconnect until the next round accepts it.
    Listener listener(kHost, 64);
    ASSERT_TRUE(listener.ok);
    SocketEndpoint endpoint;
    std::atomic<bool> done{false};
    auto writer = [&endpoint, &done](char letter) {
        const std::string message(kMessage, letter);
        for (int i = 0; i < 200'000 && !done.load(); ++i) {
            // The result is ignored: writes that land while the link is closed just fail, and the
            // writer carries on.
            endpoint.Write(message.data(), kMessage);
            // Yielding every 64 writes gives the closing thread chances to run between writes.
            if (i % 64 == 0)
                std::this_thread::yield();
        }
    };
    ASSERT_TRUE(endpoint.ConnectTo(QString(), kHost, listener.port, AF_INET, SOCK_STREAM));
    std::thread a(writer, 'A');
    std::thread b(writer, 'B');
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const int peer = listener.acceptOne();
        ASSERT_GE(peer, 0);
        // One millisecond of writing before the close makes sure messages are in flight when it
        // happens.
        std::this_thread::sleep_for(1ms);
        endpoint.CloseSocket();
        // The freed number goes to the next descriptor made: a pipe here.
        int pipeFds[2];
        // The pipe is non-blocking so the stray check below returns at once instead of hanging.
        ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK), 0);
        std::string received;
        char buffer[4096];
        ssize_t n = 0;
        // The endpoint is closed, so the peer drains what arrived and then sees end of stream.
        while ((n = ::recv(peer, buffer, sizeof buffer, 0)) > 0)
            received.append(buffer, static_cast<size_t>(n));
        ::close(peer);
        // The total must be a whole number of messages, and each 22-byte slot must repeat its
        // first letter.
        EXPECT_EQ(received.size() % kMessage, 0u);
        for (size_t at = 0; at + kMessage <= received.size(); at += kMessage)
            ASSERT_EQ(received.substr(at, kMessage), std::string(kMessage, received[at])) << "at " << at;
        char stray = 0;
        // -1 means the pipe is empty: no writer's bytes went into the descriptor that took over
        // the freed number.
        EXPECT_EQ(::read(pipeFds[0], &stray, 1), -1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ASSERT_TRUE(endpoint.ConnectTo(QString(), kHost, listener.port, AF_INET, SOCK_STREAM));
    }
    // Stops both writers before the join, or they would run up to 200000 writes each.
    done = true;
    a.join();
    b.join();
}
