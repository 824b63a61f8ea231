/*
 * Turns the schedule's current and next match into the main window's captions. It also moves the
 * current match on to the On Deck one, first handing a caller any current match that was left
 * unplayed.
 */
#include "fcs/schedule/MatchCaptions.h"

#include "fcs/resources/StringTable.h"
#include "fcs/schedule/MatchArray.h"

namespace {
constexpr int kMatchTitle = 212;
constexpr int kNoActiveMatch = 213;
constexpr int kNone = 214;
constexpr int kTwoTeams = 215;
constexpr int kNoMatchesRemaining = 216;
constexpr int kRedLabel = 260;
constexpr int kBlueLabel = 261;
constexpr int kThreeTeams = 417;

QString teamLine(const QString& team1, const QString& team2, const QString& team3)
{
    // A missing team shows as the kNone text. The third team alone decides between the three-team
    // and the two-team format.
    const auto shown = [](const QString& team) { return team.isEmpty() ? Str(kNone) : team; };
    if (!team3.isEmpty())
        return FormatMessage(kThreeTeams, {shown(team1), shown(team2), shown(team3)});
    return FormatMessage(kTwoTeams, {shown(team1), shown(team2)});
}
}

MatchCaptions ComputeMatchCaptions(const CMatchArray& schedule)
{
    MatchCaptions captions;
    const CMatch* current = schedule.GetMatch(schedule.GetCurrentIndex());
    // When GetMatch gives no match for the current index, the no-active-match text is shown.
    captions.current = current ? FormatMessage(kMatchTitle, {current->m_strNumber}) : Str(kNoActiveMatch);

    if (const CMatch* next = schedule.GetMatch(schedule.GetNextIndex())) {
        captions.onDeckTitle = FormatMessage(kMatchTitle, {next->m_strNumber});
        captions.redLine = teamLine(next->m_strRed1, next->m_strRed2, next->m_strRed3);
        captions.blueLine = teamLine(next->m_strBlue1, next->m_strBlue2, next->m_strBlue3);
    } else {
        captions.onDeckTitle = Str(kNoMatchesRemaining);
    }
    // The labels follow their lines, so without a next match both stay empty.
    if (!captions.redLine.isEmpty())
        captions.redLabel = Str(kRedLabel);
    if (!captions.blueLine.isEmpty())
        captions.blueLabel = Str(kBlueLabel);
    return captions;
}

bool AdvanceToOnDeck(CMatchArray& schedule, const std::function<void(const CMatch&)>& skipped)
{
    // After the last match there is none on deck: the last one is not
    // skipped, nor loaded again as if it were the next.
    if (!schedule.GetMatch(schedule.GetNextIndex()))
        return false;
    // Status 0 marks a match neither played nor halted. skipped may be an empty function, and is
    // then not called.
    if (const CMatch* current = schedule.GetMatch(schedule.GetCurrentIndex());
        current && current->m_nStatus == 0 && skipped)
        skipped(*current);
    schedule.SetCurrentIndex(schedule.GetNextIndex());
    return true;
}
