#include "fcs/app/Competition.h"

#include "fcs/app/CompetitionIds.h"
#include "fcs/app/FieldSnapshotSource.h"
#include "fcs/app/TeamLogoFiles.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/core/FieldSnapshotFeed.h"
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

void CCompetition::UpdateControls()
{
    // What changed goes out as a snapshot and comes back through the feed;
    // an unchanged field is painted again for what is not part of it. A
    // field on its own thread publishes itself after every command and tick.
    if (m_fieldThread || !m_core->publish())
        showField(*m_app.fieldFeed().latest());
}

std::shared_ptr<const FieldSnapshot> CCompetition::fieldNow()
{
    if (!m_fieldThread)
        m_core->publish();
    return m_app.fieldFeed().latest();
}

void CCompetition::showField(const FieldSnapshot& field)
{
    const MatchPhase phase = field.phase;
    const MatchSettings& settings = field.settings;
    const Preferences& prefs = m_app.prefs();

    if (field.modeText != m_modeText) {
        m_modeText = field.modeText;
        auto* label = static_cast<QLabel*>(control(kMode));
        label->setText(field.modeText);
        label->setAccessibleName(field.modeText);
        if (field.modeColourRole == 0)
            label->setPalette(QPalette());
        else
            colourText(label, field.modeColourRole == 3 ? prefs.okColor : prefs.cautionColor);
    }
    showClock(field.timeLeftMs, field.clockStyle);
    if (settings != m_shownSettings) {
        m_shownSettings = settings;
        showMatchLengthSummary(settings);
    }

    auto* start = static_cast<QPushButton*>(control(kStart));
    start->setEnabled((phase == MatchPhase::Idle || phase == MatchPhase::Waiting)
                      && (settings.autonomousEnabled || settings.teleopEnabled));
    QString startText = Str(199);
    if (phase == MatchPhase::Waiting && settings.autonomousEnabled && settings.teleopEnabled)
        startText = Str(197);
    else if (phase == MatchPhase::MatchOver)
        startText = Str(198);
    if (start->text() != startText)
        start->setText(startText);
    switch (field.statusSummary) {
    case StatusError: colourText(start, prefs.errorColor); break;
    case StatusWarning: colourText(start, prefs.cautionColor); break;
    case StatusGood: colourText(start, prefs.okColor); break;
    case StatusNone: start->setPalette(QPalette()); break;
    }

    control(kStop)->setEnabled(phase != MatchPhase::Idle && phase != MatchPhase::MatchOver);
    control(kEStopAll)->setEnabled(phase != MatchPhase::Idle && phase != MatchPhase::MatchOver);
    // The dialogs that change the field are only opened between matches.
    const bool betweenMatches = phase == MatchPhase::Idle || phase == MatchPhase::MatchOver;
    for (const int id : {kSetupJoysticks, kConfiguration, kSetupMatches, kLoadOnDeck, kRemoveAll, kChangeAlliances})
        control(id)->setEnabled(betweenMatches);

    for (int t = 0; t < 4; ++t) {
        const size_t s = static_cast<size_t>(t);
        const PositionSnapshot& position = field.positions[s];
        // A stray keystroke must never drop a robot from a running match.
        QLineEdit* teamEdit = m_teamEdits[s];
        if (teamEdit->isReadOnly() == betweenMatches) {
            teamEdit->setReadOnly(!betweenMatches);
            teamEdit->setToolTip(betweenMatches ? QString() : Str(kTeamsLocked));
        }
        control(kEStop + t)->setEnabled(isRunning(phase) && position.connected && !position.eStop);
        control(kChoose + t)->setEnabled(betweenMatches);
        auto* connectButton = static_cast<QPushButton*>(control(kConnect + t));
        connectButton->setEnabled(!position.team.isEmpty());
        const QString connectText = position.connected ? Str(200) : position.heldByOther ? Str(275) : Str(201);
        if (connectButton->text() != connectText)
            connectButton->setText(connectText);
        QWidget* details = control(kDetails + t);
        details->setEnabled(position.connected);
        // A new logo waits to be looked at.
        if (m_detailsCaution[s] != position.newLogo) {
            m_detailsCaution[s] = position.newLogo;
            if (position.newLogo)
                colourText(details, prefs.cautionColor);
            else
                details->setPalette(QPalette());
        }
        showStatus(t, position);
        showDrivers(t, position.drivers);
    }
}

void CCompetition::showClock(qint32 ms, TimerStyle style)
{
    m_smallTimer->SetTime(ms);
    m_smallTimer->SetStyle(style);
    const QString text = m_smallTimer->ShownText();
    if (m_smallTimer->accessibleName() != text)
        m_smallTimer->setAccessibleName(text);
}

void CCompetition::showStatus(int t, const PositionSnapshot& position)
{
    // Painted when the text or its level changed: the label keeps its
    // placeholder until the position was first looked at.
    ShownStatus& shown = m_shownStatus[static_cast<size_t>(t)];
    if (position.statusText == shown.text && position.statusLevel == shown.level)
        return;
    shown = {position.statusText, position.statusLevel};
    auto* status = static_cast<QLabel*>(control(kStatus + t));
    status->setText(position.statusText);
    status->setAccessibleName(position.statusText);
    // What the text means and what to do, from the same table as the field guide.
    status->setToolTip(position.statusHelp);
    const Preferences& prefs = m_app.prefs();
    switch (position.statusLevel) {
    case StatusError: colourText(status, prefs.errorColor); break;
    case StatusWarning: colourText(status, prefs.cautionColor); break;
    case StatusGood: colourText(status, prefs.okColor); break;
    case StatusNone: status->setPalette(QPalette()); break;
    }
}

void CCompetition::showDrivers(int t, const std::array<DriverPresence, 2>& drivers)
{
    for (int d = 0; d < 2; ++d) {
        // An unassigned driver's icon stays hidden; RefreshJoystickIcons shows the assigned.
        int state = -1;
        switch (drivers[static_cast<size_t>(d)]) {
        case DriverPresence::Unassigned: break;
        case DriverPresence::Idle: state = 0; break;
        case DriverPresence::Active: state = 1; break;
        case DriverPresence::Lost: state = 3; break;
        }
        CPictureBox* icon = m_joystickIcons[static_cast<size_t>(2 * t + d)];
        if (state != -1 && icon->GetState() != state)
            icon->SetState(state);
    }
}

void CCompetition::showTime(qint32 ms, TimerStyle style)
{
    // The window's own clock follows the field snapshots.
    if (CTimerDisplay* display = timerDisplay()) {
        display->SetTime(ms);
        display->SetStyle(style);
    }
}

// The window's icons and rows and the audience display follow the field
// snapshots: what the match clock shows them as it ticks is in the snapshot
// published after the tick.
void CCompetition::showIndicators(PeriodIndicator, PeriodIndicator, PeriodIndicator) {}

void CCompetition::showJoystickIcon(int, int, int) {}

CTimerDisplay* CCompetition::timerDisplay() const
{
    return m_displayHost ? m_displayHost->display() : nullptr;
}

void CCompetition::showTeamStatus(int, int, const QString&, int, int) {}

void CCompetition::showMatchCaption(const QString& text)
{
    auto* caption = static_cast<QLabel*>(control(kMatchCaption));
    caption->setText(text);
    caption->setAccessibleName(text);
}

void CCompetition::onTeamEdited(int t)
{
    const size_t s = static_cast<size_t>(t);
    QLineEdit* edit = m_teamEdits[s];
    const QString text = edit->text();
    const std::shared_ptr<const FieldSnapshot> field = m_app.fieldFeed().latest();
    const QString& team = field->positions[s].team;
    const bool matchRunning = field->phase != MatchPhase::Idle && field->phase != MatchPhase::MatchOver;
    if (matchRunning && text != team) {
        // Read-only during a match; whatever got past that is undone, the robot kept.
        const QSignalBlocker quiet(edit);
        edit->setText(team);
        return;
    }
    // Whether the team has an approved logo is the window's to find out: the field touches no file.
    fieldCommands().post(FieldCommand::assignTeam(t, text, m_logoFiles->approved(TeamNumber::Checked(text))));
    m_teamsEdited = true;
}

bool CCompetition::takeEditedTeamNumbers(std::array<QString, 4>& numbers)
{
    if (!m_teamsEdited)
        return false;
    m_teamsEdited = false;
    for (size_t t = 0; t < 4; ++t)
        numbers[t] = m_teamEdits[t]->text();
    // Typed back to what was loaded: the match was not modified.
    if (numbers == m_loadedTeams)
        return false;
    m_loadedTeams = numbers;
    return true;
}

void CCompetition::refreshMatchCaptions()
{
    const MatchCaptions captions = ComputeMatchCaptions(m_app.matchList());
    showMatchCaption(captions.current);
    static_cast<QLabel*>(control(kOnDeckTitle))->setText(captions.onDeckTitle);
    static_cast<QLabel*>(control(kOnDeckRed))->setText(captions.redLine);
    static_cast<QLabel*>(control(kOnDeckBlue))->setText(captions.blueLine);
    static_cast<QLabel*>(control(kOnDeckRedLabel))->setText(captions.redLabel);
    static_cast<QLabel*>(control(kOnDeckBlueLabel))->setText(captions.blueLabel);
}

void CCompetition::WriteMatchLengthSummary()
{
    UpdateControls();
}

void CCompetition::showMatchLengthSummary(const MatchSettings& s)
{
    int id = 211;
    if (s.autonomousEnabled && s.teleopEnabled)
        id = s.pauseBetweenPeriods ? 207 : 208;
    else if (s.autonomousEnabled)
        id = 209;
    else if (s.teleopEnabled)
        id = 210;
    const QString text = FormatMessage(id, {s.autonomousSeconds / 60, s.autonomousSeconds % 60,
                                            s.teleopSeconds / 60, s.teleopSeconds % 60});
    static_cast<QPlainTextEdit*>(control(kSummary))->setPlainText(text);
}
