/*
 * Writes the wire log described in WireLog.h. Every write holds the mutex, so threads can share
 * one WireLog, and each line is flushed at once so another process can follow the file. Writes
 * before Open, or after Open fails, are dropped.
 */
#include "tools/tervana-sim/WireLog.h"

#include <ctime>

WireLog::~WireLog()
{
    if (m_file)
        std::fclose(m_file);
}

bool WireLog::Open(const QString& path)
{
    std::lock_guard lock(m_mutex);
    if (m_file)
        std::fclose(m_file);
    m_file = std::fopen(path.toLocal8Bit().constData(), "wb");
    return m_file != nullptr;
}

long long WireLog::NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds times 1000 plus the whole milliseconds of the nanoseconds.
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void WireLog::Command(QByteArrayView bytes, long long atMs)
{
    std::lock_guard lock(m_mutex);
    if (!m_file)
        return;
    std::fprintf(m_file, "%lld", atMs >= 0 ? atMs : NowMs());
    for (const char c : bytes)
        std::fprintf(m_file, " %02x", static_cast<unsigned char>(c));
    std::fputs("\r\n", m_file);
    std::fflush(m_file);
}

void WireLog::Note(const QString& text)
{
    std::lock_guard lock(m_mutex);
    if (!m_file)
        return;
    std::fprintf(m_file, "# %lld %s\r\n", NowMs(), text.toLatin1().constData());
    std::fflush(m_file);
}
