#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

// Waiting on a condition, bounded in real time: the one way the tests wait.
// The bound is a limit for a broken build, never a measure of speed.

// Handles this thread's events until done holds or limitMs passed; whether done holds.
inline bool pumpUntil(const std::function<bool()>& done, int limitMs = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Handles this thread's events for ms.
inline void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

// Without handling events (another process or thread does the work): polls
// done until it holds, limitMs passed or goOn (when given) turns false.
inline bool pollUntil(const std::function<bool()>& done, int limitMs,
                      const std::function<bool()>& goOn = {})
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs && (!goOn || goOn()))
        QThread::msleep(20);
    return done();
}
