/*
 * A step first carries out the queued commands through the handler, then asks the pacer whether a
 * tick is due and runs it, so commands always precede the tick of the same step.
 */
#include "fcs/field/FieldLoop.h"

#include "fcs/field/FieldCommandQueue.h"
#include "fcs/field/FieldLoopHandler.h"

// The first deadline is one period after startNs.
FieldLoop::FieldLoop(FieldLoopHandler& handler, FieldCommandQueue& commands, qint64 periodNs, qint64 startNs)
    : m_handler(handler), m_commands(commands), m_pacer(periodNs, startNs + periodNs)
{
}

int FieldLoop::drainCommands()
{
    int count = 0;
    for (const FieldCommand& command : m_commands.takeAll()) {
        m_handler.apply(command);
        ++count;
    }
    // applied runs once per non-empty batch, after all of the batch's commands.
    if (count > 0)
        m_handler.applied();
    return count;
}

FieldLoop::Step FieldLoop::step(qint64 nowNs)
{
    Step result;
    result.commands = drainCommands();
    const TickPacer::Due due = m_pacer.check(nowNs);
    if (!due.tick)
        return result;
    result.ticked = true;
    result.lateTicks = due.lateTicks;
    ++m_ticks;
    m_handler.tick(due.lateTicks);
    return result;
}

void FieldLoop::setPeriod(qint64 periodNs, qint64 nowNs)
{
    m_pacer.restart(periodNs, nowNs + periodNs);
}
