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
#include "fcs/link/NxtInformation.h"
#include "fcs/link/SelectTeam.h"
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

void CCompetition::UpdateControls()
{
    const MatchPhase phase = m_clock->phase();
    const MatchSettings& settings = m_clock->settings();
    const Preferences& prefs = m_app.prefs();

    const QString mode = Str(m_clock->modeTextId());
    if (mode != m_modeText) {
        m_modeText = mode;
        auto* label = static_cast<QLabel*>(control(kMode));
        label->setText(mode);
        label->setAccessibleName(mode);
        const int role = m_clock->modeColourRole();
        if (role == 0)
            label->setPalette(QPalette());
        else
            colourText(label, role == 3 ? prefs.okColor : prefs.cautionColor);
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
    switch (m_clock->TeamStatusSummary()) {
    case 1: colourText(start, prefs.errorColor); break;
    case 2: colourText(start, prefs.cautionColor); break;
    case 3: colourText(start, prefs.okColor); break;
    default: start->setPalette(QPalette()); break;
    }

    control(kStop)->setEnabled(phase != MatchPhase::Idle && phase != MatchPhase::MatchOver);
    control(kEStopAll)->setEnabled(phase != MatchPhase::Idle && phase != MatchPhase::MatchOver);
    // The dialogs that change the field are only opened between matches.
    const bool betweenMatches = phase == MatchPhase::Idle || phase == MatchPhase::MatchOver;
    for (const int id : {kSetupJoysticks, kConfiguration, kSetupMatches, kLoadOnDeck, kRemoveAll, kChangeAlliances})
        control(id)->setEnabled(betweenMatches);

    for (int t = 0; t < 4; ++t) {
        const size_t s = static_cast<size_t>(t);
        const TeamEntry& position = *m_entries[s];
        // A stray keystroke must never drop a robot from a running match.
        QLineEdit* teamEdit = m_teamEdits[s];
        if (teamEdit->isReadOnly() == betweenMatches) {
            teamEdit->setReadOnly(!betweenMatches);
            teamEdit->setToolTip(betweenMatches ? QString() : Str(kTeamsLocked));
        }
        control(kEStop + t)->setEnabled(isRunning(phase) && position.connected && !position.halted);
        control(kChoose + t)->setEnabled(betweenMatches);
        auto* connectButton = static_cast<QPushButton*>(control(kConnect + t));
        connectButton->setEnabled(!position.GetTeamName().isEmpty());
        const QString connectText = position.connected ? Str(200) : position.heldByOther ? Str(275) : Str(201);
        if (connectButton->text() != connectText)
            connectButton->setText(connectText);
        QWidget* details = control(kDetails + t);
        details->setEnabled(position.connected);
        // A new logo waits to be looked at.
        if (m_detailsCaution[s] != position.logoWritten) {
            m_detailsCaution[s] = position.logoWritten;
            if (position.logoWritten)
                colourText(details, prefs.cautionColor);
            else
                details->setPalette(QPalette());
        }
    }
}

void CCompetition::showTime(qint32 ms, TimerStyle style)
{
    m_smallTimer->SetTime(ms);
    m_smallTimer->SetStyle(style);
    const QString text = m_smallTimer->ShownText();
    if (m_smallTimer->accessibleName() != text)
        m_smallTimer->setAccessibleName(text);
    m_shownStyle = style;
    if (CTimerDisplay* display = timerDisplay()) {
        display->SetTime(ms);
        display->SetStyle(style);
    }
}

void CCompetition::showIndicators(PeriodIndicator endGame, PeriodIndicator teleop, PeriodIndicator autonomous)
{
    if (CTimerDisplay* display = timerDisplay())
        display->SetIndicators(endGame, teleop, autonomous);
}

void CCompetition::showJoystickIcon(int driverPosition, int dialogState, int displayState)
{
    if (dialogState != -1 && driverPosition >= 0 && driverPosition < 8)
        m_joystickIcons[static_cast<size_t>(driverPosition)]->SetState(dialogState);
    if (CTimerDisplay* display = timerDisplay())
        display->SetJoystickIcon(driverPosition, displayState);
}

CTimerDisplay* CCompetition::timerDisplay() const
{
    return m_displayHost ? m_displayHost->display() : nullptr;
}

void CCompetition::FillTimerDisplay(CTimerDisplay& display)
{
    for (int t = 0; t < 4; ++t) {
        const TeamEntry& position = *m_entries[static_cast<size_t>(t)];
        const DisplayTeam team{position.moduleName, position.logoOnTimer, position.GetTeamNumber()};
        display.SetTeam(t, &team);
        display.SetTeamStatus(t, m_clock->cachedLevel(t), position.GetBatteryLevel(), position.GetLinkState());
    }
    const CMatch* current = m_app.matchList().GetCurrentMatch();
    display.SetMatchText(current ? FormatMessage(212, {current->m_strNumber}) : Str(213));
}

void CCompetition::showTeamStatus(int position, int level, const QString& text, int batteryLevel, int linkState)
{
    if (CTimerDisplay* display = timerDisplay())
        display->SetTeamStatus(position, level, batteryLevel, linkState);
    auto* status = static_cast<QLabel*>(control(kStatus + position));
    status->setText(text);
    status->setAccessibleName(text);
    // What the text means and what to do, from the same table as the field guide.
    status->setToolTip(StatusHelp::Tooltip(text));
    const Preferences& prefs = m_app.prefs();
    switch (level) {
    case 1: colourText(status, prefs.errorColor); break;
    case 2: colourText(status, prefs.cautionColor); break;
    case 3: colourText(status, prefs.okColor); break;
    default: status->setPalette(QPalette()); break;
    }
}

void CCompetition::showMatchCaption(const QString& text)
{
    auto* caption = static_cast<QLabel*>(control(kMatchCaption));
    caption->setText(text);
    caption->setAccessibleName(text);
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
    if (CTimerDisplay* display = timerDisplay())
        display->SetMatchText(captions.current);
    static_cast<QLabel*>(control(kOnDeckTitle))->setText(captions.onDeckTitle);
    static_cast<QLabel*>(control(kOnDeckRed))->setText(captions.redLine);
    static_cast<QLabel*>(control(kOnDeckBlue))->setText(captions.blueLine);
    static_cast<QLabel*>(control(kOnDeckRedLabel))->setText(captions.redLabel);
    static_cast<QLabel*>(control(kOnDeckBlueLabel))->setText(captions.blueLabel);
}

void CCompetition::WriteMatchLengthSummary()
{
    const MatchSettings& s = m_clock->settings();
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
