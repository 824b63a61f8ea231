#pragma once

#include <QtGlobal>
#include <algorithm>
#include <deque>

// A position's control messages, counted one way for every view of them (the
// match log, telemetry, the monitor and Details read these, never a figure of
// their own):
// - sent: written to the network;
// - lost: due but not written: held back, the link down, or the write failed.
//   A message once written is never counted lost, whatever the robot's
//   module later reports;
// - unanswered: replies asked for and not received; 0 when none are asked
//   (the default: "Joystick Reply Required" off, and nothing answers).
// Every count starts at 0 with the match and only grows, so none is ever negative.
namespace MessageFigures {

inline qint32 Unanswered(qint32 repliesAsked, qint32 repliesReceived)
{
    return std::max<qint32>(0, repliesAsked - repliesReceived);
}

// Lost among the messages due, in whole percent; -1 when none were due.
inline int LossPercent(qint64 sent, qint64 lost)
{
    if (sent < 0 || lost < 0 || sent + lost == 0)
        return -1;
    return static_cast<int>((lost * 100 + (sent + lost) / 2) / (sent + lost));
}

// The loss percentage of the last few seconds, from the running counts as
// they are read now and then: what a field technical advisor watches during
// the match, when the match's totals hide a link that has just gone bad.
class RecentLoss {
public:
    static constexpr qint32 kWindowMs = 5000;

    // The counts at nowMs; counts that went down started again (a new match).
    void add(qint32 nowMs, qint32 sent, qint32 lost)
    {
        if (!m_samples.empty() && (sent < m_samples.back().sent || lost < m_samples.back().lost))
            m_samples.clear();
        m_samples.push_back({nowMs, sent, lost});
        // The oldest sample kept is the last one at or before the window's start.
        while (m_samples.size() > 2 && m_samples[1].ms <= nowMs - kWindowMs)
            m_samples.pop_front();
    }
    // -1 until something was due in the window.
    int percent() const
    {
        if (m_samples.size() < 2)
            return -1;
        const Sample& from = m_samples.front();
        const Sample& to = m_samples.back();
        return LossPercent(to.sent - from.sent, to.lost - from.lost);
    }

private:
    struct Sample {
        qint32 ms;
        qint32 sent;
        qint32 lost;
    };
    std::deque<Sample> m_samples;
};

} // namespace MessageFigures
