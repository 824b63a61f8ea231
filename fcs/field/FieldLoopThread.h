#pragma once

#include "fcs/field/LoopFds.h"

#include <atomic>
#include <thread>

class FieldLoop;
class FieldCommandQueue;

// Runs a field loop on a thread of its own: it sleeps on a timerfd armed for
// the next absolute deadline and on an eventfd that posted commands ring, so a
// stop is carried out as soon as it is posted. The thread asks for SCHED_FIFO;
// without the right to it (CAP_SYS_NICE) it runs at normal priority.
class FieldLoopThread {
public:
    static constexpr int kRealtimePriority = 20;

    // The loop and the queue must outlive the thread; the loop is stepped
    // only on the thread from start() to stop().
    FieldLoopThread(FieldLoop& loop, FieldCommandQueue& commands);
    ~FieldLoopThread();
    FieldLoopThread(const FieldLoopThread&) = delete;
    FieldLoopThread& operator=(const FieldLoopThread&) = delete;

    // Starts the thread and waits for it to be set up. False when the timer
    // or the wake-up could not be made.
    bool start(bool askRealtime = true);
    // Ends the loop after the step it is in and joins the thread.
    void stop();
    bool running() const { return m_thread.joinable(); }
    // Whether the thread got SCHED_FIFO.
    bool realtime() const { return m_realtime.load(); }

private:
    void run();

    FieldLoop& m_loop;
    FieldCommandQueue& m_commands;
    DeadlineTimerFd m_timer;
    WakeFd m_wake;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_realtime{false};
    std::atomic<bool> m_ready{false};
    bool m_askRealtime = true;
    std::thread m_thread;
};
