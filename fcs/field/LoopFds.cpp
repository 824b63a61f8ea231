/*
 * Thin wrappers over Linux timerfd and eventfd: the timer is armed with an absolute
 * CLOCK_MONOTONIC deadline and the eventfd counts wakes. Both are non-blocking, so reading them
 * never stalls the loop.
 */
#include "fcs/field/LoopFds.h"

#include <cerrno>
#include <ctime>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

DeadlineTimerFd::DeadlineTimerFd() : m_fd(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {}

DeadlineTimerFd::~DeadlineTimerFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool DeadlineTimerFd::armAt(qint64 deadlineNs)
{
    itimerspec spec{};
    // Zero would disarm: a deadline at or before the clock's start fires at once.
    const qint64 at = deadlineNs > 0 ? deadlineNs : 1;
    // The deadline is split into seconds and nanoseconds: 1'500'000'000 ns becomes 1 s and
    // 500'000'000 ns.
    spec.it_value.tv_sec = static_cast<time_t>(at / 1'000'000'000);
    spec.it_value.tv_nsec = static_cast<long>(at % 1'000'000'000);
    return timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr) == 0;
}

void DeadlineTimerFd::disarm()
{
    const itimerspec off{};
    // An all-zero value with relative flags disarms the timer.
    timerfd_settime(m_fd, 0, &off, nullptr);
}

quint64 DeadlineTimerFd::take()
{
    quint64 expirations = 0;
    // A short or failed read, such as EAGAIN when the timer had not fired, yields 0.
    if (::read(m_fd, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations))
        return 0;
    return expirations;
}

WakeFd::WakeFd() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeFd::~WakeFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void WakeFd::wake()
{
    const quint64 one = 1;
    // Full only after 2^64 - 1 wakes nobody took: the loop is awake anyway.
    [[maybe_unused]] const ssize_t written = ::write(m_fd, &one, sizeof one);
}

void WakeFd::take()
{
    quint64 count = 0;
    // Reading resets the eventfd counter to zero, so all pending wakes are taken at once.
    [[maybe_unused]] const ssize_t read = ::read(m_fd, &count, sizeof count);
}
