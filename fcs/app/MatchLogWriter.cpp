/*
 * One worker thread does the queued file work, and all the queues and counts share one mutex.
 * submit queues a piece, and run does its work outside the lock and then queues its follow-up.
 * handBack runs the follow-ups on the owner's thread, either posted through m_receiver or called
 * from drain. m_taken counts pieces from submit until their follow-up starts, and that count is
 * what the limit caps.
 */
#include "fcs/app/MatchLogWriter.h"

#include "platform/UiQueue.h"

#include <QMetaObject>
#include <chrono>

MatchLogWriter::MatchLogWriter(int limit)
    : m_limit(limit), m_thread([this] { run(); })
{
}

MatchLogWriter::~MatchLogWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        // This is set under the lock so that run cannot miss it between testing its predicate and
        // sleeping.
        m_quit = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

bool MatchLogWriter::submit(std::function<void()> work, std::function<void()> followUp)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_taken >= m_limit) {
            ++m_refused;
            return false;
        }
        ++m_taken;
        m_waiting.push_back({std::move(work), std::move(followUp)});
    }
    m_wake.notify_one();
    return true;
}

quint64 MatchLogWriter::refused() const
{
    const std::lock_guard lock(m_mutex);
    return m_refused;
}

bool MatchLogWriter::drain(int limitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // Waits until the queue is empty and no work is running. Any due follow-ups are then
            // run here and the wait repeats, since a follow-up may submit more.
            if (!m_idle.wait_until(lock, deadline, [this] { return m_waiting.empty() && !m_running; }))
                return false;
            if (m_due.empty())
                return true;
        }
        handBack();
    }
}

void MatchLogWriter::handBack()
{
    std::deque<std::function<void()>> due;
    {
        const std::lock_guard lock(m_mutex);
        due.swap(m_due);
    }
    for (auto& followUp : due) {
        {
            // Counted free before it runs: a follow-up may hand in the next piece.
            const std::lock_guard lock(m_mutex);
            --m_taken;
        }
        followUp();
    }
}

void MatchLogWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || !m_waiting.empty(); });
        // The queue is empty here only when quitting, so pieces still queued are written even
        // during shutdown.
        if (m_waiting.empty())
            return; // quitting with nothing left to write
        Piece piece = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_running = true;
        // The work runs unlocked, so a slow disk does not hold up submit, refused or drain.
        lock.unlock();
        piece.work();
        lock.lock();
        m_running = false;
        m_due.push_back(std::move(piece.followUp));
        // Once quitting, nothing is posted to the owner's thread.
        if (!m_quit)
            postToUi(&m_receiver, [this] { handBack(); });
        m_idle.notify_all();
    }
}
