#include "fcs/field/WindowWatchdog.h"

#include <algorithm>

// Silence is measured from the later of the last answer and the match start, and it fires at most
// once per match.
qint64 WindowWatchdog::check(qint64 nowNs, bool matchRunning)
{
    if (!matchRunning) {
        // Leaving the match resets the start and re-arms the watch for the next one.
        m_runningSinceNs = -1;
        m_fired = false;
        return 0;
    }
    if (m_runningSinceNs < 0)
        m_runningSinceNs = nowNs;
    if (m_limitNs <= 0 || m_fired)
        return 0;
    const qint64 since = std::max(m_answeredNs.load(std::memory_order_relaxed), m_runningSinceNs);
    if (nowNs - since < m_limitNs)
        return 0;
    m_fired = true;
    return nowNs - since;
}
