/*
 * Moves data between the schedule and plain values. The readers copy the current match and the
 * whole list out, and MarkMatch writes a status back, finding the match by its index or else by
 * its number and type.
 */
#include "fcs/schedule/ScheduleCopies.h"

#include "fcs/schedule/MatchArray.h"

namespace {
bool isMatch(const CMatch* scheduled, const CurrentMatch& match)
{
    // A null entry never matches; both number and type must agree.
    return scheduled && scheduled->m_strNumber == match.number && scheduled->m_nType == match.type;
}
}

CurrentMatch CurrentMatchOf(const CMatchArray& schedule)
{
    const CMatch* current = schedule.GetCurrentMatch();
    if (!current)
        return {};
    return {schedule.GetCurrentIndex(), current->m_nType, current->m_strNumber};
}

MatchListSnapshot MatchListOf(const CMatchArray& schedule)
{
    MatchListSnapshot list;
    list.currentIndex = schedule.GetCurrentIndex();
    list.matches.reserve(static_cast<size_t>(schedule.GetCount()));
    for (int i = 0; i < schedule.GetCount(); ++i) {
        const CMatch* m = schedule.GetMatch(i);
        // Null entries are skipped, so matches can hold fewer entries than GetCount().
        if (!m)
            continue;
        list.matches.push_back({m->m_strNumber,
                                {m->m_strRed1, m->m_strRed2, m->m_strRed3},
                                {m->m_strBlue1, m->m_strBlue2, m->m_strBlue3},
                                m->m_nType,
                                m->m_nStatus});
    }
    return list;
}

bool MarkMatch(CMatchArray& schedule, const MatchMark& mark)
{
    CMatch* marked = schedule.GetMatch(mark.match.index);
    if (!isMatch(marked, mark.match)) {
        marked = nullptr;
        // Example: the mark names index 4, but an insert moved that match to 5; the scan stops at
        // the first one with the same number and type.
        for (int i = 0; i < schedule.GetCount() && !marked; ++i)
            if (isMatch(schedule.GetMatch(i), mark.match))
                marked = schedule.GetMatch(i);
    }
    if (!marked)
        return false;
    marked->m_nStatus = mark.status;
    return true;
}
