// The drivers' reading as the match clock uses it: one copy per tick, taken
// from the hand-over, for the icons, the control messages and the lost count.
#include "FakePosition.h"
#include "RecordingView.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/ScriptedPrompt.h"

#include "fcs/app/MatchClock.h"
#include "fcs/joystick/DriverInputsHandOver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

// Reading `number`: every driver assigned, x1 carries the reading's number and
// y1 the driver, so a message shows which reading and which drivers it took.
DriverInputs numberedReading(int number)
{
    DriverInputs inputs;
    for (int d = 0; d < DriverInputs::kDrivers; ++d) {
        JoystickState& state = inputs.states[static_cast<size_t>(d)];
        state.x1 = static_cast<std::int8_t>(number);
        state.y1 = static_cast<std::int8_t>(d);
        state.active = 1;
        inputs.mapped[static_cast<size_t>(d)] = true;
    }
    return inputs;
}

// Keeps the icons the clock shows, and can act in the middle of a tick.
class IconView : public RecordingView {
public:
    void showJoystickIcon(int driver, int dialogState, int) override
    {
        icons[static_cast<size_t>(driver)] = dialogState;
        if (iconShown)
            iconShown(driver);
    }
    std::array<int, DriverInputs::kDrivers> icons{};
    std::function<void(int)> iconShown;
};

// A tele-operated match only, every position named and good.
struct DriversFixture : ::testing::Test {
    FakeClock clock;
    FixedWallClock wall;
    RecordingLog log;
    ScriptedPrompt prompt;
    IconView view;
    DriverInputsHandOver drivers;
    std::array<std::unique_ptr<FakePosition>, 4> positions;
    std::unique_ptr<MatchClock> match;

    void SetUp() override
    {
        for (int t = 0; t < 4; ++t) {
            positions[static_cast<size_t>(t)] = std::make_unique<FakePosition>(clock, log, t);
            pos(t).SetModuleName(QStringLiteral("NXT%1").arg(1000 + t));
            pos(t).statusLevel = 3;
            pos(t).statusText = QStringLiteral("Ready");
        }
        MatchSettings settings;
        settings.autonomousEnabled = false;
        MatchClock::Services services{clock, wall, log, view,
                                      {&pos(0), &pos(1), &pos(2), &pos(3)}, &drivers, nullptr,
                                      {}, {}, {}, {}, {}, {}};
        match = std::make_unique<MatchClock>(std::move(services), settings);
    }

    FakePosition& pos(int t) { return *positions[static_cast<size_t>(t)]; }

    void tick()
    {
        clock.advance(33);
        match->OnTick();
    }

    // Leaves the clock in tele-op with the robots moving: the next tick sends the sticks.
    void teleopRunning()
    {
        tick(); // the idle tick computes the status summary
        match->StartMatch();
        tick(); // the starting tick sends stops
        ASSERT_EQ(match->phase(), MatchPhase::TeleopRunning);
    }

    // The reading numbers position t's latest message carries for its two drivers.
    std::pair<int, int> lastSent(int t)
    {
        const FakePosition::Message& m = pos(t).messages.back();
        EXPECT_TRUE(m.withJoysticks) << t;
        EXPECT_EQ(m.driver1.y1, 2 * t) << "position " << t << " took its own first driver";
        EXPECT_EQ(m.driver2.y1, 2 * t + 1) << "position " << t << " took its own second driver";
        return {m.driver1.x1, m.driver2.x1};
    }
};

TEST_F(DriversFixture, EachTicksMessagesCarryTheReadingPublishedBeforeIt)
{
    teleopRunning();
    for (int number = 1; number <= 4; ++number) {
        drivers.publish(numberedReading(number));
        tick();
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(lastSent(t), std::make_pair(number, number)) << "tick " << number << ", position " << t;
    }
}

TEST_F(DriversFixture, AReadingPublishedMidTickWaitsForTheNextTick)
{
    teleopRunning();
    drivers.publish(numberedReading(1));
    // The poll of another thread lands while the first position's message is composed.
    pos(0).controlMessageQueued = [this] {
        pos(0).controlMessageQueued = nullptr;
        drivers.publish(numberedReading(2));
    };
    tick();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(lastSent(t), std::make_pair(1, 1)) << "position " << t << ": one tick, one reading";
    tick();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(lastSent(t), std::make_pair(2, 2)) << "position " << t;
}

TEST_F(DriversFixture, TheLostCountReadsTheSameReadingAsTheIcons)
{
    drivers.publish(numberedReading(1));
    // Blue 1's first controller drops while the icons are being shown.
    view.iconShown = [this](int driver) {
        if (driver != DriverInputs::kDrivers - 1)
            return;
        view.iconShown = nullptr;
        DriverInputs dropped = numberedReading(1);
        dropped.states[4].status = JS_NOT_READ;
        drivers.publish(dropped);
    };
    tick();
    EXPECT_EQ(view.icons[4], 1) << "shown in use";
    EXPECT_EQ(pos(2).lostJoysticks, 0) << "not counted lost in the tick that showed it in use";
    EXPECT_FALSE(pos(2).joystickLost);
    tick();
    EXPECT_EQ(view.icons[4], 3) << "shown lost";
    EXPECT_EQ(pos(2).lostJoysticks, 1);
    EXPECT_TRUE(pos(2).joystickLost);
}

}
