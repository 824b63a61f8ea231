// The audience display takes what it shows from the field's snapshots: a
// hand-made snapshot published into the feed is what an open display shows.

#include "fcs/controls/PackedColor.h"
#include "fcs/controls/TeamLabel.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/display/AudienceSnapshotView.h"
#include "fcs/display/DigitTimer.h"
#include "fcs/display/PictureBox.h"
#include "fcs/display/ScreenList.h"
#include "fcs/display/TimerDisplayHost.h"
#include "tests/support/ProgramFolder.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

class OneScreen : public ScreenList {
public:
    QList<Screen> Screens() const override { return {{QRect(0, 0, 1920, 1080), true}}; }
};

PositionSnapshot team(const QString& module, const QString& number, StatusLevel level, int battery,
                      LinkState link)
{
    PositionSnapshot p;
    p.moduleName = module;
    p.teamNumber = number;
    p.team = number;
    p.statusLevel = level;
    p.batteryLevel = battery;
    p.link = link;
    return p;
}

// Late in the tele-op period: Red 1 good, Blue 1 in error with a lost
// controller, Blue 2 empty.
FieldSnapshot endGame()
{
    FieldSnapshot f;
    f.phase = MatchPhase::TeleopRunning;
    f.timeLeftMs = 83000;
    f.clockReadingMs = 83000;
    f.clockStyle = TimerStyle::EndGame;
    f.endGameIndicator = PeriodIndicator::Running;
    f.teleopIndicator = PeriodIndicator::Running;
    f.autonomousIndicator = PeriodIndicator::Pending;
    f.matchCaption = QStringLiteral("Match 12");
    f.positions[0] = team(QStringLiteral("NXT1234"), QStringLiteral("1234"), StatusGood, 2, LinkState::Linked);
    f.positions[0].drivers = {DriverPresence::Active, DriverPresence::Idle};
    f.positions[1] = team(QStringLiteral("JRV7"), QStringLiteral("7"), StatusWarning, 3, LinkState::Linked);
    f.positions[2] = team(QStringLiteral("NXT55"), QStringLiteral("55"), StatusError, 1, LinkState::Failed);
    f.positions[2].drivers = {DriverPresence::Unassigned, DriverPresence::Lost};
    return f;
}

struct AudienceSnapshotTest : ::testing::Test {
    GeneratedPictures pictures;
    QWidget owner;
    OneScreen screens;
    FieldSnapshotFeed feed;
    CTimerDisplayHost host{&owner, screens, feed};
};

TEST_F(AudienceSnapshotTest, ANewDisplayShowsTheLatestSnapshotAndFollowsEveryOnePublished)
{
    ASSERT_TRUE(feed.publish(endGame()));
    host.ToggleButton();
    CTimerDisplay* display = host.display();
    ASSERT_NE(display, nullptr);

    EXPECT_EQ(display->clock()->ShownText(), QStringLiteral("01:23"));
    EXPECT_EQ(display->clock()->style(), TimerStyle::EndGame);
    EXPECT_EQ(display->periodBox()->GetState(), 3) << "the end-game picture";
    EXPECT_EQ(display->matchLabel()->text(), QStringLiteral("Match 12"));
    EXPECT_EQ(display->nameLabel(0)->text(), QStringLiteral("1234"));
    EXPECT_EQ(display->nameLabel(1)->text(), QStringLiteral("   7"));
    EXPECT_EQ(display->nameLabel(3)->text(), QString());
    // Battery and link pictures: 0 none, 1 full and linked, 2 low, 3 empty, 4 full unlinked.
    EXPECT_EQ(display->batteryBox(0)->GetState(), 2);
    EXPECT_EQ(display->wifiBox(0)->GetState(), 1);
    EXPECT_EQ(display->batteryBox(1)->GetState(), 1);
    EXPECT_EQ(display->batteryBox(2)->GetState(), 3);
    EXPECT_EQ(display->wifiBox(2)->GetState(), 2);
    EXPECT_EQ(display->batteryBox(3)->GetState(), 0) << "no status: no battery";
    // Joystick pictures: 0 idle, 1 active, 2 none, 3 lost.
    const std::array<int, 8> joysticks{1, 0, 2, 2, 2, 3, 2, 2};
    for (int d = 0; d < 8; ++d)
        EXPECT_EQ(display->joystickBox(d)->GetState(), joysticks[static_cast<size_t>(d)]) << d;

    // The next tick: a second gone, Red 1's link frozen, Blue 1's second controller back.
    FieldSnapshot next = endGame();
    next.timeLeftMs = 82000;
    next.positions[0].link = LinkState::Frozen;
    next.positions[2].drivers[1] = DriverPresence::Idle;
    ASSERT_TRUE(feed.publish(next));
    EXPECT_EQ(display->clock()->ShownText(), QStringLiteral("01:22"));
    EXPECT_EQ(display->wifiBox(0)->GetState(), 3);
    EXPECT_EQ(display->joystickBox(5)->GetState(), 0);

    // A hidden display keeps following, and shows the latest when shown again.
    host.ToggleButton();
    ASSERT_EQ(host.state(), CTimerDisplayHost::State::WindowedHidden);
    FieldSnapshot after = next;
    after.phase = MatchPhase::MatchOver;
    after.timeLeftMs = 0;
    after.endGameIndicator = PeriodIndicator::Pending;
    after.teleopIndicator = PeriodIndicator::Pending;
    after.matchCaption = QStringLiteral("Match 13");
    after.positions[3] = team(QStringLiteral("NXT42"), QStringLiteral("42"), StatusGood, 3, LinkState::Linked);
    ASSERT_TRUE(feed.publish(after));
    host.ToggleButton();
    EXPECT_EQ(host.display(), display);
    EXPECT_EQ(display->clock()->ShownText(), QStringLiteral("00:00"));
    EXPECT_EQ(display->periodBox()->GetState(), 0);
    EXPECT_EQ(display->matchLabel()->text(), QStringLiteral("Match 13"));
    EXPECT_EQ(display->nameLabel(3)->text(), QStringLiteral("  42"));
}

// Every tick publishes a snapshot; the team's logo file is read and the name
// fitted only when the team itself changed.
TEST_F(AudienceSnapshotTest, OnlyWhatChangedIsSetAgain)
{
    host.ToggleButton();
    CTimerDisplay* display = host.display();
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(feed.publish(endGame()));
    display->nameLabel(0)->setText(QStringLiteral("mark"));

    FieldSnapshot next = endGame();
    next.timeLeftMs = 82000;
    ASSERT_TRUE(feed.publish(next));
    EXPECT_EQ(display->nameLabel(0)->text(), QStringLiteral("mark")) << "the team did not change";

    next.positions[0].moduleName = QStringLiteral("NXT4321");
    ASSERT_TRUE(feed.publish(next));
    EXPECT_EQ(display->nameLabel(0)->text(), QStringLiteral("4321"));

    // The link asks for the team again (a new logo stored, a link back).
    display->nameLabel(0)->setText(QStringLiteral("mark"));
    ++next.positions[0].teamRedraws;
    ASSERT_TRUE(feed.publish(next));
    EXPECT_EQ(display->nameLabel(0)->text(), QStringLiteral("4321"));
}


// A warning, such as "No Program Running" once the programs ended with the
// match, shows in the caution colour only while the match runs; an error
// keeps its colour. A halted match says so where the next period would be
// named, and not as a match not yet started.
TEST_F(AudienceSnapshotTest, TheEndOfAMatchShowsNoCautionAndAHaltSaysSo)
{
    host.ToggleButton();
    CTimerDisplay* display = host.display();
    ASSERT_NE(display, nullptr);
    const QColor caution = FromPacked(65535);
    const QColor error = FromPacked(3947775);
    struct Case {
        const char* name;
        MatchPhase phase;
        QString haltText;
        bool cautionShown;
        const char* caption; // the phase caption; null: a period runs, no caption
    };
    const Case cases[] = {
        {"tele-op", MatchPhase::TeleopRunning, {}, true, nullptr},
        {"match over", MatchPhase::MatchOver, {}, false, "AUTONOMOUS NEXT"},
        {"idle", MatchPhase::Idle, {}, false, "AUTONOMOUS NEXT"},
        {"halted", MatchPhase::Idle, QStringLiteral("Match 12 halted at 0:04 (Stop Match)"), false,
         "MATCH 12 HALTED AT 0:04 (STOP MATCH)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldSnapshot f = endGame();
        f.phase = c.phase;
        f.haltText = c.haltText;
        if (!c.caption) {
            f.endGameIndicator = PeriodIndicator::Running;
        } else {
            f.endGameIndicator = PeriodIndicator::Pending;
            f.teleopIndicator = PeriodIndicator::Pending;
            f.autonomousIndicator = PeriodIndicator::Next;
        }
        ASSERT_TRUE(feed.publish(f));
        EXPECT_EQ(display->nameLabel(1)->backColour() == caution, c.cautionShown) << "Red 2's warning";
        EXPECT_EQ(display->nameLabel(2)->backColour(), error) << "Blue 1's error";
        if (c.caption) {
            EXPECT_EQ(display->phaseCaption()->text(), QString::fromUtf8(c.caption));
        }
    }
}

}
