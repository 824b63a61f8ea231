// The operator's slips during a match on a simulated field in private network
// namespaces, with the real main window (offscreen) on a fake clock moved tick
// by tick: a digit typed into a team box, Disconnect, Choose and the close box.
// What matters is what the robots receive, read from their wire logs.

#include "fcs/app/SelectTeam.h"
#include "fcs/controls/ListBoxST.h"
#include "tests/support/FieldWindow.h"
#include "tests/support/WhenModal.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using FieldWire::ControlMessages;
using FieldWire::StoppedAfterDriving;
// The tests play a match on a field of five simulated robots, with autonomous off and a 300-second
// tele-operated period, so that a Start click leads straight to TeleopRunning. Each test links
// every position, makes one operator slip, runs 60 ticks and checks the robots' wire logs.
// wire(i).commands grows as the robot is sent messages, so a size taken before the ticks marks
// where counting starts. Index kSpare is the fifth robot, which only the Choose test drives.
constexpr int kSpare = 4; // a fifth module, in no match

class OperatorSafetyField : public FieldWindow {
protected:
    void SetUp() override
    {
        Options options = FieldOptions();
        options.matchSettings = [](MatchSettings& settings) {
            settings.autonomousEnabled = false;
            settings.teleopSeconds = 300;
        };
        Field shape;
        // Four match positions plus the spare module at index kSpare.
        shape.robots = 5;
        ASSERT_NO_FATAL_FAILURE(OpenFieldWindow(shape, options));
    }

    // A tele-operated match, every robot switched to its program and driven.
    void startTeleop()
    {
        button(112)->click();
        // Both waits give up after 400 ticks, and the ASSERT then stops the test.
        ASSERT_TRUE(tickUntil([this] { return window->matchClock().phase() == MatchPhase::TeleopRunning; }, 400));
        ASSERT_TRUE(tickUntil([this] { return allDriven(5); }, 400)) << "robots not driven";
    }
};

TEST_F(OperatorSafetyField, ADigitTypedIntoATeamBoxMidMatchDropsNoRobotAndNoRow)
{
    ASSERT_NO_FATAL_FAILURE(linkAll());
    ASSERT_NO_FATAL_FAILURE(startTeleop());
    auto* blue1 = qobject_cast<QLineEdit*>(window->control(170));
    blue1->setFocus();
    // Typing a digit and erasing it gives "1003" even in an editable box, so the text check alone
    // proves little; the robot-side checks below carry the test.
    QTest::keyClicks(blue1, QStringLiteral("5"));
    QTest::keyClick(blue1, Qt::Key_Backspace);
    EXPECT_EQ(blue1->text(), "1003");

    const size_t before = wire(2).commands.size();
    for (int i = 0; i < 60; ++i)
        tick();
    EXPECT_TRUE(window->teamEntry(2).connected);
    // At least 50 control messages in 60 ticks means the robot kept being driven.
    EXPECT_GE(ControlMessages(wire(2).commands, before, 0), 50) << "Blue Team 1 still driven";
    EXPECT_EQ(wire(2).connections, 1) << "its link was never dropped";

    button(160)->click(); // Stop Match
    // One row per match position; the spare has no row.
    ASSERT_TRUE(tickUntil([this] { return csvRows().size() == 4; }, 300)) << csvRows().join('\n').toStdString();
}

TEST_F(OperatorSafetyField, DisconnectMidMatchAsksStopsThatRobotFirstAndTheOthersPlayOn)
{
    ASSERT_NO_FATAL_FAILURE(linkAll());
    ASSERT_NO_FATAL_FAILURE(startTeleop());
    // The answer is queued before the click because the question is asked and answered inside the
    // click.
    prompt.answers.push_back(Prompt::Answer::Yes);
    button(118)->click(); // Red Team 2: Disconnect
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_FALSE(window->teamEntry(1).connected);

    EXPECT_TRUE(waitFor([this] { return StoppedAfterDriving(wire(1).commands); })) << "the robot was stopped";
    // This is a snapshot taken once the stop has arrived; any later growth would be a message sent
    // after the disconnect.
    const std::vector<QByteArray> red2 = wire(1).commands;

    const size_t others = wire(0).commands.size();
    for (int i = 0; i < 60; ++i)
        tick();
    EXPECT_EQ(wire(1).commands.size(), red2.size()) << "nothing more for the disconnected robot";
    EXPECT_EQ(wire(1).connections, 1) << "not linked again during the match";
    EXPECT_GE(ControlMessages(wire(0).commands, others, 0), 50) << "Red Team 1 still driven";

    button(160)->click();
    ASSERT_TRUE(tickUntil([this] { return csvRows().size() == 4; }, 300)) << csvRows().join('\n').toStdString();
    // Red Team 2's row is still written, exactly once.
    EXPECT_EQ(csvRows().filter("\"1002\"").size(), 1);
}

TEST_F(OperatorSafetyField, ChooseDrivesTheChosenModuleAloneFromTheNextTick)
{
    ASSERT_NO_FATAL_FAILURE(linkAll());
    // Red Team 1 chooses the spare module while the clock ticks between matches.
    ASSERT_TRUE(tickUntil([this] { return app->nxtDiscovery()->FindByName(QStringLiteral("1005")) >= 0; }));
    whenModal<CSelectTeam>([](CSelectTeam& dialog) {
        CListBoxST* list = dialog.list();
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text().contains("1005"))
                list->setCurrentRow(row);
        dialog.accept();
    });
    window->ChooseModule(0);
    // This is taken after the choice, so anything the old module gets from here on counts against
    // it.
    const size_t oldBefore = wire(0).commands.size();
    EXPECT_EQ(qobject_cast<QLineEdit*>(window->control(168))->text(), "1005");
    EXPECT_EQ(window->teamEntry(0).moduleAddress, NetnsField::robotAddress(kSpare));

    ASSERT_NO_FATAL_FAILURE(linkAll());
    // The new module is linked before Start, with up to 600 ticks for the clock's team summary to
    // reach that value.
    ASSERT_TRUE(tickUntil([this] { return window->matchClock().TeamStatusSummary() == 3; }, 600));
    button(112)->click();
    ASSERT_TRUE(tickUntil([this] { return window->matchClock().phase() == MatchPhase::TeleopRunning; }, 400));
    for (int i = 0; i < 60; ++i)
        tick();
    EXPECT_GE(ControlMessages(wire(kSpare).commands, 0, 0), 50) << "the chosen module is driven";
    EXPECT_EQ(ControlMessages(wire(0).commands, oldBefore), 0) << "the module chosen away from gets nothing";
    // The match is stopped on the clock, and no rows are checked.
    window->matchClock().StopMatch();
}

TEST_F(OperatorSafetyField, TheCloseBoxMidMatchAsksAndYesStopsEveryRobotAndWritesAbortedRows)
{
    ASSERT_NO_FATAL_FAILURE(linkAll());
    ASSERT_NO_FATAL_FAILURE(startTeleop());
    // Shown first, so that isVisible() afterwards says whether the close went through.
    window->show();
    prompt.answers.push_back(Prompt::Answer::Yes);
    window->close();
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_FALSE(window->isVisible());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(waitFor([this, i] { return StoppedAfterDriving(wire(i).commands); })) << "robot " << i;
    // The rows are read with no ticks in between, so the aborted rows must already exist when
    // close() returns.
    const QStringList rows = csvRows();
    ASSERT_EQ(rows.size(), 4);
    for (const QString& row : rows)
        EXPECT_TRUE(row.contains(",\"Aborted\",")) << row.toStdString();
}

}
