/*
 * Tests FieldLoop and FieldCommandQueue with a fake handler and explicit step times instead of a
 * real clock. Each step carries out every posted command before deciding whether a deadline has
 * passed. A passed deadline runs at most one tick, counts how many deadlines it missed and moves
 * the next deadline forward on the grid. The queue bounds ordinary commands, dropping and counting
 * any overflow, but always accepts stops and loaded matches. It reports each post through a wake
 * callback, flagged urgent for stops, and hands stops to a tap before that wake.
 */
#include "fcs/field/FieldCommandQueue.h"
#include "fcs/field/FieldLoop.h"
#include "fcs/field/FieldLoopHandler.h"
#include "fcs/field/TickPacer.h"

#include <gtest/gtest.h>

#include <QString>
#include <vector>

namespace {
constexpr qint64 kMs = 1'000'000;
constexpr qint64 kPeriod = 33 * kMs;
// The grid's first deadline is kStart + kPeriod; the first test checks that nothing runs before
// it.
constexpr qint64 kStart = 5'000 * kMs;

// A field of one robot: every tick writes one control message carrying the
// stop flag, and a stop command writes its stop at once.
class WireHandler : public FieldLoopHandler {
public:
    // Logs every command. A robot-stopping command writes its stop at once and holds the field
    // stopped until a Start clears it, so the order of events shows whether commands came before
    // the tick.
    void apply(const FieldCommand& command) override
    {
        events.push_back(QStringLiteral("apply %1").arg(static_cast<int>(command.kind)));
        if (command.stopsRobots()) {
            stopped = true;
            wire.push_back(QStringLiteral("stop"));
        } else if (command.kind == FieldCommand::Kind::Start) {
            stopped = false;
        }
    }
    // Writes exactly one message per call, so the size of wire counts the ticks that ran.
    void tick(int lateTicks) override
    {
        events.push_back(QStringLiteral("tick"));
        late += lateTicks;
        wire.push_back(stopped ? QStringLiteral("control stop") : QStringLiteral("control go"));
    }
    void applied() override { ++batches; }

    std::vector<QString> events;
    std::vector<QString> wire;
    // Starts stopped, so a tick writes "control go" only after a Start was applied.
    bool stopped = true;
    int late = 0;
    int batches = 0;
};

struct LoopFixture : ::testing::Test {
    WireHandler field;
    FieldCommandQueue commands;
    FieldLoop loop{field, commands, kPeriod, kStart};
};
}

TEST_F(LoopFixture, NothingRunsBeforeTheFirstDeadline)
{
    // One nanosecond short of the first deadline: no tick, and the deadline stays where it was.
    const FieldLoop::Step step = loop.step(kStart + kPeriod - 1);
    EXPECT_FALSE(step.ticked);
    EXPECT_TRUE(field.wire.empty());
    EXPECT_EQ(loop.nextDeadline(), kStart + kPeriod);
}

TEST_F(LoopFixture, CommandsAreCarriedOutBeforeTheTickTheyCameIn)
{
    commands.post(FieldCommand::start());
    commands.post(FieldCommand::assignTeam(2, QStringLiteral("1234")));
    const FieldLoop::Step step = loop.step(kStart + kPeriod);
    EXPECT_EQ(step.commands, 2);
    EXPECT_TRUE(step.ticked);
    // Commands run in posting order, then the tick. The kind numbers are those this test expects
    // for Start (0) and AssignTeam (4).
    const std::vector<QString> expected{QStringLiteral("apply 0"), QStringLiteral("apply 4"), QStringLiteral("tick")};
    EXPECT_EQ(field.events, expected);
    EXPECT_EQ(field.wire.back(), QStringLiteral("control go"));
    EXPECT_TRUE(commands.takeAll().empty());
}

TEST_F(LoopFixture, AStopPostedBetweenTicksIsOnTheWireBeforeTheNextTickEnds)
{
    commands.post(FieldCommand::start());
    loop.step(kStart + kPeriod);
    ASSERT_EQ(field.wire.back(), QStringLiteral("control go"));

    // Posted mid-period: the wake steps the loop before the deadline.
    commands.post(FieldCommand::stopAll());
    // A third of a period past the last deadline, the next deadline is still ahead, so this step
    // only applies the stop.
    const FieldLoop::Step woken = loop.step(kStart + kPeriod + kPeriod / 3);
    EXPECT_FALSE(woken.ticked);
    EXPECT_EQ(field.wire.back(), QStringLiteral("stop"));

    // Without the wake the next tick carries it: the stop comes first, then the stopped message.
    commands.post(FieldCommand::eStop(1));
    // On the deadline itself the queued stop is applied first, so the tick's message already
    // carries the stopped state.
    loop.step(kStart + 2 * kPeriod);
    const std::vector<QString> tail(field.wire.end() - 2, field.wire.end());
    EXPECT_EQ(tail, (std::vector<QString>{QStringLiteral("stop"), QStringLiteral("control stop")}));
}

TEST_F(LoopFixture, ALateTickRunsOnceAndCountsWhatItMissed)
{
    struct Case {
        const char* name;
        qint64 lateBy;
        int lateTicks;
    };
    // Lateness is rounded to whole periods, with exactly half a period rounding down. For example,
    // 4¼ periods late counts 4 missed ticks, 4¾ counts 5, and 16.5 ms of a 33 ms period counts 0.
    const Case cases[] = {
        {"on its deadline", 0, 0},
        {"a little late", kPeriod / 2, 0},
        {"over half a period late", kPeriod / 2 + 1, 1},
        {"one deadline slept through", kPeriod + 1, 1},
        {"several deadlines slept through", 4 * kPeriod + kPeriod / 4, 4},
        {"several, and over half of another", 4 * kPeriod + 3 * kPeriod / 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WireHandler one;
        FieldLoop fresh{one, commands, kPeriod, kStart};
        const qint64 deadline = fresh.nextDeadline();
        const FieldLoop::Step step = fresh.step(deadline + c.lateBy);
        EXPECT_TRUE(step.ticked);
        EXPECT_EQ(step.lateTicks, c.lateTicks);
        EXPECT_EQ(one.late, c.lateTicks);
        EXPECT_EQ(one.wire.size(), 1u) << "one tick's worth of messages, never a burst";
        EXPECT_EQ(fresh.lateTicks(), static_cast<quint64>(c.lateTicks));
        // The next deadline stays on the grid, after now.
        const qint64 next = fresh.nextDeadline();
        // However late the step, the next deadline is strictly after now, lies a whole number of
        // periods past the old one, and is at most one period ahead.
        EXPECT_GT(next, deadline + c.lateBy);
        EXPECT_EQ((next - deadline) % kPeriod, 0);
        EXPECT_LE(next - (deadline + c.lateBy), kPeriod);
        // And stepping again at the same moment runs nothing more.
        EXPECT_FALSE(fresh.step(deadline + c.lateBy).ticked);
        EXPECT_EQ(one.wire.size(), 1u);
    }
}

TEST_F(LoopFixture, ANewPeriodStartsItsGridFromNow)
{
    loop.step(kStart + kPeriod);
    // A new period re-anchors the grid at the given time: 3 ms past the old deadline plus 10 ms
    // gives the next deadline 13 ms past it, with nothing counted late.
    loop.setPeriod(10 * kMs, kStart + kPeriod + 3 * kMs);
    EXPECT_EQ(loop.nextDeadline(), kStart + kPeriod + 13 * kMs);
    EXPECT_FALSE(loop.step(kStart + kPeriod + 12 * kMs).ticked);
    EXPECT_TRUE(loop.step(kStart + kPeriod + 13 * kMs).ticked);
    EXPECT_EQ(loop.lateTicks(), 0u);
}

TEST(FieldCommandQueueTest, AFullQueueDropsAndCountsButNeverAStop)
{
    // A bound of 2 covers ordinary commands only. The third one is refused and counted, and a
    // refused post does not wake, so five posts give four wakes. Both stops are accepted over the
    // bound and wake urgently. After takeAll empties the queue, a post fits again.
    FieldCommandQueue queue(2);
    std::vector<bool> wakes;
    queue.setWake([&wakes](bool urgent) { wakes.push_back(urgent); });
    EXPECT_TRUE(queue.post(FieldCommand::assignModule(0, 3)));
    EXPECT_TRUE(queue.post(FieldCommand::disconnect(1)));
    EXPECT_FALSE(queue.post(FieldCommand::settingsChanged()));
    EXPECT_TRUE(queue.post(FieldCommand::eStop(3)));
    EXPECT_TRUE(queue.post(FieldCommand::stopAll()));
    EXPECT_EQ(queue.dropped(), 1u);
    EXPECT_EQ(wakes, (std::vector<bool>{false, false, true, true}));
    const std::vector<FieldCommand> taken = queue.takeAll();
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[0], FieldCommand::assignModule(0, 3));
    EXPECT_EQ(taken[2], FieldCommand::eStop(3));
    EXPECT_EQ(taken[3], FieldCommand::stopAll());
    EXPECT_TRUE(queue.post(FieldCommand::start()));
}

// The loaded match is handed over once per change: dropped, the field would
// hold the match before it until the next one, and mark that one played.
TEST(FieldCommandQueueTest, AFullQueueKeepsTheLoadedMatch)
{
    // Even with a bound of 1, MatchLoaded is accepted past it, while the ordinary command before
    // it is dropped.
    FieldCommandQueue queue(1);
    const CurrentMatch loaded{1, 2, QStringLiteral("13")};
    EXPECT_TRUE(queue.post(FieldCommand::assignModule(0, 3)));
    EXPECT_FALSE(queue.post(FieldCommand::settingsChanged()));
    EXPECT_TRUE(queue.post(FieldCommand::matchLoaded(loaded)));
    EXPECT_EQ(queue.dropped(), 1u);
    const std::vector<FieldCommand> taken = queue.takeAll();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[1].kind, FieldCommand::Kind::MatchLoaded);
    EXPECT_EQ(taken[1].match, loaded);
}

// E-Stop All posts a stop per robot at once: every one is on its way to the
// stream before the loop carries out the first and shows what it changed.
TEST(FieldCommandQueueTest, StopsPostedTogetherAreAllTappedBeforeTheLoopWakesAndShownOnce)
{
    FieldCommandQueue queue(3);
    WireHandler field;
    FieldLoop loop{field, queue, kPeriod, kStart};
    std::vector<QString> order;
    queue.setStopTap([&order](const FieldCommand& command) {
        order.push_back(QStringLiteral("tap %1").arg(command.position));
    });
    int shown = 0;
    // The wake drains the loop at once, so the recorded order shows each tap happening before the
    // urgent wake. shown reads the handler's applied() count after each drain.
    queue.setWake([&](bool urgent) {
        order.push_back(urgent ? QStringLiteral("wake urgent") : QStringLiteral("wake"));
        loop.drainCommands();
        shown = field.batches;
    });
    EXPECT_TRUE(queue.post(FieldCommand::assignTeam(0, QStringLiteral("12"))));
    EXPECT_TRUE(queue.postAll({FieldCommand::eStop(0), FieldCommand::eStop(1), FieldCommand::eStop(2),
                               FieldCommand::eStop(3)}))
        << "stops always fit";
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("wake"), QStringLiteral("tap 0"), QStringLiteral("tap 1"),
                                           QStringLiteral("tap 2"), QStringLiteral("tap 3"),
                                           QStringLiteral("wake urgent")}));
    EXPECT_EQ(field.wire, (std::vector<QString>(4, QStringLiteral("stop"))));
    EXPECT_EQ(shown, 2) << "once for the team, once for the four stops";

    // Over the bound, what does not stop a robot is dropped and counted.
    queue.setWake({});
    // The wake above drained the queue, so three disconnects fit and the fourth is dropped.
    // stopAll still goes in, and postAll reports false because something was dropped.
    EXPECT_FALSE(queue.postAll({FieldCommand::disconnect(0), FieldCommand::disconnect(1), FieldCommand::disconnect(2),
                                FieldCommand::disconnect(3), FieldCommand::stopAll()}));
    EXPECT_EQ(queue.dropped(), 1u);
    EXPECT_EQ(queue.takeAll().size(), 4u);
}
