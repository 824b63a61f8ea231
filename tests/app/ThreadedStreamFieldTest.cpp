// The main window on the program's own clock, on a simulated field in private
// network namespaces: the tick runs on its deadlines in the event loop and the
// control stream on a thread of its own, as in the real program. What matters
// is what the robots receive, read from their wire logs: closing the window
// mid-match joins the stream before the stops go out, and with every control
// message to be answered the tick writes them itself and the bricks answer.

#include "fcs/app/Competition.h"
#include "fcs/app/MatchLog.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/link/NxtDiscovery.h"
#include "fcs/link/TeamEntry.h"
#include "platform/Clock.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FieldTicks.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/NetnsField.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("field#1");
constexpr int kStartMatch = 112;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A robot's wire log: the control connections' starts, and the commands since the log began.
struct Wire {
    int connections = 0;
    std::vector<QByteArray> commands;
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
bool isDriving(const QByteArray& c) { return isControl(c) && c[6] == 0; }
bool isStop(const QByteArray& c) { return isControl(c) && c[6] == 1; }
bool isStopProgram(const QByteArray& c) { return c.size() == 2 && quint8(c[1]) == 0x01; }

int drivingMessages(const std::vector<QByteArray>& commands)
{
    int count = 0;
    for (const QByteArray& c : commands)
        count += isDriving(c) ? 1 : 0;
    return count;
}

class ThreadedStreamField : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!NetnsField::Available(why))
            GTEST_SKIP() << why.toStdString();
        qputenv("TERVANA_NO_STARTUP_DIALOGS", "1");
        field = std::make_unique<NetnsField>(4);
        ASSERT_TRUE(field->ok()) << field->error().toStdString();
        for (int i = 0; i < 4; ++i)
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
    }

    // The window picks its stream's mode from the preferences when it is built.
    void openWindow()
    {
        window = std::make_unique<CCompetition>(*app);
        MatchSettings settings = window->matchClock().settings();
        settings.autonomousEnabled = false;
        settings.teleopSeconds = 300;
        window->matchClock().setSettings(settings);
    }

    // The window's own tick runs in the event loop: events only, bounded in real time.
    static bool pumpUntil(const std::function<bool()>& done, int limitMs)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < limitMs) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        return done();
    }
    void linkAll()
    {
        ASSERT_TRUE(pumpUntil([this] { return FieldTicks::AllConnected(*window); }, 40000)) << "robots not all linked";
        ASSERT_TRUE(pumpUntil([this] { return window->matchClock().TeamStatusSummary() == 3; }, 20000))
            << "status summary " << window->matchClock().TeamStatusSummary();
    }
    void startTeleop()
    {
        qobject_cast<QPushButton*>(window->control(kStartMatch))->click();
        ASSERT_TRUE(pumpUntil([this] { return window->matchClock().phase() == MatchPhase::TeleopRunning; }, 20000));
        ASSERT_TRUE(pumpUntil([this] {
            for (int i = 0; i < 4; ++i)
                if (drivingMessages(wire(i).commands) < 5)
                    return false;
            return true;
        }, 20000)) << "robots not driven";
    }
    Wire wire(int robot) const { return readWire(field->wireLogPath(robot)); }
    QStringList csvRows() const
    {
        return FieldTicks::MatchLogRows(temp.dir.filePath("documents/Tervana FCS/MatchLog/JRVMatch.csv"));
    }

    TempFolders temp;
    SteadyClock clock;
    FixedWallClock wall;
    MemorySettingsStore store;
    RecordingSound sound;
    ScriptedPrompt prompt;
    std::unique_ptr<NetnsField> field;
    std::unique_ptr<CTervoFCSApp> app;
    std::unique_ptr<CCompetition> window;
};

TEST_F(ThreadedStreamField, ClosingMidMatchJoinsTheStreamBeforeTheStopsAndNothingDrivesAfterThem)
{
    openWindow();
    ASSERT_TRUE(window->streamOnOwnThread());
    ASSERT_NO_FATAL_FAILURE(linkAll());
    ASSERT_NO_FATAL_FAILURE(startTeleop());
    std::vector<size_t> before;
    for (int i = 0; i < 4; ++i)
        before.push_back(wire(i).commands.size());
    // The match log's disk takes its time while the rows of the aborted match
    // are written: a stream still running would drive the robots on meanwhile,
    // for several periods after their stops.
    bool slowed = false;
    window->matchLog().setFileOpener([&slowed](const QString& path, MatchLog::OpenMode mode, int& cause) {
        if (!slowed) {
            slowed = true;
            QThread::msleep(300);
        }
        return MatchLog::OpenLogFile(path, mode, cause);
    });
    window->show();
    prompt.answers.push_back(Prompt::Answer::Yes);
    window->close();
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(slowed);
    EXPECT_FALSE(window->isVisible());

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "robot " << i);
        // The stop and the program's stop, after the last message that drove the robot.
        ASSERT_TRUE(pumpUntil([&] {
            const std::vector<QByteArray> commands = wire(i).commands;
            size_t k = before[static_cast<size_t>(i)];
            while (k < commands.size() && !isStop(commands[k]))
                ++k;
            while (k < commands.size() && !isStopProgram(commands[k]))
                ++k;
            return k < commands.size();
        }, 5000));
        // Let anything the stream still held reach the robot.
        QThread::msleep(200);
        const Wire after = wire(i);
        EXPECT_EQ(after.connections, 1);
        size_t firstStop = before[static_cast<size_t>(i)];
        while (firstStop < after.commands.size() && !isStop(after.commands[firstStop]))
            ++firstStop;
        ASSERT_LT(firstStop, after.commands.size());
        for (size_t k = firstStop; k < after.commands.size(); ++k)
            EXPECT_FALSE(isDriving(after.commands[k])) << "driving message " << k - firstStop << " after the stop";
    }
    const QStringList rows = csvRows();
    ASSERT_EQ(rows.size(), 4);
    for (const QString& row : rows)
        EXPECT_TRUE(row.contains(",\"Aborted\",")) << row.toStdString();
}

TEST_F(ThreadedStreamField, ReplyRequiredKeepsTheMessagesOnTheTickAndEveryRobotAnswersThem)
{
    app->prefs().joystickReplyRequired = 1;
    openWindow();
    ASSERT_FALSE(window->streamOnOwnThread());
    ASSERT_NO_FATAL_FAILURE(linkAll());
    ASSERT_NO_FATAL_FAILURE(startTeleop());
    std::vector<int> driven;
    for (int i = 0; i < 4; ++i)
        driven.push_back(drivingMessages(wire(i).commands));
    // Longer than a reply may be owed: a robot that left its messages
    // unanswered would have its link closed by now.
    const qint32 until = clock.nowMs() + TeamEntry::kReplyTimeoutMs + 1000;
    pumpUntil([&] { return clock.nowMs() >= until; }, TeamEntry::kReplyTimeoutMs + 5000);

    ASSERT_TRUE(app->debugLog().isOpen());
    app->debugLog().Flush();
    const QString log = QString::fromLatin1(readAll(app->debugLog().filePath()));
    EXPECT_FALSE(log.contains("Timeout TCP Request")) << log.right(3000).toStdString();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "robot " << i);
        const Wire seen = wire(i);
        EXPECT_TRUE(window->teamEntry(i).connected);
        EXPECT_EQ(seen.connections, 1);
        // Some thirty a second at the default tick, TSan builds and a busy machine allowed for.
        EXPECT_GE(drivingMessages(seen.commands) - driven[static_cast<size_t>(i)], 20);
        int controls = 0;
        for (const QByteArray& c : seen.commands) {
            if (!isControl(c))
                continue;
            ++controls;
            EXPECT_EQ(quint8(c[0]), 0x00) << "a control message that asks for no reply";
        }
        // Each answer read back is in the log; the last few may still be on their way.
        const auto answers = static_cast<int>(log.count(QStringLiteral(": %1 N> 02 09 00").arg(i)));
        EXPECT_GE(answers, controls - 4) << controls << " control messages";
    }
    EXPECT_EQ(window->matchClock().phase(), MatchPhase::TeleopRunning);
}

}
