#include "fcs/app/Competition.h"

#include "fcs/app/FieldSnapshotSource.h"
#include "fcs/app/ScheduleHandOver.h"
#include "fcs/app/StopKeys.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/core/EStopAll.h"
#include "fcs/core/FieldCommand.h"
#include "fcs/field/FieldCommandQueue.h"
#include "fcs/resources/StringTable.h"
#include "fcs/schedule/MatchArray.h"
#include "platform/Prompt.h"

#include <QStringList>

// The referee's stops from the keyboard and the E-Stop buttons, and the
// questions asked before Start Match and Remove All Teams. What they ask
// about is read from the field as it stands now.

namespace {
constexpr int kPositionName = 231;
constexpr int kAskStartWithoutTeams = 202;
constexpr int kAskStartUnlinked = 5103;
constexpr int kAskRemoveAll = 5104;
constexpr int kAskReplay = 5105;

bool robotsMoving(MatchPhase phase)
{
    return phase != MatchPhase::Idle && phase != MatchPhase::Waiting && phase != MatchPhase::MatchOver;
}
}

void CCompetition::installStopKeys()
{
    new StopKeys(*this, {[this] { StopAllRobots(); }, [this](int position) { EStopPosition(position); },
                         [this] { return matchInProgress(); }});
}

FieldSnapshot CCompetition::fieldForStops() const
{
    // The field on its own thread published it after its last tick or command.
    if (m_fieldThread)
        return *m_app.fieldFeed().latest();
    return m_core->read();
}

void CCompetition::StopAllRobots()
{
    if (!matchInProgress())
        return;
    // Every linked robot is E-stopped; the last one ends the match as "Halted".
    // Read, not published, so that no repaint comes before the stops.
    // Posted together: every robot's stop is on its way before the field
    // carries out the first one and shows what it changed.
    fieldCommands().postAll(EStopAllCommands(fieldForStops(), StopCause::EStopAll));
    UpdateControls();
}

void CCompetition::EStopPosition(int t)
{
    if (t < 0 || t > 3)
        return;
    const FieldSnapshot field = fieldForStops();
    const PositionSnapshot& position = field.positions[static_cast<size_t>(t)];
    // As the position's E-Stop button is enabled.
    if (!robotsMoving(field.phase) || !position.connected || position.eStop)
        return;
    fieldCommands().post(FieldCommand::eStop(t));
    UpdateControls();
}

void CCompetition::StartMatchAsked()
{
    QStringList unlinked;
    bool anyTeam = false;
    const auto field = fieldNow();
    // A match that was played or halted is played again only on a Yes, and
    // its rows say which replay they are.
    const CMatch* scheduled = m_app.matchList().GetCurrentMatch();
    const bool newMatch = field->phase == MatchPhase::Idle || field->phase == MatchPhase::MatchOver;
    const QString number = scheduled ? scheduled->m_strNumber : QString();
    int replay = 0;
    if (newMatch && scheduled && scheduled->m_nStatus != 0) {
        if (m_app.prompt().ask(FormatMessage(kAskReplay, {number}), Prompt::Buttons::YesNo, Prompt::Icon::Question)
            != Prompt::Answer::Yes)
            return;
        replay = m_replays.value(number) + 1;
    }
    for (int t = 0; t < 4; ++t) {
        const PositionSnapshot& position = field->positions[static_cast<size_t>(t)];
        anyTeam = anyTeam || !position.team.isEmpty();
        if (!position.connected)
            unlinked << Str(kPositionName + t);
    }
    if (anyTeam && !unlinked.isEmpty()
        && m_app.prompt().ask(FormatMessage(kAskStartUnlinked, {unlinked.join(QStringLiteral(", "))}),
                              Prompt::Buttons::YesNo, Prompt::Icon::Warning)
               != Prompt::Answer::Yes)
        return;
    // No position has a status yet: asked here, so that the field, which
    // never waits on the operator, only carries the answer out.
    StartRequest request;
    request.replay = replay;
    if (field->statusSummary == StatusNone) {
        if (m_app.prompt().ask(Str(kAskStartWithoutTeams), Prompt::Buttons::OkCancel, Prompt::Icon::Question)
            != Prompt::Answer::Ok)
            return;
        request.withoutTeams = true;
    }
    request.teamsEdited = takeEditedTeamNumbers(request.teams);
    // Recorded against the schedule here, which is the window's: the field
    // is handed the match they play before the start reaches it.
    if (request.teamsEdited)
        m_schedule->recordActualTeams(request.teams);
    if (replay > 0)
        m_replays[number] = replay;
    fieldCommands().post(FieldCommand::start(request));
    UpdateControls();
}

void CCompetition::RemoveAllTeamsAsked()
{
    bool anyTeam = false;
    for (const PositionSnapshot& position : fieldNow()->positions)
        anyTeam = anyTeam || !position.team.isEmpty();
    if (anyTeam
        && m_app.prompt().ask(Str(kAskRemoveAll), Prompt::Buttons::YesNo, Prompt::Icon::Question)
               != Prompt::Answer::Yes)
        return;
    RemoveAllTeams();
    UpdateControls();
}
