/*
 * Each tick, every position's plan is copied out under the plan mutex, a choice is made between
 * its go and stop message, and the result is written to that position's output and counted in
 * per-position atomic counters. writeTick and writeNow both go through writeByRules, which applies
 * the hold, period-end and staleness rules, and then through write, which sends the bytes and
 * counts the outcome. Stop commands arrive through apply, which holds the position and writes its
 * stop message at once. Plans cross threads under the mutex, counters are read from anywhere, and
 * hold state is kept per position without a lock.
 */
#include "fcs/field/ControlStream.h"

#include "fcs/core/FieldCommand.h"

#include <algorithm>

ControlStream::ControlStream(std::function<qint64()> now, qint64 periodNs)
    : m_now(std::move(now)), m_periodNs(periodNs)
{
}

void ControlStream::setOutput(int position, ControlOutput* output)
{
    // Out-of-range positions are ignored, because the position indexes the fixed arrays directly.
    if (position < 0 || position >= kPositions)
        return;
    m_outputs[static_cast<size_t>(position)] = output;
    // A newly attached output gets the current period at once instead of waiting for the next
    // setPeriod.
    if (output)
        output->setPeriod(m_periodNs.load());
}

void ControlStream::setPeriod(qint64 periodNs)
{
    m_periodNs.store(periodNs);
    for (ControlOutput* output : m_outputs)
        if (output)
            output->setPeriod(periodNs);
}

void ControlStream::handOver(int position, const ControlPlan& plan)
{
    if (position < 0 || position >= kPositions)
        return;
    // The copy is made under the mutex because planOf reads the same slot from the loop's thread.
    const std::lock_guard lock(m_planMutex);
    m_plans[static_cast<size_t>(position)] = plan;
}

qint64 ControlStream::nextWriteAfter(qint64 nowNs) const
{
    const qint64 grid = m_gridNs.load();
    const qint64 period = m_periodNs.load();
    // With no grid or no positive period there is no deadline to aim for, so 0 is returned.
    if (grid == 0 || period <= 0)
        return 0;
    // The result is the first grid deadline strictly after now, counted back from a future grid:
    // grid 1000, period 100, now 750 gives 1000 - 2*100 = 800, and now 800 gives 900.
    if (grid > nowNs)
        return grid - ((grid - nowNs - 1) / period) * period;
    // A grid in the past counts forward: grid 1000, period 100, now 1050 gives 1000 + 1*100 =
    // 1100, and now 1000 also gives 1100.
    return grid + ((nowNs - grid) / period + 1) * period;
}

ControlPlan ControlStream::planOf(int position) const
{
    const std::lock_guard lock(m_planMutex);
    // There is no range check here; every caller shown validates the position or loops within
    // kPositions.
    return m_plans[static_cast<size_t>(position)];
}

ControlStream::Figures ControlStream::figures(int position) const
{
    // An out-of-range position reads as all-zero figures.
    if (position < 0 || position >= kPositions)
        return {};
    const Counters& c = m_counters[static_cast<size_t>(position)];
    return {c.sent.load(), c.late.load(), c.lost.load(), c.failed.load(), c.stopped.load()};
}

bool ControlStream::held(int position) const
{
    return position >= 0 && position < kPositions && m_holds[static_cast<size_t>(position)].held;
}

ControlOutput::Written ControlStream::write(int position, const ControlPlan& plan, bool stop, int lateTicks)
{
    const size_t p = static_cast<size_t>(position);
    Counters& counters = m_counters[p];
    ControlOutput* output = m_outputs[p];
    // The length is clamped to kMaxBytes before the bytes are handed to the output.
    const int length = std::min(plan.length, ControlPlan::kMaxBytes);
    const ControlOutput::Written written =
        output ? output->write(stop ? plan.stop.data() : plan.go.data(), length) : ControlOutput::Written::Down;
    switch (written) {
    case ControlOutput::Written::Sent:
        counters.sent.fetch_add(1);
        if (stop)
            counters.stopped.fetch_add(1);
        // Lateness is added per sent message: a message sent on a tick two late adds 2 to its
        // position's late count.
        if (lateTicks > 0)
            counters.late.fetch_add(static_cast<quint64>(lateTicks));
        break;
    case ControlOutput::Written::Failed:
        // A failed write counts as failed and also as lost, so lost covers every message that did
        // not go out.
        counters.failed.fetch_add(1);
        counters.lost.fetch_add(1);
        break;
    case ControlOutput::Written::Down:
    case ControlOutput::Written::Held:
        counters.lost.fetch_add(1);
        break;
    }
    return written;
}

ControlOutput::Written ControlStream::writeByRules(int position, qint64 nowNs, int lateTicks)
{
    const ControlPlan plan = planOf(position);
    // Before any plan has arrived (length 0), nothing is written, Down is returned and no counter
    // changes.
    if (plan.length <= 0)
        return ControlOutput::Written::Down;
    Hold& hold = m_holds[static_cast<size_t>(position)];
    // Only a plan with a later Start lifts the hold; further plans for the same Start keep the
    // position stopped.
    if (hold.held && plan.start > hold.start)
        hold.held = false;
    const bool periodOver = nowNs >= plan.moveUntilNs;
    // At a 10 ms period three periods are 30 ms, so the 100 ms floor applies; at 50 ms the limit
    // is 150 ms.
    const bool stale = nowNs - plan.composedAtNs > staleAfterNs(m_periodNs.load());
    const bool stop = hold.held || periodOver || stale;
    // Stop messages and undriven plans go out as composed, and a driven go message is filled into
    // a copy, so the stored plan stays untouched.
    if (stop || !plan.driven || !m_drivers)
        return write(position, plan, stop, lateTicks);
    ControlPlan driven = plan;
    m_drivers->fill(position, driven.go.data(), std::min(driven.length, ControlPlan::kMaxBytes));
    return write(position, driven, false, lateTicks);
}

void ControlStream::writeTick(qint64 nowNs, int lateTicks)
{
    // The drivers take one reading before any position is written, so every position in this tick
    // gets the same one.
    if (m_drivers)
        m_drivers->take(nowNs, staleAfterNs(m_periodNs.load()));
    for (int position = 0; position < kPositions; ++position)
        writeByRules(position, nowNs, lateTicks);
}

ControlOutput::Written ControlStream::writeNow(int position, qint64 nowNs)
{
    if (position < 0 || position >= kPositions)
        return ControlOutput::Written::Down;
    // A message written at once is never late.
    return writeByRules(position, nowNs, 0);
}

void ControlStream::hold(int position)
{
    if (position < 0 || position >= kPositions)
        return;
    Hold& hold = m_holds[static_cast<size_t>(position)];
    hold.held = true;
    // The current plan's Start is recorded so writeByRules can tell when a later one lifts the
    // hold.
    hold.start = planOf(position).start;
}

void ControlStream::applyStop(int position)
{
    if (position < 0 || position >= kPositions)
        return;
    // The hold is set first, so every later tick also writes stop until a later Start arrives.
    hold(position);
    const ControlPlan plan = planOf(position);
    // When no plan has arrived yet nothing is written, but the hold still stands.
    if (plan.length > 0)
        write(position, plan, true, 0);
}

void ControlStream::apply(const FieldCommand& command)
{
    // StopAll stops every position, EStop only the command's own, and other kinds are not handled
    // here.
    if (command.kind == FieldCommand::Kind::StopAll) {
        for (int position = 0; position < kPositions; ++position)
            applyStop(position);
    } else if (command.kind == FieldCommand::Kind::EStop) {
        applyStop(command.position);
    }
}

void ControlStream::tick(int lateTicks)
{
    writeTick(m_now(), lateTicks);
}
