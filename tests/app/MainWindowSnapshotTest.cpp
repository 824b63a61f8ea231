// The main window as a reader of field snapshots and a sender of field
// commands: its rows show whatever snapshot was published last, and what the
// operator changes reaches the positions through the window's handler.

#include "fcs/app/Competition.h"
#include "fcs/app/Configuration.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/controls/ListBoxST.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/display/DigitTimer.h"
#include "fcs/display/PictureBox.h"
#include "fcs/field/FieldCommandQueue.h"
#include "fcs/link/NxtDiscovery.h"
#include "fcs/link/NxtEntry.h"
#include "fcs/app/NxtInformation.h"
#include "fcs/link/NxtProtocol.h"
#include "fcs/app/SelectTeam.h"
#include "fcs/link/TeamEntry.h"
#include "tests/support/FakePlatformWindow.h"
#include "tests/support/WhenModal.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Dialog ids of the rows' controls, position 0's; the others follow.
constexpr int kStart = 112;
// Position t's control has its position-0 id plus t: position 2's Connect button is 117 + 2 = 119.
constexpr int kConnect = 117;
constexpr int kDetails = 129;
constexpr int kStop = 160;
constexpr int kMode = 161;
constexpr int kSmallTimer = 162;
constexpr int kTeamEdit = 168;
constexpr int kEStop = 172;
constexpr int kStatus = 177;
constexpr int kSummary = 192;

// Each test gets a fresh window opened by the base fixture, and a fatal failure while opening ends
// the test before its body runs.
struct MainWindowSnapshot : FakePlatformWindow {
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open()); }
    // The tests read the window's state right after posting, so they rely on the command having
    // been carried out by the time post returns; a command the queue refuses fails the test here.
    void post(const FieldCommand& command) { ASSERT_TRUE(window->fieldCommands().post(command)); }
    using FakePlatformWindow::hear;
    // The using line above keeps the base's overloads of hear reachable; this form fills in a
    // fixed hardware address, so tests only give a module's name and network address.
    void hear(const QString& name, const QString& address) { hear(name, QStringLiteral("00:04:A3:00:00:01"), address); }
    void startTeleopOnly()
    {
        // The settings are copied, changed and written back whole, with only autonomous turned
        // off, so the match goes straight into teleop, which the tests check as TeleopRunning.
        MatchSettings settings = window->matchClock().settings();
        settings.autonomousEnabled = false;
        window->matchClock().setSettings(settings);
        // Started as the operator does, answering that no robot is linked.
        StartMatchUnlinked();
    }
};

TEST_F(MainWindowSnapshot, RowsShowThePublishedSnapshotNotThePositions)
{
    // A running match with two linked robots, as no position of this window has it.
    FieldSnapshot field = *app->fieldFeed().latest();
    // The snapshot starts as a copy of the latest one published, so every member not set below
    // keeps the value the window already shows.
    field.phase = MatchPhase::TeleopRunning;
    field.modeText = QStringLiteral("Teleop, from the snapshot");
    field.modeColourRole = 3;
    // 83000 ms is 83 seconds, which the small timer shows as 01:23.
    field.timeLeftMs = 83000;
    field.clockStyle = TimerStyle::Teleop;
    field.settings.autonomousEnabled = false;
    // 150 seconds is what the summary line shows as 2:30.
    field.settings.teleopSeconds = 150;
    struct Row {
        const char* team;
        bool connected, heldByOther, eStop, newLogo;
        const char* status;
        StatusLevel level;
        DriverPresence driver1;
        // What the row shows.
        const char* connectText;
        bool eStopEnabled;
        // Position 3's driver is Unassigned, and its expected -1 means its icon must keep whatever
        // state it had before the publish.
        int iconState; // -1: left as it was
    };
    const Row rows[] = {
        {"1234", true, false, false, true, "Running Teleop", StatusGood, DriverPresence::Active, "Disconnect", true, 1},
        {"77", true, false, true, false, "Halted", StatusWarning, DriverPresence::Idle, "Disconnect", false, 0},
        {"5", false, true, false, false, "In use by another FCS", StatusError, DriverPresence::Lost, "Force", false, 3},
        {"", false, false, false, false, "", StatusNone, DriverPresence::Unassigned, "Connect", false, -1},
    };
    // Only the first driver of each position is set, and icons come two to a position, so icon 2 *
    // t belongs to position t's first driver.
    for (size_t t = 0; t < 4; ++t) {
        const Row& row = rows[t];
        PositionSnapshot& p = field.positions[t];
        p.team = QString::fromLatin1(row.team);
        p.connected = row.connected;
        p.heldByOther = row.heldByOther;
        p.eStop = row.eStop;
        p.newLogo = row.newLogo;
        p.statusText = QString::fromLatin1(row.status);
        p.statusLevel = row.level;
        p.statusHelp = QStringLiteral("help %1").arg(t);
        p.drivers = {row.driver1, DriverPresence::Unassigned};
    }
    // Icon 6 is position 3's first, whose row expects no change, so its state is captured before
    // publishing to compare against.
    const int iconBefore = window->joystickIcon(6)->GetState();
    // No tick follows, so the checks below expect the rows to take the snapshot as it is
    // published.
    ASSERT_TRUE(app->fieldFeed().publish(field));

    EXPECT_EQ(text(kMode), "Teleop, from the snapshot");
    EXPECT_EQ(qobject_cast<CTinyTimer*>(window->control(kSmallTimer))->ShownText(), "01:23");
    EXPECT_EQ(text(kSummary), "Teleop Only: 2:30");
    // While a period runs Start is disabled and Stop enabled, even though the window's own clock
    // stays idle.
    EXPECT_FALSE(enabled(kStart)) << "a period runs";
    EXPECT_TRUE(enabled(kStop));
    // The team box is read-only while a period runs and becomes editable again once the snapshot
    // says the match is over.
    EXPECT_TRUE(qobject_cast<QLineEdit*>(window->control(kTeamEdit))->isReadOnly());
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        const Row& row = rows[t];
        EXPECT_EQ(text(kConnect + t), row.connectText);
        // Connect is enabled only for a named position: the fourth row, with no team, leaves it
        // disabled.
        EXPECT_EQ(enabled(kConnect + t), row.team[0] != '\0');
        EXPECT_EQ(enabled(kEStop + t), row.eStopEnabled);
        EXPECT_EQ(enabled(kDetails + t), row.connected);
        // A row at StatusNone shows no status of its own, so its text and tooltip are not checked.
        if (row.level != StatusNone) {
            EXPECT_EQ(text(kStatus + t), row.status);
            EXPECT_EQ(window->control(kStatus + t)->toolTip(), QStringLiteral("help %1").arg(t));
        }
        const int icon = window->joystickIcon(2 * t)->GetState();
        EXPECT_EQ(icon, row.iconState == -1 ? iconBefore : row.iconState);
    }
    // The levels' colours differ; Details wears the caution colour for the new logo.
    const auto textColour = [&](int id) { return window->control(id)->palette().color(QPalette::WindowText); };
    EXPECT_NE(textColour(kStatus), textColour(kStatus + 1));
    EXPECT_NE(textColour(kStatus + 1), textColour(kStatus + 2));
    // Position 0 has a new logo and position 1 does not, so only position 0's Details button takes
    // the caution palette.
    EXPECT_NE(window->control(kDetails)->palette(), window->control(kDetails + 1)->palette());
    // None of it came from the positions.
    EXPECT_TRUE(window->teamEntry(0).GetTeamName().isEmpty());
    EXPECT_FALSE(window->teamEntry(0).connected);
    EXPECT_EQ(window->matchClock().phase(), MatchPhase::Idle);

    // The next snapshot takes the rows back: the match over, every robot gone.
    FieldSnapshot over = field;
    over.phase = MatchPhase::MatchOver;
    over.modeText = QStringLiteral("Over");
    for (PositionSnapshot& p : over.positions) {
        p.connected = false;
        p.heldByOther = false;
        p.statusText = QStringLiteral("Not connected");
        p.statusLevel = StatusError;
    }
    ASSERT_TRUE(app->fieldFeed().publish(over));
    EXPECT_EQ(text(kMode), "Over");
    // After the match, Start shows Match Over instead of being disabled.
    EXPECT_EQ(text(kStart), "Match Over");
    EXPECT_FALSE(enabled(kStop));
    EXPECT_FALSE(qobject_cast<QLineEdit*>(window->control(kTeamEdit))->isReadOnly());
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(text(kConnect + t), "Connect") << t;
        EXPECT_FALSE(enabled(kEStop + t)) << t;
        EXPECT_EQ(text(kStatus + t), "Not connected") << t;
    }
}

TEST_F(MainWindowSnapshot, TeamCommandsNameThePositionBetweenMatchesOnly)
{
    // The command names the position in the window and is published at once, which enables its
    // Connect button.
    post(FieldCommand::assignTeam(1, QStringLiteral("1234")));
    EXPECT_EQ(window->teamEntry(1).GetTeamName(), "1234");
    EXPECT_EQ(app->fieldFeed().latest()->positions[1].team, "1234") << "published after the command";
    EXPECT_TRUE(enabled(kConnect + 1));

    // Typing in the box is the same command.
    qobject_cast<QLineEdit*>(window->control(kTeamEdit + 2))->setText(QStringLiteral("88"));
    EXPECT_EQ(window->teamEntry(2).GetTeamName(), "88");

    // A running match keeps its teams, whoever asks.
    startTeleopOnly();
    ASSERT_EQ(window->matchClock().phase(), MatchPhase::TeleopRunning);
    // Mid-match both commands are refused: position 1 keeps 1234, and position 3, never named,
    // stays empty.
    post(FieldCommand::assignTeam(1, QStringLiteral("999")));
    post(FieldCommand::assignTeam(3, QStringLiteral("5")));
    EXPECT_EQ(window->teamEntry(1).GetTeamName(), "1234");
    EXPECT_TRUE(window->teamEntry(3).GetTeamName().isEmpty());
    // A position out of range is no position.
    post(FieldCommand::assignTeam(4, QStringLiteral("5")));
    post(FieldCommand::assignTeam(-1, QStringLiteral("5")));
}

TEST_F(MainWindowSnapshot, ChooseTeamSendsTheModuleAndTheBoxFollows)
{
    // The module heard first gets discovery index 0, which is the index the commands below choose.
    hear(QStringLiteral("NXT1234"), QStringLiteral("10.0.0.11"));
    // The chosen module shows as in use by the position the snapshot names it for.
    post(FieldCommand::assignModule(0, 0));
    // Choosing a module marks it as the operator's choice and names the position after the module,
    // 1234 for NXT1234.
    EXPECT_EQ(window->teamEntry(0).discoveryIndex, 0);
    EXPECT_TRUE(window->teamEntry(0).chosenByOperator);
    EXPECT_EQ(app->fieldFeed().latest()->positions[0].team, "1234");

    // When ChooseModule opens the team dialog, the handler picks its first row and accepts, so
    // position 3 gets the same module and its box follows.
    whenModal<CSelectTeam>([](CSelectTeam& dialog) {
        dialog.list()->setCurrentRow(0);
        dialog.accept();
    });
    window->ChooseModule(3);
    EXPECT_EQ(window->teamEntry(3).discoveryIndex, 0);
    EXPECT_EQ(window->teamEntry(3).moduleAddress, "10.0.0.11");
    EXPECT_EQ(text(kTeamEdit + 3), "1234");
}

TEST_F(MainWindowSnapshot, DisconnectEndsTheLinkAndMidMatchStopsTheRobotFirst)
{
    post(FieldCommand::assignTeam(0, QStringLiteral("1234")));
    post(FieldCommand::assignTeam(1, QStringLiteral("77")));
    // As if both were linked.
    for (int t = 0; t < 2; ++t) {
        // Setting these flags directly stands in for a real link.
        window->teamEntry(t).connected = true;
        window->teamEntry(t).autoConnect = true;
    }
    // Between matches a disconnect clears the link and autoConnect but does not halt the robot.
    post(FieldCommand::disconnect(0));
    EXPECT_FALSE(window->teamEntry(0).connected);
    EXPECT_FALSE(window->teamEntry(0).autoConnect) << "not linked again by the idle service";
    EXPECT_FALSE(window->teamEntry(0).halted);
    EXPECT_EQ(text(kConnect), "Connect");

    // Position 0 was already unlinked by the command, so with position 1 unlinked too the start
    // takes the no-linked-robot path.
    window->teamEntry(1).connected = false;
    startTeleopOnly();
    ASSERT_EQ(window->matchClock().phase(), MatchPhase::TeleopRunning);
    // Two robots running; the operator takes one off the field.
    window->teamEntry(0).connected = true;
    window->teamEntry(1).connected = true;
    post(FieldCommand::disconnect(1));
    EXPECT_FALSE(window->teamEntry(1).connected);
    // Mid-match the robot is halted before its link ends, and the published snapshot shows that
    // position as e-stopped.
    EXPECT_TRUE(window->teamEntry(1).halted) << "stopped for the rest of the match";
    EXPECT_TRUE(app->fieldFeed().latest()->positions[1].eStop);
    EXPECT_TRUE(window->teamEntry(0).connected);
    EXPECT_FALSE(window->teamEntry(0).halted);
    EXPECT_EQ(window->matchClock().phase(), MatchPhase::TeleopRunning) << "the match goes on";
    window->teamEntry(0).connected = false;
}

TEST_F(MainWindowSnapshot, SettingsCommandSetsTheMatchAndEndsMatchOver)
{
    startTeleopOnly();
    // These ticks move the clock far enough for the one-period match to be over.
    tick(4, 60000);
    ASSERT_EQ(window->matchClock().phase(), MatchPhase::MatchOver);

    MatchSettings settings;
    settings.autonomousEnabled = true;
    settings.teleopEnabled = true;
    settings.pauseBetweenPeriods = false;
    settings.autonomousSeconds = 15;
    settings.teleopSeconds = 90;
    post(FieldCommand::settingsChanged(settings));
    // In MatchOver, new settings are applied, the phase returns to Idle and end game is cleared.
    EXPECT_TRUE(window->matchClock().settings() == settings);
    EXPECT_EQ(window->matchClock().phase(), MatchPhase::Idle);
    EXPECT_FALSE(window->matchClock().inEndGame());
    // 15 seconds shows as 0:15, the missing pause adds the No Pause note, and 90 seconds shows as
    // 1:30.
    EXPECT_EQ(text(kSummary), "Autonomous: 0:15 ***No Pause***\nTeleop: 1:30");
    EXPECT_TRUE(app->fieldFeed().latest()->settings == settings);

    // The configuration dialog's OK is the same command, with a new tick period.
    app->prefs().joystickFrequency = 20;
    whenModal<CConfiguration>([](CConfiguration& dialog) {
        qobject_cast<QPushButton*>(dialog.control(1))->click();
    });
    window->OpenConfiguration();
    EXPECT_TRUE(window->matchClock().settings() == settings);
    // The tick must still be running after its period changes.
    EXPECT_EQ(window->tickPeriodMs(), 50);
    EXPECT_TRUE(window->tickRunning());
}

TEST_F(MainWindowSnapshot, AFetchedLogoShowsOnlyWhileItsTeamHoldsThePosition)
{
    struct Case {
        const char* name;
        int position;
        QString fetchedFor;
        bool shown;
    };
    const Case cases[] = {
        {"the team still there", 0, QStringLiteral("1234"), true},
        {"the team left since the fetch began", 1, QStringLiteral("77"), false},
        {"another position's team", 2, QStringLiteral("1234"), false},
        {"no team named", 3, QString(), false},
    };
    // Position 1 is named 77 and then 78, so a fetch begun for 77 arrives after its team has left.
    post(FieldCommand::assignTeam(0, QStringLiteral("1234")));
    post(FieldCommand::assignTeam(1, QStringLiteral("77")));
    post(FieldCommand::assignTeam(1, QStringLiteral("78")));
    post(FieldCommand::assignTeam(2, QStringLiteral("55")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fetched logo shows only when its team is the position's current one; the empty name
        // is not taken as a match, even at the position with no team.
        post(FieldCommand::fetchedLogo(c.position, c.fetchedFor));
        EXPECT_EQ(window->teamEntry(c.position).logoOnTimer, c.shown);
        EXPECT_EQ(app->fieldFeed().latest()->positions[static_cast<size_t>(c.position)].logoOnTimer, c.shown)
            << "published after the command";
    }
    // An out-of-range position is accepted by the queue, and nothing else is expected.
    post(FieldCommand::fetchedLogo(4, QStringLiteral("1234")));
}

TEST_F(MainWindowSnapshot, DetailsApprovesTheTimerLogoThroughTheField)
{
    post(FieldCommand::assignTeam(2, QStringLiteral("42")));
    TeamEntry& blue1 = window->teamEntry(2);
    blue1.connected = true;
    // This is where an approved logo is copied for the timer display; whether the file exists
    // shows whether the approval went through.
    const QString timerCopy = QDir(blue1.logoFolders.teamTimerLogoDir).filePath(QStringLiteral("42.png"));
    // Ticked without a stored logo: nothing to copy, the box shows it unticked.
    // Then with one: the copy is made and the audience display is told.
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "a stored logo" : "no stored logo");
        if (stored) {
            // The copy does not depend on the content, so any bytes under the team's number count
            // as a stored logo.
            ASSERT_TRUE(QDir().mkpath(blue1.logoFolders.teamLogoDir));
            QFile logo(QDir(blue1.logoFolders.teamLogoDir).filePath(QStringLiteral("42.png")));
            ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
            logo.write("not really a picture");
        }
        window->ShowDetails(2);
        auto* dialog = window->findChild<CNXTInformation*>();
        ASSERT_NE(dialog, nullptr);
        // The box at id 229 is the timer-logo tick box of the Details dialog.
        auto* box = qobject_cast<QCheckBox*>(dialog->control(229));
        ASSERT_NE(box, nullptr);
        box->setChecked(true);
        dialog->accept();
        // With no stored logo, the tick is undone on accept and no copy is made.
        EXPECT_EQ(box->isChecked(), stored);
        EXPECT_EQ(blue1.logoOnTimer, stored);
        EXPECT_EQ(app->fieldFeed().latest()->positions[2].logoOnTimer, stored);
        EXPECT_EQ(QFile::exists(timerCopy), stored);
        // The dialog is deleted so that the next findChild finds the next Details dialog, not this
        // one.
        delete dialog;
    }
    // Unticked, it is withdrawn.
    window->ShowDetails(2);
    auto* dialog = window->findChild<CNXTInformation*>();
    ASSERT_NE(dialog, nullptr);
    qobject_cast<QCheckBox*>(dialog->control(229))->setChecked(false);
    dialog->accept();
    delete dialog;
    // Unticking clears the flag and deletes the timer copy.
    EXPECT_FALSE(blue1.logoOnTimer);
    EXPECT_FALSE(QFile::exists(timerCopy));
    blue1.connected = false;
}

TEST_F(MainWindowSnapshot, RemoveAllTeamsEmptiesThePositionsBetweenMatchesOnly)
{
    post(FieldCommand::assignTeam(0, QStringLiteral("1234")));
    qobject_cast<QLineEdit*>(window->control(kTeamEdit + 3))->setText(QStringLiteral("77"));
    startTeleopOnly();
    ASSERT_EQ(window->matchClock().phase(), MatchPhase::TeleopRunning);
    // Whoever asks mid-match, the robots and their boxes stay.
    post(FieldCommand::removeAllTeams());
    window->RemoveAllTeams();
    EXPECT_EQ(window->matchClock().phase(), MatchPhase::TeleopRunning);
    EXPECT_EQ(window->teamEntry(0).GetTeamName(), "1234");
    EXPECT_EQ(window->teamEntry(3).GetTeamName(), "77");
    EXPECT_EQ(text(kTeamEdit + 3), "77");

    tick(4, 60000);
    ASSERT_EQ(window->matchClock().phase(), MatchPhase::MatchOver);
    // After the match, removing all teams also returns the clock to Idle and empties every
    // published position.
    post(FieldCommand::removeAllTeams());
    EXPECT_EQ(window->matchClock().phase(), MatchPhase::Idle);
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(app->fieldFeed().latest()->positions[static_cast<size_t>(t)].team.isEmpty()) << t;
}

TEST_F(MainWindowSnapshot, ConnectAsksForTheModuleAndEveryPressLeavesAFinishedMatch)
{
    using Claim = FieldCommand::Claim;
    struct Case {
        const char* name;
        Claim claim;
        quint32 asked;
    };
    const Case cases[] = {
        {"plain", Claim::Plain, NxtProtocol::WANT_EXCLUSIVE},
        {"forced", Claim::Forced, NxtProtocol::WANT_EXCLUSIVE_FORCE},
        {"the force declined", Claim::Declined, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case plays a match of its own, so the window is closed and opened again to begin
        // from an idle field.
        TearDown();
        SetUp();
        post(FieldCommand::assignTeam(1, QStringLiteral("1234")));
        startTeleopOnly();
        tick(4, 60000);
        ASSERT_EQ(window->matchClock().phase(), MatchPhase::MatchOver);
        // As if linked at the end, and gone since.
        window->teamEntry(1).matchOver = true;
        post(FieldCommand::connect(1, c.claim));
        // Only the two claim bits are compared: a plain claim sets one, a forced claim the other,
        // and a declined force neither.
        EXPECT_EQ(window->teamEntry(1).flags & (NxtProtocol::WANT_EXCLUSIVE | NxtProtocol::WANT_EXCLUSIVE_FORCE),
                  c.asked);
        // Every press of Connect, even a declined force, takes the finished match back to Idle.
        EXPECT_EQ(window->matchClock().phase(), MatchPhase::Idle);
    }
}

}
