/*
 * Gives two monotonic readings: SteadyClock counts milliseconds from its own construction on
 * std::chrono::steady_clock, and MonotonicNowNs reads CLOCK_MONOTONIC in nanoseconds.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>

namespace {
qint64 monotonicNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}
}

SteadyClock::SteadyClock() : m_startNs(monotonicNs()) {}

qint32 SteadyClock::nowMs() const
{
    return static_cast<qint32>((monotonicNs() - m_startNs) / 1000000);
}

qint64 MonotonicNowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
