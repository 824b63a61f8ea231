#include "fcs/core/ControlOutput.h"
#include "fcs/core/FieldCommand.h"
#include "fcs/field/ControlStream.h"
#include "fcs/field/FieldCommandQueue.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
constexpr qint64 kMs = 1'000'000;
constexpr int kPeriodMs = 20;

// A link that keeps what was written to it: 'G' for a go message, 'S' for a
// stop message, followed by the plan's serial.
class RecordingOutput : public ControlOutput {
public:
    Written write(const quint8* bytes, int length) override
    {
        if (result == Written::Sent)
            wire.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        return result;
    }
    std::string take()
    {
        std::string all;
        for (const std::string& message : wire)
            all += message.substr(0, 1);
        wire.clear();
        return all;
    }

    Written result = Written::Sent;
    std::vector<std::string> wire;
};

ControlPlan planAt(const FakeClock& clock, qint64 moveForMs, quint64 start = 1, char serial = '0')
{
    ControlPlan plan;
    plan.go[0] = 'G';
    plan.go[1] = static_cast<quint8>(serial);
    plan.stop[0] = 'S';
    plan.stop[1] = static_cast<quint8>(serial);
    plan.length = 2;
    plan.composedAtNs = qint64(clock.nowMs()) * kMs;
    plan.moveUntilNs = plan.composedAtNs + moveForMs * kMs;
    plan.start = start;
    return plan;
}

class ControlStreamTest : public ::testing::Test {
protected:
    ControlStreamTest() : stream([this] { return now(); }, kPeriodMs * kMs)
    {
        for (int p = 0; p < ControlStream::kPositions; ++p)
            stream.setOutput(p, &outputs[static_cast<size_t>(p)]);
    }
    qint64 now() const { return qint64(clock.nowMs()) * kMs; }
    // Ticks on the fake clock without a new plan.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            clock.advance(kPeriodMs);
            stream.writeTick(now());
        }
    }

    FakeClock clock;
    std::array<RecordingOutput, ControlStream::kPositions> outputs;
    ControlStream stream;
};
}

// Without a new plan the stream keeps writing what the last one allows; the
// end of the period and a stalled UI both turn it into the stop message.
TEST_F(ControlStreamTest, PeriodEndAndStalePlansTurnIntoStopWithoutANewPlan)
{
    struct Case {
        const char* name;
        qint64 moveForMs;
        int ticks;
        const char* wire;
    };
    // Stale after 100 ms, the floor above three periods (60 ms): the ticks at
    // 20 to 100 ms still go.
    const Case cases[] = {
        {"period ends at the second tick", 2 * kPeriodMs, 4, "GSSS"},
        {"period ends between ticks", 2 * kPeriodMs + 5, 4, "GGSS"},
        {"period already over", 0, 2, "SS"},
        {"UI stalls in a long period", 600'000, 7, "GGGGGSS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stream.handOver(0, planAt(clock, c.moveForMs));
        ticks(c.ticks);
        EXPECT_EQ(outputs[0].take(), c.wire);
        // Nothing for positions without a plan, and nothing counted lost for them.
        EXPECT_EQ(outputs[1].take(), "");
        EXPECT_EQ(stream.figures(1).lost, 0u);
    }
}

TEST_F(ControlStreamTest, FreshPlansEachTickGoUntilThePeriodEnds)
{
    const qint64 periodEndMs = clock.nowMs() + 3 * kPeriodMs;
    std::string wire;
    for (int i = 0; i < 5; ++i) {
        ControlPlan plan = planAt(clock, 0);
        plan.moveUntilNs = periodEndMs * kMs;
        stream.handOver(2, plan);
        ticks(1);
    }
    EXPECT_EQ(outputs[2].take(), "GGSSS");
    const ControlStream::Figures figures = stream.figures(2);
    EXPECT_EQ(figures.sent, 5u);
    EXPECT_EQ(figures.stopped, 3u);
}

TEST_F(ControlStreamTest, AStopCommandIsWrittenAtOnceAndHoldsUntilALaterStart)
{
    for (const FieldCommand& command : {FieldCommand::eStop(1), FieldCommand::stopAll()}) {
        SCOPED_TRACE(static_cast<int>(command.kind));
        for (int p = 0; p < ControlStream::kPositions; ++p)
            stream.handOver(p, planAt(clock, 600'000, 1));
        ticks(1);
        for (RecordingOutput& output : outputs)
            EXPECT_EQ(output.take(), "G");

        stream.apply(command);
        EXPECT_EQ(outputs[1].take(), "S"); // before any tick
        EXPECT_EQ(outputs[0].take(), command.kind == FieldCommand::Kind::StopAll ? "S" : "");

        // Plans of the same Start keep coming: the position stays stopped.
        for (int i = 0; i < 3; ++i) {
            for (int p = 0; p < ControlStream::kPositions; ++p)
                stream.handOver(p, planAt(clock, 600'000, 1));
            ticks(1);
        }
        EXPECT_EQ(outputs[1].take(), "SSS");
        EXPECT_EQ(outputs[0].take(), command.kind == FieldCommand::Kind::StopAll ? "SSS" : "GGG");
        EXPECT_TRUE(stream.held(1));

        // A new Start's plan lets it move again.
        for (int p = 0; p < ControlStream::kPositions; ++p)
            stream.handOver(p, planAt(clock, 600'000, 2));
        ticks(1);
        EXPECT_EQ(outputs[1].take(), "G");
        EXPECT_FALSE(stream.held(1));
        for (RecordingOutput& output : outputs)
            output.take();
    }
}

TEST_F(ControlStreamTest, AStopWithoutAPlanWritesNothingButStillHolds)
{
    stream.apply(FieldCommand::eStop(3));
    EXPECT_EQ(outputs[3].take(), "");
    EXPECT_EQ(stream.figures(3).lost, 0u);
    stream.handOver(3, planAt(clock, 600'000, 0));
    ticks(1);
    EXPECT_EQ(outputs[3].take(), "S");
}

TEST_F(ControlStreamTest, ALinkThatComesBackGetsOnlyTheCurrentPlan)
{
    stream.handOver(0, planAt(clock, 600'000, 1, 'a'));
    ticks(1);
    outputs[0].result = ControlOutput::Written::Down;
    for (const char serial : {'b', 'c', 'd'}) {
        stream.handOver(0, planAt(clock, 600'000, 1, serial));
        ticks(1);
    }
    outputs[0].result = ControlOutput::Written::Sent;
    stream.handOver(0, planAt(clock, 600'000, 1, 'e'));
    ticks(1);
    ASSERT_EQ(outputs[0].wire.size(), 2u);
    EXPECT_EQ(outputs[0].wire[0], "Ga");
    EXPECT_EQ(outputs[0].wire[1], "Ge");
    EXPECT_EQ(stream.figures(0).lost, 3u);
    EXPECT_EQ(stream.figures(0).sent, 2u);
}

TEST_F(ControlStreamTest, CountsWhatWentOutLateAndWhatWasLost)
{
    struct Case {
        ControlOutput::Written result;
        int lateTicks;
        ControlStream::Figures expected; // sent, late, lost, failed, stopped
    };
    const Case cases[] = {
        {ControlOutput::Written::Sent, 0, {1, 0, 0, 0, 0}},
        {ControlOutput::Written::Sent, 3, {1, 3, 0, 0, 0}},
        {ControlOutput::Written::Down, 2, {0, 0, 1, 0, 0}},
        {ControlOutput::Written::Held, 0, {0, 0, 1, 0, 0}},
        {ControlOutput::Written::Failed, 0, {0, 0, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        ControlStream fresh([this] { return now(); }, kPeriodMs * kMs);
        RecordingOutput output;
        output.result = c.result;
        fresh.setOutput(2, &output);
        fresh.handOver(2, planAt(clock, 600'000));
        fresh.writeTick(now(), c.lateTicks);
        const ControlStream::Figures f = fresh.figures(2);
        EXPECT_EQ(f.sent, c.expected.sent);
        EXPECT_EQ(f.late, c.expected.late);
        EXPECT_EQ(f.lost, c.expected.lost);
        EXPECT_EQ(f.failed, c.expected.failed);
        EXPECT_EQ(f.stopped, c.expected.stopped);
    }
}

TEST(ControlStreamStopTap, StopsPostedByTheViewsReachTheStreamAndTheWindowAlike)
{
    FieldCommandQueue views;
    FieldCommandQueue stream;
    views.setStopTap([&stream](const FieldCommand& command) { stream.post(command); });
    const std::vector<FieldCommand> posted = {FieldCommand::start(), FieldCommand::eStop(2),
                                              FieldCommand::assignTeam(1, QStringLiteral("1234")),
                                              FieldCommand::stopAll(), FieldCommand::settingsChanged()};
    for (const FieldCommand& command : posted)
        views.post(command);
    EXPECT_EQ(stream.takeAll(), (std::vector<FieldCommand>{FieldCommand::eStop(2), FieldCommand::stopAll()}));
    EXPECT_EQ(views.takeAll(), posted);
}

namespace {
// The drivers as the stream sees them: the newest reading's age decides, and
// the fill writes the taken reading's mark ('F' fresh, 'N' not read) and the
// reading's number into the go message.
class FakeDrivers : public ControlDrivers {
public:
    void take(qint64 nowNs, qint64 staleAfterNs) override
    {
        ++takes;
        takenMark = nowNs - polledAtNs > staleAfterNs ? 'N' : 'F';
        takenNumber = number;
    }
    void fill(int, quint8* go, int length) override
    {
        if (length >= 4) {
            go[2] = static_cast<quint8>(takenMark);
            go[3] = static_cast<quint8>('0' + takenNumber);
        }
    }
    qint64 polledAtNs = 0;
    int number = 0;
    int takes = 0;
    char takenMark = '?';
    int takenNumber = 0;
};
}

// The stream writes the drivers' newest reading into a driven go message when
// it sends it, not the reading the plan was composed with; a stop message and
// an undriven plan go out as composed.
TEST_F(ControlStreamTest, ADrivenPlanGoesOutWithTheNewestReadingAndAStaleOneAsNotRead)
{
    FakeDrivers drivers;
    stream.setDrivers(&drivers);
    ControlPlan driven = planAt(clock, 10'000);
    driven.length = 4;
    driven.driven = true;
    stream.handOver(0, driven);
    ControlPlan undriven = driven;
    undriven.driven = false;
    stream.handOver(1, undriven);

    const auto sent = [this](int position) {
        const std::string& last = outputs[static_cast<size_t>(position)].wire.back();
        return last.substr(0, 1) + last.substr(2, 2);
    };
    struct Step {
        qint64 pollAgoMs; // the newest reading's age when the tick runs
        int number;       // which reading it is
        std::string position0;
    };
    // At 20 ms a period the stale limit is the 100 ms floor.
    const Step steps[] = {
        {0, 1, "GF1"},
        {5, 2, "GF2"},
        {100, 3, "GF3"},
        {101, 3, "GN3"},
        {400, 3, "GN3"},
        {1, 4, "GF4"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.position0);
        clock.advance(kPeriodMs);
        // The plan stays fresh: only the reading ages.
        driven.composedAtNs = now();
        stream.handOver(0, driven);
        drivers.polledAtNs = now() - step.pollAgoMs * kMs;
        drivers.number = step.number;
        stream.writeTick(now());
        EXPECT_EQ(sent(0), step.position0);
        EXPECT_EQ(outputs[1].wire.back().substr(2, 2), std::string(2, '\0')) << "an undriven plan is not filled";
    }
    EXPECT_EQ(drivers.takes, 6) << "one reading a tick for every position";

    // Stopped: the stop message, untouched.
    stream.applyStop(0);
    EXPECT_EQ(sent(0).substr(0, 1), "S");
    EXPECT_EQ(outputs[0].wire.back().substr(2, 2), std::string(2, '\0'));
}

// The write grid the controllers are read ahead of: the first deadline after a
// time, whichever side of the grid's known deadline it lies.
TEST(ControlStreamGrid, NextWriteIsTheFirstDeadlineAfterTheTime)
{
    ControlStream stream([] { return qint64(0); }, 10 * kMs);
    EXPECT_EQ(stream.nextWriteAfter(5 * kMs), 0) << "no grid yet";
    stream.setWriteGrid(1000 * kMs);
    const std::pair<qint64, qint64> cases[] = {
        {1000 * kMs, 1010 * kMs},     {999 * kMs, 1000 * kMs},     {1001 * kMs, 1010 * kMs},
        {1009 * kMs, 1010 * kMs},     {1010 * kMs, 1020 * kMs},    {951 * kMs, 960 * kMs},
        {950 * kMs, 960 * kMs},       {949 * kMs + 1, 950 * kMs},  {5000 * kMs + 3, 5010 * kMs},
    };
    for (const auto& [now, next] : cases)
        EXPECT_EQ(stream.nextWriteAfter(now), next) << now;
}
