// The match's control-message figures against what the robots received: the
// match clock drives four team entries against four simulated robots on
// 127.0.0.160-163, the rows are built from the field's snapshot as the match
// log builds them, telemetry samples the same snapshots, and each robot's
// wire log says what reached it. One table over the ways a match runs and
// ends: every figure is what the robot got, and none is ever negative.
#include "fcs/app/FieldSnapshotSource.h"
#include "fcs/app/MatchClock.h"
#include "fcs/app/MatchClockView.h"
#include "fcs/app/MatchLogRows.h"
#include "fcs/app/Preferences.h"
#include "fcs/link/TeamEntry.h"
#include "fcs/telemetry/TelemetryRecorder.h"
#include "platform/Clock.h"
#include "tests/app/RecordingView.h"
#include "tests/link/LoopbackFinder.h"
#include "tests/link/SimRobot.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingLog.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <map>

namespace {

QString robotName(int t)
{
    return LoopbackFinder::NameOf(QStringLiteral("JRVF"), t);
}

int controlMessages(const SimRobot& robot)
{
    int count = 0;
    for (const QString& hex : robot.commands()) {
        const QByteArray b = QByteArray::fromHex(hex.toLatin1());
        count += b.size() == 22 && (quint8(b[0]) & 0x7f) == 0 && b[1] == 0x09 ? 1 : 0;
    }
    return count;
}

// How the match runs and ends; the field is ticked by the fixture between the steps.
enum class Ending { Normal, StopMatch, Space, Abort };
struct Case {
    const char* name;
    bool autonomous;
    bool teleop;
    bool pause;      // the operator starts tele-op after the pause
    int eStopped;    // this position E-stopped in the running period; -1 none
    bool eStopInAutonomous;
    int dropped;     // this robot's link is cut mid-period for good; -1 none
    Ending ending;
};

class MatchFigures : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        for (int t = 0; t < 4; ++t) {
            BrickConfig config = brickNamed(robotName(t).toLatin1(), "Teleop.rxe", "Auto.rxe");
            robots.push_back(std::make_unique<SimRobot>(QStringLiteral("127.0.0.%1").arg(160 + t), config));
            ASSERT_TRUE(robots.back()->started) << robots.back()->error.toStdString();
            auto entry = std::make_unique<TeamEntry>(clock, log, prefs, t);
            entry->SetModuleName(robotName(t));
            entry->moduleHttpPort = robots.back()->webPort;
            entry->logoFolders = {QString(), logos.filePath(QStringLiteral("teamlogo")),
                                  logos.filePath(QStringLiteral("teamtimerlogo"))};
            // The row is the field as it stands once the position's figures are final.
            entry->matchLog = [this](TeamEntry& e) {
                rows[e.position] = BuildMatchLogRow(FieldSnapshotSource::ReadField(inputs()), e.position);
            };
            entries[static_cast<size_t>(t)] = std::move(entry);
        }
        const Case& c = GetParam();
        MatchSettings settings;
        settings.autonomousEnabled = c.autonomous;
        settings.teleopEnabled = c.teleop;
        settings.autonomousSeconds = 1;
        settings.teleopSeconds = c.ending == Ending::Normal ? 2 : 60;
        settings.pauseBetweenPeriods = c.pause;
        MatchClock::Services services{clock, wallClock, log, view,
                                      {entries[0].get(), entries[1].get(), entries[2].get(), entries[3].get()},
                                      nullptr, &finder, {}, {}, {}, {}, {}, {}};
        match = std::make_unique<MatchClock>(std::move(services), settings);
    }

    FieldSnapshotSource::Inputs inputs() const
    {
        return {*match, {entries[0].get(), entries[1].get(), entries[2].get(), entries[3].get()}};
    }

    // One tick every 33 ms, the link events handled in between, telemetry sampled after each.
    bool ticksUntil(const std::function<bool()>& done, int limitMs)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        qint64 next = 0;
        while (!done()) {
            if (elapsed.elapsed() > limitMs)
                return false;
            match->OnTick();
            for (TelemetryRow& row : telemetry.Feed(FieldSnapshotSource::ReadField(inputs()), clock.nowMs()))
                samples.push_back(std::move(row));
            next += 33;
            while (elapsed.elapsed() < next) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
                QThread::msleep(1);
            }
        }
        return true;
    }
    void ticksFor(int ms)
    {
        ticksUntil([] { return false; }, ms);
    }
    bool ready() const
    {
        for (const auto& e : entries)
            if (!e->connected || !e->isSocketOpen() || e->teleopProgram.isEmpty()
                || e->currentProgram != QLatin1String(GetParam().autonomous ? "Auto.rxe" : "Teleop.rxe") || (e->flags & 0x1FF) != 0)
                return false;
        return match->TeamStatusSummary() == StatusGood;
    }
    bool phaseIs(MatchPhase phase) const { return match->phase() == phase; }

    SteadyClock clock;
    FixedWallClock wallClock;
    RecordingLog log;
    RecordingView view;
    LoopbackFinder finder{QStringLiteral("JRVF"), 160};
    Preferences prefs;
    QTemporaryDir logos;
    std::vector<std::unique_ptr<SimRobot>> robots;
    std::array<std::unique_ptr<TeamEntry>, 4> entries;
    std::unique_ptr<MatchClock> match;
    std::map<int, MatchLogRow> rows;
    TelemetryRecorder telemetry;
    std::vector<TelemetryRow> samples;
};

TEST_P(MatchFigures, EveryFigureIsWhatTheRobotsReceived)
{
    const Case& c = GetParam();
    ASSERT_TRUE(ticksUntil([this] { return ready(); }, 8000)) << "robots inspected";
    std::vector<int> before;
    for (const auto& robot : robots)
        before.push_back(controlMessages(*robot));

    telemetry.Start(clock.nowMs());
    match->StartMatch();
    const MatchPhase running = c.autonomous ? MatchPhase::AutonomousRunning : MatchPhase::TeleopRunning;
    ASSERT_TRUE(ticksUntil([&] { return phaseIs(running); }, 3000))
        << static_cast<int>(match->phase()) << "\n" << log.lines.filter(QStringLiteral("-1|")).join('\n').toStdString();
    if (c.pause) {
        ASSERT_TRUE(ticksUntil([&] { return phaseIs(MatchPhase::Waiting); }, 5000));
        ticksFor(300);
        match->StartMatch();
        ASSERT_TRUE(ticksUntil([&] { return phaseIs(MatchPhase::TeleopRunning); }, 5000));
    } else if (c.teleop && c.autonomous && !c.eStopInAutonomous) {
        ASSERT_TRUE(ticksUntil([&] { return phaseIs(MatchPhase::TeleopRunning); }, 5000));
    }
    ticksFor(300);
    if (c.eStopped >= 0)
        match->HaltPosition(c.eStopped);
    if (c.dropped >= 0) {
        // What the robot took in before its port went away is all it gets.
        for (int k = 0; k < 20; ++k)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        robots[static_cast<size_t>(c.dropped)]->controlPort.Stop();
    }
    ticksFor(500);

    switch (c.ending) {
    case Ending::Normal:
        break;
    case Ending::StopMatch:
        match->StopMatch();
        break;
    case Ending::Space:
        for (int t = 0; t < 4; ++t)
            match->HaltPosition(t);
        break;
    case Ending::Abort:
        // As the window's close does: the stops written at once, the rows from what is known now.
        for (auto& e : entries)
            e->StopNow(match->autonomousFlag());
        for (auto& e : entries) {
            if (e->statsState != 1)
                continue;
            e->TakeFinalReading();
            e->matchLog(*e);
        }
        break;
    }
    if (c.ending != Ending::Abort) {
        ASSERT_TRUE(ticksUntil([&] { return rows.size() == 4 && (phaseIs(MatchPhase::Idle) || phaseIs(MatchPhase::MatchOver)); },
                               12000))
            << rows.size() << " rows, phase " << static_cast<int>(match->phase());
    }
    ASSERT_EQ(rows.size(), 4u);
    // Whatever was written has reached the robots.
    pumpFor(300);

    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(testing::Message() << "position " << t);
        const MatchLogRow& row = rows[t];
        const qint32 sent = row.stats[MatchLogRow::MessagesSent];
        const qint32 lost = row.stats[MatchLogRow::LostDuringMatch];
        const int received = controlMessages(*robots[static_cast<size_t>(t)]) - before[static_cast<size_t>(t)];
        EXPECT_GT(received, 5);
        EXPECT_GE(lost, 0) << "never negative";
        EXPECT_GE(row.stats[MatchLogRow::ReceivedDuringMatch], 0);
        if (t == c.dropped) {
            EXPECT_GT(lost, 0) << "the ticks after the drop";
            // One message may go into a connection the robot had just closed:
            // the network took it, the robot never read it.
            EXPECT_GE(sent, received);
            EXPECT_LE(sent, received + 1);
        } else {
            EXPECT_EQ(sent, received) << "Joystick Sent is what the robot received";
            EXPECT_EQ(lost, 0) << "a clean link loses nothing";
            // The module's own count, read after the robot's stop, holds every message.
            if (c.ending != Ending::Abort) {
                EXPECT_EQ(row.stats[MatchLogRow::ReceivedDuringMatch], received);
            }
        }
        // The snapshot the monitor and Details read says the same.
        const PositionSnapshot now = FieldSnapshotSource::ReadField(inputs()).positions[static_cast<size_t>(t)];
        EXPECT_EQ(now.messagesSent, sent);
        EXPECT_EQ(now.messagesLost, lost);
        EXPECT_EQ(now.messagesUnanswered, 0) << "no reply was asked for";

        // Telemetry's seconds: what was sent, and lost only where the row has it.
        qint32 telemetrySent = 0, telemetryLost = 0, telemetryUnanswered = 0;
        for (const TelemetryRow& r : samples) {
            if (r.position != t || r.kind != TelemetryRow::Kind::Sample)
                continue;
            EXPECT_GE(r.sent, 0);
            EXPECT_GE(r.lost, 0);
            telemetrySent += r.sent;
            telemetryLost += r.lost;
            telemetryUnanswered += r.unanswered;
        }
        EXPECT_GT(telemetrySent, 0);
        EXPECT_LE(telemetrySent, sent);
        EXPECT_LE(telemetryLost, lost);
        if (t != c.dropped) {
            EXPECT_EQ(telemetryLost, 0) << telemetrySent << " sent";
        }
        EXPECT_EQ(telemetryUnanswered, 0);
    }
}

const Case kCases[] = {
    {"AutonomousOnly", true, false, false, -1, false, -1, Ending::Normal},
    {"PauseThenTeleop", true, true, true, -1, false, -1, Ending::Normal},
    {"TeleopOnly", false, true, false, -1, false, -1, Ending::Normal},
    {"EStopInTeleop", false, true, false, 1, false, -1, Ending::Normal},
    {"EStopInAutonomous", true, true, false, 2, true, -1, Ending::Normal},
    {"StopMatch", false, true, false, -1, false, -1, Ending::StopMatch},
    {"Space", true, true, false, -1, false, -1, Ending::Space},
    {"Abort", false, true, false, -1, false, -1, Ending::Abort},
    {"LinkDrop", false, true, false, -1, false, 3, Ending::StopMatch},
};

INSTANTIATE_TEST_SUITE_P(Phases, MatchFigures, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
