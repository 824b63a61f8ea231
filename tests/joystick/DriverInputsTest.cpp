// The drivers' reading on its way from the thread that polls the controllers
// to the thread that runs the tick: the poll reads after polling, and the
// hand-over gives a reader on another thread whole readings only.
#include "fcs/joystick/DriverInputsHandOver.h"
#include "fcs/joystick/DriverPoll.h"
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
