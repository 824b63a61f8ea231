// Three matches of the real main window on its own clock, the control stream
// on its thread as in the program, on a simulated field in private network
// namespaces, with the field monitor on: one ended with Space, one with an
// E-Stop in autonomous, one with Stop Match. After each, every figure of the
// match log, the telemetry CSV and /api/state is checked against what the
// robots' wire logs say they received.
#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/telemetry/TelemetryCsv.h"
#include "tests/monitor/MonitorClient.h"
#include "tests/support/FieldWindow.h"

#include <QDir>
#include <QJsonArray>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// The monitor address is passed to the program as its --monitor argument, and state() reads
// /api/state from the same address.
const QString kLoopback = QStringLiteral("127.0.0.1");
constexpr quint16 kMonitorPort = 8093;
// These ids are the controls the test reaches through button() and window->control(); kTeamBox is
// the control that takes the Space and Ctrl+2 key clicks.
constexpr int kStartMatch = 112;
constexpr int kStopMatch = 160;
constexpr int kLoadOnDeck = 189;
constexpr int kTeamBox = 170;

// The cells of one match-log row; quoted cells lose their quotes.
QStringList cells(const QString& row)
{
    // A double quote toggles quoted mode and is never kept, so a comma inside quotes stays in the
    // cell: "12","a,b",3 gives 12, a,b and 3. A doubled quote toggles twice and vanishes.
    QStringList out;
    QString cell;
    bool quoted = false;
    for (const QChar c : row) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(',') && !quoted)
            out << std::exchange(cell, QString());
        else
            cell += c;
    }
    // The last cell has no comma after it, so it is appended here; an empty row yields one empty
    // cell.
    return out << cell;
}

class MatchFiguresField : public FieldWindow {
protected:
    void SetUp() override
    {
        // The program runs on its own clock and tick timer, with three identical matches for teams
        // 1001 to 1004. Periods are 2 s autonomous and 3 s tele-op with no pause between them, so
        // a whole match lasts about five seconds.
        Options options = FieldOptions();
        options.ownClock = true;
        options.tickTimer = true;
        options.matches = "Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n"
                          "1,1001,1002,1003,1004\r\n2,1001,1002,1003,1004\r\n3,1001,1002,1003,1004\r\n";
        options.arguments = QStringList{"--monitor", QStringLiteral("%1:%2").arg(kLoopback).arg(kMonitorPort)};
        options.matchSettings = [](MatchSettings& settings) {
            settings.autonomousSeconds = 2;
            settings.teleopSeconds = 3;
            settings.pauseBetweenPeriods = false;
        };
        ASSERT_NO_FATAL_FAILURE(OpenField());
        // When the field skips the test, no program is opened; TearDown still runs, which is why
        // it checks app before shutting down.
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenProgram(options));
        OpenWindow();
        // The test measures the program with the control stream on its own thread, so it stops if
        // that is not the case.
        ASSERT_TRUE(window->streamOnOwnThread());
        window->show();
    }
    void TearDown() override
    {
        // The window is destroyed first, then the program is shut down. The simulated field is
        // released last, after the base class's teardown.
        window.reset();
        if (app)
            app->Shutdown();
        FieldWindow::TearDown();
        field.reset();
    }

    // Each call fetches the latest snapshot, so two calls in one condition may read different
    // snapshots.
    std::shared_ptr<const FieldSnapshot> now() const { return app->fieldFeed().latest(); }
    MatchPhase phase() const { return now()->phase; }
    // Counts control messages in robot i's wire log since the field opened. The count keeps
    // growing over all three matches, so checkFigures subtracts the counts taken before each
    // match.
    int received(int robot) const { return FieldWire::ControlMessages(wire(robot).commands); }
    std::vector<int> receivedAll() const
    {
        std::vector<int> counts;
        for (int i = 0; i < 4; ++i)
            counts.push_back(received(i));
        return counts;
    }
    // Nothing more reaches the robots: the counts stay for half a second.
    bool quiet()
    {
        const std::vector<int> before = receivedAll();
        // A waitFor whose condition never holds serves as a 500 ms pause.
        waitFor([] { return false; }, 500);
        return receivedAll() == before;
    }
    // Every robot linked, and a status for each (after a match, "No Program Running" is one).
    void linkAll(StatusLevel atLeast = StatusGood)
    {
        // statusSummary is compared with >=. After a match a robot reports "No Program Running",
        // so the later matches pass StatusError as the floor.
        ASSERT_TRUE(waitFor([this, atLeast] {
            const auto f = now();
            return std::all_of(f->positions.begin(), f->positions.end(),
                               [](const PositionSnapshot& p) { return p.connected; })
                   && f->statusSummary >= atLeast;
        }, 40000)) << "robots not all linked, status " << now()->statusSummary;
    }
    void start(MatchPhase until)
    {
        // Only the questions asked after this click appear in the failure message.
        prompt.asked.clear();
        button(kStartMatch)->click();
        ASSERT_TRUE(waitFor([this, until] { return phase() == until; }, 20000))
            << "phase " << static_cast<int>(phase()) << ", asked: " << prompt.asked.join(" | ").toStdString();
    }
    QJsonObject state() { return monitor_client::get(kLoopback, kMonitorPort, "/api/state").json(); }
    QString telemetryCsv(const QString& match) const
    {
        const QDir folder(temp.dir.filePath("documents/Tervana FCS/Telemetry"));
        const QStringList files = folder.entryList({match + QStringLiteral("-*.csv")}, QDir::Files);
        // The result is empty unless exactly one file matches "<match>-*.csv". Waiting on it
        // therefore also fails if a second telemetry file turns up.
        return files.size() == 1 ? folder.filePath(files[0]) : QString();
    }

    // The match's rows, its telemetry and the monitor, each against the robots.
    void checkFigures(const QString& match, const std::vector<int>& before, int firstRow)
    {
        // The waits run in a set order: the match's four rows, Idle, then no more traffic to the
        // robots. Only after that are the wire counts final enough to compare with the logged
        // figures.
        ASSERT_TRUE(waitFor([&] { return csvRows().size() == firstRow + 4; }, 10000)) << csvRows().size();
        ASSERT_TRUE(waitFor([&] { return phase() == MatchPhase::Idle; }, 10000));
        ASSERT_TRUE(waitFor([this] { return quiet(); }, 10000)) << "the robots still get messages";
        ASSERT_TRUE(waitFor([&] { return !telemetryCsv(match).isEmpty(); }, 10000)) << "no telemetry of " << match.toStdString();
        // One row per robot, in the order their final readings came in.
        std::map<QString, QStringList> rows;
        for (const QString& row : csvRows().mid(firstRow))
            rows[cells(row).value(5)] = cells(row);
        const QJsonArray positions = state()["positions"].toArray();
        ASSERT_EQ(positions.size(), 4);

        std::map<int, std::array<qint64, 3>> telemetry; // sent, lost, unanswered per position
        // Only Sample rows are summed, per position, into sent, lost and unanswered.
        for (const TelemetryRow& r : TelemetryCsv::readRows(telemetryCsv(match))) {
            if (r.kind != TelemetryRow::Kind::Sample)
                continue;
            EXPECT_GE(r.sent, 0);
            EXPECT_GE(r.lost, 0);
            EXPECT_GE(r.unanswered, 0);
            telemetry[r.position][0] += r.sent;
            telemetry[r.position][1] += r.lost;
            telemetry[r.position][2] += r.unanswered;
        }
        for (int t = 0; t < 4; ++t) {
            SCOPED_TRACE(testing::Message() << "match " << match.toStdString() << ", robot " << t);
            // This is what the robot received in this match alone. For example, 620 messages now
            // and 500 before gives 120.
            const int got = received(t) - before[static_cast<size_t>(t)];
            EXPECT_GT(got, 30);
            const QStringList row = rows[QString::number(1001 + t)];
            // A team with no row gets an empty list from the map's operator[], which this assert
            // reports.
            ASSERT_GE(row.size(), 18) << "no row of team " << 1001 + t;
            EXPECT_EQ(row[0], match);
            EXPECT_EQ(row[7].toInt(), got) << "Joystick Sent: " << row.join(',').toStdString();
            EXPECT_EQ(row[8].toInt(), 0) << "Joystick Lost on a clean link: " << row.join(',').toStdString();
            const QJsonObject p = positions[t].toObject();
            EXPECT_EQ(p["messagesSent"].toInt(), got);
            EXPECT_EQ(p["messagesLost"].toInt(), 0);
            EXPECT_EQ(p["messagesUnanswered"].toInt(), 0) << "no reply is asked for";
            EXPECT_GT(telemetry[t][0], 0);
            // The telemetry samples may cover less than the whole match, so their sum is only
            // bounded by what was sent.
            EXPECT_LE(telemetry[t][0], got) << "telemetry's seconds hold no more than was sent";
            EXPECT_EQ(telemetry[t][1], 0);
            EXPECT_EQ(telemetry[t][2], 0);
        }
    }
};

TEST_F(MatchFiguresField, SpaceAnEStopInAutonomousAndStopMatchAllCountWhatTheRobotsReceived)
{
    ASSERT_NO_FATAL_FAILURE(linkAll());

    // Match 1: Space in tele-op.
    std::vector<int> before = receivedAll();
    // Match 1 is halted half a second into tele-op with Space on the team box. The mode text, and
    // every one of its four log rows, must name the halt and "(E-Stop All)".
    ASSERT_NO_FATAL_FAILURE(start(MatchPhase::TeleopRunning));
    waitFor([] { return false; }, 500);
    QTest::keyClick(window->control(kTeamBox), Qt::Key_Space);
    ASSERT_NO_FATAL_FAILURE(checkFigures(QStringLiteral("1"), before, 0));
    QString mode = state()["modeText"].toString();
    EXPECT_TRUE(mode.startsWith(QStringLiteral("Match 1 halted at 0:0"))) << mode.toStdString();
    EXPECT_TRUE(mode.endsWith(QStringLiteral("(E-Stop All)"))) << mode.toStdString();
    for (const QString& row : csvRows().mid(0, 4))
        EXPECT_TRUE(row.contains(QStringLiteral("Match 1 halted at 0:0"))) << row.toStdString();

    // Match 2: Red 2 E-stopped in autonomous; it drives again in tele-op and the match runs to its end.
    button(kLoadOnDeck)->click();
    // Load On Deck moves the field to match 2. The robots must then show at least StatusError,
    // since after a match "No Program Running" is their status.
    ASSERT_TRUE(waitFor([this] { return now()->matchNumber == QStringLiteral("2"); }, 5000));
    ASSERT_NO_FATAL_FAILURE(linkAll(StatusError));
    before = receivedAll();
    ASSERT_NO_FATAL_FAILURE(start(MatchPhase::AutonomousRunning));
    waitFor([] { return false; }, 300);
    // Ctrl+2 on the team box E-stops position 1 (Red 2, team 1002), 300 ms into autonomous.
    QTest::keyClick(window->control(kTeamBox), Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([this] { return now()->positions[1].eStop; }, 5000));
    EXPECT_TRUE(waitFor([this] { return now()->positions[1].statusText.contains(QStringLiteral("E-stopped for autonomous")); },
                        2000))
        << now()->positions[1].statusText.toStdString();
    const QJsonObject red2 = state()["positions"].toArray()[1].toObject();
    EXPECT_TRUE(red2["eStopForAutonomous"].toBool());
    EXPECT_TRUE(red2["stopText"].toString().startsWith(QStringLiteral("E-stopped for autonomous (E-Stop at 0:0")))
        << red2["stopText"].toString().toStdString();
    // Once tele-op begins, the autonomous E-stop no longer holds and the robot drives again. The
    // match then runs out on its own, so its rows start at row 4 and the mode returns to "Idle".
    ASSERT_TRUE(waitFor([this] { return phase() == MatchPhase::TeleopRunning; }, 20000));
    EXPECT_FALSE(now()->positions[1].eStop) << "it drives in tele-op";
    ASSERT_NO_FATAL_FAILURE(checkFigures(QStringLiteral("2"), before, 4));
    EXPECT_EQ(state()["modeText"].toString(), QStringLiteral("Idle")) << "a match that ran to its end";

    // Match 3: Stop Match in tele-op.
    button(kLoadOnDeck)->click();
    ASSERT_TRUE(waitFor([this] { return now()->matchNumber == QStringLiteral("3"); }, 5000));
    ASSERT_NO_FATAL_FAILURE(linkAll(StatusError));
    before = receivedAll();
    ASSERT_NO_FATAL_FAILURE(start(MatchPhase::TeleopRunning));
    waitFor([] { return false; }, 500);
    // Match 3 ends with the Stop Match button. Its rows start at 8, and the mode text must end
    // with "(Stop Match)".
    button(kStopMatch)->click();
    ASSERT_NO_FATAL_FAILURE(checkFigures(QStringLiteral("3"), before, 8));
    mode = state()["modeText"].toString();
    EXPECT_TRUE(mode.startsWith(QStringLiteral("Match 3 halted at 0:0"))) << mode.toStdString();
    EXPECT_TRUE(mode.endsWith(QStringLiteral("(Stop Match)"))) << mode.toStdString();
}

} // namespace
