/*
 * Bounded, mutex-guarded queue of field commands: any thread posts, and the loop empties it with
 * takeAll. Stops are tapped before the lock is taken and the wake callback runs after it is
 * released, so neither callback runs under the queue's mutex.
 */
#include "fcs/field/FieldCommandQueue.h"

FieldCommandQueue::FieldCommandQueue(size_t capacity) : m_capacity(capacity) {}

bool FieldCommandQueue::post(FieldCommand command)
{
    std::vector<FieldCommand> one;
    one.push_back(std::move(command));
    return postAll(std::move(one));
}

bool FieldCommandQueue::postAll(std::vector<FieldCommand> commands)
{
    bool urgent = false;
    for (const FieldCommand& command : commands) {
        // Stops are tapped before anything is queued, so the tap sees them even when the queue is
        // full.
        if (command.stopsRobots()) {
            urgent = true;
            if (m_stopTap)
                m_stopTap(command);
        }
    }
    size_t taken = 0;
    {
        const std::lock_guard lock(m_mutex);
        for (FieldCommand& command : commands) {
            // Past capacity only commands that always fit are queued, so the deque may grow beyond
            // capacity.
            if (m_commands.size() >= m_capacity && !command.alwaysFits()) {
                ++m_dropped;
                continue;
            }
            m_commands.push_back(std::move(command));
            ++taken;
        }
    }
    // The wake only happens when something was queued, and it is urgent when any command in the
    // batch stops robots.
    if (taken > 0 && m_wake)
        m_wake(urgent);
    return taken == commands.size();
}

std::vector<FieldCommand> FieldCommandQueue::takeAll()
{
    std::deque<FieldCommand> taken;
    {
        const std::lock_guard lock(m_mutex);
        // Swapping empties the queue under the lock in constant time; the copy into a vector
        // happens after the lock is released.
        taken.swap(m_commands);
    }
    return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

quint64 FieldCommandQueue::dropped() const
{
    const std::lock_guard lock(m_mutex);
    return m_dropped;
}
