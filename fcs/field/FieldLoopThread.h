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

    // Starts the thread and waits for it to be set up. False, and no thread,
    // when the timer, the wake-up or the wait on both could not be made.
    bool start(bool askRealtime = true);
    // Ends the loop after the step it is in and joins the thread.
    void stop();
    bool running() const { return m_thread.joinable(); }
    // Whether the thread got SCHED_FIFO.
    bool realtime() const { return m_realtime.load(); }

private:
    void run();
    void closeEpoll();

    FieldLoop& m_loop;
    FieldCommandQueue& m_commands;
    DeadlineTimerFd m_timer;
    // Rung by every post, from the queue's wake set once for the thread's
    // whole life: a post may come from any thread at any time (the window's
    // stop tap), so the wake is never swapped while the loop starts or stops.
    // A post while the loop is stopped is taken when it starts again.
    WakeFd m_wake;
    // The epoll over the timer and the wake-up, made by start() and closed by stop().
    int m_epoll = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_realtime{false};
    std::atomic<bool> m_ready{false};
    bool m_askRealtime = true;
    std::thread m_thread;
};
