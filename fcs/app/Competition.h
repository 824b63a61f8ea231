#pragma once

#include "fcs/app/Configuration.h"
#include "fcs/app/FieldCore.h"
#include "fcs/app/MatchClock.h"
#include "fcs/app/MatchClockView.h"
#include "fcs/controls/DialogResizing.h"
#include "fcs/core/FieldSnapshot.h"
#include "fcs/display/ScreenList.h"
#include "platform/ScreenSaverInhibitor.h"

#include <QHash>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QPlainTextEdit;
class CTervoFCSApp;
class DriverPollTimer;
class TeamEntry;
class CTinyTimer;
class CTimerDisplay;
class CTimerDisplayHost;
class CPictureBox;
class CSelectTeam;
class MatchLog;
class TeamLogoFiles;
class DriverInputsHandOver;
class DriverPoll;
class FieldCommandQueue;
class FieldThread;
class QTimer;
class QueuedClockView;
class ScheduleHandOver;
struct FieldCommand;
struct CMatch;

// The operator's main window: the match clock's controls, the four team
// positions and the buttons that open the other dialogs.
class CCompetition : public CDialogResizing, public MatchClockView {
    Q_OBJECT

public:
    explicit CCompetition(CTervoFCSApp& app, QWidget* parent = nullptr);
    ~CCompetition() override;

    // A control by its dialog id, or none.
    QWidget* control(int id) const { return Item(id); }
    // The field the window runs; the window is the view of it.
    FieldCore& field() { return *m_core; }
    MatchClock& matchClock() { return m_core->matchClock(); }
    TeamEntry& teamEntry(int position) { return m_core->teamEntry(position); }
    int tickPeriodMs() const;
    // Where the operator's buttons send the field what they ask of it.
    FieldCommandQueue& fieldCommands() { return m_core->commands(); }
    // Ticks of this run that came more than half a period late, or were skipped.
    quint64 lateTicks() const;
    // The audience display and its opening rules; the display while open (hidden included), or none.
    CTimerDisplayHost& displayHost() { return *m_displayHost; }
    CTimerDisplay* timerDisplay() const;
    // E-Stop All and the four positions' E-Stops: nothing the window opens covers them.
    QList<const QWidget*> stopButtons() const;

    // The control update rules, run before each message and after every tick.
    void UpdateControls();
    void OnTick();

    // MatchClockView
    void showTime(qint32 ms, TimerStyle style) override;
    void showIndicators(PeriodIndicator endGame, PeriodIndicator teleop,
                        PeriodIndicator autonomous) override;
    void showJoystickIcon(int driverPosition, int dialogState, int displayState) override;
    void showTeamStatus(int position, int level, const QString& text, int batteryLevel,
                        int linkState) override;
    void showMatchCaption(const QString& text) override;
    void refreshMatchCaptions() override;
    // When the operator edited a team number since the last start: clears the
    // flag, fills the four numbers (Red 1, Red 2, Blue 1, Blue 2), returns true.
    bool takeEditedTeamNumbers(std::array<QString, 4>& numbers);

    // The match length summary as the field holds it now.
    void WriteMatchLengthSummary();
    void LoadCurrentMatch();
    void RemoveAllTeams();
    void ConnectButton(int position);
    // A match has started and its rows are not yet written (Waiting included).
    bool matchInProgress() const;
    // Ends a match in progress at once: every linked robot is sent the stop,
    // and every position's row is written with the status "Aborted".
    void AbortMatch();
    // A shutdown signal: the window closes without asking, aborting a match
    // in progress first.
    void CloseWithoutAsking();
    void StartTickTimer();
    // The referee's stops (CompetitionStops.cpp): every robot E-stopped at once
    // (Space, E-Stop All), or one position (Ctrl+1 to Ctrl+4, its E-Stop).
    void StopAllRobots();
    void EStopPosition(int position);
    // Start Match and Remove All Teams as their buttons do: asking first when
    // a position has no linked robot, or when there are teams to remove.
    void StartMatchAsked();
    void RemoveAllTeamsAsked();
    // For tests that step the clock and call OnTick themselves.
    void StopTickTimer();
    bool tickRunning() const;
    // Whether the control stream runs on a thread of its own (the program's
    // clock, no reply asked of control messages) or is written by the tick.
    bool streamOnOwnThread() const { return m_core->streamOnOwnThread(); }
    // For tests: an object on the field's own thread, where a queued call to
    // it runs; none when the field runs on this one.
    QObject* fieldContext() const;
    // Per-position buttons: Choose (133 + t) and Details (129 + t).
    void ChooseModule(int position);
    void ShowDetails(int position);
    // Setup Joysticks (186), Timer Display (190), Configuration (197), About (121), QRB Report (122).
    void SetupJoysticks();
    void ToggleTimerDisplay();
    void OpenConfiguration();
    void ShowAbout();
    void ShowQrbReport();
    void ShowTelemetryReport();
    // The dialog's joystick icons: hidden in state 2, then the assigned drivers' shown lit.
    void RefreshJoystickIcons();
    CPictureBox* joystickIcon(int driverPosition) const { return m_joystickIcons[static_cast<size_t>(driverPosition)]; }
    // Start-up steps that need the shown window: the audience display on a
    // secondary screen, then controller assignment (skipped when the
    // environment sets TERVANA_NO_STARTUP_DIALOGS=1).
    void RunStartupSteps();
    // The match log the positions write their rows to.
    MatchLog& matchLog() { return *m_matchLog; }
    const QString& passwordCopy() const { return m_passwordCopy; }
    bool screenSaverHeld() const { return m_screenSaver.held(); }

    // Schedule: Setup Matches (187), Load On Deck (189), Change Alliance Teams (196).
    void SetupMatches();
    void LoadOnDeck();
    void ChangeAllianceTeams();
    // Scoring-server seam for Setup Matches' "Load From Server": fetches the
    // server's match file to the local path; unset, the button stays disabled.
    std::function<bool(const QString& localPath)> fetchServerMatches;

    // Scoring-server uses of the main window (CompetitionScoring.cpp). Each
    // does nothing while integration is inactive.
    // Fills the match clock's scoring-server seams; called once while building.
    void attachScoringServer(MatchClock::Services& services);
    // A match was loaded into the positions: fetch the four teams' logos and
    // rotate the per-match debug log.
    void scoringMatchLoaded();
    // The configuration dialog was closed with OK: send every position's local logo.
    void scoringConfigurationAccepted();
    // The hooks the configuration dialog's Read Config and Defaults use.
    ScoringServerHooks scoringHooksForConfiguration();
    // A match-log row was written: its upload is due.
    void scoringMatchLogWritten();
    // The details dialog approved (true) or withdrew (false) a position's timer logo.
    void scoringLogoApproval(int position, bool approved);
    // A position's module handed in the logo approved for the audience display.
    void scoringTimerLogoStored(int position);

public slots:
    void accept() override {}
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Moves a window about to be shown clear of the stop buttons.
    void placeClearOfStops(QWidget& window) const;
    // The field, on its own thread or the window's (CompetitionField.cpp).
    void makeField(MatchClock::Services services, const MatchSettings& settings);
    // What the field asks of the window: queued calls when the field has its own thread.
    FieldCore::Window fieldWindow();
    // The scoring hooks the match clock calls, handed to the window's thread.
    void queueScoringHooks(MatchClock::Services& services);
    // Runs work on the field's thread and waits for it; then the notifications
    // it queued for the window (a row written, say) are carried out at once.
    void onField(const std::function<void()>& work);
    // Reads figures of the field where it runs, for the tests and the benchmark.
    void readField(const std::function<void()>& read) const;
    // The field ended on its own thread, which is joined.
    void endField();
    // Tells the field the preferences changed, with the match settings.
    void postSettings(const MatchSettings& settings);

    // The window painted from a field snapshot (CompetitionView.cpp).
    void showField(const FieldSnapshot& field);
    void showClock(qint32 ms, TimerStyle style);
    void showStatus(int position, const PositionSnapshot& snapshot);
    void showDrivers(int position, const std::array<DriverPresence, 2>& drivers);
    void showMatchLengthSummary(const MatchSettings& settings);

    // The field as it stands now: published first, so that a change made
    // since the last tick (a match loaded, a team typed) is in it.
    std::shared_ptr<const FieldSnapshot> fieldNow();
    // The field as the stops read it: as it stands, without publishing.
    FieldSnapshot fieldForStops() const;
    // The position's team number as the field's snapshot has it now (CompetitionScoring.cpp).
    QString fieldTeamNumber(int position);
    // Details' "Display Logo on Timer" as the operator left it, for the team
    // the dialog was opened on: the window makes or removes the copy, tells
    // the operator what failed, and posts the field the outcome. Returns what
    // the box shows.
    bool saveTimerLogo(int position, const QString& teamNumber, bool ticked);

    void buildControls();
    void installStopKeys();
    void colourButtons();
    void loadJoystickIcons();
    void onTeamEdited(int position);
    // The boxes now hold what was loaded: no edit to report at the next start.
    void markTeamsLoaded();
    void colourText(QWidget* widget, int colour);
    void releasePositions();
    void buildScheduleControls();
    // The match log writes one "Match Skipped" row per named position here.
    void WriteSkippedRows(const CMatch& skipped);

    CTervoFCSApp& m_app;
    std::unique_ptr<MatchLog> m_matchLog;
    // The drivers' reading as the clock and the snapshots see it, and the poll
    // that hands it over; both none when the program has no controllers.
    std::unique_ptr<DriverInputsHandOver> m_drivers;
    std::unique_ptr<DriverPoll> m_driverPoll;
    // When the field runs on a thread of its own: the thread, the clock's
    // view handed to the window's thread, and the controllers' poll, which
    // stays with the window and answers the field's watch of it.
    std::unique_ptr<FieldThread> m_fieldThread;
    std::unique_ptr<QueuedClockView> m_queuedView;
    DriverPollTimer* m_driverPollTimer = nullptr;
    std::unique_ptr<FieldCore> m_core;
    // The teams' logo files: kept by the window, never by the field.
    std::unique_ptr<TeamLogoFiles> m_logoFiles;
    // The field's and the readers' way to the schedule, which the window owns.
    std::unique_ptr<ScheduleHandOver> m_schedule;
    std::array<QLineEdit*, 4> m_teamEdits{};
    std::array<CPictureBox*, 8> m_joystickIcons{};
    std::array<bool, 4> m_detailsCaution{};
    QPointer<CSelectTeam> m_selectDialog;
    // Open beside the running match, one per position.
    std::array<QPointer<QDialog>, 4> m_detailsDialogs;
    QString m_passwordCopy;
    ScreenSaverInhibitor m_screenSaver;
    bool m_startupStepsDone = false;
    bool m_joystickIconsLoaded = false;
    bool m_teamsEdited = false;
    // The team numbers as the match or alliance choice put them in the boxes.
    std::array<QString, 4> m_loadedTeams;
    bool m_released = false;
    bool m_closeWithoutAsking = false;
    bool m_closed = false;
    QString m_modeText;
    // What the rows and the summary show, so that only a change is painted.
    struct ShownStatus {
        QString text;
        StatusLevel level = StatusNone;
    };
    std::array<ShownStatus, 4> m_shownStatus;
    std::optional<MatchSettings> m_shownSettings;
    // Replays played of each match number in this run, for the rows of the next.
    QHash<QString, int> m_replays;
    CTinyTimer* m_smallTimer = nullptr;
    QtScreenList m_screens;
    std::unique_ptr<CTimerDisplayHost> m_displayHost;
    int m_redChoice = 0;
    int m_blueChoice = 0;
};
