#include "fcs/field/FieldCommandQueue.h"

FieldCommandQueue::FieldCommandQueue(size_t capacity) : m_capacity(capacity) {}

bool FieldCommandQueue::post(FieldCommand command)
{
    const bool urgent = command.stopsRobots();
    if (urgent && m_stopTap)
        m_stopTap(command);
    {
        const std::lock_guard lock(m_mutex);
        if (m_commands.size() >= m_capacity && !urgent) {
            ++m_dropped;
            return false;
        }
        m_commands.push_back(std::move(command));
    }
    if (m_wake)
        m_wake(urgent);
    return true;
}

std::vector<FieldCommand> FieldCommandQueue::takeAll()
{
    std::deque<FieldCommand> taken;
    {
        const std::lock_guard lock(m_mutex);
        taken.swap(m_commands);
    }
    return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

quint64 FieldCommandQueue::dropped() const
{
    const std::lock_guard lock(m_mutex);
    return m_dropped;
}
