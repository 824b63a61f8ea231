#include "fcs/app/Competition.h"

#include "fcs/app/CompetitionIds.h"
#include "fcs/app/FieldThread.h"
#include "fcs/app/QueuedCall.h"
#include "fcs/app/QueuedClockView.h"
#include "fcs/app/AboutDlg.h"
#include "fcs/app/FieldSnapshotSource.h"
#include "fcs/app/MainStatusBar.h"
#include "fcs/app/MainWindowLayout.h"
#include "fcs/controls/WindowPlacement.h"
#include "fcs/app/StopKeys.h"
#include "fcs/app/TeamLogoFiles.h"
#include "fcs/app/MatchLog.h"
#include "fcs/app/MatchLogWriter.h"
#include "fcs/app/MatchLogRows.h"
#include "fcs/app/ScheduleHandOver.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/controls/TeamNumberValidator.h"
#include "fcs/controls/ReadableColour.h"
#include "fcs/controls/StopButtonLook.h"
#include "fcs/display/DigitTimer.h"
#include "fcs/display/DisplayPictureIds.h"
#include "fcs/display/ImageLookup.h"
#include "fcs/display/PictureBox.h"
#include "fcs/display/TimerDisplay.h"
#include "fcs/display/TimerDisplayHost.h"
#include "fcs/field/ControlStream.h"
#include "fcs/monitor/MonitorServer.h"
#include "fcs/field/FieldCommandQueue.h"
#include "fcs/field/FieldLoop.h"
#include "fcs/field/FieldLoopNotifier.h"
#include "fcs/field/FieldLoopThread.h"
#include "fcs/field/LoopFds.h"
#include "fcs/joystick/AssignControllers.h"
#include "fcs/joystick/DriverInputsHandOver.h"
#include "fcs/joystick/DriverPoll.h"
#include "fcs/joystick/JoystickMgr.h"
#include "fcs/link/LogoStore.h"
#include "fcs/link/ModuleDirectory.h"
#include "fcs/link/NxtDiscovery.h"
#include "fcs/app/SelectTeam.h"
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
#include <QLayout>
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

namespace {
// Colours are stored as blue * 65536 + green * 256 + red.
QColor toQColor(int packed)
{
    return QColor(packed & 0xff, (packed >> 8) & 0xff, (packed >> 16) & 0xff);
}
}

CCompetition::CCompetition(CTervoFCSApp& app, QWidget* parent) : CDialogResizing(parent), m_app(app)
{
    MatchSettings settings;
    settings.autonomousSeconds = app.prefs().autonomousTimeLimit;
    settings.teleopSeconds = app.prefs().teleopTimeLimit;
    settings.warningSeconds = app.prefs().warnEndOfMatchLimit;

    // The tick reads the controllers only through the hand-over.
    if (CJoystickMgr* joysticks = app.joystickManager()) {
        m_drivers = std::make_unique<DriverInputsHandOver>();
        m_driverPoll = std::make_unique<DriverPoll>(*joysticks, *m_drivers);
    }
    // On the program's own clock the field runs on a thread of its own.
    if (dynamic_cast<const SteadyClock*>(&app.clock())) {
        m_fieldThread = std::make_unique<FieldThread>();
        m_queuedView = std::make_unique<QueuedClockView>(*this, *this);
    }
    MatchClockView& view = m_queuedView ? static_cast<MatchClockView&>(*m_queuedView) : *this;
    MatchClock::Services services{
        app.clock(), app.wallClock(), app.debugLog(), view, {},
        m_drivers.get(), app.discovery(),
        [&app](int cue) { app.PlaySoundCue(cue); },
        {}, [&app] { return app.integrationActive(); }, {}, [&app] { app.debugLog().CloseMatchLog(); }, {}};
    attachScoringServer(services);
    if (m_fieldThread)
        queueScoringHooks(services);

    // Each position hands in its row once its match figures are final.
    m_matchLog = std::make_unique<MatchLog>(app.clock(), app.folders(), app.debugLog(), app.prompt());
    // On the program's own clock the files are written on a thread of their
    // own, so a stalled disk never holds the tick; a test's fake clock writes them in the call.
    if (dynamic_cast<const SteadyClock*>(&app.clock()))
        m_matchLog->setWriter(std::make_unique<MatchLogWriter>());
    m_matchLog->setWrittenHandler([this](qint32) { scoringMatchLogWritten(); });
    m_logoFiles = std::make_unique<TeamLogoFiles>(TeamLogoFiles::ProgramFolders(app.folders()));
    makeField(std::move(services), settings);
    m_schedule = std::make_unique<ScheduleHandOver>(
        app.matchList(), app.fieldFeed(),
        [this](const CurrentMatch& match) { fieldCommands().post(FieldCommand::matchLoaded(match)); });
    m_passwordCopy = app.prefs().password;

    setWindowTitle(QStringLiteral("%1%2 - %3")
                       .arg(app.fakeModuleMode() ? Str(410) : QString(),
                            VersionResource::value(QStringLiteral("FileDescription")),
                            VersionResource::value(QStringLiteral("FileVersion"))));
    const QString icon = ImageLookup::ImageFile(QStringLiteral("tervofcs.png"));
    if (QFile::exists(icon))
        setWindowIcon(QIcon(icon));
    setSizeGripEnabled(true);
    buildControls();
    // The window shows the field as the latest snapshot has it. From the
    // field's own thread, which publishes every tick of a match, one paint
    // waits at a time and shows the latest when it runs.
    auto paint = [this] { showField(*m_app.fieldFeed().latest()); };
    if (m_fieldThread)
        connect(&app.fieldFeed(), &FieldSnapshotFeed::published, this, QueuedCall::once(this, paint),
                Qt::DirectConnection);
    else
        connect(&app.fieldFeed(), &FieldSnapshotFeed::published, this, paint);
    MainWindowLayout::Install(*this);
    setMinimumSize(layout()->minimumSize().expandedTo(QSize(kTemplateWidth, kTemplateHeight)));
    resize(minimumSize().expandedTo(QSize(MainWindowLayout::kDefaultWidth, MainWindowLayout::kDefaultHeight)));
    installStopKeys();
    // Pictures that cannot be loaded are reported to the operator.
    CPictureBox::SetFailurePrompt(&app.prompt());
    m_displayHost = std::make_unique<CTimerDisplayHost>(
        this, m_screens, m_app.fieldFeed(), [this](CTimerDisplay& display) {
            display.SetStatusColours(m_app.prefs().errorColor, m_app.prefs().cautionColor);
            display.SetLogoFolder(m_app.folders().FolderPath(278));
        });
    m_displayHost->SetStops([this] { return WindowPlacement::StopRects(stopButtons()); });

    connect(m_displayHost.get(), &CTimerDisplayHost::buttonTextChanged, this,
            [this](const QString& text) { static_cast<QPushButton*>(control(kTimerDisplay))->setText(text); });

    // Controllers unplugged, added or reordered since the last run start unassigned.
    if (CJoystickMgr* joysticks = app.joystickManager())
        joysticks->LoadMapping(app.settings());
    if (m_driverPoll)
        m_driverPoll->publish();
    // The main window has no use for list changes; an open "Teams Found" list refreshes at once.
    if (CNXTDiscovery* discovery = app.nxtDiscovery())
        discovery->Register([this](bool, int) {
            if (m_selectDialog)
                m_selectDialog->Refresh();
        });
    RefreshJoystickIcons();
    colourButtons();

    LoadCurrentMatch();
    WriteMatchLengthSummary();
    StartTickTimer();
    UpdateControls();
}

CCompetition::~CCompetition()
{
    // The field stops asking anything of the window before the window goes.
    onField([this] { m_core->detach(); });
    if (CNXTDiscovery* discovery = m_app.nxtDiscovery()) {
        discovery->Register({});
        discovery->OnProblemChanged({});
    }
    releasePositions();
    endField();
    CPictureBox::SetFailurePrompt(nullptr);
}

void CCompetition::buildControls()
{
    auto place = [this](QWidget* widget, int id, const QRect& rect) {
        widget->setGeometry(rect);
        RegisterItem(id, widget);
        return widget;
    };
    auto button = [this, &place](int id, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        place(b, id, templateRect(id));
        return b;
    };
    auto label = [this, &place](int id, const QString& text) {
        auto* l = new QLabel(text, this);
        place(l, id, templateRect(id));
        return l;
    };

    // Frames first, so the controls inside lie above them.
    place(new QGroupBox(QStringLiteral("Main Control"), this), kMainGroup, templateRect(kMainGroup));
    place(new QGroupBox(Str(4139), this), kOnDeckGroup, templateRect(kOnDeckGroup));
    place(new QGroupBox(QStringLiteral("Current Teams"), this), kTeamsGroup, templateRect(kTeamsGroup));
    for (int t = 0; t < 4; ++t) {
        const int colour = t < 2 ? m_app.prefs().redTeamColor : m_app.prefs().blueTeamColor;
        auto* frame = new QGroupBox(Str(231 + t), this);
        const QColor title = ReadableColour::ReadableOn(toQColor(colour), frame->palette().color(QPalette::Window));
        frame->setStyleSheet(QStringLiteral("QGroupBox { color: %1; }").arg(title.name()));
        place(frame, kFrame + t, QRect(kFrameX, kFrameY + t * kFrameStep, kFrameW, kFrameH));
    }
    auto* onDeckBack = new QPlainTextEdit(this);
    onDeckBack->setReadOnly(true);
    onDeckBack->setFocusPolicy(Qt::NoFocus);
    onDeckBack->setAccessibleName(QStringLiteral("On Deck"));
    place(onDeckBack, kOnDeckBack, templateRect(kOnDeckBack));

    auto* mode = label(kMode, Str(192));
    mode->setAccessibleName(Str(192));
    mode->setAccessibleDescription(QStringLiteral("Current mode"));
    auto* clock = new CTinyTimer(this);
    clock->setAccessibleDescription(QStringLiteral("Match timer"));
    place(clock, kSmallTimer, templateRect(kSmallTimer));
    m_smallTimer = clock;
    auto* start = button(kStart, Str(199));
    auto* stop = button(kStop, QStringLiteral("Stop Match"));
    auto* estopAll =
        button(kEStopAll, FormatMessage(kCaptionWithKey, {Str(kEStopAllCaption), StopKeys::StopAllKeyText()}));
    estopAll->setAccessibleName(Str(kEStopAllCaption));
    estopAll->setAccessibleDescription(QStringLiteral("Emergency stop of every robot"));
    connect(estopAll, &QPushButton::clicked, this, [this] { StopAllRobots(); });
    auto* summary = new QPlainTextEdit(this);
    summary->setReadOnly(true);
    summary->setAccessibleName(QStringLiteral("Match length summary"));
    place(summary, kSummary, templateRect(kSummary));

    auto* caption = label(kMatchCaption, Str(213));
    caption->setAccessibleName(Str(213));
    caption->setAccessibleDescription(QStringLiteral("Current match"));
    buildScheduleControls();

    for (int t = 0; t < 4; ++t) {
        const QString name = Str(231 + t);
        auto* edit = new QLineEdit(this);
        edit->setAccessibleName(name + QStringLiteral(" number"));
        edit->setValidator(new TeamNumberValidator(edit));
        place(edit, kTeamEdit + t, positionRect(kTeamEdit, t));
        auto* connectButton = new QPushButton(Str(201), this);
        connectButton->setAutoDefault(false);
        place(connectButton, kConnect + t, positionRect(kConnect, t));
        auto* status = new QLabel(QStringLiteral("Something Interesting"), this);
        status->setAccessibleName(status->text());
        status->setWordWrap(true);
        status->setAccessibleDescription(name + QStringLiteral(" status"));
        place(status, kStatus + t, positionRect(kStatus, t));
        auto* choose = new QPushButton(QStringLiteral("Choose"), this);
        choose->setAutoDefault(false);
        choose->setAccessibleDescription(name + QStringLiteral(": choose a module"));
        place(choose, kChoose + t, positionRect(kChoose, t));
        auto* details = new QPushButton(QStringLiteral("Details"), this);
        details->setAutoDefault(false);
        details->setAccessibleDescription(name + QStringLiteral(" details"));
        place(details, kDetails + t, positionRect(kDetails, t));
        for (int d = 0; d < 2; ++d) {
            auto* icon = new CPictureBox(this);
            // The pictures are the audience display's: shrunk into the small box.
            icon->SetFit();
            icon->setAccessibleName(name + QStringLiteral(" driver %1 joystick").arg(d + 1));
            icon->hide();
            place(icon, kJoystick + 2 * t + d, positionRect(kJoystick + d, t));
            m_joystickIcons[static_cast<size_t>(2 * t + d)] = icon;
        }
        // The key is on the caption; the name stays what screen readers and scripts know.
        auto* estop =
            new QPushButton(FormatMessage(kCaptionWithKey, {Str(kEStopCaption), StopKeys::PositionKeyText(t)}), this);
        estop->setAccessibleName(Str(kEStopCaption));
        estop->setAutoDefault(false);
        estop->setAccessibleDescription(name + QStringLiteral(" emergency stop"));
        place(estop, kEStop + t, positionRect(kEStop, t));

        m_teamEdits[static_cast<size_t>(t)] = edit;
        connect(edit, &QLineEdit::textChanged, this, [this, t] { onTeamEdited(t); });
        connect(connectButton, &QPushButton::clicked, this, [this, t] { ConnectButton(t); });
        connect(choose, &QPushButton::clicked, this, [this, t] {
            ChooseModule(t);
            UpdateControls();
        });
        connect(details, &QPushButton::clicked, this, [this, t] {
            ShowDetails(t);
            UpdateControls();
        });
        connect(estop, &QPushButton::clicked, this, [this, t] { EStopPosition(t); });
    }

    auto* joysticks = button(kSetupJoysticks, QStringLiteral("Setup Joysticks"));
    auto* timerDisplay = button(kTimerDisplay, Str(432));
    auto* configuration = button(kConfiguration, QStringLiteral("Configuration"));
    auto* removeAll = button(kRemoveAll, QStringLiteral("Remove All Teams"));
    auto* about = button(kAbout, QStringLiteral("About TervoFCS"));
    auto* qrb = button(kQrbReport, QStringLiteral("QRB Report"));

    connect(start, &QPushButton::clicked, this, [this] { StartMatchAsked(); });
    connect(stop, &QPushButton::clicked, this, [this] { fieldCommands().post(FieldCommand::stopAll()); });
    connect(removeAll, &QPushButton::clicked, this, [this] { RemoveAllTeamsAsked(); });
    connect(joysticks, &QPushButton::clicked, this, [this] {
        SetupJoysticks();
        UpdateControls();
    });
    connect(timerDisplay, &QPushButton::clicked, this, [this] { ToggleTimerDisplay(); });
    connect(configuration, &QPushButton::clicked, this, [this] {
        OpenConfiguration();
        UpdateControls();
    });
    connect(about, &QPushButton::clicked, this, [this] { ShowAbout(); });
    connect(qrb, &QPushButton::clicked, this, [this] { ShowQrbReport(); });
    // The last match's telemetry from the QRB button's menu (right click) or Ctrl+T.
    auto* telemetry = new QAction(QStringLiteral("Last Match Telemetry"), this);
    telemetry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    addAction(telemetry);
    qrb->addAction(telemetry);
    qrb->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(telemetry, &QAction::triggered, this, [this] { ShowTelemetryReport(); });
    auto* statusBar = new MainStatusBar(this);
    place(statusBar, kStatusBar, templateRect(kStatusBar));
    // Without discovery (tests, fake modules) it stays empty.
    if (CNXTDiscovery* discovery = m_app.nxtDiscovery()) {
        statusBar->showProblem(discovery->Problem());
        discovery->OnProblemChanged([statusBar](const QString& problem) { statusBar->showProblem(problem); });
    }
    // The monitor's counters are atomics its thread keeps; reading them here never waits.
    CTervoFCSApp& app = m_app;
    auto showMonitor = [&app, statusBar] {
        statusBar->showMonitor(app.monitor() ? app.monitor()->statusText() : QString());
    };
    auto* monitorRefresh = new QTimer(statusBar);
    connect(monitorRefresh, &QTimer::timeout, statusBar, showMonitor);
    monitorRefresh->start(1000);
    showMonitor();
}

void CCompetition::colourText(QWidget* widget, int colour)
{
    // The colour's own hue, as dark as it must be to read on the control's
    // face; a disabled control keeps the style's greyed text, so that it
    // never looks ready to press.
    QPalette palette = widget->palette();
    const bool button = qobject_cast<QAbstractButton*>(widget) != nullptr;
    const QColor face = palette.color(QPalette::Active, button ? QPalette::Button : QPalette::Window);
    const QColor text = ReadableColour::ReadableOn(toQColor(colour), face);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::WindowText, text);
    }
    widget->setPalette(palette);
}

void CCompetition::CloseWithoutAsking()
{
    m_closeWithoutAsking = true;
    close();
}

void CCompetition::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    if (matchInProgress()) {
        if (!m_closeWithoutAsking
            && m_app.prompt().ask(Str(kAskCloseMidMatch), Prompt::Buttons::YesNo, Prompt::Icon::Warning)
                   != Prompt::Answer::Yes) {
            // A signal may have closed the window while the question was open.
            if (!m_closed)
                event->ignore();
            return;
        }
        // The stops first, and on the stream's own thread, which never waits
        // for the field's: it writes them at once and holds every robot
        // stopped, so that nothing it still holds can follow them. Then the
        // match is aborted on the field's thread, however busy that is, and
        // only then is the stream joined.
        m_core->stopAllOnStream();
        AbortMatch();
        onField([this] { m_core->stopStream(); });
    }
    m_closed = true;
    StopTickTimer();
    if (CNXTDiscovery* discovery = m_app.nxtDiscovery())
        discovery->Register({});
    m_screenSaver.Release();
    releasePositions();
    event->accept();
    done(QDialog::Accepted);
}

void CCompetition::paintEvent(QPaintEvent*)
{
    // The whole client area: labels and frame titles draw on what lies beneath them.
    QPainter painter(this);
    painter.fillRect(QWidget::rect(), palette().color(QPalette::Window));
}

void CCompetition::showEvent(QShowEvent* event)
{
    CDialogResizing::showEvent(event);
    // No screen saver over the field while the operator's window is up.
    m_screenSaver.Inhibit(QStringLiteral("tervofcs"), QStringLiteral("A match may be running"));
    if (!m_startupStepsDone) {
        m_startupStepsDone = true;
        // After the window is on the screen, as its initialisation would have done.
        QTimer::singleShot(0, this, [this] { RunStartupSteps(); });
    }
}

void CCompetition::hideEvent(QHideEvent* event)
{
    m_screenSaver.Release();
    CDialogResizing::hideEvent(event);
}

void CCompetition::RunStartupSteps()
{
    m_displayHost->OpenOnSecondaryScreen();
    if (qEnvironmentVariable("TERVANA_NO_STARTUP_DIALOGS") != QLatin1String("1"))
        SetupJoysticks();
    UpdateControls();
}

void CCompetition::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape do nothing in the main window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
