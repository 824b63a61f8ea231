#pragma once

#include <QtGlobal>

// The deadlines of a periodic tick on a fixed grid of absolute times. A tick
// that comes late is run once; the deadlines it slept through are skipped and
// counted, never made up in a burst, and the next deadline stays on the grid.
class TickPacer {
public:
    struct Due {
        bool tick = false;
        // Ticks this one counts as late: the deadlines skipped, plus this one
        // when it runs more than half a period after the latest deadline passed.
        int lateTicks = 0;
    };

    TickPacer(qint64 periodNs, qint64 firstDeadlineNs);

    // Whether a tick is due at now; when it is, the next deadline moves on.
    Due check(qint64 nowNs);
    // Starts a new grid (another period, or the loop restarted).
    void restart(qint64 periodNs, qint64 firstDeadlineNs);

    qint64 nextDeadline() const { return m_next; }
    qint64 period() const { return m_period; }
    quint64 lateTicks() const { return m_late; }

private:
    qint64 m_period;
    qint64 m_next;
    quint64 m_late = 0;
};
