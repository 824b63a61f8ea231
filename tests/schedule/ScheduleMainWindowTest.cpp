/*
 * Drives the main window through FakePlatformWindow: start opens the program with command-line
 * arguments, and text and control reach its widgets by number. A handler for a modal dialog is
 * armed with whenModal before the call that opens the dialog, and its polling timer then acts
 * while that call waits for the dialog to close. The tests cover an empty schedule and a matches
 * file played in order, including the choice of two teams from alliances of three. They also cover
 * OK and Cancel in the Setup Matches dialog, and a block password that reaches the preferences,
 * the configuration dialog and a module's HTTP request.
 */
#include "fcs/app/Competition.h"
#include "fcs/app/Configuration.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/link/ModulePages.h"
#include "fcs/link/NxtProtocol.h"
#include "fcs/link/TeamEntry.h"
#include "fcs/schedule/AllianceAssignment.h"
#include "fcs/schedule/SetupMatches.h"
#include "tests/link/FakeHttpClient.h"
#include "tests/link/SimRobot.h"
#include "tests/support/FakePlatformWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// Handles the next modal dialog of type T (closing any other modal dialog
// that turns up first); gives up after two seconds.
template <typename T>
void whenModal(std::function<void(T&)> handle)
{
    // Both objects live on the heap because the lambda outlives this function. Each way out stops
    // the timer, schedules its deletion and deletes the elapsed timer.
    auto* poll = new QTimer;
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(poll, &QTimer::timeout, [poll, elapsed, handle] {
        QWidget* modal = QApplication::activeModalWidget();
        // The timer is stopped before handle runs, so the clicks inside the handler cannot trigger
        // this lambda a second time.
        if (auto* dialog = qobject_cast<T*>(modal)) {
            poll->stop();
            poll->deleteLater();
            delete elapsed;
            handle(*dialog);
            return;
        }
        // Any other dialog is rejected so that the wanted one can appear, but a CCompetition modal
        // is left open.
        if (auto* other = qobject_cast<QDialog*>(modal); other && !qobject_cast<CCompetition*>(modal))
            other->reject();
        // After two seconds a failure is recorded and polling ends, rather than the test waiting
        // forever.
        if (elapsed->elapsed() > 2000) {
            poll->stop();
            poll->deleteLater();
            delete elapsed;
            ADD_FAILURE() << "no modal dialog appeared";
        }
    });
    poll->start(5);
}

class MainWindowSchedule : public FakePlatformWindow {
protected:
    // The program as started with these arguments, with no module list.
    void start(const QStringList& arguments = {}) { ASSERT_NO_FATAL_FAILURE(Open(AsStarted(arguments))); }
    // Team boxes in the order red 1, red 2, blue 1, blue 2, as file line "1,7,23,456,1234" shows
    // up as 0007, 0023, 0456, 1234.
    QStringList teams() { return {text(168), text(169), text(170), text(171)}; }
    // The on-deck labels: match title, "Red:", red teams, "Blue:", blue teams.
    QStringList onDeck() { return {text(191), text(235), text(233), text(238), text(234)}; }
    static QString fixture(const char* name)
    {
        // Fixtures are found below the source directory named by TERVANA_SOURCE_DIR.
        return QDir(qEnvironmentVariable("TERVANA_SOURCE_DIR"))
            .filePath(QStringLiteral("tests/schedule/data/") + QLatin1String(name));
    }

};

TEST_F(MainWindowSchedule, WithoutASchedule)
{
    start();
    EXPECT_EQ(text(195), "No Active Match");
    EXPECT_EQ(onDeck(), (QStringList{"No Matches Remaining", "", "", "", ""}));
    EXPECT_TRUE(teams().join("").isEmpty());
    EXPECT_TRUE(window->control(187)->isEnabled());
    EXPECT_TRUE(window->control(189)->isEnabled());
    // Control 196 is shown only while the active match has alliances of three, as the test below
    // checks.
    EXPECT_TRUE(window->control(196)->isHidden());
    // With nothing scheduled, moving on leaves the window with no active match.
    window->LoadOnDeck();
    EXPECT_EQ(text(195), "No Active Match");
}

TEST_F(MainWindowSchedule, MatchesFilePlaysMatchAfterMatch)
{
    // The spreadsheet fixture loads seven matches without a single prompt.
    start({"--matches", fixture("spreadsheet.csv")});
    EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join('|').toStdString();
    EXPECT_EQ(app->matchList().GetCount(), 7);
    EXPECT_EQ(text(195), "Match 1");
    EXPECT_EQ(teams(), (QStringList{"0007", "0023", "0456", "1234"}));
    EXPECT_EQ(onDeck(), (QStringList{"Match 2", "Red:", "0012,0034", "Blue:", "0056,0078"}));

    window->LoadOnDeck();
    EXPECT_EQ(text(195), "Match 2");
    EXPECT_EQ(teams(), (QStringList{"0012", "0034", "0056", "0078"}));
    window->LoadOnDeck();
    window->LoadOnDeck();
    EXPECT_EQ(text(195), "Match 4");
    EXPECT_EQ(onDeck(), (QStringList{"Match 5", "Red:", "0001,0002,0003", "Blue:", "0004,0005,0006"}));

    // Match 5 has alliances of three: the choice is asked for at once.
    whenModal<CAllianceAssignment>([](CAllianceAssignment& dialog) {
        // Button 259 lists the red pair it stands for. Clicking it, then 264, then OK gives the
        // teams checked below.
        EXPECT_EQ(qobject_cast<QAbstractButton*>(dialog.control(259))->text(), "Red1:0002\nRed2:0003");
        QTest::mouseClick(dialog.control(259), Qt::LeftButton);
        QTest::mouseClick(dialog.control(264), Qt::LeftButton);
        QTest::mouseClick(dialog.control(1), Qt::LeftButton);
    });
    window->LoadOnDeck();
    EXPECT_EQ(text(195), "Match 5");
    EXPECT_FALSE(window->control(196)->isHidden());
    EXPECT_EQ(teams(), (QStringList{"0002", "0003", "0004", "0006"}));

    // Cancel keeps the remembered choices and fills the boxes from them.
    whenModal<CAllianceAssignment>([](CAllianceAssignment& dialog) {
        QTest::mouseClick(dialog.control(257), Qt::LeftButton);
        QTest::mouseClick(dialog.control(2), Qt::LeftButton);
    });
    // Control 196 opens the alliance dialog again for the current match.
    QTest::mouseClick(window->control(196), Qt::LeftButton);
    EXPECT_EQ(teams(), (QStringList{"0002", "0003", "0004", "0006"}));

    window->LoadOnDeck();
    EXPECT_TRUE(window->control(196)->isHidden());
    window->LoadOnDeck();
    EXPECT_EQ(text(195), "Match 7");
    EXPECT_EQ(onDeck(), (QStringList{"No Matches Remaining", "", "", "", ""}));
    // Moving on past the last match keeps Match 7 active.
    window->LoadOnDeck();
    EXPECT_EQ(text(195), "Match 7");
}

TEST_F(MainWindowSchedule, SetupMatchesOkReloadsTheLengthsAndTheCurrentMatch)
{
    start();
    const QString path = temp.dir.filePath("block.csv");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The block sets 20 s autonomous and 90 s teleop ahead of four matches, which field 2 of 2
        // splits so that it gets matches 2 and 4.
        file.write("MajorVersion 1\r\nAutonomousPeriod 20\r\nTeleopPeriod 90\r\nEndConfig\r\n"
                   "Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n"
                   "1,1,2,3,4\r\n2,5,6,7,8\r\n3,9,10,11,12\r\n4,13,14,15,16\r\n");
    }
    whenModal<CSetupMatches>([path](CSetupMatches& dialog) {
        // Control 111 is disabled before any file has been loaded.
        EXPECT_FALSE(dialog.control(111)->isEnabled());
        dialog.setFileChooser([path](QWidget*, const FileRequest&) { return path; });
        dialog.setFieldChooser([] { return FieldAllocation{2, 1}; });
        QTest::mouseClick(dialog.control(114), Qt::LeftButton);
        QTest::mouseClick(dialog.control(1), Qt::LeftButton);
    });
    QTest::mouseClick(window->control(187), Qt::LeftButton);

    EXPECT_EQ(app->prefs().autonomousTimeLimit, 20);
    EXPECT_EQ(window->matchClock().settings().autonomousSeconds, 20);
    EXPECT_EQ(window->matchClock().settings().teleopSeconds, 90);
    // 20 s and 90 s are shown as 0:20 and 1:30.
    EXPECT_EQ(text(192), "Autonomous: 0:20\nTeleop: 1:30");
    // Field 2 of 2 starts with its own earliest match, the file's match 2.
    EXPECT_EQ(text(195), "Match 2");
    EXPECT_EQ(teams(), (QStringList{"0005", "0006", "0007", "0008"}));
    EXPECT_EQ(onDeck()[0], "Match 4");
    window->LoadOnDeck();
    EXPECT_EQ(text(195), "Match 4");
    EXPECT_EQ(onDeck()[0], "No Matches Remaining");
}

TEST_F(MainWindowSchedule, SetupMatchesCancelLeavesTheScheduleAndTheBoxes)
{
    start({"--matches", fixture("scoring-server.txt")});
    EXPECT_EQ(text(195), "Match 1");
    whenModal<CSetupMatches>([](CSetupMatches& dialog) {
        QTest::mouseClick(dialog.control(201), Qt::LeftButton);
        QTest::mouseClick(dialog.control(2), Qt::LeftButton);
    });
    // One Ok answer is queued for the prompt this cancel path brings up.
    prompt.answers = {Prompt::Answer::Ok};
    QTest::mouseClick(window->control(187), Qt::LeftButton);
    EXPECT_EQ(app->matchList().GetCount(), 3);
    EXPECT_EQ(text(195), "Match 1");
    EXPECT_EQ(teams(), (QStringList{"0011", "0022", "0033", "0044"}));
}

TEST_F(MainWindowSchedule, BlockPasswordReachesTheLinksAsIfTyped)
{
    start();
    window->StopTickTimer();
    const QString path = temp.dir.filePath("password.csv");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file starts with a UTF-8 byte order mark and ends with a blank line. The password
        // after the spaces loses its trailing space.
        file.write("\xEF\xBB\xBFMajorVersion 1\r\nPassword   field 9 \r\nEndConfig\r\n"
                   "Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n1,1,2,3,4\r\n\r\n");
    }
    // Cancel after the load: the block has changed the password all the same.
    whenModal<CSetupMatches>([path](CSetupMatches& dialog) {
        dialog.setFileChooser([path](QWidget*, const FileRequest&) { return path; });
        dialog.setFieldChooser([] { return FieldAllocation{1, 0}; });
        QTest::mouseClick(dialog.control(114), Qt::LeftButton);
        dialog.table().modified = false;
        QTest::mouseClick(dialog.control(2), Qt::LeftButton);
    });
    QTest::mouseClick(window->control(187), Qt::LeftButton);
    EXPECT_EQ(app->prefs().password, "field 9");
    EXPECT_EQ(window->passwordCopy(), "field 9");

    // The configuration dialog shows it, and its OK keeps it rather than the old one.
    QString shown;
    whenModal<CConfiguration>([&shown](CConfiguration& dialog) {
        shown = qobject_cast<QLineEdit*>(dialog.control(236))->text();
        qobject_cast<QPushButton*>(dialog.control(1))->click();
    });
    window->OpenConfiguration();
    EXPECT_EQ(shown, "field 9");
    EXPECT_EQ(app->prefs().password, "field 9");

    // A position takes exclusive use of its module with it.
    auto http = std::make_shared<FakeHttpClient>();
    TeamEntry& entry = window->teamEntry(0);
    entry.SetHttpClient(http);
    entry.moduleAddress = QStringLiteral("127.0.0.100"); // nothing listens there
    entry.moduleHttpPort = 8080;
    // Requests stay held until release, so the request path can be checked while the worker waits.
    http->hold();
    entry.flags = NxtProtocol::WANT_EXCLUSIVE;
    entry.Update();
    ASSERT_TRUE(http->waitForRequests(1));
    // The password goes into the acquire query percent-encoded.
    EXPECT_EQ(http->paths().value(0), "/tervana/exclusiveUse.cgi?acquire=" + ModulePages::PercentEncode("field 9"));
    entry.Reset();
    http->release();
    // Reset and release let the worker finish; waiting up to three seconds keeps it from outliving
    // the test.
    EXPECT_TRUE(pumpUntil([&] { return !entry.isHttpWorkerRunning(); }, 3000));
}

}
