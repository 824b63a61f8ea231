#include "fcs/app/FieldCore.h"

#include "fcs/app/TervoFCSApp.h"
#include "fcs/core/FieldCommand.h"
#include "fcs/field/FieldLoop.h"
#include "fcs/link/LogoStore.h"
#include "fcs/link/TeamEntry.h"

// The commands that change the positions and the match between ticks.

void FieldCore::removeAllTeams()
{
    // A running match keeps its robots, whoever asked otherwise.
    if (matchInProgress())
        return;
    if (m_clock->phase() == MatchPhase::MatchOver) {
        m_clock->returnToIdle();
        m_clock->clearEndGame();
    }
    for (auto& entry : m_entries)
        entry->Reset();
}

void FieldCore::assignTeam(int t, const QString& text, bool logoApproved)
{
    TeamEntry& position = *m_entries[static_cast<size_t>(t)];
    // A running match keeps its robots, whoever asked otherwise.
    if (matchInProgress() && text != position.GetTeamName())
        return;
    if (text != position.GetTeamName()) {
        position.RequestReset();
        position.AssignModule(-1);
        position.SetModuleName(text);
        position.moduleAddress.clear();
        // The team's approved logo, when the window found one, goes on the audience display.
        position.logoOnTimer = logoApproved && !position.GetTeamNumber().isEmpty();
    } else {
        position.SetTeamNumber(text); // a chosen module's number, as the box shows it
    }
}

void FieldCore::assignModule(int t, int index)
{
    if (matchInProgress())
        return;
    TeamEntry& position = *m_entries[static_cast<size_t>(t)];
    // The link to the module chosen away from ends here; the chosen one is
    // linked on the next ticks, and is the only one this position drives.
    // The position's team number is the box's, not the module's: it stays.
    const QString teamNumber = position.GetTeamNumber();
    position.Reset();
    position.SetTeamNumber(teamNumber);
    position.AssignModule(index);
    position.chosenByOperator = true;
}

void FieldCore::disconnectPosition(int t)
{
    TeamEntry& position = *m_entries[static_cast<size_t>(t)];
    if (!position.connected)
        return;
    if (matchInProgress()) {
        // Mid-match the robot is stopped before its link goes, and the
        // position keeps its figures for the row the match ends with.
        position.StopNow(m_clock->autonomousFlag());
        m_clock->HaltPosition(t, StopCause::Disconnect);
        position.CloseLink();
        position.autoConnect = false;
        return;
    }
    const int index = position.discoveryIndex;
    const bool chosen = position.chosenByOperator;
    position.CloseLink();
    position.Reset();
    position.AssignModule(index);
    position.chosenByOperator = chosen;
    position.autoConnect = false;
    if (m_window.displayTeamCleared)
        m_window.displayTeamCleared(t);
    leaveMatchOver(t);
}

void FieldCore::leaveMatchOver(int t)
{
    if (m_clock->phase() != MatchPhase::MatchOver)
        return;
    m_entries[static_cast<size_t>(t)]->matchOver = false;
    bool anySet = false;
    for (const auto& entry : m_entries)
        anySet = anySet || entry->matchOver;
    if (!anySet) {
        m_clock->returnToIdle();
        m_clock->clearEndGame();
    }
}

void FieldCore::applySettings(const MatchSettings& settings, const Preferences* preferences)
{
    if (preferences)
        m_prefs = *preferences;
    m_clock->setSettings(settings);
    // A new tick period starts a new grid of deadlines; ticks stopped by a
    // test stepping the field itself stay stopped.
    if (m_loop->period() != m_prefs.tickPeriodNs())
        startTicks();
    if (m_clock->phase() == MatchPhase::MatchOver)
        for (auto& entry : m_entries)
            entry->matchOver = false;
    m_clock->returnToIdle();
    m_clock->clearEndGame();
}

void FieldCore::setTimerLogo(int t, bool shown, const QString& teamNumber)
{
    TeamEntry& position = *m_entries[static_cast<size_t>(t)];
    // The window made or removed that team's copy; a team that came since keeps its own.
    if (position.GetTeamNumber() != teamNumber)
        return;
    position.logoOnTimer = shown && !teamNumber.isEmpty();
    // The operator has looked at the new logo.
    position.logoWritten = false;
}

void FieldCore::showFetchedLogo(int t, const QString& teamNumber)
{
    TeamEntry& position = *m_entries[static_cast<size_t>(t)];
    // The team may have left the position while its logo was on the way.
    if (teamNumber.isEmpty() || position.GetTeamNumber() != teamNumber)
        return;
    position.logoOnTimer = true;
}

void FieldCore::takeStoredLogo(int t, const QString& teamNumber, const StoredLogo& stored)
{
    TeamEntry& position = *m_entries[static_cast<size_t>(t)];
    // Stored for the team whose module served it: a team that took the
    // position meanwhile keeps its own logo.
    if (position.GetTeamNumber() != teamNumber)
        return;
    position.TakeStoredLogo(stored);
    // As after a module page: the audience display draws the team again.
    if (position.pageHandled)
        position.pageHandled(position);
}

void FieldCore::connectPosition(const FieldCommand& command)
{
    const int t = command.position;
    if (command.claim != FieldCommand::Claim::Declined)
        m_entries[static_cast<size_t>(t)]->Connect(command.claim == FieldCommand::Claim::Forced);
    // Pressed, Cancel included: the position leaves a finished match.
    leaveMatchOver(t);
}
