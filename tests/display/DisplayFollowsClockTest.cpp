// The audience display and the small clock driven by the real match clock,
// tick by tick: the small clock as the main window forwards it, the display
// through the field snapshot published after each tick.

#include "fcs/app/FieldSnapshotSource.h"
#include "fcs/app/MatchClock.h"
#include "fcs/app/MatchClockView.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/display/AudienceSnapshotView.h"
#include "fcs/display/DigitTimer.h"
#include "fcs/display/PictureBox.h"
#include "fcs/display/TimerDisplay.h"
#include "tests/app/FakePosition.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/ScriptedPrompt.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The small clock only: the display reads the field's snapshots.
class SmallClockView : public MatchClockView {
public:
    // Forwards only the time and style to the small timer and ignores every other call, so
    // anything the display shows must come through the snapshots.
    explicit SmallClockView(CTinyTimer& small) : m_small(small) {}
    void showTime(qint32 ms, TimerStyle style) override
    {
        m_small.SetTime(ms);
        m_small.SetStyle(style);
    }
    void showIndicators(PeriodIndicator, PeriodIndicator, PeriodIndicator) override {}
    void showJoystickIcon(int, int, int) override {}
    void showTeamStatus(int, int, const QString&, int, int) override {}
    void showMatchCaption(const QString&) override {}
    void refreshMatchCaptions() override {}

private:
    CTinyTimer& m_small;
};

class DisplayFollowsClockTest : public ::testing::Test {
protected:
    DisplayFollowsClockTest() : view(small)
    {
        // The display is opened before the match clock and snapshot source are built.
        display.Create(false, QRect(0, 0, 800, 550));
        for (int t = 0; t < 4; ++t) {
            positions[static_cast<size_t>(t)] = std::make_unique<FakePosition>(clock, log, t);
            // Every position starts at status level 3.
            positions[static_cast<size_t>(t)]->statusLevel = 3;
        }
        MatchSettings settings;
        // Short periods (5 s autonomous, 10 s teleop, warning at 3 s) with no pause between them
        // keep the loops below to a few hundred ticks.
        settings.autonomousSeconds = 5;
        settings.teleopSeconds = 10;
        settings.warningSeconds = 3;
        settings.pauseBetweenPeriods = false;
        MatchClock::Services services{clock, wallClock, log, view,
                                      {positions[0].get(), positions[1].get(), positions[2].get(), positions[3].get()},
                                      nullptr, nullptr, [](int) {}, {}, [] { return false; }, {}, {}, {}};
        matchClock = std::make_unique<MatchClock>(std::move(services), settings);
        // The source reads the match clock and the four positions and publishes its snapshots into
        // feed.
        source = std::make_unique<FieldSnapshotSource>(
            FieldSnapshotSource::Inputs{*matchClock,
                                        {positions[0].get(), positions[1].get(), positions[2].get(),
                                         positions[3].get()}},
            feed);
        // Each published snapshot is applied to the display at once, so the checks after a tick
        // see that tick's state.
        QObject::connect(&feed, &FieldSnapshotFeed::published, [this] { audience.Show(display, feed.latest()); });
    }

    void tick(int ms = 33)
    {
        // Order matters: time advances, the match clock acts on it, then Refresh publishes the
        // snapshot the display reads.
        clock.advance(ms);
        matchClock->OnTick();
        source->Refresh();
    }

    GeneratedPictures pictures;
    FakeClock clock;
    FixedWallClock wallClock;
    RecordingLog log;
    ScriptedPrompt prompt;
    CTinyTimer small;
    CTimerDisplay display;
    SmallClockView view;
    std::array<std::unique_ptr<FakePosition>, 4> positions;
    std::unique_ptr<MatchClock> matchClock;
    FieldSnapshotFeed feed;
    AudienceSnapshotView audience;
    std::unique_ptr<FieldSnapshotSource> source;
};

TEST_F(DisplayFollowsClockTest, EveryTickReachesTheClocksAndThePeriodPicture)
{
    tick();
    // Before the start, the clock shows the autonomous length in the autonomous style, with period
    // picture 0.
    EXPECT_EQ(display.clock()->ShownText(), QStringLiteral("00:05")); // the autonomous length, next
    EXPECT_EQ(display.clock()->style(), TimerStyle::Autonomous);
    EXPECT_EQ(display.periodBox()->GetState(), 0);

    StartRequest noTeams;
    // Starting without teams skips the check for linked teams.
    noTeams.withoutTeams = true; // the operator's Ok
    matchClock->StartMatch(noTeams);
    tick();
    EXPECT_EQ(display.periodBox()->GetState(), 1);
    QString lastShown = display.clock()->ShownText();
    int secondsSeen = 0;
    // Through the autonomous period: the shown seconds count down one by one.
    for (int i = 0; i < 200 && matchClock->phase() != MatchPhase::TeleopRunning; ++i) {
        tick();
        // The small clock, fed by the view, and the display, fed by snapshots, must agree on every
        // tick.
        EXPECT_EQ(small.ShownText(), display.clock()->ShownText());
        if (display.clock()->ShownText() != lastShown) {
            ++secondsSeen;
            lastShown = display.clock()->ShownText();
        }
    }
    EXPECT_GE(secondsSeen, 5);
    ASSERT_EQ(matchClock->phase(), MatchPhase::TeleopRunning);
    tick();
    EXPECT_EQ(display.clock()->style(), TimerStyle::Teleop);
    EXPECT_EQ(display.periodBox()->GetState(), 2);
    // Status refreshes reach the team panels: a good battery, shown by the link state.
    EXPECT_EQ(display.batteryBox(0)->GetState(), positions[0]->GetLinkState() == 0 ? 1 : 4);

    // Into the end game: red digits and the end-game picture.
    for (int i = 0; i < 400 && display.clock()->style() != TimerStyle::EndGame; ++i)
        tick();
    EXPECT_EQ(display.clock()->style(), TimerStyle::EndGame);
    EXPECT_EQ(small.style(), TimerStyle::EndGame);
    EXPECT_EQ(display.periodBox()->GetState(), 3);
    // The end game starts at the 3 s warning, so its first shown time is "00:03".
    EXPECT_EQ(display.clock()->ShownText(), QStringLiteral("00:03"));

    for (int i = 0; i < 400 && matchClock->phase() != MatchPhase::Idle; ++i)
        tick();
    // One more tick publishes the idle state after the phase change.
    tick();
    EXPECT_EQ(display.clock()->ShownText(), QStringLiteral("00:00"));
    EXPECT_EQ(display.periodBox()->GetState(), 0);
}

}
