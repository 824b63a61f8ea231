// The field snapshot as the main window's state turns into it: the feed
// publishes only changes and never alters what a reader holds; the source
// reads the clock, the positions, the controllers and the match the field
// holds exactly as the main window shows them, and the window's schedule
// reaches the readers through its hand-over.
#include "tests/app/FakePosition.h"
#include "tests/app/RecordingView.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/ScriptedPrompt.h"

#include "fcs/app/FieldSnapshotSource.h"
#include "fcs/app/MatchClock.h"
#include "fcs/app/ScheduleHandOver.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/joystick/DriverInputsHandOver.h"
#include "fcs/joystick/DriverPoll.h"
#include "fcs/joystick/JoystickDevices.h"
#include "fcs/joystick/JoystickMgr.h"
#include "fcs/resources/StringTable.h"
#include "fcs/schedule/MatchArray.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>

namespace {

TEST(FieldSnapshotFeed, PublishesChangesOnlyAndNeverAltersAHeldSnapshot)
{
    FieldSnapshotFeed feed;
    QSignalSpy published(&feed, &FieldSnapshotFeed::published);
    const auto empty = feed.latest();
    ASSERT_NE(empty, nullptr) << "a reader always finds a snapshot";

    FieldSnapshot s;
    s.matchNumber = QStringLiteral("7");
    s.positions[2].team = QStringLiteral("1003");
    EXPECT_TRUE(feed.publish(s));
    const auto first = feed.latest();
    EXPECT_EQ(first->sequence, empty->sequence + 1);
    EXPECT_EQ(first->positions[2].team, QStringLiteral("1003"));

    s.sequence = 99; // a writer's own numbering counts for nothing
    EXPECT_FALSE(feed.publish(s)) << "the same field again";
    EXPECT_EQ(feed.latest(), first);

    s.positions[2].roundTripMs = 4;
    EXPECT_TRUE(feed.publish(s));
    EXPECT_EQ(feed.latest()->sequence, first->sequence + 1);
    EXPECT_EQ(first->positions[2].roundTripMs, -1) << "the snapshot a reader held is unchanged";
    EXPECT_EQ(empty->matchNumber, QString());
    EXPECT_EQ(published.count(), 2);

    QSignalSpy matches(&feed, &FieldSnapshotFeed::matchesPublished);
    MatchListSnapshot list;
    list.matches.push_back({QStringLiteral("1"), {"1001", "1002", ""}, {"1003", "1004", ""}, 0, 0});
    EXPECT_TRUE(feed.publishMatches(list));
    EXPECT_FALSE(feed.publishMatches(list));
    list.currentIndex = 0;
    EXPECT_TRUE(feed.publishMatches(list));
    EXPECT_EQ(matches.count(), 2);
    EXPECT_EQ(feed.latestMatches()->currentIndex, 0);
}

// No controllers attached: the drivers' states are what the test sets.
class NoDevices : public JoystickDevices {
public:
    bool available() const override { return true; }
    void rescan() override {}
    int count() const override { return 0; }
    void update() override {}
    bool read(int, RawJoystickState&) override { return false; }
    QString identifier(int) const override { return {}; }
    QString name(int) const override { return {}; }
};

class ScriptedSticks : public CJoystickMgr {
public:
    ScriptedSticks() : CJoystickMgr(std::make_unique<NoDevices>()) {}
    void PollAll() override {}
    JoystickState GetPositionState(int driver) const override
    {
        JoystickState state;
        const auto it = states.find(driver);
        if (it != states.end())
            state = it->second;
        return state;
    }
    int GetMappedJoystick(int driver) const override { return mapped.count(driver) ? driver : -1; }

    std::map<int, JoystickState> states;
    std::set<int> mapped;
};

struct SourceFixture : ::testing::Test {
    FakeClock clock;
    FixedWallClock wall;
    RecordingLog log;
    ScriptedPrompt prompt;
    CMatchArray matches;
    RecordingView view;
    ScriptedSticks sticks;
    DriverInputsHandOver drivers;
    DriverPoll poll{sticks, drivers};
    std::array<std::unique_ptr<FakePosition>, 4> positions;
    std::unique_ptr<MatchClock> match;
    FieldSnapshotFeed feed;
    std::unique_ptr<FieldSnapshotSource> source;
    std::unique_ptr<ScheduleHandOver> schedule;

    void SetUp() override
    {
        matches.SetStatusTexts(Str(263), Str(264));
        matches.AddMatch("12", 0, "1001", "1002", "", "1003", "1004", "", "");
        matches.AddMatch("13", 0, "1004", "1003", "", "1002", "1001", "", "");
        matches.SetCurrentIndex(0);
        for (int t = 0; t < 4; ++t) {
            positions[size_t(t)] = std::make_unique<FakePosition>(clock, log, t);
            pos(t).SetModuleName(QStringLiteral("NXT%1").arg(1001 + t));
            pos(t).statusLevel = 3;
            pos(t).statusText = QStringLiteral("Ready %1").arg(t);
        }
        MatchSettings settings;
        settings.autonomousSeconds = 10;
        MatchClock::Services services{clock, wall, log, view,
                                      {&pos(0), &pos(1), &pos(2), &pos(3)}, &drivers, nullptr,
                                      {}, {}, {}, {}, {}, {}};
        match = std::make_unique<MatchClock>(std::move(services), settings);
        source = std::make_unique<FieldSnapshotSource>(
            FieldSnapshotSource::Inputs{*match, {&pos(0), &pos(1), &pos(2), &pos(3)}, &drivers}, feed);
        // As the window does once it is open: the field holds the current match.
        schedule = std::make_unique<ScheduleHandOver>(
            matches, feed, [this](const CurrentMatch& current) { match->setCurrentMatch(current); });
        schedule->changed();
    }
    FakePosition& pos(int t) { return *positions[size_t(t)]; }
    void tick()
    {
        clock.advance(33);
        poll.poll(); // as the main window does before each tick
        match->OnTick();
        source->Refresh();
    }
};

TEST_F(SourceFixture, ReadsWhatTheMainWindowShows)
{
    pos(1).connected = true;
    pos(1).nxtBatteryMv = 8123;
    pos(1).moduleBatteryMv = 12050;
    pos(1).roundTripMs = 7;
    pos(1).currentProgram = QStringLiteral("Auto1.rxe");
    pos(3).statusLevel = 1;
    pos(3).statusText = QStringLiteral("Cannot find\r\nthe module");
    sticks.mapped = {2, 3, 6};
    sticks.states[2].active = 1;
    sticks.states[6].status = JS_NOT_READ;
    tick();

    const auto idle = feed.latest();
    EXPECT_EQ(idle->phase, MatchPhase::Idle);
    EXPECT_EQ(idle->modeText, Str(match->modeTextId()));
    EXPECT_EQ(idle->timeLeftMs, view.time);
    EXPECT_EQ(idle->matchNumber, QStringLiteral("12"));
    for (int t = 0; t < 4; ++t) {
        const PositionSnapshot& p = idle->positions[size_t(t)];
        EXPECT_EQ(p.team, pos(t).GetTeamName()) << t;
        EXPECT_EQ(p.statusText, match->cachedText(t)) << t;
        EXPECT_EQ(int(p.statusLevel), match->cachedLevel(t)) << t;
        EXPECT_TRUE(p.stopFlag) << t << ": no period runs";
    }
    const PositionSnapshot& linked = idle->positions[1];
    EXPECT_EQ(linked.link, LinkState::Linked);
    EXPECT_EQ(idle->positions[0].link, LinkState::Failed);
    EXPECT_EQ(linked.brickBatteryMv, 8123);
    EXPECT_EQ(linked.moduleBatteryMv, 12050);
    EXPECT_EQ(linked.roundTripMs, 7);
    EXPECT_TRUE(linked.programRunning);
    EXPECT_EQ(linked.program, QStringLiteral("Auto1.rxe"));
    EXPECT_FALSE(idle->positions[0].programRunning);
    EXPECT_EQ(idle->positions[3].statusText, QStringLiteral("Cannot find\r\nthe module"));
    EXPECT_EQ(idle->positions[3].statusLevel, StatusError);
    const std::array<DriverPresence, 2> red2{DriverPresence::Unassigned, DriverPresence::Unassigned};
    const std::array<DriverPresence, 2> red1{DriverPresence::Active, DriverPresence::Idle};
    const std::array<DriverPresence, 2> blue2{DriverPresence::Lost, DriverPresence::Unassigned};
    EXPECT_EQ(idle->positions[0].drivers, red2);
    EXPECT_EQ(idle->positions[1].drivers, red1);
    EXPECT_EQ(idle->positions[3].drivers, blue2);

    // A tick that changes nothing publishes nothing (a lost controller is
    // counted on every idle tick, so it is found again first).
    sticks.states[6].status = JS_READ;
    tick();
    const auto settled = feed.latest();
    EXPECT_EQ(settled->positions[3].drivers[0], DriverPresence::Idle);
    tick();
    EXPECT_EQ(feed.latest(), settled);

    // The match runs: the clock moves, one position is stopped.
    match->StartMatch();
    tick();
    tick();
    match->HaltPosition(2);
    pos(1).messagesSent = 2;
    tick();
    const auto running = feed.latest();
    EXPECT_EQ(running->phase, MatchPhase::AutonomousRunning);
    EXPECT_TRUE(running->robotsEnabled());
    EXPECT_EQ(running->timeLeftMs, view.time);
    EXPECT_LT(running->timeLeftMs, 10000);
    EXPECT_EQ(running->clockStyle, TimerStyle::Autonomous);
    EXPECT_TRUE(running->positions[2].eStop);
    EXPECT_TRUE(running->positions[2].stopFlag);
    EXPECT_FALSE(running->positions[1].eStop);
    EXPECT_FALSE(running->positions[1].stopFlag);
    EXPECT_EQ(running->positions[1].messagesSent, 2);
    EXPECT_GT(running->sequence, idle->sequence);
}

TEST_F(SourceFixture, PublishesTheScheduleWhenItChanges)
{
    tick();
    const auto first = feed.latestMatches();
    ASSERT_EQ(first->matches.size(), 2u);
    EXPECT_EQ(first->currentIndex, 0);
    EXPECT_EQ(first->matches[1].number, QStringLiteral("13"));
    EXPECT_EQ(first->matches[1].red[0], QStringLiteral("1004"));
    EXPECT_EQ(first->matches[1].blue[1], QStringLiteral("1001"));
    tick();
    EXPECT_EQ(feed.latestMatches(), first);

    // The window owns the schedule and hands each change over as it makes
    // it: a new current match is there at once, without a tick.
    matches.SetCurrentIndex(1);
    schedule->changed();
    EXPECT_EQ(feed.latestMatches()->currentIndex, 1);
    // Any other change, as soon as it is made.
    matches.GetMatch(0)->m_nStatus = 1;
    schedule->changed();
    source->Refresh(); // as the field does after the command that handed it the match
    const auto next = feed.latestMatches();
    EXPECT_NE(next, first);
    EXPECT_EQ(next->currentIndex, 1);
    EXPECT_EQ(next->matches[0].status, 1);
    EXPECT_EQ(feed.latest()->matchNumber, QStringLiteral("13"));
}

} // namespace

namespace {

// The monitor's loss percentage covers the last seconds only: a link that went
// bad shows at once, and one that recovered stops showing its old losses.
TEST_F(SourceFixture, RecentLossCoversTheLastSecondsOnly)
{
    FieldSnapshotFeed recentFeed;
    FieldSnapshotSource recent(FieldSnapshotSource::Inputs{*match, {&pos(0), &pos(1), &pos(2), &pos(3)}, &drivers,
                                                           nullptr, nullptr, [this] { return clock.nowMs(); }},
                               recentFeed);
    struct Step {
        qint32 advanceMs;
        qint32 sent;      // Red 1's running counts after the step
        qint32 lost;
        int percent;      // what the snapshot shows; -1 nothing due yet
    };
    const Step steps[] = {
        {0, 0, 0, -1},
        {1000, 30, 0, 0},
        {1000, 60, 30, 33},    // the link went bad
        {1000, 90, 30, 25},
        {5000, 240, 30, 0},    // five good seconds later the bad one is out of the window
        {1000, 0, 0, -1},      // a new match starts its counts again
        {1000, 28, 2, 7},
    };
    for (const Step& s : steps) {
        clock.advance(s.advanceMs);
        pos(0).messagesSent = s.sent;
        pos(0).lostDuringMatch = s.lost;
        recent.Refresh();
        EXPECT_EQ(recentFeed.latest()->positions[0].recentLossPercent, s.percent) << "at " << clock.nowMs();
        EXPECT_EQ(recent.Read().positions[0].recentLossPercent, s.percent);
    }
    EXPECT_EQ(MessageFigures::LossPercent(0, 0), -1);
    EXPECT_EQ(MessageFigures::LossPercent(1, 0), 0);
    EXPECT_EQ(MessageFigures::LossPercent(0, 5), 100);
    EXPECT_EQ(MessageFigures::Unanswered(10, 12), 0) << "never negative";
}

} // namespace
