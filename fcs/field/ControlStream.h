#pragma once

#include "fcs/core/ControlOutput.h"
#include "fcs/core/ControlPlan.h"
#include "fcs/field/FieldLoopHandler.h"

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <mutex>

// Writes every position's control message once a tick, on the field loop's
// thread when run by FieldLoopThread, or inline when the tick calls
// writeTick() itself. The UI thread's tick hands over a ControlPlan per
// position; the plans are the only state both threads touch, copied in and
// out under one mutex. The stream never waits for the UI thread or a reply:
// - after the plan's period has ended, or when the plan is more than
//   staleAfterNs() old (the UI thread stalled), the stop message goes out;
// - a stop command (stop all, E-stop) writes the stop message at once and
//   holds the position stopped until a plan of a later Start comes;
// - a link that comes back gets the current plan only, never a backlog;
// - a driven plan's go message gets the drivers' newest reading as it is
//   written (ControlDrivers), so the stick's age on the wire is the poll's,
//   and a reading older than staleAfterNs() goes out as "not read".

// The drivers' input as the stream writes it, on the stream's thread. The
// stream knows nothing of the message's bytes: whoever composes the plans
// fills their driver blocks.
class ControlDrivers {
public:
    virtual ~ControlDrivers() = default;
    // Once a tick, before any message: takes the newest reading, which is
    // "not read" when it is more than staleAfterNs old.
    virtual void take(qint64 nowNs, qint64 staleAfterNs) = 0;
    // Writes the taken reading into a driven go message of the position.
    virtual void fill(int position, quint8* go, int length) = 0;
};

class ControlStream : public FieldLoopHandler {
public:
    static constexpr int kPositions = 4;
    static constexpr int kStaleTicks = 3;
    // A plan is stale after kStaleTicks periods, and never sooner than this:
    // at 100 a second three periods are 30 ms, less than a busy machine may
    // hold the UI thread now and then, and a robot stopped for every such
    // hiccup would stutter through the match. A frozen program still stops
    // its robots within a tenth of a second.
    static constexpr qint64 kStaleFloorNs = 100'000'000;
    static qint64 staleAfterNs(qint64 periodNs) { return std::max(periodNs * kStaleTicks, kStaleFloorNs); }

    // Counted by the stream, read from any thread.
    struct Figures {
        quint64 sent = 0;     // messages that went to the network
        quint64 late = 0;     // ticks late of the messages sent on a late tick
        quint64 lost = 0;     // messages not written: link down, held back or failed
        quint64 failed = 0;   // writes that failed (the link's owner closes the link)
        quint64 stopped = 0;  // stop messages among those sent
    };

    // now gives CLOCK_MONOTONIC nanoseconds (a fake clock in tests).
    ControlStream(std::function<qint64()> now, qint64 periodNs);

    // Set before the stream runs; null leaves the position unwritten.
    void setOutput(int position, ControlOutput* output);
    void setPeriod(qint64 periodNs);
    // Set before the stream runs; null: the go messages go out as composed.
    void setDrivers(ControlDrivers* drivers) { m_drivers = drivers; }
    // Where the messages are written: a deadline of the writes' grid (the
    // stream loop's when it runs on its own thread, the tick's otherwise).
    void setWriteGrid(qint64 deadlineNs) { m_gridNs.store(deadlineNs); }
    // Any thread: the first write deadline after nowNs, so the controllers
    // can be read just before it; 0 while no grid is set.
    qint64 nextWriteAfter(qint64 nowNs) const;
    qint64 period() const { return m_periodNs.load(); }

    // Any thread (the UI's tick): the position's plan from now on.
    void handOver(int position, const ControlPlan& plan);
    // Any thread: the figures so far.
    Figures figures(int position) const;

    // The loop's thread: one message per position with a plan.
    void writeTick(qint64 nowNs, int lateTicks = 0);
    // The same rules for one position at once: the synchronous mode writes
    // each plan as its tick hands it over, so a stop goes out when composed.
    ControlOutput::Written writeNow(int position, qint64 nowNs);
    // The loop's thread: a stop command is written at once and held.
    void applyStop(int position);
    // Holds the position stopped without writing (its stop is being written already).
    void hold(int position);
    bool held(int position) const;

    // FieldLoopHandler, on the loop's thread.
    void apply(const FieldCommand& command) override;
    void tick(int lateTicks) override;

private:
    struct Counters {
        std::atomic<quint64> sent{0};
        std::atomic<quint64> late{0};
        std::atomic<quint64> lost{0};
        std::atomic<quint64> failed{0};
        std::atomic<quint64> stopped{0};
    };
    // The stream's own state of a position, touched only by the loop's thread.
    struct Hold {
        bool held = false;
        quint64 start = 0; // the plan's Start when the stop came
    };

    ControlPlan planOf(int position) const;
    ControlOutput::Written writeByRules(int position, qint64 nowNs, int lateTicks);
    ControlOutput::Written write(int position, const ControlPlan& plan, bool stop, int lateTicks);

    const std::function<qint64()> m_now;
    std::atomic<qint64> m_periodNs;
    std::atomic<qint64> m_gridNs{0};
    ControlDrivers* m_drivers = nullptr;
    std::array<ControlOutput*, kPositions> m_outputs{};
    mutable std::mutex m_planMutex;
    std::array<ControlPlan, kPositions> m_plans{};
    std::array<Hold, kPositions> m_holds{};
    std::array<Counters, kPositions> m_counters;
};
