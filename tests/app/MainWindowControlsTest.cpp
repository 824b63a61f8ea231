// The main window's controls: the update rules over the phases, the
// Connect/Force flow, Remove All Teams, the match length summary and the
// per-position dialogs.

#include "fcs/app/Competition.h"
#include "fcs/app/Configuration.h"
#include "fcs/app/MainStatusBar.h"
#include "fcs/controls/ListBoxST.h"
#include "fcs/link/NxtDiscovery.h"
#include "fcs/link/NxtEntry.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/display/PictureBox.h"
#include "fcs/display/TimerDisplayHost.h"
#include "fcs/app/NxtInformation.h"
#include "fcs/link/NxtProtocol.h"
#include "fcs/app/SelectTeam.h"
#include "fcs/link/TeamEntry.h"
#include "tests/support/FakePlatformWindow.h"
#include "tests/support/WhenModal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <deque>
#include <functional>
#include <memory>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Fixture built on FakePlatformWindow, which supplies the window, app, prompt and the tick, text,
// enabled, hear and whenModal helpers used below. Several table tests call SetUp again at the top
// of each row, so it has to work when run more than once after the fixture's own call.
struct MainWindowControls : FakePlatformWindow {
    // Set before SetUp's start: the window then has this discovery list.
    bool withDiscovery = false;

    // Each call opens the window again with the options from AsStarted. withDiscovery must already
    // be set when it runs, which is why ChooseBindsTheSelectedModule sets it and then calls SetUp
    // a second time.
    void SetUp() override
    {
        // Showing the window must not open controller assignment (the fixture says so).
        prompt.answers.clear();
        Options options = AsStarted();
        // Only this switch differs from AsStarted; the discovery list is filled later by hear().
        if (withDiscovery)
            options.discovery = Options::Discovery::ByHand;
        // Open runs in a helper, so a fatal failure there would only leave the helper. This
        // wrapper also stops SetUp.
        ASSERT_NO_FATAL_FAILURE(Open(options));
    }
    // Position t runs from 0 to 3: Red 1, Red 2, Blue 1, Blue 2, as the tests' own names show. Its
    // team number box is control 168 + t.
    void setTeam(int t, const QString& number) { qobject_cast<QLineEdit*>(window->control(168 + t))->setText(number); }
    void start() { StartMatchUnlinked(); }
    // pause defaults to true, so most callers only pick which periods run.
    void setPeriods(bool autonomous, bool teleop, bool pause = true)
    {
        // Start from the clock's current settings so the period lengths and any other fields stay
        // as they were; only the three flags change.
        MatchSettings settings = window->matchClock().settings();
        settings.autonomousEnabled = autonomous;
        settings.teleopEnabled = teleop;
        settings.pauseBetweenPeriods = pause;
        window->matchClock().setSettings(settings);
    }
};

// Checks every control by id: the caption of each main button, then each position's controls at a
// base id plus t.
TEST_F(MainWindowControls, EveryControlOfTheWindowIsThere)
{
    // Id and caption pairs for the window's fixed buttons.
    const std::vector<std::pair<int, QString>> buttons = {
        {186, "Setup Joysticks"}, {190, "Timer Display"},  {197, "Configuration"}, {112, "Start Match"},
        {160, "Stop Match"},      {187, "Setup Matches"},  {189, "Load On Deck"},  {121, "About TervoFCS"},
        {122, "QRB Report"},      {194, "Remove All Teams"}, {196, "Change Alliance Teams"},
    };
    for (const auto& [id, caption] : buttons) {
        auto* button = qobject_cast<QPushButton*>(window->control(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->text(), caption) << id;
    }
    // Each position uses the same layout: team box at 168+t, Connect at 117+t, Choose at 133+t,
    // Details at 129+t, E-Stop at 172+t and status label at 177+t.
    for (int t = 0; t < 4; ++t) {
        EXPECT_NE(qobject_cast<QLineEdit*>(window->control(168 + t)), nullptr);
        EXPECT_EQ(text(117 + t), "Connect");
        EXPECT_EQ(text(133 + t), "Choose");
        EXPECT_EQ(text(129 + t), "Details");
        // The caption carries the Ctrl+1 to Ctrl+4 shortcut, while the accessible name stays the
        // plain "E-Stop".
        EXPECT_EQ(text(172 + t), QStringLiteral("E-Stop (Ctrl+%1)").arg(t + 1)) << "the key on the button";
        EXPECT_EQ(window->control(172 + t)->accessibleName(), "E-Stop") << "the name scripts know";
        EXPECT_NE(qobject_cast<QLabel*>(window->control(177 + t)), nullptr);
        // Two controller icons per position, ids 141 + 2t + d, the same widgets as joystickIcon(2t
        // + d). Position 1, for example, uses 143 and 144.
        for (int d = 0; d < 2; ++d) {
            auto* icon = qobject_cast<CPictureBox*>(window->control(141 + 2 * t + d));
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon, window->joystickIcon(2 * t + d));
            EXPECT_TRUE(icon->isHidden()) << "no controller assigned";
        }
    }
    // These ids are only checked to exist, with no type or caption.
    for (int id : {258, 259, 260, 261, 262, 263, 264, 161, 162, 192, 232, 191, 233, 234, 235, 238, 195})
        EXPECT_NE(window->control(id), nullptr) << id;
    // Change Alliance Teams stays hidden until a match has three teams.
    EXPECT_TRUE(window->control(196)->isHidden()) << "no match of three teams";
    EXPECT_EQ(text(176), "E-Stop All (Space)");
    EXPECT_EQ(window->control(176)->accessibleName(), "E-Stop All");
    EXPECT_GE(window->minimumWidth(), 800);
    EXPECT_GE(window->minimumHeight(), 550);
}

// Table test: each row brings the clock to one phase, then checks which controls UpdateControls
// enables and what the Start button says.
TEST_F(MainWindowControls, UpdateRulesFollowThePhase)
{
    struct Row {
        const char* name;
        std::function<void(MainWindowControls&)> reach;
        MatchPhase phase;
        bool start, stop, estop, betweenMatches;
        const char* startText;
    };
    // Columns: Start enabled, Stop enabled, Red 2's E-Stop enabled, the between-matches controls
    // enabled, then Start's caption.
    const std::vector<Row> rows = {
        {"idle", [](MainWindowControls&) {}, MatchPhase::Idle, true, false, false, true, "Start Match"},
        {"autonomous", [](MainWindowControls& f) { f.start(); }, MatchPhase::AutonomousRunning, false, true, true,
         false, "Start Match"},
        {"waiting",
         [](MainWindowControls& f) {
             f.start();
             // tick(3, 60000) is enough to finish autonomous and reach Waiting, which the ASSERT
             // below confirms.
             f.tick(3, 60000);
         },
         MatchPhase::Waiting, true, true, false, false, "Continue"},
        {"teleop",
         [](MainWindowControls& f) {
             f.start();
             f.tick(3, 60000);
             f.prompt.answers.push_back(Prompt::Answer::Ok); // still no teams named
             // In Waiting, control 112 reads "Continue"; clicking it asks the no-teams question,
             // which the queued Ok answers.
             qobject_cast<QPushButton*>(f.window->control(112))->click();
             // A further tick moves the clock into TeleopRunning.
             f.tick();
         },
         MatchPhase::TeleopRunning, false, true, true, false, "Start Match"},
        {"match over without autonomous",
         [](MainWindowControls& f) {
             // With autonomous off the match is teleop only, so tick(4, 60000) runs it to
             // MatchOver.
             f.setPeriods(false, true);
             f.start();
             f.tick(4, 60000);
         },
         MatchPhase::MatchOver, false, false, false, true, "Match Over"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh window for every row, so one row's state cannot leak into the next.
        SetUp();
        row.reach(*this);
        // ASSERT: if a row fails to reach its phase, the checks below would be meaningless.
        ASSERT_EQ(window->matchClock().phase(), row.phase);
        // E-Stop needs a connected position that is not stopped.
        window->teamEntry(1).connected = true;
        // Recompute the enabled states now that Red 2 is marked connected.
        window->UpdateControls();
        EXPECT_EQ(enabled(112), row.start);
        EXPECT_EQ(text(112), QString::fromLatin1(row.startText));
        EXPECT_EQ(enabled(160), row.stop);
        // Control 173 is Red 2's E-Stop (172 + 1). It is enabled only while a period runs and the
        // position is connected.
        EXPECT_EQ(enabled(173), row.estop);
        EXPECT_FALSE(enabled(172)) << "position 0 is not connected";
        // Setup Joysticks, Configuration, Setup Matches, Load On Deck, Remove All Teams and the
        // four Choose buttons follow the between-matches column.
        for (int id : {186, 197, 187, 189, 194, 133, 134, 135, 136})
            EXPECT_EQ(enabled(id), row.betweenMatches) << id;
        // Timer Display, About and QRB Report stay usable in every phase.
        for (int id : {190, 121, 122})
            EXPECT_TRUE(enabled(id)) << id;
        // Restore the flag so the row ends as it began.
        window->teamEntry(1).connected = false;
    }
}

// With both periods off, Start stays disabled and the summary says no match can run.
TEST_F(MainWindowControls, NoPeriodEnabledLeavesStartDisabled)
{
    setPeriods(false, false);
    window->UpdateControls();
    EXPECT_FALSE(enabled(112));
    window->WriteMatchLengthSummary();
    EXPECT_EQ(text(192), "No Match possible");
}

// Each row sets 30 s of autonomous and 120 s of teleop, shown as m:ss, so 30 becomes 0:30 and 120
// becomes 2:00.
TEST_F(MainWindowControls, MatchLengthSummaryByPeriods)
{
    struct Row {
        bool autonomous, teleop, pause;
        const char* text;
    };
    // Without a pause, the autonomous line gains the ***No Pause*** marker. With one period
    // enabled, the text names it with "Only".
    const Row rows[] = {
        {true, true, true, "Autonomous: 0:30\r\nTeleop: 2:00"},
        {true, true, false, "Autonomous: 0:30 ***No Pause***\r\nTeleop: 2:00"},
        {true, false, true, "Autonomous Only: 0:30"},
        {false, true, true, "Teleop Only: 2:00"},
        {false, false, true, "No Match possible"},
    };
    for (const Row& row : rows) {
        MatchSettings settings = window->matchClock().settings();
        settings.autonomousEnabled = row.autonomous;
        settings.teleopEnabled = row.teleop;
        settings.pauseBetweenPeriods = row.pause;
        settings.autonomousSeconds = 30;
        settings.teleopSeconds = 120;
        window->matchClock().setSettings(settings);
        window->WriteMatchLengthSummary();
        // The edit shows line ends as its own; compare with them normalised.
        EXPECT_EQ(text(192), QString::fromLatin1(row.text).replace("\r\n", "\n"));
    }
}

// Connect's caption depends on the entry: Connect when the position is free, Force when another
// station holds it, and Disconnect once connected.
TEST_F(MainWindowControls, ConnectButtonTextsAndTheForceQuestion)
{
    // Connect stays disabled until the position has a team number.
    EXPECT_FALSE(enabled(117)) << "no team named";
    setTeam(0, "1234");
    window->UpdateControls();
    EXPECT_TRUE(enabled(117));
    EXPECT_EQ(text(117), "Connect");

    TeamEntry& red1 = window->teamEntry(0);
    // heldByOther turns the caption into Force. The holder's clientIp is quoted in the question
    // asked before forcing.
    red1.heldByOther = true;
    red1.moduleInfo.clientIp = "10.0.0.9";
    window->UpdateControls();
    EXPECT_EQ(text(117), "Force");

    // Cancel: no connection attempt.
    window->ConnectButton(0);
    // One question is asked, and with no answer queued nothing is requested.
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0], "Disconnect 1234 from 10.0.0.9 ?");
    // Neither exclusive flag may be set after a refused question.
    EXPECT_EQ(red1.flags & (NxtProtocol::WANT_EXCLUSIVE | NxtProtocol::WANT_EXCLUSIVE_FORCE), 0u);

    // OK: exclusive use is asked for with force, not the plain request that the
    // other station's hold refuses. (Taking a held module for real is in the field test.)
    prompt.answers.push_back(Prompt::Answer::Ok);
    window->ConnectButton(0);
    ASSERT_EQ(prompt.asked.size(), 2);
    EXPECT_EQ(prompt.asked[1], "Disconnect 1234 from 10.0.0.9 ?");
    // After Ok, only the force flag is set. The plain WANT_EXCLUSIVE bit must stay clear.
    EXPECT_NE(red1.flags & NxtProtocol::WANT_EXCLUSIVE_FORCE, 0u);
    EXPECT_EQ(red1.flags & NxtProtocol::WANT_EXCLUSIVE, 0u);
    // Clear the flags so the next checks see only the connection state.
    red1.flags = 0;

    // heldByOther is still true here, yet connected wins: the caption is Disconnect.
    red1.connected = true;
    window->UpdateControls();
    EXPECT_EQ(text(117), "Disconnect");
    red1.connected = false;
}

// MatchOver lasts until Connect has been pressed on every position whose matchOver flag is set.
// Positions without the flag do not count.
TEST_F(MainWindowControls, ConnectOrDisconnectOnEveryConnectedPositionEndsMatchOver)
{
    setPeriods(false, true);
    for (int t = 0; t < 4; ++t)
        setTeam(t, QString::number(1000 + t));
    window->UpdateControls();
    // withoutTeams skips the no-teams question, as if the operator had answered Ok.
    StartRequest noStatusYet;
    noStatusYet.withoutTeams = true; // the operator's Ok
    window->matchClock().StartMatch(noStatusYet);
    // One tick starts the match, then tick(4, 60000) runs the teleop-only match to its end.
    tick();
    tick(4, 60000);
    ASSERT_EQ(window->matchClock().phase(), MatchPhase::MatchOver);
    // As if positions 1 and 3 had been connected at the end.
    window->teamEntry(1).matchOver = true;
    window->teamEntry(3).matchOver = true;

    // One of the two marked positions is done, so the phase does not change yet.
    window->ConnectButton(1);
    EXPECT_EQ(window->matchClock().phase(), MatchPhase::MatchOver);
    window->ConnectButton(0); // was not connected at the end: changes nothing
    EXPECT_EQ(window->matchClock().phase(), MatchPhase::MatchOver);
    // The last marked position is handled, so the clock goes back to Idle and leaves the end game.
    window->ConnectButton(3);
    EXPECT_EQ(window->matchClock().phase(), MatchPhase::Idle);
    EXPECT_FALSE(window->matchClock().inEndGame());
}

// Remove All Teams, answered Yes, empties every team box and entry, returns a MatchOver clock to
// Idle, and clears the edited-teams flag.
TEST_F(MainWindowControls, RemoveAllTeamsClearsPositionsAndEndsMatchOver)
{
    setPeriods(false, true);
    setTeam(0, "1234");
    setTeam(3, "77");
    start();
    tick(4, 60000);
    ASSERT_EQ(window->matchClock().phase(), MatchPhase::MatchOver);
    setTeam(2, "55"); // an edit after the match marks the teams edited

    // Yes answers the Remove all question.
    prompt.answers = {Prompt::Answer::Yes}; // remove them all
    qobject_cast<QPushButton*>(window->control(194))->click();
    EXPECT_EQ(window->matchClock().phase(), MatchPhase::Idle);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(text(168 + t), "");
        EXPECT_EQ(window->teamEntry(t).GetTeamName(), "");
    }
    // takeEditedTeamNumbers fills the array and returns whether an edit was recorded. False shows
    // the flag set by the edit above is gone.
    std::array<QString, 4> numbers;
    EXPECT_FALSE(window->takeEditedTeamNumbers(numbers)) << "the flag is cleared";
}

// Start Match asks before a match with a position that has no linked robot,
// and Remove All Teams before it clears the positions; No does nothing.
TEST_F(MainWindowControls, StartWithoutALinkedRobotAndRemoveAllAskFirst)
{
    using A = Prompt::Answer;
    // One row per button press: which positions have numbers and links, the queued answers, the
    // text expected in the matching question, and whether the action took effect.
    struct Case {
        const char* name;
        int button;
        std::array<bool, 4> teams;  // named positions
        std::array<bool, 4> linked;
        std::deque<A> answers;
        const char* question;       // part of the question asked, or none
        bool done;                  // the match started, the teams were removed
    };
    const std::array<bool, 4> all{true, true, true, true};
    const std::array<bool, 4> none{};
    // An unnamed position counts as unlinked, so "a position left empty" still names Blue Team 2.
    // In the two-unlinked row, Yes answers that question and Ok answers a later prompt. "Nothing
    // to remove" asks nothing, and the boxes are already empty, so done holds.
    const Case cases[] = {
        {"start, Red 2 unlinked, No", 112, all, {true, false, true, true}, {A::No}, "Red Team 2", false},
        {"start, two unlinked, Yes", 112, all, {true, false, true, false}, {A::Yes, A::Ok}, "Red Team 2, Blue Team 2",
         true},
        {"start, a position left empty, No", 112, {true, true, true, false}, {true, true, true, false}, {A::No},
         "Blue Team 2", false},
        {"start, all linked", 112, all, all, {A::Ok}, nullptr, true},
        {"remove all, No", 194, all, none, {A::No}, "Remove all four teams", false},
        {"remove all, Yes", 194, all, none, {A::Yes}, "Remove all four teams", true},
        {"remove all, nothing to remove", 194, none, none, {}, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // No tick may run between setting up the row and clicking.
        window->StopTickTimer();
        for (int t = 0; t < 4; ++t) {
            if (c.teams[static_cast<size_t>(t)])
                setTeam(t, QString::number(1001 + t));
            // Linked here means the entry's connected flag.
            window->teamEntry(t).connected = c.linked[static_cast<size_t>(t)];
        }
        prompt.asked.clear();
        prompt.answers = c.answers;
        qobject_cast<QPushButton*>(window->control(c.button))->click();

        // Only the two questions under test are counted, so other prompts asked on the way do not
        // disturb the check.
        const QStringList mine = prompt.asked.filter(QRegularExpression("No robot is linked|Remove all"));
        if (c.question) {
            ASSERT_EQ(mine.size(), 1);
            EXPECT_TRUE(mine[0].contains(QString::fromLatin1(c.question))) << mine[0].toStdString();
        } else {
            EXPECT_TRUE(mine.isEmpty()) << mine.join('|').toStdString();
        }
        // For Start, done means the clock left Idle. For Remove All, done means Red 1's team box
        // is empty.
        if (c.button == 112)
            EXPECT_EQ(window->matchClock().phase() != MatchPhase::Idle, c.done);
        else
            EXPECT_EQ(text(168).isEmpty(), c.done);
        // Stop the match and unlink every position so the next row starts from Idle.
        window->matchClock().StopMatch();
        for (int t = 0; t < 4; ++t)
            window->teamEntry(t).connected = false;
    }
}

// The question before a match without teams is the window's: asked once,
// before the command goes, and the field starts only on its Ok.
TEST_F(MainWindowControls, StartWithoutAnyTeamIsAskedByTheWindowOnce)
{
    struct Case {
        Prompt::Answer answer;
        bool started;
    };
    // Cancel must leave the clock Idle, while Ok must start it. In both cases the same single
    // question is asked.
    for (const Case& c : {Case{Prompt::Answer::Cancel, false}, Case{Prompt::Answer::Ok, true}}) {
        SCOPED_TRACE(c.started);
        SetUp();
        tick();
        prompt.asked.clear();
        prompt.answers = {c.answer};
        button(112)->click();
        // Comparing the whole list shows the question was asked exactly once.
        EXPECT_EQ(prompt.asked, QStringList{QStringLiteral("No Teams defined.  Ok to start?")});
        EXPECT_EQ(window->matchClock().phase() != MatchPhase::Idle, c.started);
        window->matchClock().StopMatch();
    }
}

// Details is enabled only for a connected position. A written logo marks its caption in a caution
// colour until the details dialog is closed.
TEST_F(MainWindowControls, DetailsFollowsConnectionAndTheNewLogo)
{
    setTeam(2, "42");
    window->UpdateControls();
    EXPECT_FALSE(enabled(131));
    TeamEntry& blue1 = window->teamEntry(2);
    blue1.connected = true;
    // logoWritten is the mark that turns the caption to the caution colour.
    blue1.logoWritten = true;
    window->UpdateControls();
    EXPECT_TRUE(enabled(131));
    const QColor caution = window->control(131)->palette().color(QPalette::ButtonText);
    // Equal red and green, no blue and a nonzero level: a yellow shade of any brightness passes.
    EXPECT_TRUE(caution.red() == caution.green() && caution.red() > 0 && caution.blue() == 0)
        << "a shade of the caution colour (65535 packed: red 255, green 255), dark enough to read: "
        << caution.name().toStdString();

    // Opening the details dialog and closing it clears the mark. It opens
    // beside the window, which stays usable; pressed again, the same one comes up.
    window->ShowDetails(2);
    // The dialog is a child of the window, so findChild finds it.
    auto* dialog = window->findChild<CNXTInformation*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A second ShowDetails for the same position brings up the existing dialog; the count check
    // below shows none is added.
    window->ShowDetails(2);
    EXPECT_EQ(window->findChildren<CNXTInformation*>().size(), 1);
    // Accepting the dialog clears the position's logo mark, and the next UpdateControls drops the
    // colour.
    dialog->accept();
    EXPECT_FALSE(blue1.logoWritten);
    window->UpdateControls();
    EXPECT_NE(window->control(131)->palette().color(QPalette::ButtonText), caution);
    blue1.connected = false;
}

// Accepting the team list with nothing selected (index -1) keeps the number already typed for Red
// 2.
TEST_F(MainWindowControls, ChooseWithoutASelectionChangesNothing)
{
    setTeam(1, "88");
    whenModal<CSelectTeam>([](CSelectTeam& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Teams Found");
        EXPECT_EQ(dialog.selectedIndex(), -1);
        dialog.accept();
    });
    window->ChooseModule(1);
    EXPECT_EQ(text(169), "88");
    EXPECT_EQ(window->teamEntry(1).GetTeamName(), "88");
}

// The discovery list is filled by hear(). A free module is listed first and can be selected, while
// a module listed as in use cannot be; moving to it leaves the earlier selection in place.
TEST_F(MainWindowControls, ChooseBindsTheSelectedModule)
{
    // SetUp reads this flag, so it must run again after the flag is set.
    withDiscovery = true;
    SetUp();
    ASSERT_NE(app->nxtDiscovery(), nullptr);
    hear("NXT1234", "00:04:A3:00:00:01", "10.0.0.11");
    hear("NXT77", "00:04:A3:00:00:02", "10.0.0.12", 5);
    whenModal<CSelectTeam>([](CSelectTeam& dialog) {
        CListBoxST* list = dialog.list();
        ASSERT_EQ(list->count(), 2);
        list->setCurrentRow(0);
        // The free module's line begins with a space and gives the number without the NXT prefix,
        // followed by its address.
        EXPECT_EQ(list->currentItem()->text(), " 1234 - 10.0.0.11") << "free modules first";
        EXPECT_EQ(dialog.selectedIndex(), 0);
        list->setCurrentRow(1); // "77 - ... In Use": cannot be chosen, the choice stays
        EXPECT_EQ(dialog.selectedIndex(), 0);
        dialog.accept();
    });
    // Binding Blue 1 (position 2) copies the number into its box (170), and the address and list
    // index into its entry.
    window->ChooseModule(2);
    EXPECT_EQ(text(170), "1234");
    EXPECT_EQ(window->teamEntry(2).moduleAddress, "10.0.0.11");
    EXPECT_EQ(window->teamEntry(2).discoveryIndex, 0);

    // Held from this PC by position 2: the list says so.
    hear("NXT1234", "00:04:A3:00:00:01", "10.0.0.11", 4);
    // The text for a module held by this station has a second line after \r\n.
    whenModal<CSelectTeam>([](CSelectTeam& dialog) {
        QStringList texts;
        for (int row = 0; row < dialog.list()->count(); ++row)
            texts << dialog.list()->item(row)->text();
        EXPECT_TRUE(texts.contains("1234 - 10.0.0.11\r\nAlready connected to by this FCS"))
            << texts.join('|').toStdString();
        // Rejecting leaves Red 1's box untouched, and it is still empty.
        dialog.reject();
    });
    window->ChooseModule(0);
    EXPECT_EQ(text(168), "");

    // Closing the window stops the list's notices to it.
    window->close();
    // A notice after the window has closed must reach nothing. The test passes if processing
    // events does not fail.
    hear("NXT5", "00:04:A3:00:00:03", "10.0.0.13");
    QApplication::processEvents();
}

// Accepting Configuration ends MatchOver, rewrites the cleared summary, and takes the joystick
// frequency and password from the preferences.
TEST_F(MainWindowControls, ConfigurationOkEndsMatchOverAndRewritesTheSummary)
{
    setPeriods(false, true);
    start();
    tick(4, 60000);
    ASSERT_EQ(window->matchClock().phase(), MatchPhase::MatchOver);
    // A frequency of 20 per second gives a 1000 / 20 = 50 ms tick period, as checked below.
    app->prefs().joystickFrequency = 20;
    // Clearing the summary first shows that the accept really rewrote it.
    qobject_cast<QPlainTextEdit*>(window->control(192))->clear();
    whenModal<CConfiguration>([](CConfiguration& dialog) {
        // Control 1 of the dialog is the button whose click must count as Ok for this test.
        qobject_cast<QPushButton*>(dialog.control(1))->click();
    });
    window->OpenConfiguration();
    EXPECT_EQ(window->matchClock().phase(), MatchPhase::Idle);
    EXPECT_EQ(text(192), "Teleop Only: 2:00");
    EXPECT_EQ(window->tickPeriodMs(), 50) << "1000 / 20";
    EXPECT_EQ(window->passwordCopy(), app->prefs().password);
}

TEST_F(MainWindowControls, EnterAndEscapeDoNothing)
{
    window->show();
    // Return, Enter and Escape sent to the window must not close or hide it.
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &press);
        EXPECT_TRUE(window->isVisible()) << key;
    }
    // Nor do they, or Space, press Start Match when it has the focus.
    setTeam(0, "1001");
    // Red 1 is named and the others are unlinked, so a real press of Start would ask the
    // unlinked-robot question. An empty prompt list proves no press happened.
    auto* start = window->control(112);
    start->setFocus();
    prompt.asked.clear();
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space}) {
        QTest::keyClick(start, static_cast<Qt::Key>(key));
        EXPECT_EQ(window->matchClock().phase(), MatchPhase::Idle) << key;
    }
    EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join('|').toStdString();
    window->hide();
}

// With one screen the display opens as a window. The second click hides it and puts the caption
// back.
TEST_F(MainWindowControls, TimerDisplayButtonOpensAndHidesTheDisplay)
{
    qobject_cast<QPushButton*>(window->control(190))->click();
    ASSERT_NE(window->timerDisplay(), nullptr) << "one screen: a window";
    EXPECT_EQ(text(190), "Close Timer");
    // A team typed now reaches the open display.
    setTeam(0, "1234");
    qobject_cast<QPushButton*>(window->control(190))->click();
    EXPECT_EQ(text(190), "Timer Display");
    EXPECT_EQ(window->displayHost().state(), CTimerDisplayHost::State::WindowedHidden);
}

TEST_F(MainWindowControls, HandledModulePageRedrawsTheTeamOnlyOnAnOpenDisplay)
{
    setTeam(1, "1234");
    TeamEntry& red2 = window->teamEntry(1);
    // setTeam must have installed the pageHandled callback; the ASSERT stops the test before an
    // empty callback is called.
    ASSERT_TRUE(red2.pageHandled);
    red2.displayDirty = true;
    red2.pageHandled(red2);
    // With no display open, the callback leaves displayDirty set so the change is drawn later.
    EXPECT_TRUE(red2.displayDirty) << "no display: the change waits";

    // Once the display is open, the same callback draws the team and clears the flag.
    window->ToggleTimerDisplay();
    ASSERT_NE(window->timerDisplay(), nullptr);
    red2.pageHandled(red2);
    EXPECT_FALSE(red2.displayDirty);
}

// Growing the window by 200 by 100 must keep Red 1's E-Stop at the same distance from the right
// edge and About at the same distance from the bottom. The status label must absorb most of the
// added width.
TEST_F(MainWindowControls, LayoutKeepsTheButtonsOnTheRightAndBottomWhenGrown)
{
    window->resize(window->minimumSize());
    window->show();
    QApplication::processEvents();
    // Widget rectangles in the window's coordinates, so gaps can be measured against its width and
    // height.
    auto inWindow = [this](int id) {
        QWidget* w = window->control(id);
        return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size());
    };
    const int estopGap = window->width() - inWindow(172).right();
    const int statusWidth = inWindow(177).width();
    const int aboutGap = window->height() - inWindow(121).bottom();
    window->resize(window->width() + 200, window->height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(window->width() - inWindow(172).right(), estopGap) << "the E-Stop keeps its place at the right";
    // At least 150 of the 200 added pixels must go to Red 1's status label.
    EXPECT_GE(inWindow(177).width(), statusWidth + 150) << "the status text takes most of the width";
    EXPECT_EQ(window->height() - inWindow(121).bottom(), aboutGap) << "the lower buttons keep to the bottom";
    window->hide();
}

// The window as the operator sees it on a laptop and on a full-HD screen:
// every control inside the window, nothing overlapping within a position's
// row, no caption cut short, the E-Stops tall enough to hit at once, a
// position's four-line status whole, and the four positions taking most of
// the height.
TEST_F(MainWindowControls, TheWindowFillsItsSizeFromTheDefaultToFullHd)
{
    struct Case {
        const char* name;
        QSize size;
    };
    // An invalid QSize leaves the window at its default size. The full-HD row resizes it first.
    const Case cases[] = {{"default", QSize()}, {"full HD", QSize(1920, 1080)}};
    // No tick runs, so the captions and statuses stay as set here.
    window->StopTickTimer();
    // The longest caption a position's Connect button shows.
    window->teamEntry(0).connected = true;
    // The connected entry makes Red 1's Connect button show "Disconnect", the longest caption it
    // can have.
    window->UpdateControls();
    ASSERT_EQ(text(117), "Disconnect");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.size.isValid())
            window->resize(c.size);
        window->show();
        QApplication::processEvents();
        const QRect client = window->QWidget::rect();
        if (c.size.isValid()) {
            ASSERT_EQ(window->size(), c.size);
        }
        auto inWindow = [this](QWidget* w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
        // Only buttons visible in the window are checked. Each must lie inside the client area and
        // be at least as wide as its minimum size hint.
        for (QPushButton* b : window->findChildren<QPushButton*>()) {
            if (!b->isVisibleTo(window.get()))
                continue;
            SCOPED_TRACE(b->text().toStdString());
            EXPECT_TRUE(client.contains(inWindow(b))) << "inside the window";
            EXPECT_GE(b->width(), b->minimumSizeHint().width()) << "the caption is not cut";
        }
        for (int t = 0; t < 4; ++t) {
            SCOPED_TRACE(t);
            // The E-Stop buttons must be at least 48 pixels tall in both sizes.
            EXPECT_GE(window->control(172 + t)->height(), 48);
            std::vector<QRect> row;
            for (int id : {168 + t, 117 + t, 177 + t, 133 + t, 129 + t, 172 + t})
                row.push_back(inWindow(window->control(id)));
            // All 15 pairs of the row's six widgets must be disjoint.
            for (size_t a = 0; a < row.size(); ++a)
                for (size_t b = a + 1; b < row.size(); ++b)
                    EXPECT_FALSE(row[a].intersects(row[b])) << a << " overlaps " << b;
            // Red 1 at the top to Blue 2 at the bottom.
            if (t > 0) {
                // 171 + t is the E-Stop of the position above, so each position's row sits lower
                // than the previous one.
                EXPECT_GT(inWindow(window->control(172 + t)).top(), inWindow(window->control(171 + t)).bottom());
            }
        }
        EXPECT_GE(window->control(176)->height(), 48) << "E-Stop All";
        EXPECT_GE(window->control(260)->height(), client.height() / 2) << "the positions take most of the height";
        EXPECT_GE(window->control(177)->width(), client.width() / 4) << "the status texts take the width";
        // An E-stopped robot's status (Ctrl+1 to Ctrl+4) is four lines, each whole.
        for (int t = 0; t < 4; ++t) {
            auto* status = static_cast<QLabel*>(window->control(177 + t));
            const QString shown = status->text();
            // A four-line status with \r\n breaks, set only for this check; the text shown before
            // is restored afterwards.
            status->setText(QStringLiteral("**Disabled**\r\nNo Teleop Program\r\nNXT: 8.200V\r\nBatt: 12.100V"));
            EXPECT_GE(status->contentsRect().height(), 4 * status->fontMetrics().lineSpacing()) << "status " << t;
            // heightForWidth covers word wrap, so a line wrapped at the label's width must still
            // fit.
            EXPECT_GE(status->height(), status->heightForWidth(status->width())) << "status " << t;
            status->setText(shown);
        }
        // Only the status bar below them.
        EXPECT_LE(client.bottom() - inWindow(window->control(121)).bottom(), 16 + window->control(280)->height())
            << "the lower buttons at the bottom";
        window->hide();
    }
    // The fonts grow with the screen.
    window->show();
    // Start from the minimum size so the font grows measurably, by more than 1.3 times, at full
    // HD.
    window->resize(window->minimumSize());
    QApplication::processEvents();
    const qreal small = window->control(177)->font().pointSizeF();
    window->resize(1920, 1080);
    QApplication::processEvents();
    EXPECT_GT(window->control(177)->font().pointSizeF(), small * 1.3);
    window->hide();
    // Unlink Red 1 again once the size checks are done.
    window->teamEntry(0).connected = false;
}

} // namespace

namespace {

// A match loaded into the boxes is not an operator's edit: "Modified match"
// is written only when the numbers differ from what was loaded.
TEST_F(MainWindowControls, ModifiedMatchOnlyWhenTheOperatorChangedATeam)
{
    // Each case loads the same match, applies an edit, starts, then searches the debug log.
    // "Modified match" must appear only when a box differs from the loaded number.
    struct Case {
        const char* what;
        std::function<void(MainWindowControls&)> edit;
        bool modified;
    };
    const Case cases[] = {
        {"loaded, untouched", [](MainWindowControls&) {}, false},
        {"a team typed in", [](MainWindowControls& f) { f.setTeam(2, "55"); }, true},
        {"typed and typed back", [](MainWindowControls& f) { f.setTeam(2, "55"); f.setTeam(2, "1003"); }, false},
    };
    for (const Case& c : cases) {
        SetUp();
        // Match "7" has teams 1001 and 1002 for Red 1 and Red 2, and 1003 and 1004 for Blue 1 and
        // Blue 2. Typing 1003 back into position 2 restores the loaded value.
        app->matchList().AddMatch("7", 1, "1001", "1002", {}, "1003", "1004", {}, {});
        app->matchList().SetCurrentIndex(0);
        // LoadCurrentMatch fills the four boxes, and that fill must not count as an edit.
        window->LoadCurrentMatch();
        c.edit(*this);
        start();
        // Flush so the log file holds every line before it is read.
        app->debugLog().Flush();
        QFile log(app->debugLog().filePath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        ASSERT_TRUE(text.contains("Start Match Requested")) << c.what;
        EXPECT_EQ(text.contains("Modified match"), c.modified) << c.what << "\n" << text.toStdString();
    }
}

} // namespace

namespace {

// The program on fakes, for the main window's status bar.
struct MainWindowStatusBar : ::testing::Test {
    // The constructor body runs after every member, app included, has been built. The variable is
    // set before each test calls Initialise.
    MainWindowStatusBar() { qputenv("TERVANA_NO_STARTUP_DIALOGS", "1"); }

    // Members are declared before app, which takes references to them. They are built first and
    // destroyed after it.
    TempFolders temp;
    FakeClock clock;
    FixedWallClock wall;
    MemorySettingsStore store;
    RecordingSound sound;
    ScriptedPrompt prompt;
    CTervoFCSApp app{CTervoFCSApp::Platform{clock, wall, store, sound, prompt, temp.folders(), "FIELD1"}};
};

// Another program holds the discovery port: the status bar says so while it
// lasts, the port is tried again, and the bar clears once it is bound.
TEST_F(MainWindowStatusBar, DiscoveryPortTakenIsShownUntilItIsBound)
{
    // Only this one loopback address is bound, so the test does not touch the machine's other
    // interfaces.
    const char* kListen = "127.0.0.70";
    // This UDP socket holds the discovery port, which makes the application's bind fail.
    int holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in port{};
    port.sin_family = AF_INET;
    port.sin_port = htons(30303);
    inet_pton(AF_INET, kListen, &port.sin_addr);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&port), sizeof port), 0) << std::strerror(errno);

    // Discovery listens and sends requests only on the held address and retries the bind every 200
    // ms, so it succeeds soon after the holder is closed.
    app.setDiscoveryFactory([kListen](LogSink& log, const CommandLine&) {
        DiscoveryOptions options;
        options.listenAddresses = {QString::fromLatin1(kListen)};
        options.requestTargets = {QString::fromLatin1(kListen)};
        options.portRetryMs = 200;
        return std::make_unique<CNXTDiscovery>(log, options);
    });
    ASSERT_TRUE(app.Initialise({"tervofcs"}));
    CCompetition window(app);
    // No ticks: only the discovery retry and the status bar are tested.
    window.StopTickTimer();
    auto* bar = qobject_cast<QStatusBar*>(window.control(280));
    ASSERT_NE(bar, nullptr);
    // Process events in 20 ms slices until the condition holds or 5 s pass, then return the final
    // check.
    auto pumpUntil = [](const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    const QString busy = QStringLiteral("Discovery port 30303 is in use by another program on 127.0.0.70");
    // startsWith leaves room for more text after the fixed part of the message.
    ASSERT_TRUE(pumpUntil([&] { return bar->currentMessage().startsWith(busy); }))
        << "status bar: " << bar->currentMessage().toStdString();
    QFile log(app.debugLog().filePath());
    // Closing and reopening the log reads the whole file from the start each time. The count is -1
    // if it cannot be opened.
    auto logged = [&log, this](const QByteArray& text) {
        // The log's lines are written by its writer thread: read what it has taken.
        app.debugLog().Flush();
        log.close();
        return log.open(QIODevice::ReadOnly) ? static_cast<int>(log.readAll().count(text)) : -1;
    };
    // The bind is retried repeatedly, but the busy message is logged only once.
    EXPECT_EQ(logged(busy.toLatin1()), 1) << "the debug log has it once";

    ::close(holder);
    // Once the holder is closed, a retry binds and the bar's message is cleared.
    ASSERT_TRUE(pumpUntil([&] { return bar->currentMessage().isEmpty(); }))
        << "status bar: " << bar->currentMessage().toStdString();
    // The first listener, index 0, ends up on port 30303.
    EXPECT_EQ(app.nxtDiscovery()->GetListenerPort(0), 30303);
    EXPECT_EQ(logged("Discovery port 30303 bound"), 1);
    // Later retries do not add the busy message again.
    EXPECT_EQ(logged(busy.toLatin1()), 1) << "not said again";
}

// The field monitor at the status bar's right: where it listens, its viewers
// (an open connection is one) and those it dropped.
TEST_F(MainWindowStatusBar, ShowsTheFieldMonitor)
{
    // --monitor gives the address and port on which the field monitor listens.
    ASSERT_TRUE(app.Initialise({"tervofcs", "--monitor", "127.0.0.71:18088"}));
    ASSERT_NE(app.monitor(), nullptr) << "the monitor listens";
    CCompetition window(app);
    window.StopTickTimer();
    // The status bar is a MainStatusBar, whose monitorText shows the monitor's address, viewer
    // count and dropped count.
    const auto* bar = qobject_cast<MainStatusBar*>(window.control(280));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->monitorText(), QStringLiteral("Field monitor 127.0.0.71:18088: 0 viewers, 0 dropped"));

    // A plain TCP connection to the monitor counts as one viewer.
    const int viewer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in monitor{};
    monitor.sin_family = AF_INET;
    monitor.sin_port = htons(18088);
    inet_pton(AF_INET, "127.0.0.71", &monitor.sin_addr);
    ASSERT_EQ(::connect(viewer, reinterpret_cast<sockaddr*>(&monitor), sizeof monitor), 0) << std::strerror(errno);
    QElapsedTimer t;
    t.start();
    const QString one = QStringLiteral("Field monitor 127.0.0.71:18088: 1 viewer, 0 dropped");
    // Wait up to 5 s for the count to change. The text then uses the singular "viewer".
    while (bar->monitorText() != one && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(bar->monitorText(), one);
    ::close(viewer);
}

} // namespace
