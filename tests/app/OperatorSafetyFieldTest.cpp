// The operator's slips during a match on a simulated field in private network
// namespaces, with the real main window (offscreen) on a fake clock moved tick
// by tick: a digit typed into a team box, Disconnect, Choose and the close box.
// What matters is what the robots receive, read from their wire logs.

#include "fcs/app/Competition.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/controls/ListBoxST.h"
#include "fcs/link/NxtDiscovery.h"
#include "fcs/app/SelectTeam.h"
#include "fcs/link/TeamEntry.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FieldTicks.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/NetnsField.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TempDir.h"
#include "tests/support/WhenModal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kTickMs = 33;
const QString kPassword = QStringLiteral("field#1");
constexpr int kSpare = 4; // a fifth module, in no match

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A robot's wire log: commands, and the control connections' starts.
struct Wire {
    int connections = 0;
    std::vector<QByteArray> commands; // since the log began
};

Wire readWire(const QString& path)
{
    Wire wire;
    for (const QByteArray& line : readAll(path).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith('#'))
            wire.connections += trimmed.contains(" connected ") ? 1 : 0;
        else
            wire.commands.push_back(QByteArray::fromHex(trimmed.mid(trimmed.indexOf(' ') + 1).replace(" ", "")));
    }
    return wire;
}

bool isControl(const QByteArray& c)
{
    return c.size() == 22 && (quint8(c[0]) & 0x7f) == 0 && c[1] == 0x09;
}

int controlMessages(const std::vector<QByteArray>& commands, size_t from = 0, int stopFlag = -1)
{
    int count = 0;
    for (size_t k = from; k < commands.size(); ++k)
        count += isControl(commands[k]) && (stopFlag == -1 || commands[k][6] == stopFlag) ? 1 : 0;
    return count;
}

// After the last message that drove the robot: a stop, and its program stopped.
bool stoppedAfterDriving(const std::vector<QByteArray>& commands)
{
    size_t lastDriving = 0;
    for (size_t k = 0; k < commands.size(); ++k)
        if (isControl(commands[k]) && commands[k][6] == 0)
            lastDriving = k;
    bool stop = false;
    bool programStopped = false;
    for (size_t k = lastDriving + 1; k < commands.size(); ++k) {
        stop = stop || (isControl(commands[k]) && commands[k][6] == 1);
        programStopped = programStopped || (commands[k].size() == 2 && quint8(commands[k][1]) == 0x01);
    }
    return lastDriving > 0 && stop && programStopped;
}

class OperatorSafetyField : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!NetnsField::Available(why))
            GTEST_SKIP() << why.toStdString();
        qputenv("TERVANA_NO_STARTUP_DIALOGS", "1");
        field = std::make_unique<NetnsField>(5);
        ASSERT_TRUE(field->ok()) << field->error().toStdString();
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(field->StartRobot(i, {"--name", QStringLiteral("NXT%1").arg(1001 + i), "--password", kPassword,
                                              "--teleop-program", "Drive", "--program", "Auto", "--running", "Auto"}))
                << field->error().toStdString();

        QFile matches(temp.dir.filePath("matches.csv"));
        ASSERT_TRUE(matches.open(QIODevice::WriteOnly));
        matches.write("Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n1,1001,1002,1003,1004\r\n");
        matches.close();

        app = std::make_unique<CTervoFCSApp>(
            CTervoFCSApp::Platform{clock, wall, store, sound, prompt, temp.folders(), "FIELD1"});
        app->setDiscoveryFactory([](LogSink& log, const CommandLine&) { return std::make_unique<CNXTDiscovery>(log); });
        ASSERT_TRUE(app->Initialise({"tervofcs", "--matches", matches.fileName()}));
        app->prefs().password = kPassword;
        window = std::make_unique<CCompetition>(*app);
        window->StopTickTimer();
        MatchSettings settings = window->matchClock().settings();
        settings.autonomousEnabled = false;
        settings.teleopSeconds = 300;
        window->matchClock().setSettings(settings);
    }

    void tick(int stepMs = kTickMs) { FieldTicks::Tick(clock, *window, stepMs); }
    bool tickUntil(const std::function<bool()>& done, int maxTicks = 1500, int limitMs = 30000)
    {
        return FieldTicks::TickUntil(done, [this] { tick(); }, maxTicks, limitMs);
    }
    void linkAll()
    {
        ASSERT_TRUE(tickUntil([this] { return FieldTicks::AllConnected(*window); })) << "robots not all linked";
        ASSERT_TRUE(tickUntil([this] { return window->matchClock().TeamStatusSummary() == 3; }, 600))
            << "status summary " << window->matchClock().TeamStatusSummary();
    }
    // A tele-operated match, every robot switched to its program and driven.
    void startTeleop()
    {
        button(112)->click();
        ASSERT_TRUE(tickUntil([this] { return window->matchClock().phase() == MatchPhase::TeleopRunning; }, 400));
        ASSERT_TRUE(tickUntil([this] {
            for (int i = 0; i < 4; ++i)
                if (controlMessages(readWire(field->wireLogPath(i)).commands, 0, 0) < 5)
                    return false;
            return true;
        }, 400)) << "robots not driven";
    }
    QPushButton* button(int id) { return qobject_cast<QPushButton*>(window->control(id)); }
    QStringList csvRows() const
    {
        return FieldTicks::MatchLogRows(temp.dir.filePath("documents/Tervana FCS/MatchLog/JRVMatch.csv"));
    }
    Wire wire(int robot) { return readWire(field->wireLogPath(robot)); }
    // What the robots write takes real time; no ticks meanwhile.
    static bool waitFor(const std::function<bool()>& done, int limitMs = 3000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < limitMs) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(5);
        }
        return done();
    }

    TempFolders temp;
    FakeClock clock;
    FixedWallClock wall;
    MemorySettingsStore store;
    RecordingSound sound;
    ScriptedPrompt prompt;
    std::unique_ptr<NetnsField> field;
    std::unique_ptr<CTervoFCSApp> app;
    std::unique_ptr<CCompetition> window;
};

TEST_F(OperatorSafetyField, ADigitTypedIntoATeamBoxMidMatchDropsNoRobotAndNoRow)
{
    ASSERT_NO_FATAL_FAILURE(linkAll());
    ASSERT_NO_FATAL_FAILURE(startTeleop());
    auto* blue1 = qobject_cast<QLineEdit*>(window->control(170));
    blue1->setFocus();
    QTest::keyClicks(blue1, QStringLiteral("5"));
    QTest::keyClick(blue1, Qt::Key_Backspace);
    EXPECT_EQ(blue1->text(), "1003");

    const size_t before = wire(2).commands.size();
    for (int i = 0; i < 60; ++i)
        tick();
    EXPECT_TRUE(window->teamEntry(2).connected);
    EXPECT_GE(controlMessages(wire(2).commands, before, 0), 50) << "Blue Team 1 still driven";
    EXPECT_EQ(wire(2).connections, 1) << "its link was never dropped";

    button(160)->click(); // Stop Match
    ASSERT_TRUE(tickUntil([this] { return csvRows().size() == 4; }, 300)) << csvRows().join('\n').toStdString();
}

TEST_F(OperatorSafetyField, DisconnectMidMatchAsksStopsThatRobotFirstAndTheOthersPlayOn)
{
    ASSERT_NO_FATAL_FAILURE(linkAll());
    ASSERT_NO_FATAL_FAILURE(startTeleop());
    prompt.answers.push_back(Prompt::Answer::Yes);
    button(118)->click(); // Red Team 2: Disconnect
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_FALSE(window->teamEntry(1).connected);

    EXPECT_TRUE(waitFor([this] { return stoppedAfterDriving(wire(1).commands); })) << "the robot was stopped";
    const std::vector<QByteArray> red2 = wire(1).commands;

    const size_t others = wire(0).commands.size();
    for (int i = 0; i < 60; ++i)
        tick();
    EXPECT_EQ(wire(1).commands.size(), red2.size()) << "nothing more for the disconnected robot";
    EXPECT_EQ(wire(1).connections, 1) << "not linked again during the match";
    EXPECT_GE(controlMessages(wire(0).commands, others, 0), 50) << "Red Team 1 still driven";

    button(160)->click();
    ASSERT_TRUE(tickUntil([this] { return csvRows().size() == 4; }, 300)) << csvRows().join('\n').toStdString();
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
    const size_t oldBefore = wire(0).commands.size();
    EXPECT_EQ(qobject_cast<QLineEdit*>(window->control(168))->text(), "1005");
    EXPECT_EQ(window->teamEntry(0).moduleAddress, NetnsField::robotAddress(kSpare));

    ASSERT_NO_FATAL_FAILURE(linkAll());
    ASSERT_TRUE(tickUntil([this] { return window->matchClock().TeamStatusSummary() == 3; }, 600));
    button(112)->click();
    ASSERT_TRUE(tickUntil([this] { return window->matchClock().phase() == MatchPhase::TeleopRunning; }, 400));
    for (int i = 0; i < 60; ++i)
        tick();
    EXPECT_GE(controlMessages(wire(kSpare).commands, 0, 0), 50) << "the chosen module is driven";
    EXPECT_EQ(controlMessages(wire(0).commands, oldBefore), 0) << "the module chosen away from gets nothing";
    window->matchClock().StopMatch();
}

TEST_F(OperatorSafetyField, TheCloseBoxMidMatchAsksAndYesStopsEveryRobotAndWritesAbortedRows)
{
    ASSERT_NO_FATAL_FAILURE(linkAll());
    ASSERT_NO_FATAL_FAILURE(startTeleop());
    window->show();
    prompt.answers.push_back(Prompt::Answer::Yes);
    window->close();
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_FALSE(window->isVisible());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(waitFor([this, i] { return stoppedAfterDriving(wire(i).commands); })) << "robot " << i;
    const QStringList rows = csvRows();
    ASSERT_EQ(rows.size(), 4);
    for (const QString& row : rows)
        EXPECT_TRUE(row.contains(",\"Aborted\",")) << row.toStdString();
}

}
