// A short match of the real main window (offscreen) on a simulated field in
// private network namespaces, with a module reset during the tele-operated
// period: the telemetry file has a row per second per robot and the reset as
// an event of its robot, and the report is written at the end.
#include "fcs/telemetry/TelemetryCsv.h"
#include "tests/support/FieldWindow.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {
constexpr int kStartButton = 112;

class TelemetryField : public FieldWindow {
protected:
    // Each robot its own programs, so that a name in the wrong row shows.
    static QStringList numberedPrograms(int i)
    {
        return {"--name", QStringLiteral("NXT%1").arg(1001 + i), "--password", kPassword,
                "--teleop-program", QStringLiteral("Drive%1").arg(i + 1), "--program",
                QStringLiteral("Auto%1").arg(i + 1), "--running", QStringLiteral("Auto%1").arg(i + 1)};
    }
    void SetUp() override
    {
        Field shape;
        shape.robotArguments = numberedPrograms;
        Options options = FieldOptions();
        options.matches = "Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n7,1001,1002,1003,1004\r\n";
        options.matchSettings = Periods(2, 4, 1);
        ASSERT_NO_FATAL_FAILURE(OpenFieldWindow(shape, options));
    }

    MatchPhase phase() { return window->matchClock().phase(); }
    void pressStart() { qobject_cast<QPushButton*>(window->control(kStartButton))->click(); }
    QString telemetryFolder() const { return temp.dir.filePath("documents/Tervana FCS/Telemetry"); }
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
    ASSERT_TRUE(tickUntil([this] { return allOnTeleopProgram(); }, 300));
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
