/*
 * Compares each tick's start with the previous tick's, so the first call never counts as late;
 * with periodMs 20, a gap above 30 ms does.
 */
#include "fcs/app/LateMessageCount.h"

void LateMessageCount::Apply(FieldSnapshot& field, qint32 tickStartedMs, qint32 periodMs)
{
    const bool late = m_started && periodMs > 0 && tickStartedMs - m_lastTickMs > periodMs + periodMs / 2;
    m_started = true;
    m_lastTickMs = tickStartedMs;
    for (size_t i = 0; i < field.positions.size(); ++i) {
        PositionSnapshot& p = field.positions[i];
        if (p.messagesSent < m_sent[i])
            m_late[i] = 0;
        else if (late)
            m_late[i] += p.messagesSent - m_sent[i];
        m_sent[i] = p.messagesSent;
        p.messagesLate = m_late[i];
    }
}
