/*
 * Moves the schedule's current match into the four team boxes and clears them again. Records which
 * team texts were last loaded so that later typing counts as an edit. Writes log rows for a
 * skipped match and handles a position's Connect button. Team changes and connects reach the field
 * only as posted commands; what is asked about is read from the field's latest snapshot.
 */
#include "fcs/app/Competition.h"

#include "fcs/app/CompetitionIds.h"
#include "fcs/app/AboutDlg.h"
#include "fcs/app/FieldSnapshotSource.h"
#include "fcs/app/MatchLog.h"
#include "fcs/app/MatchLogRows.h"
#include "fcs/app/ScheduleHandOver.h"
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
    // The field holds the match before its teams reach the positions.
    m_schedule->changed();
    // Clearing first means a box the new match leaves empty cannot keep a team from the match
    // before.
    RemoveAllTeams();
    QWidget* alliances = control(kChangeAlliances);
    if (const CMatch* current = m_app.matchList().GetCurrentMatch()) {
        // With alliances of three, the boxes are not filled here; the caution-coloured Change
        // Alliance Teams path chooses them instead.
        if (current->HasAlliancesOfThree()) {
            colourText(alliances, m_app.prefs().cautionColor);
            alliances->show();
            ChangeAllianceTeams(); // tells the scoring server itself
        } else {
            alliances->hide();
            // Boxes 0 and 1 are red and boxes 2 and 3 are blue.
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
    fieldCommands().post(FieldCommand::removeAllTeams());
    markTeamsLoaded();
}

void CCompetition::markTeamsLoaded()
{
    // Snapshots the four boxes' text as the loaded teams and clears the edited flag. After
    // RemoveAllTeams this records four empty strings.
    for (size_t t = 0; t < 4; ++t)
        m_loadedTeams[t] = m_teamEdits[t]->text();
    m_teamsEdited = false;
}

void CCompetition::WriteSkippedRows(const CMatch& skipped)
{
    // The skipped match's own record: the field's record of the match it
    // plays stays as it is.
    MatchLogRecord record;
    // The record carries the skipped match's number, string 271 as its status, empty period texts,
    // and the current wall-clock time in seconds since the epoch.
    record.matchName = skipped.m_strNumber;
    record.statusText = Str(271);
    record.autonomousText.clear();
    record.teleopText.clear();
    record.startTime = m_app.wallClock().now().toSecsSinceEpoch();
    const auto field = fieldNow();
    // One row is written per position whose snapshot names a team; empty positions write nothing.
    for (int t = 0; t < 4; ++t) {
        const PositionSnapshot& position = field->positions[static_cast<size_t>(t)];
        if (!position.team.isEmpty())
            m_matchLog->WriteMatchLogRow(BuildMatchLogRow(record, position, t));
    }
}

void CCompetition::ConnectButton(int t)
{
    // at() throws if t is outside the positions array.
    const PositionSnapshot position = fieldNow()->positions.at(static_cast<size_t>(t));
    if (position.connected) {
        // Mid-match, only a Yes disconnects; any other answer leaves the position linked.
        if (matchInProgress()
            && m_app.prompt().ask(FormatMessage(kAskDisconnectMidMatch, {position.team}),
                                  Prompt::Buttons::YesNo, Prompt::Icon::Warning)
                   != Prompt::Answer::Yes)
            return;
        fieldCommands().post(FieldCommand::disconnect(t));
        return;
    }
    using Claim = FieldCommand::Claim;
    Claim claim = Claim::Plain;
    // OK forces the claim and Cancel declines it; the connect command is posted either way,
    // carrying that answer.
    if (position.heldByOther) {
        // Taking a module from another station is the operator's decision.
        const QString question = FormatMessage(274, {position.team, position.holderAddress});
        claim = m_app.prompt().ask(question, Prompt::Buttons::OkCancel, Prompt::Icon::Question) == Prompt::Answer::Ok
                    ? Claim::Forced
                    : Claim::Declined;
    }
    fieldCommands().post(FieldCommand::connect(t, claim));
    UpdateControls();
}
