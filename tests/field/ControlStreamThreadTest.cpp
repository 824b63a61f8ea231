#include "fcs/core/ControlOutput.h"
#include "fcs/core/FieldCommand.h"
#include "fcs/field/ControlStream.h"
#include "fcs/field/FieldCommandQueue.h"
#include "fcs/field/FieldLoop.h"
#include "fcs/field/FieldLoopThread.h"
#include "fcs/field/LoopFds.h"
#include "tests/support/LoopbackDatagrams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr qint64 kMs = 1'000'000;
constexpr qint64 kPeriod = 20 * kMs;

// A position's link on loopback UDP: each message is a datagram, and the
// stream's thread notes when it wrote which kind (read after the join).
class LoopbackOutput : public ControlOutput {
public:
    struct Message {
        qint64 atNs;
        char kind;
    };

    LoopbackOutput() { written.reserve(4096); }
    Written write(const quint8* bytes, int length) override
    {
        if (m_wire.send(bytes, static_cast<size_t>(length)) != length)
            return Written::Failed;
        if (written.size() < written.capacity())
            written.push_back({MonotonicNowNs(), static_cast<char>(bytes[0])});
        return Written::Sent;
    }
    // The kind of the next datagram on the wire, or 0 after the wait.
    char read(int waitMs) { return m_wire.read(waitMs); }
    void drain() { m_wire.drain(); }

    std::vector<Message> written;

private:
    LoopbackDatagrams m_wire;
};

ControlPlan planUntil(qint64 moveUntilNs, quint64 start = 1)
{
    ControlPlan plan;
    plan.go[0] = 'G';
    plan.stop[0] = 'S';
    plan.length = 1;
    plan.composedAtNs = MonotonicNowNs();
    plan.moveUntilNs = moveUntilNs;
    plan.start = start;
    return plan;
}

// The stream on a real FieldLoopThread, fed by a "UI" thread that hands over
// fresh plans until told to stall.
class ThreadedStream {
public:
    ThreadedStream()
        : stream(MonotonicNowNs, kPeriod), loop(stream, commands, kPeriod, MonotonicNowNs()),
          thread(loop, commands)
    {
        for (int p = 0; p < ControlStream::kPositions; ++p)
            stream.setOutput(p, &outputs[static_cast<size_t>(p)]);
    }
    ~ThreadedStream() { stopUi(); }

    void startUi(qint64 moveUntilNs)
    {
        moveUntil = moveUntilNs;
        m_ui = std::thread([this] {
            while (!m_uiDone.load()) {
                if (!stalled.load()) {
                    const qint64 until = moveUntil.load();
                    for (int p = 0; p < ControlStream::kPositions; ++p)
                        stream.handOver(p, planUntil(until));
                    if (handedUntil.load() != until) {
                        handedAtNs = MonotonicNowNs();
                        handedUntil = until;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    // Moves the period end of the plans the UI thread hands over, and waits
    // (bounded) until it handed one over; when that was.
    qint64 moveEndTo(qint64 moveUntilNs)
    {
        moveUntil = moveUntilNs;
        for (int i = 0; i < 2000 && handedUntil.load() != moveUntilNs; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(handedUntil.load(), moveUntilNs) << "the UI thread never handed the new period end over";
        return handedAtNs.load();
    }
    void stopUi()
    {
        m_uiDone = true;
        if (m_ui.joinable())
            m_ui.join();
    }

    std::array<LoopbackOutput, ControlStream::kPositions> outputs;
    ControlStream stream;
    FieldCommandQueue commands;
    FieldLoop loop;
    FieldLoopThread thread;
    std::atomic<bool> stalled{false};
    std::atomic<qint64> moveUntil{0};
    std::atomic<qint64> handedUntil{0};
    std::atomic<qint64> handedAtNs{0};

private:
    std::atomic<bool> m_uiDone{false};
    std::thread m_ui;
};
}

TEST(ControlStreamThreadTest, AStopPostedFromAnotherThreadIsOnTheWireWithinOneTick)
{
    ThreadedStream field;
    field.startUi(MonotonicNowNs() + 600'000 * kMs);
    ASSERT_TRUE(field.thread.start(false));
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        LoopbackOutput& wire = field.outputs[static_cast<size_t>(round)];
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(wire.read(2000), 'G');
        std::this_thread::sleep_for(std::chrono::milliseconds(4 * round));
        wire.drain();
        std::thread other([&field, round] { field.commands.post(FieldCommand::eStop(round)); });
        other.join();
        // At most the tick that was being written when the stop came in.
        int goes = 0;
        char kind = 0;
        for (int i = 0; i < 10 && (kind = wire.read(2000)) == 'G'; ++i)
            ++goes;
        EXPECT_LE(goes, 1);
        EXPECT_EQ(kind, 'S');
        // Held: the fresh plans of the same Start do not let it go again.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(wire.read(2000), 'S');
    }
    field.thread.stop();
    field.stopUi();
    // Nothing is written once the thread was joined.
    for (LoopbackOutput& wire : field.outputs)
        wire.drain();
    EXPECT_EQ(field.outputs[0].read(3 * static_cast<int>(kPeriod / kMs)), 0);
}

TEST(ControlStreamThreadTest, AStalledUiThreadDoesNotStopTheStreamAndThePeriodEndStillStops)
{
    ThreadedStream field;
    const qint64 begin = MonotonicNowNs();
    // The period ends only after the stall, with the UI thread handing over
    // fresh plans again: a stop during the stall is the stale-plan rule's, a
    // stop after the period end is the period end's, however late the sleeps
    // of a busy machine run.
    field.startUi(begin + 600'000 * kMs);
    ASSERT_TRUE(field.thread.start(false));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const qint64 stallBegin = MonotonicNowNs();
    field.stalled = true;
    // The UI thread held for 500 ms (a redraw, a dialog, a disk).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const qint64 stallEnd = MonotonicNowNs();
    field.stalled = false;
    const qint64 periodEnd = MonotonicNowNs() + 200 * kMs;
    // Plans handed over before this may still carry the old end.
    const qint64 endHandedAt = field.moveEndTo(periodEnd);
    const qint64 endInForce = std::max(periodEnd, endHandedAt + kPeriod);
    while (MonotonicNowNs() < endInForce + 200 * kMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    field.thread.stop();
    field.stopUi();

    const qint64 staleFrom = stallBegin + ControlStream::staleAfterNs(kPeriod) + kPeriod;
    for (const LoopbackOutput& output : field.outputs) {
        int duringStall = 0;
        int stale = 0;
        int afterEnd = 0;
        int goesAfterStall = 0;
        for (const LoopbackOutput::Message& m : output.written) {
            if (m.atNs > stallBegin && m.atNs < stallEnd)
                ++duringStall;
            // No go message once the period ended, whatever the UI thread did.
            if (m.atNs >= endInForce) {
                ++afterEnd;
                EXPECT_EQ(m.kind, 'S') << (m.atNs - begin) / kMs << " ms";
            }
            // A plan older than a few ticks stops the robot.
            if (m.atNs > staleFrom && m.atNs < stallEnd) {
                ++stale;
                EXPECT_EQ(m.kind, 'S') << (m.atNs - begin) / kMs << " ms";
            }
            // Fresh plans again after the stall: the robot goes until the period end.
            if (m.atNs > stallEnd + 2 * kPeriod && m.atNs < periodEnd && m.kind == 'G')
                ++goesAfterStall;
        }
        // The stream ran on through the stall: a message on (nearly) every tick.
        EXPECT_GE(duringStall, 500 / 20 / 2);
        // The windows the checks above rely on did happen.
        EXPECT_GE(stale, 5) << "ticks with a stale plan during the stall";
        EXPECT_GE(afterEnd, 5) << "ticks after the period end";
        EXPECT_GE(goesAfterStall, 1) << "the stale-plan stop let go once plans were fresh again";
        ASSERT_FALSE(output.written.empty());
        EXPECT_EQ(output.written.front().kind, 'G');
    }
}
