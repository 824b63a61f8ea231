#include "fcs/app/Competition.h"

#include "fcs/app/CompetitionIds.h"
#include "fcs/app/AboutDlg.h"
#include "fcs/app/FieldSnapshotSource.h"
#include "fcs/app/MatchLog.h"
#include "fcs/app/NxtInformation.h"
#include "fcs/app/PositionDetails.h"
#include "fcs/app/SelectTeam.h"
#include "fcs/app/TeamLogoFiles.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/controls/TeamNumberValidator.h"
#include "fcs/controls/PackedColor.h"
#include "fcs/controls/ReadableColour.h"
#include "fcs/controls/StopButtonLook.h"
#include "fcs/controls/WindowPlacement.h"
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
#include "fcs/joystick/DriverPoll.h"
#include "fcs/joystick/JoystickMgr.h"
#include "fcs/resources/StringTable.h"
#include "fcs/resources/VersionResource.h"
#include "fcs/schedule/AllianceAssignment.h"
#include "fcs/schedule/MatchCaptions.h"
#include "fcs/schedule/SetupMatches.h"
#include "platform/Clock.h"
#include "platform/DesktopOpener.h"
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
#include <QUrl>
#include <QTimer>

using namespace CompetitionIds;

// ---- Where the windows the main window opens go ----

QList<const QWidget*> CCompetition::stopButtons() const
{
    return {control(kEStopAll), control(kEStop), control(kEStop + 1), control(kEStop + 2), control(kEStop + 3)};
}

void CCompetition::placeClearOfStops(QWidget& window) const
{
    WindowPlacement::PlaceClearOfStops(window, *this, stopButtons());
}

// ---- Schedule: On Deck box, Setup Matches, Load On Deck, Change Alliance Teams ----

void CCompetition::buildScheduleControls()
{
    auto label = [this](int id) {
        auto* l = new QLabel(this);
        l->setGeometry(templateRect(id));
        RegisterItem(id, l);
        return l;
    };
    auto button = [this](int id, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        b->setGeometry(templateRect(id));
        RegisterItem(id, b);
        return b;
    };
    auto* title = label(kOnDeckTitle);
    title->setAccessibleDescription(QStringLiteral("On Deck match"));
    label(kOnDeckRedLabel);
    label(kOnDeckRed)->setAccessibleDescription(QStringLiteral("On Deck red teams"));
    label(kOnDeckBlueLabel);
    label(kOnDeckBlue)->setAccessibleDescription(QStringLiteral("On Deck blue teams"));
    auto* setup = button(kSetupMatches, Str(4125));
    auto* loadOnDeck = button(kLoadOnDeck, Str(4138));
    auto* alliances = button(kChangeAlliances, Str(4137));
    alliances->hide();

    connect(setup, &QPushButton::clicked, this, [this] {
        SetupMatches();
        UpdateControls();
    });
    connect(loadOnDeck, &QPushButton::clicked, this, [this] {
        LoadOnDeck();
        UpdateControls();
    });
    connect(alliances, &QPushButton::clicked, this, [this] {
        ChangeAllianceTeams();
        UpdateControls();
    });
}

void CCompetition::SetupMatches()
{
    Preferences& prefs = m_app.prefs();
    MatchFileSettings lengths{prefs.autonomousTimeLimit, prefs.teleopTimeLimit,
                              prefs.warnEndOfMatchLimit, prefs.password};
    CSetupMatches dialog(m_app.matchList(),
                         {m_app.prompt(), lengths, [this] { return m_app.integrationActive(); },
                          fetchServerMatches, m_app.folders().DataPath(397, Str(4119), 266)},
                         this);
    placeClearOfStops(dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // A configuration block in a loaded file has changed the preferences either way.
    prefs.autonomousTimeLimit = lengths.autonomousSeconds;
    prefs.teleopTimeLimit = lengths.teleopSeconds;
    prefs.warnEndOfMatchLimit = lengths.warningSeconds;
    prefs.password = lengths.password;
    // As if typed into the configuration dialog: the links take the block's
    // password from the preferences, and the dialog must not bring the old one back.
    m_passwordCopy = prefs.password;
    if (!accepted) {
        fieldCommands().post(FieldCommand::preferencesChanged(std::make_shared<const Preferences>(prefs)));
        return;
    }
    MatchSettings settings = m_app.fieldFeed().latest()->settings;
    settings.autonomousSeconds = prefs.autonomousTimeLimit;
    settings.teleopSeconds = prefs.teleopTimeLimit;
    settings.warningSeconds = prefs.warnEndOfMatchLimit;
    m_shownSettings.reset();
    postSettings(settings);
    LoadCurrentMatch();
}

void CCompetition::LoadOnDeck()
{
    if (!AdvanceToOnDeck(m_app.matchList(), [this](const CMatch& skipped) { WriteSkippedRows(skipped); })) {
        // Said, not done silently: reloading the last match would look like the next one.
        const CMatch* last = m_app.matchList().GetCurrentMatch();
        m_app.prompt().show(last ? FormatMessage(5106, {last->m_strNumber}) : Str(5107));
        return;
    }
    LoadCurrentMatch();
}

void CCompetition::ChangeAllianceTeams()
{
    const CMatch* current = m_app.matchList().GetCurrentMatch();
    if (!current)
        return;
    CAllianceAssignment dialog(this);
    dialog.m_nRed = m_redChoice;
    dialog.m_nBlue = m_blueChoice;
    dialog.m_pMatch = current;
    placeClearOfStops(dialog);
    if (dialog.exec() == QDialog::Accepted) {
        m_redChoice = dialog.m_nRed;
        m_blueChoice = dialog.m_nBlue;
    }
    const auto red = CAllianceAssignment::RedPair(*current, m_redChoice);
    const auto blue = CAllianceAssignment::BluePair(*current, m_blueChoice);
    m_teamEdits[0]->setText(red[0]);
    m_teamEdits[1]->setText(red[1]);
    m_teamEdits[2]->setText(blue[0]);
    m_teamEdits[3]->setText(blue[1]);
    markTeamsLoaded();
    scoringMatchLoaded();
}

// ---- Per-position dialogs, joysticks, display, configuration, about, report ----

void CCompetition::ChooseModule(int t)
{
    const std::shared_ptr<const FieldSnapshot> field = m_app.fieldFeed().latest();
    std::array<QString, 4> inUse;
    for (size_t p = 0; p < 4; ++p)
        inUse[p] = field->positions[p].moduleAddress;
    CSelectTeam dialog(m_app.moduleList(), m_app.fakeModuleMode(), this);
    dialog.SetPositionAddresses(inUse);
    m_selectDialog = &dialog;
    placeClearOfStops(dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    m_selectDialog = nullptr;
    if (!accepted || dialog.selectedIndex() == -1)
        return;
    fieldCommands().post(FieldCommand::assignModule(t, dialog.selectedIndex()));
    // The box shows the team the chosen module names, as the position will
    // name it: the field may carry the command out after this returns, so its
    // snapshot is not read here, and the box's own command follows the
    // module's in the queue. The box holds team numbers only; a module named
    // otherwise is shown by its status and details.
    const QString& team = dialog.selectedTeam();
    if (TeamNumber::IsValid(team))
        m_teamEdits[static_cast<size_t>(t)]->setText(team);
}

void CCompetition::ShowDetails(int t)
{
    // Beside the match, not over it: the E-Stops stay within reach while it is open.
    QPointer<QDialog>& open = m_detailsDialogs[static_cast<size_t>(t)];
    if (open) {
        open->raise();
        open->activateWindow();
        return;
    }
    // The values of this moment, as the field published them last.
    const PositionSnapshot position = m_app.fieldFeed().latest()->positions.at(static_cast<size_t>(t));
    const ModuleDetails details = PositionDetails::Read(
        position, m_app.commandLine().moduleHttpPort,
        m_logoFiles->shownLogo(position.teamNumber, position.useDefaultLogo));
    auto* dialog = new CNXTInformation(
        details, {m_app.prefs().errorColor, m_app.prefs().cautionColor},
        [this, t, team = position.teamNumber](bool ticked) { return saveTimerLogo(t, team, ticked); }, this);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        dialog->deleteLater();
        UpdateControls();
    });
    open = dialog;
    dialog->setWindowModality(Qt::NonModal);
    placeClearOfStops(*dialog);
    dialog->show();
}

bool CCompetition::saveTimerLogo(int t, const QString& teamNumber, bool ticked)
{
    const std::shared_ptr<const FieldSnapshot> field = m_app.fieldFeed().latest();
    const PositionSnapshot& position = field->positions.at(static_cast<size_t>(t));
    // The team left the position while the dialog was open: its logo is not this position's to show.
    if (position.teamNumber != teamNumber)
        return false;
    const TeamLogoFiles::Approval saved =
        m_logoFiles->save(teamNumber, position.logoOnTimer, ticked, m_app.prompt());
    fieldCommands().post(FieldCommand::timerLogo(t, saved.approved, teamNumber));
    if (saved.changed)
        scoringLogoApproval(t, saved.approved);
    return saved.approved;
}

void CCompetition::SetupJoysticks()
{
    CJoystickMgr* joysticks = m_app.joystickManager();
    if (joysticks)
        joysticks->Enumerate();
    CAssignControllers dialog(this);
    dialog.SetJoystickManager(joysticks);
    dialog.SetTimerDisplay(timerDisplay());
    dialog.SetClock(&m_app.clock());
    dialog.SetCuePlayer([this](int cue) { m_app.PlaySoundCue(cue); });
    dialog.SetAsteriskPlayer([this] { m_app.PlayAsterisk(); });
    dialog.SetTeamColors(m_app.prefs().redTeamColor, m_app.prefs().blueTeamColor);
    placeClearOfStops(dialog);
    dialog.exec();
    // The field sees the new assignment now, not only from the next tick.
    if (m_driverPoll)
        m_driverPoll->poll();
    if (CTimerDisplay* display = timerDisplay())
        display->ShowPrompt(-1);
    RefreshJoystickIcons();
}

void CCompetition::loadJoystickIcons()
{
    if (m_joystickIconsLoaded)
        return;
    m_joystickIconsLoaded = true;
    using namespace DisplayPictureIds;
    for (int d = 0; d < 8; ++d) {
        const bool driver1 = d % 2 == 0;
        m_joystickIcons[static_cast<size_t>(d)]->SetImages(
            {driver1 ? kJoyNorm1 : kJoyNorm2, driver1 ? kJoyLit1 : kJoyLit2, kJoyBlank, kJoyError});
    }
}

void CCompetition::RefreshJoystickIcons()
{
    CJoystickMgr* joysticks = m_app.joystickManager();
    if (!joysticks)
        return;
    for (int d = 0; d < 8; ++d) {
        CPictureBox* icon = m_joystickIcons[static_cast<size_t>(d)];
        icon->hide();
        icon->SetState(2);
        if (joysticks->GetMappedJoystick(d) != -1) {
            // The pictures are read once the first driver has a controller to show.
            loadJoystickIcons();
            icon->SetState(1);
            icon->show();
        }
    }
}

void CCompetition::ToggleTimerDisplay()
{
    m_displayHost->ToggleButton();
    static_cast<QPushButton*>(control(kTimerDisplay))->setText(m_displayHost->ButtonText());
}

void CCompetition::colourButtons()
{
    const Preferences& prefs = m_app.prefs();
    colourText(control(kStart), prefs.okColor);
    colourText(control(kStop), prefs.errorColor);
    for (int id : {kEStop, kEStop + 1, kEStop + 2, kEStop + 3, kEStopAll})
        StopButtonLook::Apply(*static_cast<QPushButton*>(control(id)), FromPacked(prefs.errorColor));
}

void CCompetition::OpenConfiguration()
{
    CConfiguration dialog(m_app.prefs(), m_app.prompt(), m_app.fieldFeed().latest()->settings, m_passwordCopy,
                          scoringHooksForConfiguration(), this);
    placeClearOfStops(dialog);
    if (dialog.exec() != QDialog::Accepted) {
        // Read Config may have changed the preferences all the same.
        fieldCommands().post(FieldCommand::preferencesChanged(std::make_shared<const Preferences>(m_app.prefs())));
        return;
    }
    m_passwordCopy = dialog.password();
    // The preferences first: the field takes the tick period from them.
    dialog.ApplyToPreferences();
    colourButtons();
    // Written again whether or not the lengths changed.
    m_shownSettings.reset();
    postSettings(dialog.matchSettings());
    scoringConfigurationAccepted();
}

void CCompetition::ShowAbout()
{
    // Beside the match, like Details.
    auto* dialog = new CAboutDlg(this, QCoreApplication::applicationDirPath());
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->setWindowModality(Qt::NonModal);
    placeClearOfStops(*dialog);
    dialog->show();
}

void CCompetition::ShowQrbReport()
{
    m_matchLog->QrbReport();
}

void CCompetition::ShowTelemetryReport()
{
    const QString report = m_app.lastTelemetryReport();
    if (report.isEmpty()) {
        m_app.prompt().show(QStringLiteral("No match has been recorded yet."));
        return;
    }
    DesktopOpener::Open(
        QUrl::fromLocalFile(report),
        [this, report](const QString& why) {
            m_app.prompt().show(QStringLiteral("Cannot open %1: %2.").arg(report, why), Prompt::Icon::Error);
        },
        this);
}
