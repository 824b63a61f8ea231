#include "fcs/joystick/DriverPollTimer.h"

#include "platform/Clock.h"

#include <algorithm>

DriverPollTimer::DriverPollTimer(std::function<void()> poll, Grid grid, QObject* parent)
    : QObject(parent), m_poll(std::move(poll)), m_grid(std::move(grid))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_poll();
        arm();
    });
}

void DriverPollTimer::start()
{
    arm();
}

void DriverPollTimer::stop()
{
    m_timer.stop();
}

qint64 DriverPollTimer::nextPollNs(qint64 nowNs, const Grid& grid)
{
    const qint64 period = std::max<qint64>(grid.periodNs(), 1'000'000);
    const qint64 lead = leadNs(period);
    // The write this poll is for is one whose lead has not begun: a poll that
    // came late for its write serves the next one, never the same one twice.
    const qint64 write = grid.nextWrite(nowNs + lead);
    return write == 0 ? nowNs + period : write - lead;
}

void DriverPollTimer::arm()
{
    const qint64 now = MonotonicNowNs();
    const qint64 waitNs = std::max<qint64>(0, nextPollNs(now, m_grid) - now);
    // Whole milliseconds, rounded up: the poll comes at its time or just after.
    m_timer.start(static_cast<int>((waitNs + 999'999) / 1'000'000));
}
