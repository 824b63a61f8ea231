#include "fcs/app/Competition.h"

#include "fcs/app/CompetitionIds.h"
#include "fcs/app/AboutDlg.h"
#include "fcs/app/FieldSnapshotSource.h"
#include "fcs/app/MatchLog.h"
#include "fcs/app/MatchLogRows.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/controls/TeamNumberValidator.h"
#include "fcs/controls/ReadableColour.h"
#include "fcs/display/DigitTimer.h"
#include "fcs/display/DisplayPictureIds.h"
#include "fcs/display/ImageLookup.h"
#include "fcs/display/PictureBox.h"
#include "fcs/display/TimerDisplay.h"
#include "fcs/display/TimerDisplayHost.h"
#include "fcs/field/FieldCommandQueue.h"
#include "fcs/field/FieldLoop.h"
#include "fcs/field/FieldLoopNotifier.h"
#include "fcs/field/LoopFds.h"
#include "fcs/joystick/AssignControllers.h"
#include "fcs/joystick/JoystickMgr.h"
#include "fcs/link/LogoStore.h"
#include "fcs/link/NxtDiscovery.h"
#include "fcs/link/NxtDetails.h"
#include "fcs/link/StatusHelp.h"
#include "fcs/link/TeamEntry.h"
#include "fcs/resources/StringTable.h"
#include "fcs/resources/VersionResource.h"
#include "fcs/schedule/AllianceAssignment.h"
#include "fcs/schedule/MatchCaptions.h"
#include "fcs/schedule/SetupMatches.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/TeamNumber.h"
#include "platform/WallClock.h"


#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QAction>
#include <QDesktopServices>
#include <QUrl>
#include <QTimer>

using namespace CompetitionIds;

void CCompetition::LoadCurrentMatch()
{
    RemoveAllTeams();
    QWidget* alliances = control(kChangeAlliances);
    if (const CMatch* current = m_app.matchList().GetCurrentMatch()) {
        if (current->HasAlliancesOfThree()) {
            colourText(alliances, m_app.prefs().cautionColor);
            alliances->show();
            ChangeAllianceTeams(); // tells the scoring server itself
        } else {
            alliances->hide();
            m_teamEdits[0]->setText(current->m_strRed1);
            m_teamEdits[1]->setText(current->m_strRed2);
            m_teamEdits[2]->setText(current->m_strBlue1);
            m_teamEdits[3]->setText(current->m_strBlue2);
            markTeamsLoaded();
            scoringMatchLoaded();
        }
    } else {
        alliances->hide();
        scoringMatchLoaded(); // closes and sends the open per-match log
    }
    refreshMatchCaptions();
}

void CCompetition::RemoveAllTeams()
{
    // Each emptied box names no team on its position, as if typed; mid-match
    // the boxes are put back and the field refuses the removal.
    for (QLineEdit* edit : m_teamEdits)
        edit->clear();
    m_commands->post(FieldCommand::removeAllTeams());
    markTeamsLoaded();
}

void CCompetition::removeAllTeams()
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

void CCompetition::markTeamsLoaded()
{
    for (size_t t = 0; t < 4; ++t)
        m_loadedTeams[t] = m_teamEdits[t]->text();
    m_teamsEdited = false;
}

void CCompetition::assignTeam(int t, const QString& text)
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
        // The team's approved logo, when there is one, goes on the audience display.
        const QString timerCopy = LogoStore(position.logoFolders).TimerLogoPath(position.GetTeamNumber());
        QFile logo(timerCopy);
        position.logoOnTimer = !timerCopy.isEmpty() && logo.open(QIODevice::ReadOnly);
    } else {
        position.SetTeamNumber(text); // a chosen module's number, as the box shows it
    }
}

void CCompetition::assignModule(int t, int index)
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

void CCompetition::disconnectPosition(int t)
{
    TeamEntry& position = *m_entries[static_cast<size_t>(t)];
    if (!position.connected)
        return;
    if (matchInProgress()) {
        // Mid-match the robot is stopped before its link goes, and the
        // position keeps its figures for the row the match ends with.
        position.StopNow(m_clock->autonomousFlag());
        m_clock->HaltPosition(t);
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
    if (CTimerDisplay* display = timerDisplay())
        display->SetTeam(t, nullptr);
    leaveMatchOver(t);
}

void CCompetition::leaveMatchOver(int t)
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

void CCompetition::applySettings(const MatchSettings& settings)
{
    m_clock->setSettings(settings);
    // A new tick period starts a new grid of deadlines; ticks stopped by a
    // test stepping the field itself stay stopped.
    if (m_loop->period() != m_app.prefs().tickPeriodNs())
        StartTickTimer();
    if (m_clock->phase() == MatchPhase::MatchOver)
        for (auto& entry : m_entries)
            entry->matchOver = false;
    m_clock->returnToIdle();
    m_clock->clearEndGame();
}

void CCompetition::WriteSkippedRows(const CMatch& skipped)
{
    // The skipped match's own record: the field's record of the match it
    // plays stays as it is.
    MatchLogRecord record;
    record.matchName = skipped.m_strNumber;
    record.statusText = Str(271);
    record.autonomousText.clear();
    record.teleopText.clear();
    record.startTime = m_app.wallClock().now().toSecsSinceEpoch();
    const auto field = fieldNow();
    for (int t = 0; t < 4; ++t) {
        const PositionSnapshot& position = field->positions[static_cast<size_t>(t)];
        if (!position.team.isEmpty())
            m_matchLog->WriteMatchLogRow(BuildMatchLogRow(record, position, t));
    }
}

ModuleDetails CCompetition::detailsOf(int t) const
{
    return NxtDetails::Read(*m_entries[static_cast<size_t>(t)]);
}

void CCompetition::saveTimerLogo(int t, bool shown)
{
    NxtDetails::SaveTimerLogo(*m_entries[static_cast<size_t>(t)], shown, m_app.prompt(),
                              [this, t](bool approved) { scoringLogoApproval(t, approved); });
}

void CCompetition::showFetchedLogo(int t, const QString& teamNumber)
{
    TeamEntry& position = *m_entries[static_cast<size_t>(t)];
    // The team may have left the position while its logo was on the way.
    if (teamNumber.isEmpty() || position.GetTeamNumber() != teamNumber)
        return;
    position.logoOnTimer = true;
}

void CCompetition::ConnectButton(int t)
{
    const PositionSnapshot position = fieldNow()->positions.at(static_cast<size_t>(t));
    if (position.connected) {
        if (matchInProgress()
            && m_app.prompt().ask(FormatMessage(kAskDisconnectMidMatch, {position.team}),
                                  Prompt::Buttons::YesNo, Prompt::Icon::Warning)
                   != Prompt::Answer::Yes)
            return;
        m_commands->post(FieldCommand::disconnect(t));
        return;
    }
    using Claim = FieldCommand::Claim;
    Claim claim = Claim::Plain;
    if (position.heldByOther) {
        // Taking a module from another station is the operator's decision.
        const QString question = FormatMessage(274, {position.team, position.holderAddress});
        claim = m_app.prompt().ask(question, Prompt::Buttons::OkCancel, Prompt::Icon::Question) == Prompt::Answer::Ok
                    ? Claim::Forced
                    : Claim::Declined;
    }
    m_commands->post(FieldCommand::connect(t, claim));
    UpdateControls();
}

void CCompetition::connectPosition(const FieldCommand& command)
{
    const int t = command.position;
    if (command.claim != FieldCommand::Claim::Declined)
        m_entries[static_cast<size_t>(t)]->Connect(command.claim == FieldCommand::Claim::Forced);
    // Pressed, Cancel included: the position leaves a finished match.
    leaveMatchOver(t);
}
