#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// Reads the controllers on the window's thread (their one owner) just before
// each write of the control stream, which takes the newest reading: a stick
// moved reaches the wire on the next write but one at worst, about a period
// later, instead of waiting for a poll, a tick of the field and then a write.
// The poll lands half a period before the write, so a poll a little late
// still comes before it; the timer is armed afresh for every write, so it
// follows a new period or a new grid without being told.
class DriverPollTimer : public QObject {
public:
    struct Grid {
        // The first write after a time (CLOCK_MONOTONIC ns); 0 when no grid is known yet.
        std::function<qint64(qint64 nowNs)> nextWrite;
        std::function<qint64()> periodNs;
    };

    DriverPollTimer(std::function<void()> poll, Grid grid, QObject* parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return m_timer.isActive(); }

    // How long before a write the controllers are read.
    static qint64 leadNs(qint64 periodNs) { return periodNs / 2; }
    // When to poll next after nowNs, for the write grid given.
    static qint64 nextPollNs(qint64 nowNs, const Grid& grid);

private:
    void arm();

    std::function<void()> m_poll;
    Grid m_grid;
    QTimer m_timer;
};
