#include "fcs/field/FieldCommandQueue.h"
#include "fcs/field/FieldLoop.h"
#include "fcs/field/FieldLoopHandler.h"
#include "fcs/field/FieldLoopNotifier.h"
#include "fcs/field/FieldLoopThread.h"
#include "fcs/field/LoopFds.h"
#include "tests/support/LoopbackDatagrams.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr qint64 kMs = 1'000'000;
constexpr qint64 kPeriod = 20 * kMs;

// The loop writes one datagram per tick ('T') and one per stop ('S'); the
// test reads them in the order written.
class LoopbackWire : public LoopbackDatagrams {
public:
    void write(char c) { [[maybe_unused]] const ssize_t n = send(&c, 1); }
};

class WireHandler : public FieldLoopHandler {
public:
    explicit WireHandler(LoopbackWire& wire) : m_wire(wire) {}
    void apply(const FieldCommand& command) override
    {
        if (command.stopsRobots())
            m_wire.write('S');
    }
    void tick(int) override { m_wire.write('T'); }

private:
    LoopbackWire& m_wire;
};

// Reads until a stop; counts the ticks written between the post and it.
int ticksBeforeStop(LoopbackWire& wire, bool& sawStop)
{
    int ticks = 0;
    sawStop = false;
    for (int i = 0; i < 200; ++i) {
        const char c = wire.read(2000);
        if (c == 'S') {
            sawStop = true;
            break;
        }
        if (c == 0)
            break;
        ++ticks;
    }
    return ticks;
}
}

TEST(FieldLoopThreadTest, AStopPostedFromAnotherThreadIsOnTheWireWithinOneTick)
{
    LoopbackWire wire;
    WireHandler field(wire);
    FieldCommandQueue commands;
    FieldLoop loop(field, commands, kPeriod, MonotonicNowNs());
    FieldLoopThread thread(loop, commands);
    ASSERT_TRUE(thread.start());

    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // A few ticks on the wire, then a stop posted at some point of a period.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(wire.read(2000), 'T');
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * round));
        // Whatever is on the wire already was written before the post.
        while (wire.read(0) != 0) {
        }
        commands.post(FieldCommand::eStop(round % 4));
        bool sawStop = false;
        // At most the tick that was being written when the stop came in.
        EXPECT_LE(ticksBeforeStop(wire, sawStop), 1);
        EXPECT_TRUE(sawStop);
    }
    thread.stop();
    EXPECT_FALSE(thread.running());
    EXPECT_GE(loop.ticks(), 15u);
    // Nothing is written once the thread was joined.
    while (wire.read(0) != 0) {
    }
    EXPECT_EQ(wire.read(3 * static_cast<int>(kPeriod / kMs)), 0);
}

TEST(FieldLoopThreadTest, EndsWhenStoppedMidWaitAndIsDestroyedRunning)
{
    LoopbackWire wire;
    WireHandler field(wire);
    FieldCommandQueue commands;
    // A period far longer than the test: stop() must not wait for the deadline.
    FieldLoop loop(field, commands, 3600'000 * kMs, MonotonicNowNs());
    QElapsedTimer waited;
    waited.start();
    {
        FieldLoopThread thread(loop, commands);
        ASSERT_TRUE(thread.start(false));
        EXPECT_FALSE(thread.realtime());
    }
    // A stop that waited for the deadline would take the hour; 5 s is far
    // above any start and join on a busy machine.
    EXPECT_LT(waited.elapsed(), 5'000);
    EXPECT_EQ(loop.ticks(), 0u);
}

namespace {
// Counts the stops the loop carried out.
class CountingHandler : public FieldLoopHandler {
public:
    void apply(const FieldCommand& command) override
    {
        if (command.stopsRobots())
            ++stops;
    }
    void tick(int) override {}
    std::atomic<int> stops{0};
};
}

// The window's stop tap posts from the UI thread whenever the operator
// presses a stop, while the field's thread may be restarting the loop (a
// settings change alters the period): every stop is carried out, and the
// two threads never touch the queue's wake-up at once (ThreadSanitizer
// reports it when start or stop swaps it).
TEST(FieldLoopThreadTest, StopsPostedWhileTheLoopRestartsAreAllCarriedOut)
{
    CountingHandler field;
    FieldCommandQueue commands;
    FieldLoop loop(field, commands, kPeriod, MonotonicNowNs());
    FieldLoopThread thread(loop, commands);
    std::atomic<bool> restarting{true};
    int posted = 0;
    std::thread tap([&] {
        while (restarting.load()) {
            commands.post(FieldCommand::eStop(posted % 4));
            ++posted;
        }
    });
    for (int restart = 0; restart < 50; ++restart) {
        ASSERT_TRUE(thread.start(false));
        thread.stop();
    }
    restarting = false;
    tap.join();
    ASSERT_TRUE(thread.start(false));
    QElapsedTimer waited;
    waited.start();
    while (field.stops.load() < posted && waited.elapsed() < 10'000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    thread.stop();
    EXPECT_GT(posted, 0);
    EXPECT_EQ(field.stops.load(), posted);
}

// A loop that cannot wait on its descriptors would come back from every
// wait at once and spin at real-time priority: such a loop does not start.
TEST(FieldLoopThreadTest, DoesNotStartWhenItCannotWaitOnItsDescriptors)
{
    CountingHandler field;
    FieldCommandQueue commands;
    FieldLoop loop(field, commands, kPeriod, MonotonicNowNs());
    FieldLoopThread thread(loop, commands);
    // No descriptor left for the process: every number below the lowest free
    // one is taken, and the limit allows none above it.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit none = before;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const bool started = thread.start(false);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_FALSE(started);
    EXPECT_FALSE(thread.running());
    thread.stop();
    // With descriptors to spare it starts as usual.
    EXPECT_TRUE(thread.start(false));
    commands.post(FieldCommand::stopAll());
    QElapsedTimer waited;
    waited.start();
    while (field.stops.load() < 1 && waited.elapsed() < 10'000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(field.stops.load(), 1);
}

TEST(FieldLoopNotifierTest, CarriesOutOwnPostsAtOnceAndWakesForOthers)
{
    LoopbackWire wire;
    WireHandler field(wire);
    FieldCommandQueue commands;
    FieldLoop loop(field, commands, 3600'000 * kMs, MonotonicNowNs());
    FieldLoopNotifier host(loop, commands);
    ASSERT_TRUE(host.start());

    // On the loop's own thread: done before post() returns.
    commands.post(FieldCommand::stopAll());
    EXPECT_EQ(wire.read(0), 'S');

    // From another thread: the eventfd wakes the event loop, no tick needed.
    std::thread other([&commands] { commands.post(FieldCommand::eStop(2)); });
    other.join();
    EXPECT_EQ(wire.read(0), 0);
    char seen = 0;
    for (int i = 0; i < 200 && seen == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        seen = wire.read(1);
    }
    EXPECT_EQ(seen, 'S');
    host.stop();
    EXPECT_EQ(loop.ticks(), 0u);
}

TEST(FieldLoopNotifierTest, TicksOnItsDeadlinesInTheEventLoop)
{
    LoopbackWire wire;
    WireHandler field(wire);
    FieldCommandQueue commands;
    FieldLoop loop(field, commands, kPeriod, MonotonicNowNs());
    FieldLoopNotifier host(loop, commands);
    ASSERT_TRUE(host.start());
    int ticks = 0;
    for (int i = 0; i < 2000 && ticks < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (wire.read(1) == 'T')
            ++ticks;
    }
    EXPECT_EQ(ticks, 3);
    host.stop();
    const quint64 after = loop.ticks();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(kPeriod / kMs));
    EXPECT_EQ(loop.ticks(), after);
}
