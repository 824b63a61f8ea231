// The drivers' reading on its way from the thread that polls the controllers
// to the thread that runs the tick: the poll reads after polling, and the
// hand-over gives a reader on another thread whole readings only.
#include "fcs/joystick/DriverInputsHandOver.h"
#include "fcs/joystick/DriverPoll.h"
#include "fcs/joystick/DriverPollTimer.h"
#include "fcs/joystick/JoystickDevices.h"
#include "fcs/joystick/JoystickMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// No platform below the manager: the test scripts what it reads.
class NoDevices : public JoystickDevices {
public:
    bool available() const override { return true; }
    void rescan() override {}
    int count() const override { return 0; }
    void update() override {}
    bool read(int, RawJoystickState&) override { return false; }
    QString identifier(int) const override { return {}; }
    QString name(int) const override { return {}; }
};

// Each poll moves every driver's stick to the poll's number.
class CountingSticks : public CJoystickMgr {
public:
    CountingSticks() : CJoystickMgr(std::make_unique<NoDevices>()) {}
    void PollAll() override { ++polls; }
    JoystickState GetPositionState(int driver) const override
    {
        JoystickState state;
        state.x1 = static_cast<std::int8_t>(polls);
        state.y1 = static_cast<std::int8_t>(driver);
        return state;
    }
    int GetMappedJoystick(int driver) const override { return driver == assigned ? 0 : -1; }

    int polls = 0;
    int assigned = -1;
};

TEST(DriverPoll, PublishesWhatThePollReadAndAnAssignmentWithoutReadingAgain)
{
    CountingSticks sticks;
    DriverInputsHandOver handOver;
    DriverPoll poll(sticks, handOver);

    poll.poll();
    DriverInputs seen = handOver.latest();
    for (int d = 0; d < DriverInputs::kDrivers; ++d) {
        EXPECT_EQ(seen.state(d).x1, 1) << d << ": read after the poll, not before";
        EXPECT_EQ(seen.state(d).y1, d) << "each driver in its own place";
        EXPECT_FALSE(seen.isMapped(d)) << d;
    }

    sticks.assigned = 5;
    poll.publish();
    seen = handOver.latest();
    EXPECT_EQ(sticks.polls, 1) << "a new assignment is handed over without reading the controllers";
    for (int d = 0; d < DriverInputs::kDrivers; ++d) {
        EXPECT_EQ(seen.isMapped(d), d == 5) << d;
        EXPECT_EQ(seen.state(d).x1, 1) << d;
    }
}

// Each reading carries the time of its poll; handing over a new assignment
// keeps the poll's time, since nothing was read. The age makes a reading
// "not read" for the assigned drivers only.
TEST(DriverPoll, StampsEachReadingWithItsPollAndAnOldOneCountsAsNotRead)
{
    CountingSticks sticks;
    DriverInputsHandOver handOver;
    qint64 clockNs = 5'000'000'000;
    DriverPoll poll(sticks, handOver, [&clockNs] { return clockNs; });
    EXPECT_EQ(handOver.latest().polledAtNs, 0) << "nothing read yet";
    EXPECT_TRUE(handOver.latest().staleAt(clockNs, 100'000'000)) << "never read is stale";
    poll.poll();
    clockNs += 40'000'000;
    sticks.assigned = 3;
    poll.publish();
    DriverInputs seen = handOver.latest();
    EXPECT_EQ(seen.polledAtNs, 5'000'000'000) << "the assignment's hand-over keeps the poll's time";

    const std::pair<qint64, bool> ages[] = {{0, false}, {100'000'000, false}, {100'000'001, true}, {-1, false}};
    for (const auto& [ageNs, stale] : ages)
        EXPECT_EQ(seen.staleAt(seen.polledAtNs + ageNs, 100'000'000), stale) << ageNs;

    seen.markNotRead();
    for (int d = 0; d < DriverInputs::kDrivers; ++d)
        EXPECT_EQ(seen.state(d).status, d == 3 ? JS_NOT_READ : JS_READ) << d;
}

// The controllers are read half a period before each write of the stream, and
// a poll that comes late serves the next write, never its own twice.
TEST(DriverPollTimer, PollsHalfAPeriodBeforeTheNextWrite)
{
    constexpr qint64 kMs = 1'000'000;
    // Writes at 1000 + 10k ms.
    const DriverPollTimer::Grid grid{[](qint64 nowNs) { return 1000 * kMs + ((nowNs - 1000 * kMs) / (10 * kMs) + 1) * 10 * kMs; },
                                     [] { return 10 * kMs; }};
    const std::pair<qint64, qint64> cases[] = {
        {1000, 1005}, // just after a write: before the next
        {1004, 1005},
        {1005, 1015}, // polled on time: the next poll is for the next write
        {1007, 1015}, // late for 1010: the poll that already ran served it
        {1016, 1025},
    };
    for (const auto& [nowMs, pollMs] : cases)
        EXPECT_EQ(DriverPollTimer::nextPollNs(nowMs * kMs, grid), pollMs * kMs) << nowMs;
    const DriverPollTimer::Grid none{[](qint64) { return qint64(0); }, [] { return 10 * kMs; }};
    EXPECT_EQ(DriverPollTimer::nextPollNs(7 * kMs, none), 17 * kMs) << "no grid yet: a period from now";
}

// Reading `n` changes every byte of every driver's record and the assignment,
// so a reading put together from two publishes shows.
DriverInputs numbered(int n)
{
    DriverInputs inputs;
    for (int d = 0; d < DriverInputs::kDrivers; ++d) {
        JoystickState& s = inputs.states[static_cast<size_t>(d)];
        s.status = n % 3 == 0 ? JS_NOT_READ : JS_READ;
        s.x1 = static_cast<std::int8_t>(n);
        s.y1 = static_cast<std::int8_t>(n >> 3);
        s.x2 = static_cast<std::int8_t>(-n);
        s.y2 = static_cast<std::int8_t>(n * 7);
        s.buttons = static_cast<std::uint8_t>(n & 0xff);
        s.buttonsHigh = static_cast<std::uint8_t>(n >> 8);
        s.hat = static_cast<std::uint8_t>(n % 9);
        s.active = static_cast<std::uint8_t>(n & 1);
        inputs.mapped[static_cast<size_t>(d)] = (n + d) % 2 == 0;
    }
    return inputs;
}

bool sameReading(const DriverInputs& a, const DriverInputs& b)
{
    for (int d = 0; d < DriverInputs::kDrivers; ++d) {
        const JoystickState& x = a.state(d);
        const JoystickState& y = b.state(d);
        if (x.status != y.status || x.x1 != y.x1 || x.y1 != y.y1 || x.x2 != y.x2 || x.y2 != y.y2
            || x.buttons != y.buttons || x.buttonsHigh != y.buttonsHigh || x.hat != y.hat || x.active != y.active
            || a.isMapped(d) != b.isMapped(d))
            return false;
    }
    return true;
}

TEST(DriverInputsHandOver, AReaderOnAnotherThreadSeesWholeReadingsInTheOrderPublished)
{
    constexpr int kPublishes = 20000;
    // Every so many publishes the poller waits for the reader to catch up, so
    // the two threads overlap however the machine shares its cores.
    constexpr int kCatchUp = 1000;
    constexpr int kMaxWaits = 1000000;
    DriverInputsHandOver handOver;
    std::atomic<int> seen{0};
    std::atomic<bool> published{false};
    std::thread poller([&] {
        for (int n = 1; n <= kPublishes; ++n) {
            handOver.publish(numbered(n));
            for (int waits = 0; n % kCatchUp == 0 && seen.load() < n && waits < kMaxWaits; ++waits)
                std::this_thread::yield();
        }
        published.store(true);
    });

    // Until one read after the last publish; the reading's number is in its buttons.
    int last = 0;
    int torn = 0;
    int backwards = 0;
    int reads = 0;
    for (bool done = false; !done; ++reads) {
        done = published.load();
        const DriverInputs reading = handOver.latest();
        const int n = reading.state(0).buttons | (reading.state(0).buttonsHigh << 8);
        seen.store(n);
        if (n == 0 ? !sameReading(reading, DriverInputs{}) : !sameReading(reading, numbered(n)))
            ++torn;
        if (n < last)
            ++backwards;
        last = n;
    }
    poller.join();

    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(last, kPublishes) << "the last reading is the one the tick sees";
}

}
