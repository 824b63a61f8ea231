/*
 * Hands a mark for the match in play to the window's handler.
 */
#include "fcs/app/MatchInPlay.h"

void MatchInPlay::mark(bool matchRunning, MatchMark::Status status) const
{
    const CurrentMatch& match = marked(matchRunning);
    if (match.loaded() && m_marked)
        m_marked({match, status});
}
