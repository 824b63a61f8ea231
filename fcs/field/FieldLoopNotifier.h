#pragma once

#include "fcs/field/LoopFds.h"

#include <QObject>
#include <memory>

class FieldLoop;
class FieldCommandQueue;
class QSocketNotifier;

// Runs a field loop in the event loop of the thread it lives on: the same
// timerfd armed for absolute deadlines and the same eventfd as the loop's own
// thread, watched by socket notifiers. A command posted on this thread is
// carried out before post() returns, ticks running or not; one posted
// elsewhere rings the eventfd.
class FieldLoopNotifier : public QObject {
    Q_OBJECT

public:
    FieldLoopNotifier(FieldLoop& loop, FieldCommandQueue& commands, QObject* parent = nullptr);
    ~FieldLoopNotifier() override;

    bool start();
    void stop();
    bool running() const { return m_running; }

private:
    void onTimer();
    void onWake();
    void arm();

    FieldLoop& m_loop;
    FieldCommandQueue& m_commands;
    DeadlineTimerFd m_timer;
    WakeFd m_wake;
    std::unique_ptr<QSocketNotifier> m_timerNotifier;
    std::unique_ptr<QSocketNotifier> m_wakeNotifier;
    bool m_running = false;
};
