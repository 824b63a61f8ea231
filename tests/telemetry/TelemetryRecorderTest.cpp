/*
 * Tests the recorder that turns field snapshots, each fed with a clock time, into rows: one sample
 * per robot for each elapsed second, and an event row for each change in a robot's state. Each
 * test builds a field of four linked robots and calls Start with the fake clock's time. It then
 * alternates advancing the clock with feeding snapshots through feed, and checks the rows each
 * feed returns. Match time counts from Start, so samples fall on whole seconds and events carry
 * the exact offset of the feed that saw them. After Stop, feeding yields nothing.
 */
#include "fcs/telemetry/TelemetryRecorder.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

namespace {
// A field of four linked robots, tele-op running.
FieldSnapshot linkedField()
{
    // Every position starts linked, with a battery, a round trip and a clear stop flag, so a test
    // that changes one field raises an event for that change alone.
    FieldSnapshot f;
    f.phase = MatchPhase::TeleopRunning;
    const char* teams[] = {"101", "202", "303", "404"};
    for (int t = 0; t < 4; ++t) {
        PositionSnapshot& p = f.positions[static_cast<size_t>(t)];
        p.team = QString::fromLatin1(teams[t]);
        p.link = LinkState::Linked;
        p.brickBatteryMv = 8000;
        p.roundTripMs = 12;
        p.stopFlag = false;
    }
    return f;
}

// Keeps only the event rows, in their order, so a test can ignore the samples that come with every
// whole second.
std::vector<TelemetryRow> eventsOf(const std::vector<TelemetryRow>& rows)
{
    std::vector<TelemetryRow> events;
    for (const TelemetryRow& r : rows)
        if (r.kind == TelemetryRow::Kind::Event)
            events.push_back(r);
    return events;
}

// Google Test builds a fresh fixture for each test, so each test starts with a new recorder and a
// clock at its initial time.
class TelemetryRecorderTest : public ::testing::Test {
protected:
    std::vector<TelemetryRow> feed(const FieldSnapshot& f) { return recorder.Feed(f, clock.nowMs()); }

    FakeClock clock;
    TelemetryRecorder recorder;
};

TEST_F(TelemetryRecorderTest, OneSampleASecondPerRobotWhateverTheTickRate)
{
    // Match time is counted from this Start, so the first feed, at the same clock time, yields the
    // samples of second 0.
    recorder.Start(clock.nowMs());
    FieldSnapshot f = linkedField();
    std::vector<TelemetryRow> all;
    // Ticks of 50 ms over 10.5 s, then a stall of 3 s that still yields its seconds.
    for (int i = 0; i <= 210; ++i) {
        auto rows = feed(f);
        all.insert(all.end(), rows.begin(), rows.end());
        clock.advance(50);
    }
    // The 211 feeds cover 0 to 10500 ms and leave the clock at 10550; this jump reaches 13550, so
    // the single late feed must still yield seconds 11, 12 and 13.
    clock.advance(3000);
    auto late = feed(f);
    all.insert(all.end(), late.begin(), late.end());

    std::array<std::vector<qint32>, 4> times;
    for (const TelemetryRow& r : all) {
        ASSERT_EQ(r.kind, TelemetryRow::Kind::Sample);
        times[static_cast<size_t>(r.position)].push_back(r.matchMs);
    }
    for (const auto& t : times) {
        // Fourteen samples per robot, each stamped on its exact second rather than on the tick
        // that crossed it.
        ASSERT_EQ(t.size(), 14u) << "seconds 0 to 13";
        for (size_t s = 0; s < t.size(); ++s)
            EXPECT_EQ(t[s], qint32(s * 1000));
    }
}

TEST_F(TelemetryRecorderTest, SentLostAndLateAreCountedPerSecond)
{
    recorder.Start(clock.nowMs());
    FieldSnapshot f = linkedField();
    // This first feed sets the baseline counts, all zero, against which the next second is
    // measured.
    feed(f);
    PositionSnapshot& red1 = f.positions[0];
    red1.messagesSent = 20;
    red1.messagesLost = 3;
    red1.messagesUnanswered = 1;
    red1.messagesLate = 2;
    clock.advance(1000);
    auto rows = feed(f);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].sent, 20);
    EXPECT_EQ(rows[0].lost, 3);
    EXPECT_EQ(rows[0].unanswered, 1);
    EXPECT_EQ(rows[0].late, 2);
    EXPECT_EQ(rows[1].sent, 0);
    EXPECT_EQ(rows[1].late, 0);

    // The next second: the counts are per second, not totals.
    red1.messagesSent = 40;
    red1.messagesLate = 7;
    clock.advance(1000);
    rows = feed(f);
    // 40 minus 20 sent and 7 minus 2 late; lost and unanswered did not move since the last feed,
    // so they report 0.
    EXPECT_EQ(rows[0].sent, 20);
    EXPECT_EQ(rows[0].lost, 0);
    EXPECT_EQ(rows[0].unanswered, 0);
    EXPECT_EQ(rows[0].late, 5);

    // A count that restarts (a new match's) counts from nothing again.
    red1.messagesLate = 1;
    clock.advance(1000);
    rows = feed(f);
    // Late fell from 7 to 1; a fall is taken as a restarted counter, so the row reports the raw 1
    // rather than a negative difference.
    EXPECT_EQ(rows[0].late, 1);
}

TEST_F(TelemetryRecorderTest, EveryChangeIsAnEventOfItsRobot)
{
    struct Case {
        const char* name;
        void (*change)(PositionSnapshot&);
        const char* event;
    };
    const Case cases[] = {
        {"link lost", [](PositionSnapshot& p) { p.link = LinkState::Failed; }, "link lost"},
        {"frozen", [](PositionSnapshot& p) { p.link = LinkState::Frozen; }, "link frozen"},
        {"reset", [](PositionSnapshot& p) { ++p.moduleResets; }, "module reset"},
        {"e-stop", [](PositionSnapshot& p) { p.eStop = p.stopFlag = true; }, "E-stop"},
        {"stopped", [](PositionSnapshot& p) { p.stopFlag = true; }, "stopped"},
        {"program", [](PositionSnapshot& p) { p.program = QStringLiteral("drive.rxe"); p.programRunning = true; },
         "program drive.rxe started"},
        {"program failed",
         [](PositionSnapshot& p) { p.statusLevel = StatusError; p.statusText = QStringLiteral("Program not found\n"); },
         "error: Program not found"},
        {"joystick", [](PositionSnapshot& p) { p.drivers[1] = DriverPresence::Lost; }, "joystick 2 unplugged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restarting for each case puts that case's change at 230 ms after Start, whatever time
        // the earlier cases used.
        recorder.Start(clock.nowMs());
        FieldSnapshot f = linkedField();
        // Both drivers are present before the change, so the joystick case has a presence to lose;
        // the other cases leave them as they are.
        f.positions[2].drivers = {DriverPresence::Idle, DriverPresence::Idle};
        feed(f);
        clock.advance(230);
        c.change(f.positions[2]);
        const auto events = eventsOf(feed(f));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].position, 2);
        EXPECT_EQ(events[0].team, QStringLiteral("303"));
        // An event carries the exact time of the feed that saw the change, here 230, not a whole
        // second.
        EXPECT_EQ(events[0].matchMs, 230);
        EXPECT_EQ(events[0].event, QString::fromLatin1(c.event));
        // Unchanged, it is not told again.
        clock.advance(50);
        EXPECT_TRUE(eventsOf(feed(f)).empty());
    }
}

TEST_F(TelemetryRecorderTest, AResetNamesTheTeamItForgotAndTheLinkComesBack)
{
    recorder.Start(clock.nowMs());
    FieldSnapshot f = linkedField();
    feed(f);
    clock.advance(400);
    // All three changes land in one feed, with the team already cleared when the reset is seen.
    f.positions[1].team.clear();
    f.positions[1].link = LinkState::Failed;
    ++f.positions[1].moduleResets;
    auto events = eventsOf(feed(f));
    ASSERT_EQ(events.size(), 2u);
    // The reset is told before the link loss, and it names 202, the team last seen at that
    // position.
    EXPECT_EQ(events[0].event, QStringLiteral("module reset"));
    EXPECT_EQ(events[0].team, QStringLiteral("202"));
    EXPECT_EQ(events[1].event, QStringLiteral("link lost"));

    clock.advance(400);
    f.positions[1].team = QStringLiteral("202");
    f.positions[1].link = LinkState::Linked;
    events = eventsOf(feed(f));
    ASSERT_EQ(events.size(), 1u);
    // Team and link coming back together yield this single event and nothing else.
    EXPECT_EQ(events[0].event, QStringLiteral("reconnected"));
}

TEST_F(TelemetryRecorderTest, AModeChangeIsToldUnderEveryRobotAndNothingComesWhenStopped)
{
    recorder.Start(clock.nowMs());
    FieldSnapshot f = linkedField();
    f.phase = MatchPhase::AutonomousRunning;
    feed(f);
    clock.advance(100);
    f.phase = MatchPhase::AutonomousEnded;
    const auto events = eventsOf(feed(f));
    // A change of phase concerns the whole field, so it is repeated once for each of the four
    // positions.
    ASSERT_EQ(events.size(), 4u);
    for (const TelemetryRow& e : events)
        EXPECT_EQ(e.event, QStringLiteral("mode autonomous ended"));

    recorder.Stop();
    clock.advance(5000);
    // After Stop, five seconds that would otherwise yield samples yield no rows at all.
    EXPECT_TRUE(feed(f).empty());
}
}

// With "Joystick Reply Required" off nothing answers a control message, and
// none asked for a reply: every message written is sent, none lost.
TEST_F(TelemetryRecorderTest, MessagesNobodyAnswersAreNotLost)
{
    recorder.Start(clock.nowMs());
    FieldSnapshot f = linkedField();
    feed(f);
    for (int second = 1; second <= 3; ++second) {
        for (PositionSnapshot& p : f.positions) {
            // Sent grows by 30 each second while answered, lost and unanswered stay at 0, so each
            // row must show 30 sent and nothing lost.
            p.messagesSent = 30 * second;
            p.messagesAnswered = 0;
        }
        clock.advance(1000);
        for (const TelemetryRow& row : feed(f)) {
            EXPECT_EQ(row.sent, 30);
            EXPECT_EQ(row.lost, 0);
            EXPECT_EQ(row.unanswered, 0);
        }
    }
}
