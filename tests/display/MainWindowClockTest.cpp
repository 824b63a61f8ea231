// The main window's small clock and its forwarding to the audience display.

#include "fcs/app/Competition.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/controls/TeamLabel.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/display/AudienceSnapshotView.h"
#include "fcs/display/DigitTimer.h"
#include "fcs/display/PictureBox.h"
#include "fcs/display/TimerDisplay.h"
#include "fcs/display/TimerDisplayHost.h"
#include "tests/support/FakeClock.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The members are built in declaration order, so all the fakes exist before app takes them.
struct MainWindowClockTest : ::testing::Test {
    GeneratedPictures pictures;
    TempFolders temp;
    FakeClock clock;
    FixedWallClock wall;
    MemorySettingsStore store;
    RecordingSound sound;
    ScriptedPrompt prompt;
    CTervoFCSApp app{CTervoFCSApp::Platform{clock, wall, store, sound, prompt, temp.folders(), "FIELD1"}};
};

TEST_F(MainWindowClockTest, SmallClockShowsTheTimeAndTheOpenDisplayTheFieldsSnapshot)
{
    CCompetition window(app);
    // The control with id 162 must be the small timer.
    auto* small = qobject_cast<CTinyTimer*>(window.control(162));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->accessibleDescription(), QStringLiteral("Match timer"));

    // The small clock shows the published field's time.
    FieldSnapshot field = *app.fieldFeed().latest();
    field.timeLeftMs = 90000;
    field.clockStyle = TimerStyle::Autonomous;
    ASSERT_TRUE(app.fieldFeed().publish(field));
    EXPECT_EQ(small->ShownText(), QStringLiteral("01:30"));
    EXPECT_EQ(small->accessibleName(), QStringLiteral("01:30"));
    EXPECT_EQ(small->style(), TimerStyle::Autonomous);
    // No audience display exists until the host's button opens one.
    EXPECT_EQ(window.timerDisplay(), nullptr);

    window.displayHost().ToggleButton(); // one screen offscreen: a window
    CTimerDisplay* display = window.timerDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(window.displayHost().ButtonText(), QStringLiteral("Close Timer"));
    // What the program's field publishes is what the display shows.
    field.timeLeftMs = 12345;
    field.clockStyle = TimerStyle::EndGame;
    field.endGameIndicator = PeriodIndicator::Running;
    field.teleopIndicator = PeriodIndicator::Running;
    field.positions[2].drivers[1] = DriverPresence::Lost;
    field.positions[2].statusLevel = StatusError;
    field.positions[2].batteryLevel = 1;
    field.positions[2].link = LinkState::Failed;
    ASSERT_TRUE(app.fieldFeed().publish(field));
    EXPECT_EQ(display->clock()->ShownText(), QStringLiteral("00:13"));
    EXPECT_EQ(display->clock()->style(), TimerStyle::EndGame);
    EXPECT_EQ(display->periodBox()->GetState(), 3);
    // Joystick box 5 is position 2's second driver (5 / 2 = 2, 5 % 2 = 1), the driver marked Lost.
    EXPECT_EQ(display->joystickBox(5)->GetState(), 3);
    EXPECT_EQ(display->batteryBox(2)->GetState(), 3);
    EXPECT_EQ(display->wifiBox(2)->GetState(), 2);
    // Nothing asked the operator anything, such as a report of a missing picture.
    EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join(u'\n').toStdString();
}

// The window's own match, not a hand-made snapshot: everything the display
// shows of the positions and the periods comes from the field's snapshots.
TEST_F(MainWindowClockTest, TheOpenDisplayFollowsTheWindowsOwnMatch)
{
    ASSERT_TRUE(app.Initialise({"tervofcs"}));
    CCompetition window(app);
    // With the window's tick timer stopped, time moves only through the OnTick calls below.
    window.StopTickTimer();
    window.displayHost().ToggleButton();
    CTimerDisplay* display = window.timerDisplay();
    ASSERT_NE(display, nullptr);
    // Compares the display with the latest snapshot: the three indicators, each joystick box d
    // against position d / 2 and driver d % 2, and the trimmed team names.
    const auto expectTheField = [&] {
        const auto field = app.fieldFeed().latest();
        const std::array<PeriodIndicator, 3> indicators{field->endGameIndicator, field->teleopIndicator,
                                                        field->autonomousIndicator};
        EXPECT_EQ(display->indicators(), indicators);
        for (int d = 0; d < 8; ++d)
            EXPECT_EQ(display->joystickBox(d)->GetState(),
                      AudienceSnapshotView::JoystickPicture(
                          field->positions[static_cast<size_t>(d / 2)].drivers[static_cast<size_t>(d % 2)]))
                << d;
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(display->nameLabel(t)->text().trimmed(), field->positions[static_cast<size_t>(t)].team) << t;
    };

    // Typing a team number updates the display's first name label straight away.
    qobject_cast<QLineEdit*>(window.control(168))->setText(QStringLiteral("1234"));
    EXPECT_EQ(display->nameLabel(0)->text().trimmed(), QStringLiteral("1234"));
    MatchSettings settings = window.matchClock().settings();
    // With autonomous off, the start goes straight to teleop.
    settings.autonomousEnabled = false;
    window.matchClock().setSettings(settings);
    // The two answers are used in order by the prompts the start raises.
    prompt.answers = {Prompt::Answer::Yes, Prompt::Answer::Ok}; // no robot linked: start anyway
    qobject_cast<QPushButton*>(window.control(112))->click();
    clock.advance(33);
    window.OnTick();
    ASSERT_EQ(window.matchClock().phase(), MatchPhase::TeleopRunning);
    EXPECT_EQ(display->indicators()[1], PeriodIndicator::Running);
    expectTheField();

    // One tick past the teleop length must end the teleop period.
    clock.advance(settings.teleopSeconds * 1000 + 33);
    window.OnTick();
    ASSERT_NE(window.matchClock().phase(), MatchPhase::TeleopRunning);
    expectTheField();

    window.RemoveAllTeams();
    // After the teams are removed, the first name label is empty.
    EXPECT_TRUE(display->nameLabel(0)->text().trimmed().isEmpty());
    expectTheField();
}

}
