#pragma once

#include <QtGlobal>
#include <atomic>

// Whether the window's thread still answers the field. Nobody can stop the
// robots from a frozen window (Space, the E-Stops and Stop Match are its
// keys), so a match whose window has not answered for the limit is halted by
// the field itself. The window answers from its own thread each time it reads
// the controllers; the field's tick asks.
class WindowWatchdog {
public:
    // The field's thread; 0 turns the watch off.
    void setLimitNs(qint64 limitNs) { m_limitNs = limitNs; }
    qint64 limitNs() const { return m_limitNs; }
    // Any thread: the window answered at nowNs.
    void answered(qint64 nowNs) { m_answeredNs.store(nowNs, std::memory_order_relaxed); }
    // The field's tick. The length of the window's silence the first time it
    // reaches the limit during a match, 0 otherwise: once per match. A match
    // counts from when the tick first saw it running, so a window that was
    // quiet before the match is not blamed for it.
    qint64 check(qint64 nowNs, bool matchRunning);

private:
    std::atomic<qint64> m_answeredNs{0};
    qint64 m_limitNs = 0;
    qint64 m_runningSinceNs = -1;
    bool m_fired = false;
};
