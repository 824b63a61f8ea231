// The main window's small clock and its forwarding to the audience display.

#include "fcs/app/Competition.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/core/FieldSnapshotFeed.h"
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
#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(display->joystickBox(5)->GetState(), 3);
    EXPECT_EQ(display->batteryBox(2)->GetState(), 3);
    EXPECT_EQ(display->wifiBox(2)->GetState(), 2);
    EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join(u'\n').toStdString();
}

}
