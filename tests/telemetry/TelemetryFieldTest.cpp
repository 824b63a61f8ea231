// A short match of the real main window (offscreen) on a simulated field in
// private network namespaces, with a module reset during the tele-operated
// period: the telemetry file has a row per second per robot and the reset as
// an event of its robot, and the report is written at the end.
#include "fcs/app/Competition.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/link/NxtDiscovery.h"
#include "fcs/link/TeamEntry.h"
#include "fcs/telemetry/TelemetryCsv.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FieldTicks.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/NetnsField.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {
constexpr int kTickMs = 33;
constexpr int kStartButton = 112;
const QString kPassword = QStringLiteral("field#1");

class TelemetryField : public ::testing::Test {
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
                                              "--teleop-program", QStringLiteral("Drive%1").arg(i + 1), "--program",
                                              QStringLiteral("Auto%1").arg(i + 1), "--running",
                                              QStringLiteral("Auto%1").arg(i + 1)}))
                << field->error().toStdString();

        QFile matches(temp.dir.filePath("matches.csv"));
        ASSERT_TRUE(matches.open(QIODevice::WriteOnly));
        matches.write("Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n7,1001,1002,1003,1004\r\n");
        matches.close();

        app = std::make_unique<CTervoFCSApp>(
            CTervoFCSApp::Platform{clock, wall, store, sound, prompt, temp.folders(), "FIELD1"});
        app->setDiscoveryFactory([](LogSink& log, const CommandLine&) { return std::make_unique<CNXTDiscovery>(log); });
        ASSERT_TRUE(app->Initialise({"tervofcs", "--matches", matches.fileName()}));
        app->prefs().password = kPassword;
        window = std::make_unique<CCompetition>(*app);
        window->StopTickTimer();
        MatchSettings settings = window->matchClock().settings();
        settings.autonomousSeconds = 2;
        settings.teleopSeconds = 4;
        settings.warningSeconds = 1;
        window->matchClock().setSettings(settings);
    }

    void tick() { FieldTicks::Tick(clock, *window, kTickMs); }
    bool tickUntil(const std::function<bool()>& done, int maxTicks = 1500, int limitMs = 30000)
    {
        return FieldTicks::TickUntil(done, [this] { tick(); }, maxTicks, limitMs);
    }
    MatchPhase phase() { return window->matchClock().phase(); }
    void pressStart() { qobject_cast<QPushButton*>(window->control(kStartButton))->click(); }
    QString telemetryFolder() const { return temp.dir.filePath("documents/Tervana FCS/Telemetry"); }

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

TEST_F(TelemetryField, AShortMatchWithAModuleResetIsRecordedSecondBySecond)
{
    ASSERT_TRUE(tickUntil([this] { return FieldTicks::AllConnected(*window); })) << "robots not all connected";
    ASSERT_TRUE(tickUntil([this] {
        for (int t = 0; t < 4; ++t)
            if (window->matchClock().cachedLevel(t) != 3)
                return false;
        return true;
    }, 600));

    pressStart();
    ASSERT_TRUE(tickUntil([this] { return phase() == MatchPhase::Waiting; }, 400));
    ASSERT_TRUE(tickUntil([this] {
        for (int t = 0; t < 4; ++t)
            if (window->teamEntry(t).currentProgram != window->teamEntry(t).teleopProgram)
                return false;
        return true;
    }, 300));
    pressStart();
    ASSERT_TRUE(tickUntil([this] { return phase() == MatchPhase::TeleopRunning; }, 400));
    for (int i = 0; i < 1000 / kTickMs; ++i)
        tick();
    // Blue 1's module is reset in the middle of the tele-operated period.
    window->teamEntry(2).RequestReset();
    ASSERT_TRUE(tickUntil([this] { return window->teamEntry(2).moduleResets >= 1; }, 600))
        << "resets " << window->teamEntry(2).moduleResets << " flags " << window->teamEntry(2).flags;
    ASSERT_TRUE(tickUntil([this] { return phase() == MatchPhase::Idle; }, 600));
    ASSERT_TRUE(tickUntil([this] { return !app->lastTelemetryReport().isEmpty(); }, 300))
        << "no report after the match";

    const QStringList files = QDir(telemetryFolder()).entryList({"*.csv"}, QDir::Files);
    ASSERT_EQ(files, QStringList{"7-2026-12-11-140509.csv"});
    QFile csv(QDir(telemetryFolder()).filePath(files[0]));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 1);
    EXPECT_EQ(lines[0].toUtf8() + "\r\n", TelemetryCsv::header());

    std::map<int, std::vector<qint32>> seconds;
    std::vector<TelemetryRow> resets;
    qint32 lastMs = 0;
    for (const QString& line : lines.mid(1)) {
        const auto row = TelemetryCsv::parse(line);
        ASSERT_TRUE(row) << line.toStdString();
        lastMs = std::max(lastMs, row->matchMs);
        if (row->kind == TelemetryRow::Kind::Sample)
            seconds[row->position].push_back(row->matchMs);
        else if (row->event == QLatin1String("module reset"))
            resets.push_back(*row);
    }
    // The match lasted 2 + 4 seconds and a pause; every second of it has its row for every robot.
    ASSERT_GE(lastMs, 6000);
    ASSERT_EQ(seconds.size(), 4u);
    for (const auto& [position, times] : seconds) {
        SCOPED_TRACE(position);
        ASSERT_EQ(times.size(), size_t(lastMs / 1000 + 1));
        for (size_t s = 0; s < times.size(); ++s)
            EXPECT_EQ(times[s], qint32(s * 1000));
    }
    // The window resets the position once more later (after the match); what was recorded is Blue 1's.
    ASSERT_GE(resets.size(), 1u);
    for (const TelemetryRow& reset : resets)
        EXPECT_EQ(reset.position, 2);
    EXPECT_EQ(resets[0].team, QStringLiteral("1003"));
    EXPECT_EQ(resets[0].phase, MatchPhase::TeleopRunning);

    QFile report(app->lastTelemetryReport());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray html = report.readAll();
    EXPECT_EQ(html.count("<svg class=\"plot\""), 4);
    EXPECT_TRUE(html.contains("module reset"));
}
}
