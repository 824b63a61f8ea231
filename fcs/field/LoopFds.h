#pragma once

#include "platform/Clock.h"

#include <QtGlobal>

// A timerfd on CLOCK_MONOTONIC armed for one absolute deadline at a time, so
// the wait never drifts by the time the loop itself took.
class DeadlineTimerFd {
public:
    DeadlineTimerFd();
    ~DeadlineTimerFd();
    DeadlineTimerFd(const DeadlineTimerFd&) = delete;
    DeadlineTimerFd& operator=(const DeadlineTimerFd&) = delete;

    bool valid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    bool armAt(qint64 deadlineNs);
    void disarm();
    // Takes the expiry (non-blocking); 0 when it had not fired.
    quint64 take();

private:
    int m_fd = -1;
};

// An eventfd that wakes the loop from another thread.
class WakeFd {
public:
    WakeFd();
    ~WakeFd();
    WakeFd(const WakeFd&) = delete;
    WakeFd& operator=(const WakeFd&) = delete;

    bool valid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    void wake();
    void take();

private:
    int m_fd = -1;
};
