// The real main window (offscreen) on a simulated field in private network
// namespaces: four robots found by discovery and connected, a whole match
// with the pause, the tele-operated period and the end game, and the match
// log rows; then Stop Match and Load On Deck. The window's clock is a fake
// one the test moves tick by tick; the robots answer over the bridge.
#include "fcs/app/Competition.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/link/NxtDiscovery.h"
#include "fcs/link/TeamEntry.h"
#include "tests/support/FakeClock.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/NetnsField.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualJoystickRig.h"
#include "fcs/display/PictureBox.h"
#include "fcs/joystick/JoystickMgr.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>
#include <functional>

namespace {

constexpr int kTickMs = 33;
const QString kPassword = QStringLiteral("field#1");

struct WireMessage {
    bool teleop;
    bool stop;
    QByteArray sticks;
};

// The control messages a robot received, from its simulator's wire log.
std::vector<WireMessage> controlMessages(const QString& wireLog)
{
    std::vector<WireMessage> out;
    QFile file(wireLog);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        const int space = trimmed.indexOf(' ');
        const QByteArray bytes = QByteArray::fromHex(trimmed.mid(space + 1).replace(" ", ""));
        if (bytes.size() == 22 && (quint8(bytes[0]) & 0x7f) == 0 && bytes[1] == 0x09)
            out.push_back({bytes[5] == 1, bytes[6] == 1, bytes.mid(7, 14)});
    }
    return out;
}

// The end of a wire log, for failure messages.
QString lastLines(const QString& wireLog, int count = 12)
{
    QFile file(wireLog);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    return lines.mid(std::max<qsizetype>(0, lines.size() - count)).join('\n');
}

class MainWindowField : public ::testing::Test {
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
            ASSERT_TRUE(field->StartRobot(i, {"--name", QStringLiteral("NXT%1").arg(1001 + i), "--password",
                                              kPassword, "--teleop-program", "Drive", "--program", "Auto",
                                              "--running", "Auto"}))
                << field->error().toStdString();

        QFile matches(temp.dir.filePath("matches.csv"));
        ASSERT_TRUE(matches.open(QIODevice::WriteOnly));
        matches.write("Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n1,1001,1002,1003,1004\r\n"
                      "2,1001,1002,1003,1004\r\n3,1004,1003,1002,1001\r\n");
        matches.close();

        app = std::make_unique<CTervoFCSApp>(
            CTervoFCSApp::Platform{clock, wall, store, sound, prompt, temp.folders(), "FIELD1"});
        // Default discovery: inside the test's namespace it hears the bridge only.
        app->setDiscoveryFactory([](LogSink& log, const CommandLine&) { return std::make_unique<CNXTDiscovery>(log); });
        ASSERT_TRUE(app->Initialise({"tervofcs", "--matches", matches.fileName()}));
        app->prefs().password = kPassword;
        Preferences& prefs = app->prefs();
        prefs.autonomousTimeLimit = 2;
        prefs.teleopTimeLimit = 3;
        prefs.warnEndOfMatchLimit = 1;
        window = std::make_unique<CCompetition>(*app);
        window->StopTickTimer();
        MatchSettings settings = window->matchClock().settings();
        settings.autonomousSeconds = 2;
        settings.teleopSeconds = 3;
        settings.warningSeconds = 1;
        window->matchClock().setSettings(settings);
    }

    // One tick of the window on the fake clock, then what the network brought.
    void tick()
    {
        clock.advance(kTickMs);
        window->OnTick();
        QElapsedTimer t;
        t.start();
        do
            QApplication::processEvents(QEventLoop::AllEvents, 2);
        while (t.elapsed() < 2);
    }
    // Ticks until done; bounded in ticks and in real time.
    bool tickUntil(const std::function<bool()>& done, int maxTicks = 1500, int limitMs = 30000)
    {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < maxTicks && t.elapsed() < limitMs; ++i) {
            if (done())
                return true;
            tick();
        }
        return done();
    }
    bool allConnected()
    {
        for (int t = 0; t < 4; ++t)
            if (!window->teamEntry(t).connected)
                return false;
        return true;
    }
    void press(int id) { qobject_cast<QPushButton*>(window->control(id))->click(); }
    MatchPhase phase() { return window->matchClock().phase(); }
    int played(const QString& cue) const { return static_cast<int>(sound.played.filter(cue).size()); }
    QStringList csvRows() const
    {
        QFile file(temp.dir.filePath("documents/Tervana FCS/MatchLog/JRVMatch.csv"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            lines.removeFirst(); // header
        return lines;
    }
    QString htmlText() const
    {
        QFile file(temp.dir.filePath("documents/Tervana FCS/MatchLog/JRVMatch.html"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    // Built first, gone last: the sticks outlive the program's joystick manager.
    VirtualJoystickRig rig;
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

TEST_F(MainWindowField, WholeMatchWithPauseAndEndGameWritesFourRows)
{
    // Eight drivers with a virtual stick each, in order.
    ASSERT_TRUE(rig.ok());
    for (int d = 0; d < 8; ++d)
        ASSERT_GE(rig.plug(), 0) << SDL_GetError();
    CJoystickMgr* joysticks = app->joystickManager();
    ASSERT_NE(joysticks, nullptr);
    joysticks->Enumerate();
    ASSERT_EQ(joysticks->GetCount(), 8);
    for (int d = 0; d < 8; ++d)
        joysticks->SetMappedJoystick(d, d);
    window->RefreshJoystickIcons();
    for (int d = 0; d < 8; ++d)
        EXPECT_FALSE(window->joystickIcon(d)->isHidden()) << d;

    ASSERT_TRUE(tickUntil([this] { return allConnected(); })) << "robots not all connected";
    ASSERT_TRUE(tickUntil([this] { return window->matchClock().TeamStatusSummary() == 3; }, 600))
        << "status summary " << window->matchClock().TeamStatusSummary();
    // Blue 2's first driver pushes the stick forward the whole match.
    rig.axisRaw(6, 0, (50 + 127) * 257);

    press(112);
    EXPECT_TRUE(prompt.asked.filter("No Teams").isEmpty()) << "every status was good: no question";
    ASSERT_TRUE(tickUntil([this] { return phase() == MatchPhase::Waiting; }, 400));
    // Every robot was stopped at the end of the period: the last message says stop.
    for (int i = 0; i < 4; ++i) {
        const auto messages = controlMessages(field->wireLogPath(i));
        ASSERT_FALSE(messages.empty()) << i;
        for (const WireMessage& m : messages) {
            EXPECT_FALSE(m.teleop) << "autonomous: mode byte 0";
            EXPECT_EQ(m.sticks, QByteArray::fromHex("000000000000ff000000000000ff")) << "neutral sticks";
        }
        EXPECT_TRUE(messages.back().stop) << i;
    }
    EXPECT_EQ(qobject_cast<QPushButton*>(window->control(112))->text(), "Continue");

    // The pause: the operator continues once every robot runs its tele-operated program.
    ASSERT_TRUE(tickUntil([this] {
        for (int t = 0; t < 4; ++t)
            if (window->teamEntry(t).currentProgram != window->teamEntry(t).teleopProgram)
                return false;
        return true;
    }, 300)) << "robots not switched to their tele-operated program";
    EXPECT_EQ(phase(), MatchPhase::Waiting);
    const size_t autonomousMessages = controlMessages(field->wireLogPath(0)).size();
    press(112);
    ASSERT_TRUE(tickUntil([this] { return phase() == MatchPhase::TeleopRunning; }, 400));
    ASSERT_TRUE(tickUntil([this] { return phase() == MatchPhase::Idle; }, 600));
    EXPECT_EQ(played("WARNEOM"), 1) << sound.played.join('|').toStdString();
    for (int i = 0; i < 4; ++i) {
        const auto messages = controlMessages(field->wireLogPath(i));
        ASSERT_GT(messages.size(), autonomousMessages) << i;
        EXPECT_TRUE(messages.back().stop) << i << "\n" << lastLines(field->wireLogPath(i)).toStdString();
        int teleop = 0;
        for (const WireMessage& m : messages)
            teleop += m.teleop ? 1 : 0;
        EXPECT_GT(teleop, 30) << i << ": three seconds of tele-operated ticks";
        // Only tele-operated messages carry the sticks.
        bool pushed = false;
        for (const WireMessage& m : messages)
            if (m.teleop && !m.stop && quint8(m.sticks[0]) == (i == 3 ? 50 : 0))
                pushed = true;
        EXPECT_TRUE(pushed) << i;
    }

    // The rows come once the final module readings are in.
    ASSERT_TRUE(tickUntil([this] { return csvRows().size() == 4; }, 600)) << csvRows().join('\n').toStdString();
    const QStringList rows = csvRows();
    for (int i = 0; i < 4; ++i) {
        const QString team = QString::number(1001 + i);
        const QStringList row = rows.filter("\"" + team + "\"");
        ASSERT_EQ(row.size(), 1) << team.toStdString();
        EXPECT_TRUE(row[0].startsWith("\"1\",")) << row[0].toStdString();
        EXPECT_TRUE(row[0].contains("\"Played\"")) << row[0].toStdString();
        EXPECT_TRUE(row[0].contains("8.200V")) << "the simulator's brick battery: " << row[0].toStdString();
        // The messages sent are the messages the robot received.
        const QString received = QString::number(controlMessages(field->wireLogPath(i)).size());
        EXPECT_TRUE(row[0].contains("," + received + ",")) << received.toStdString() << " in " << row[0].toStdString();
    }
    EXPECT_EQ(htmlText().count("<tr>"), 4) << "one row per position";
}

TEST_F(MainWindowField, StopMatchHaltsAndLoadOnDeckSkipsAnUnplayedMatch)
{
    ASSERT_TRUE(tickUntil([this] { return allConnected(); })) << "robots not all connected";
    ASSERT_TRUE(tickUntil([this] { return window->matchClock().TeamStatusSummary() == 3; }, 600));
    press(112);
    ASSERT_TRUE(tickUntil([this] { return phase() == MatchPhase::AutonomousRunning; }, 100));
    for (int i = 0; i < 10; ++i)
        tick();
    press(160);
    EXPECT_EQ(phase(), MatchPhase::Idle);
    ASSERT_TRUE(tickUntil([this] { return csvRows().size() == 4; }, 600));
    for (const QString& row : csvRows())
        EXPECT_TRUE(row.contains("\"Halted\"")) << row.toStdString();

    press(189); // match 1 was halted: no skipped rows
    EXPECT_EQ(csvRows().size(), 4);
    press(189); // match 2 was never played
    const QStringList rows = csvRows();
    ASSERT_EQ(rows.size(), 8);
    for (int i = 4; i < 8; ++i) {
        EXPECT_TRUE(rows[i].startsWith("\"2\",")) << rows[i].toStdString();
        EXPECT_TRUE(rows[i].contains("\"Match Skipped\"")) << rows[i].toStdString();
    }
}

} // namespace
