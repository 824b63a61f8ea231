/*
 * Keeps a fixed grid of deadlines and decides from the clock whether a tick is due and how late it
 * runs.
 */
#include "fcs/field/TickPacer.h"

#include <algorithm>

// The period is at least 1 ns, so check never divides by zero.
TickPacer::TickPacer(qint64 periodNs, qint64 firstDeadlineNs)
    : m_period(std::max<qint64>(periodNs, 1)), m_next(firstDeadlineNs)
{
}

void TickPacer::restart(qint64 periodNs, qint64 firstDeadlineNs)
{
    m_period = std::max<qint64>(periodNs, 1);
    m_next = firstDeadlineNs;
}

TickPacer::Due TickPacer::check(qint64 nowNs)
{
    if (nowNs < m_next)
        return {};
    const qint64 behind = nowNs - m_next;
    const qint64 skipped = behind / m_period;
    Due due;
    due.tick = true;
    // The tick runs for the latest deadline passed; those before it are skipped.
    due.lateTicks = static_cast<int>(std::min<qint64>(skipped, 1'000'000)) + (behind % m_period > m_period / 2 ? 1 : 0);
    // The next deadline stays on the grid: 100 + 3*10 = 130.
    m_next += (skipped + 1) * m_period;
    m_late += static_cast<quint64>(due.lateTicks);
    return due;
}
