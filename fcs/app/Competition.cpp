#include "fcs/app/Competition.h"

#include "fcs/app/AboutDlg.h"
#include "fcs/app/FieldSnapshotSource.h"
#include "fcs/app/MainStatusBar.h"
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

namespace {
// Control ids of the main window.
constexpr int kMode = 161;
constexpr int kSmallTimer = 162;
constexpr int kStart = 112;
constexpr int kStop = 160;
constexpr int kSummary = 192;
constexpr int kMatchCaption = 195;
constexpr int kRemoveAll = 194;
constexpr int kTeamEdit = 168;
constexpr int kConnect = 117;
constexpr int kStatus = 177;
constexpr int kEStop = 172;
constexpr int kOnDeckTitle = 191;
constexpr int kOnDeckRed = 233;
constexpr int kOnDeckBlue = 234;
constexpr int kOnDeckRedLabel = 235;
constexpr int kOnDeckBlueLabel = 238;
constexpr int kSetupMatches = 187;
constexpr int kLoadOnDeck = 189;
constexpr int kChangeAlliances = 196;
constexpr int kSetupJoysticks = 186;
constexpr int kTimerDisplay = 190;
constexpr int kConfiguration = 197;
constexpr int kAbout = 121;
constexpr int kQrbReport = 122;
constexpr int kChoose = 133;
constexpr int kDetails = 129;
constexpr int kJoystick = 141;
constexpr int kMainGroup = 258;
constexpr int kOnDeckGroup = 259;
constexpr int kTeamsGroup = 260;
constexpr int kFrame = 261;
constexpr int kOnDeckBack = 232;
constexpr int kStatusBar = 280;

// Texts.
constexpr int kAskCloseMidMatch = 5000;
constexpr int kAborted = 5001;
constexpr int kAskDisconnectMidMatch = 5002;
constexpr int kTeamsLocked = 5004;

// Colours are stored as blue * 65536 + green * 256 + red.
QColor toQColor(int packed)
{
    return QColor(packed & 0xff, (packed >> 8) & 0xff, (packed >> 16) & 0xff);
}

bool isRunning(MatchPhase phase)
{
    return phase != MatchPhase::Idle && phase != MatchPhase::Waiting && phase != MatchPhase::MatchOver;
}
}

namespace {
// Template rectangles of the main window's controls at its 800 x 572 template size.
struct TemplateRect {
    int id;
    int x, y, w, h;
};
constexpr int kTemplateWidth = 800;
constexpr int kTemplateHeight = 572;
constexpr TemplateRect kTemplate[] = {
    {kMainGroup, 8, 8, 384, 166},     {kMode, 20, 30, 170, 30},          {kSmallTimer, 200, 26, 180, 38},
    {kStart, 20, 72, 170, 36},        {kStop, 200, 72, 180, 36},         {kSummary, 20, 116, 360, 48},
    {kOnDeckGroup, 400, 8, 392, 166}, {kOnDeckBack, 412, 28, 240, 136},  {kOnDeckTitle, 420, 36, 224, 22},
    {kOnDeckRedLabel, 420, 66, 48, 22}, {kOnDeckRed, 470, 66, 174, 22},  {kOnDeckBlueLabel, 420, 96, 48, 22},
    {kOnDeckBlue, 470, 96, 174, 22},  {kSetupMatches, 664, 30, 116, 32}, {kLoadOnDeck, 664, 70, 116, 32},
    {kMatchCaption, 12, 180, 300, 24}, {kChangeAlliances, 560, 178, 220, 28},
    {kTeamsGroup, 8, 208, 784, 292},
    {kSetupJoysticks, 8, 508, 124, 32}, {kTimerDisplay, 140, 508, 124, 32}, {kConfiguration, 272, 508, 124, 32},
    {kRemoveAll, 404, 508, 124, 32},  {kAbout, 536, 508, 124, 32},       {kQrbReport, 668, 508, 124, 32},
    {kStatusBar, 0, 550, 800, 22},
};
// One position's frame and, relative to the frame, its controls.
constexpr int kFrameX = 18;
constexpr int kFrameY = 228;
constexpr int kFrameW = 764;
constexpr int kFrameH = 64;
constexpr int kFrameStep = 67;
struct PositionRect {
    int base; // id of position 0; position t has base + t (joystick icons base + 2t and + 1)
    int x, y, w, h;
};
constexpr PositionRect kPositionTemplate[] = {
    {kTeamEdit, 12, 24, 70, 28},  {kConnect, 90, 22, 96, 32}, {kStatus, 194, 18, 292, 40},
    {kChoose, 494, 22, 72, 32},   {kDetails, 572, 22, 72, 32}, {kJoystick, 652, 30, 16, 16},
    {kJoystick + 1, 672, 30, 16, 16}, {kEStop, 694, 22, 62, 32},
};

QRect templateRect(int id)
{
    for (const TemplateRect& r : kTemplate)
        if (r.id == id)
            return QRect(r.x, r.y, r.w, r.h);
    return {};
}

QRect positionRect(int base, int t)
{
    const int frameTop = kFrameY + t * kFrameStep;
    for (const PositionRect& r : kPositionTemplate)
        if (r.base == base)
            return QRect(kFrameX + r.x, frameTop + r.y, r.w, r.h);
    return {};
}
}

CCompetition::CCompetition(CTervoFCSApp& app, QWidget* parent) : CDialogResizing(parent), m_app(app)
{
    for (int t = 0; t < 4; ++t)
        m_entries[static_cast<size_t>(t)] =
            std::make_unique<TeamEntry>(app.clock(), app.debugLog(), app.prefs(), t,
                                        app.fakeModuleMode());
    const TeamLogoFolders logoFolders{ImageLookup::ImageFile(QStringLiteral("teamicon.GIF")),
                                      app.folders().FolderPath(189), app.folders().FolderPath(278)};
    for (auto& entry : m_entries) {
        entry->directory = app.nxtDiscovery();
        entry->moduleHttpPort = app.commandLine().moduleHttpPort;
        entry->logoFolders = logoFolders;
    }

    MatchSettings settings;
    settings.autonomousSeconds = app.prefs().autonomousTimeLimit;
    settings.teleopSeconds = app.prefs().teleopTimeLimit;
    settings.warningSeconds = app.prefs().warnEndOfMatchLimit;

    MatchClock::Services services{
        app.clock(), app.wallClock(), app.debugLog(), app.prompt(), app.matchList(), *this,
        {m_entries[0].get(), m_entries[1].get(), m_entries[2].get(), m_entries[3].get()},
        app.joystickManager(), app.discovery(),
        [&app](int cue) { app.PlaySoundCue(cue); },
        {}, [&app] { return app.integrationActive(); }, {}, [&app] { app.debugLog().CloseMatchLog(); }};
    attachScoringServer(services);
    m_clock = std::make_unique<MatchClock>(std::move(services), settings);
    m_snapshots = std::make_unique<FieldSnapshotSource>(
        FieldSnapshotSource::Inputs{*m_clock,
                                    {m_entries[0].get(), m_entries[1].get(), m_entries[2].get(), m_entries[3].get()},
                                    app.matchList(), app.joystickManager()},
        app.fieldFeed());

    // Each position hands in its row once its match figures are final.
    m_matchLog = std::make_unique<MatchLog>(app.clock(), app.folders(), app.debugLog(), app.prompt());
    m_matchLog->setWrittenHandler([this](qint32) { scoringMatchLogWritten(); });
    for (auto& entry : m_entries) {
        entry->matchLog = [this](TeamEntry& finished) {
            m_matchLog->WriteMatchLogRow(BuildMatchLogRow(m_clock->matchLogRecord(), finished));
        };
        // A module page changed what the audience display shows of the team.
        entry->pageHandled = [this](TeamEntry& handled) {
            if (handled.displayDirty && timerDisplay()) {
                handled.displayDirty = false;
                applyDisplayTeam(handled.position);
            }
        };
    }
    m_passwordCopy = app.prefs().password;

    setWindowTitle(QStringLiteral("%1%2 - %3")
                       .arg(app.fakeModuleMode() ? Str(410) : QString(),
                            VersionResource::value(QStringLiteral("FileDescription")),
                            VersionResource::value(QStringLiteral("FileVersion"))));
    const QString icon = ImageLookup::ImageFile(QStringLiteral("tervofcs.png"));
    if (QFile::exists(icon))
        setWindowIcon(QIcon(icon));
    setMinimumSize(kTemplateWidth, kTemplateHeight);
    resize(kTemplateWidth, kTemplateHeight);
    setSizeGripEnabled(true);
    buildControls();
    registerAnchors();
    // Pictures that cannot be loaded are reported to the operator.
    CPictureBox::SetFailurePrompt(&app.prompt());
    m_displayHost = std::make_unique<CTimerDisplayHost>(
        this, m_screens, [this](CTimerDisplay& display) { FillTimerDisplay(display); },
        [this](CTimerDisplay& display) {
            display.SetStatusColours(m_app.prefs().errorColor, m_app.prefs().cautionColor);
            display.SetLogoFolder(m_app.folders().FolderPath(278));
        });

    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CCompetition::OnTick);
    connect(m_displayHost.get(), &CTimerDisplayHost::buttonTextChanged, this,
            [this](const QString& text) { static_cast<QPushButton*>(control(kTimerDisplay))->setText(text); });

    // Controllers unplugged, added or reordered since the last run start unassigned.
    if (CJoystickMgr* joysticks = app.joystickManager())
        joysticks->LoadMapping(app.settings());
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
    m_timer.stop();
    for (auto& entry : m_entries) {
        entry->matchLog = nullptr;
        entry->pageHandled = nullptr;
    }
    if (CNXTDiscovery* discovery = m_app.nxtDiscovery())
        discovery->Register({});
    releasePositions();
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
        auto* estop = new QPushButton(QStringLiteral("E-Stop"), this);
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
        connect(estop, &QPushButton::clicked, this, [this, t] {
            m_clock->HaltPosition(t);
            UpdateControls();
        });
    }

    auto* joysticks = button(kSetupJoysticks, QStringLiteral("Setup Joysticks"));
    auto* timerDisplay = button(kTimerDisplay, Str(432));
    auto* configuration = button(kConfiguration, QStringLiteral("Configuration"));
    auto* removeAll = button(kRemoveAll, QStringLiteral("Remove All Teams"));
    auto* about = button(kAbout, QStringLiteral("About TervoFCS"));
    auto* qrb = button(kQrbReport, QStringLiteral("QRB Report"));

    connect(start, &QPushButton::clicked, this, [this] {
        m_clock->StartMatch();
        UpdateControls();
    });
    connect(stop, &QPushButton::clicked, this, [this] {
        m_clock->StopMatch();
        UpdateControls();
    });
    connect(removeAll, &QPushButton::clicked, this, [this] {
        RemoveAllTeams();
        UpdateControls();
    });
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
    place(new MainStatusBar(m_app.nxtDiscovery(), this), kStatusBar, templateRect(kStatusBar));
}

void CCompetition::registerAnchors()
{
    constexpr int TL = ANCHOR_TOP | ANCHOR_LEFT;
    constexpr int TR = ANCHOR_TOP | ANCHOR_RIGHT;
    constexpr int BL = ANCHOR_BOTTOM | ANCHOR_LEFT;
    // The earliest layout call records the template size.
    LayoutControls(kTemplateWidth, kTemplateHeight);

    // The two upper frames share the added width; the teams frame takes all of it.
    AddAnchor(kOnDeckGroup, -1, kMainGroup, TL, 2);
    AddAnchor(kMainGroup, -1, kOnDeckGroup, TR, 2);
    for (int id : {kMode, kStart})
        AddAnchor(-1, kMainGroup, id, TL);
    for (int id : {kSmallTimer, kStop})
        AddAnchor(-1, kMainGroup, id, TR);
    AddAnchor(-1, kMainGroup, kSummary, TL, 1);
    AddAnchor(-1, kOnDeckGroup, kOnDeckBack, TL, 1);
    for (int id : {kOnDeckTitle, kOnDeckRedLabel, kOnDeckRed, kOnDeckBlueLabel, kOnDeckBlue})
        AddAnchor(-1, kOnDeckGroup, id, TL);
    for (int id : {kSetupMatches, kLoadOnDeck})
        AddAnchor(-1, kOnDeckGroup, id, TR);
    AddAnchor(-1, -1, kMatchCaption, TL);
    AddAnchor(-1, -1, kChangeAlliances, TR);
    AddAnchor(-1, -1, kTeamsGroup, TL, 1);
    for (int t = 0; t < 4; ++t) {
        AddAnchor(-1, kTeamsGroup, kFrame + t, TL, 1);
        AddAnchor(-1, kFrame + t, kTeamEdit + t, TL);
        AddAnchor(-1, kFrame + t, kConnect + t, TL);
        // The status text takes the added width; the buttons keep to the right.
        AddAnchor(-1, kFrame + t, kStatus + t, TL, 1);
        for (int id : {kChoose + t, kDetails + t, kJoystick + 2 * t, kJoystick + 2 * t + 1, kEStop + t})
            AddAnchor(-1, kFrame + t, id, TR);
    }
    // The lower buttons keep to the bottom.
    for (int id : {kSetupJoysticks, kTimerDisplay, kConfiguration, kRemoveAll, kAbout, kQrbReport})
        AddAnchor(-1, -1, id, BL);
    AddAnchor(-1, -1, kStatusBar, BL, 1);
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

void CCompetition::StartTickTimer()
{
    m_timer.start(m_app.prefs().timerPeriodMs());
}

void CCompetition::OnTick()
{
    const qint32 started = m_app.clock().nowMs();
    m_clock->OnTick();
    // Rows a refusing folder held back are tried again between matches.
    if (!matchInProgress())
        m_matchLog->RetryHeldRows();
    UpdateControls();
    m_snapshots->Refresh(started, m_app.prefs().timerPeriodMs());
}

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
    // The dialogs that change the field are only opened between matches.
    const bool betweenMatches = phase == MatchPhase::Idle || phase == MatchPhase::MatchOver;
    for (const int id : {kSetupJoysticks, kConfiguration, kSetupMatches, kLoadOnDeck, kRemoveAll})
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
    if (m_clock->phase() == MatchPhase::MatchOver) {
        m_clock->returnToIdle();
        m_clock->clearEndGame();
    }
    for (int t = 0; t < 4; ++t) {
        m_teamEdits[static_cast<size_t>(t)]->clear();
        m_entries[static_cast<size_t>(t)]->Reset();
    }
    markTeamsLoaded();
}

void CCompetition::markTeamsLoaded()
{
    for (size_t t = 0; t < 4; ++t)
        m_loadedTeams[t] = m_teamEdits[t]->text();
    m_teamsEdited = false;
}

void CCompetition::onTeamEdited(int t)
{
    TeamEntry& position = *m_entries[static_cast<size_t>(t)];
    QLineEdit* edit = m_teamEdits[static_cast<size_t>(t)];
    const QString text = edit->text();
    if (matchInProgress() && text != position.GetTeamName()) {
        // Read-only during a match; whatever got past that is undone, the robot kept.
        const QSignalBlocker quiet(edit);
        edit->setText(position.GetTeamName());
        return;
    }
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
    if (timerDisplay())
        applyDisplayTeam(t);
    m_teamsEdited = true;
}

void CCompetition::applyDisplayTeam(int t)
{
    CTimerDisplay* display = timerDisplay();
    if (!display)
        return;
    const TeamEntry& position = *m_entries[static_cast<size_t>(t)];
    const DisplayTeam team{position.moduleName, position.logoOnTimer, position.GetTeamNumber()};
    display->SetTeam(t, &team);
}

void CCompetition::ConnectButton(int t)
{
    TeamEntry& position = *m_entries[static_cast<size_t>(t)];
    if (position.connected && matchInProgress()) {
        // Mid-match the robot is stopped before its link goes, and the
        // position keeps its figures for the row the match ends with.
        if (m_app.prompt().ask(FormatMessage(kAskDisconnectMidMatch, {position.GetTeamName()}),
                               Prompt::Buttons::YesNo, Prompt::Icon::Warning)
            != Prompt::Answer::Yes)
            return;
        position.StopNow(m_clock->autonomousFlag());
        m_clock->HaltPosition(t);
        position.CloseLink();
        position.autoConnect = false;
        UpdateControls();
        return;
    }
    if (position.connected) {
        const int index = position.discoveryIndex;
        const bool chosen = position.chosenByOperator;
        position.CloseLink();
        position.Reset();
        position.AssignModule(index);
        position.chosenByOperator = chosen;
        position.autoConnect = false;
        if (CTimerDisplay* display = timerDisplay())
            display->SetTeam(t, nullptr);
    } else if (position.heldByOther) {
        // Taking a module from another station is the operator's decision.
        const QString question = FormatMessage(274, {position.GetTeamName(), position.moduleInfo.clientIp});
        if (m_app.prompt().ask(question, Prompt::Buttons::OkCancel, Prompt::Icon::Question) == Prompt::Answer::Ok)
            position.Connect(true);
    } else {
        position.Connect(false);
    }
    if (m_clock->phase() == MatchPhase::MatchOver) {
        position.matchOver = false;
        bool anySet = false;
        for (const auto& entry : m_entries)
            anySet = anySet || entry->matchOver;
        if (!anySet) {
            m_clock->returnToIdle();
            m_clock->clearEndGame();
        }
    }
    UpdateControls();
}

void CCompetition::releasePositions()
{
    if (m_released)
        return;
    m_released = true;
    for (auto& entry : m_entries)
        entry->Reset();
    // The rows the links' closing wrote, and any a refusing folder held back.
    m_matchLog->FlushHeldRows();
}

bool CCompetition::matchInProgress() const
{
    const MatchPhase phase = m_clock->phase();
    return phase != MatchPhase::Idle && phase != MatchPhase::MatchOver;
}

void CCompetition::AbortMatch()
{
    if (!matchInProgress())
        return;
    m_app.debugLog().LogEvent(-1, QStringLiteral("Match Aborted"));
    // The stops go out before anything else is done.
    for (auto& entry : m_entries)
        entry->StopNow(m_clock->autonomousFlag());
    m_clock->matchLogRecord().statusText = Str(kAborted);
    if (CMatch* current = m_app.matchList().GetCurrentMatch())
        current->m_nStatus = 2;
    // Every position of the match writes its row now, with the figures known
    // at this moment: no module page is asked for on the way out.
    for (auto& entry : m_entries) {
        if (entry->statsState != 1)
            continue;
        entry->TakeFinalReading();
        if (entry->matchLog)
            entry->matchLog(*entry);
    }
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
        AbortMatch();
    }
    m_closed = true;
    m_timer.stop();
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
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // A configuration block in a loaded file has changed the preferences either way.
    prefs.autonomousTimeLimit = lengths.autonomousSeconds;
    prefs.teleopTimeLimit = lengths.teleopSeconds;
    prefs.warnEndOfMatchLimit = lengths.warningSeconds;
    prefs.password = lengths.password;
    // As if typed into the configuration dialog: the links take the block's
    // password from the preferences, and the dialog must not bring the old one back.
    m_passwordCopy = prefs.password;
    if (!accepted)
        return;
    MatchSettings settings = m_clock->settings();
    settings.autonomousSeconds = prefs.autonomousTimeLimit;
    settings.teleopSeconds = prefs.teleopTimeLimit;
    settings.warningSeconds = prefs.warnEndOfMatchLimit;
    m_clock->setSettings(settings);
    WriteMatchLengthSummary();
    LoadCurrentMatch();
}

void CCompetition::LoadOnDeck()
{
    AdvanceToOnDeck(m_app.matchList(), [this](const CMatch& skipped) { WriteSkippedRows(skipped); });
    LoadCurrentMatch();
}

void CCompetition::WriteSkippedRows(const CMatch& skipped)
{
    MatchLogRecord& record = m_clock->matchLogRecord();
    record.matchName = skipped.m_strNumber;
    record.statusText = Str(271);
    record.autonomousText.clear();
    record.teleopText.clear();
    record.startTime = m_app.wallClock().now().toSecsSinceEpoch();
    for (const auto& entry : m_entries)
        if (!entry->GetTeamName().isEmpty())
            m_matchLog->WriteMatchLogRow(BuildMatchLogRow(record, *entry));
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
    CSelectTeam dialog(m_app.nxtDiscovery(), m_app.fakeModuleMode(), this);
    dialog.SetEntries({m_entries[0].get(), m_entries[1].get(), m_entries[2].get(), m_entries[3].get()});
    m_selectDialog = &dialog;
    const bool accepted = dialog.exec() == QDialog::Accepted;
    m_selectDialog = nullptr;
    if (!accepted || dialog.selectedIndex() == -1)
        return;
    TeamEntry& position = *m_entries[static_cast<size_t>(t)];
    // The link to the module chosen away from ends here; the chosen one is
    // linked on the next ticks, and is the only one this position drives.
    // The position's team number is the box's, not the module's: it stays.
    const QString teamNumber = position.GetTeamNumber();
    position.Reset();
    position.SetTeamNumber(teamNumber);
    position.AssignModule(dialog.selectedIndex());
    position.chosenByOperator = true;
    // The box holds team numbers only; a module named otherwise is shown by its status and details.
    if (TeamNumber::IsValid(position.GetTeamName()))
        m_teamEdits[static_cast<size_t>(t)]->setText(position.GetTeamName());
}

void CCompetition::ShowDetails(int t)
{
    TeamEntry& position = *m_entries[static_cast<size_t>(t)];
    const bool before = position.logoOnTimer;
    CNXTInformation dialog(position, m_app.prompt(), {m_app.prefs().errorColor, m_app.prefs().cautionColor},
                           [this, t](bool approved) { scoringLogoApproval(t, approved); }, this);
    dialog.exec();
    if (position.logoOnTimer != before)
        applyDisplayTeam(t);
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
    dialog.exec();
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
    for (int t = 0; t < 4; ++t)
        colourText(control(kEStop + t), prefs.errorColor);
}

void CCompetition::OpenConfiguration()
{
    CConfiguration dialog(m_app.prefs(), m_app.prompt(), m_clock->settings(), m_passwordCopy,
                          scoringHooksForConfiguration(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_clock->setSettings(dialog.matchSettings());
    m_passwordCopy = dialog.password();
    dialog.ApplyToPreferences();
    m_timer.stop();
    StartTickTimer();
    colourButtons();
    WriteMatchLengthSummary();
    if (m_clock->phase() == MatchPhase::MatchOver)
        for (auto& entry : m_entries)
            entry->matchOver = false;
    m_clock->returnToIdle();
    m_clock->clearEndGame();
    scoringConfigurationAccepted();
}

void CCompetition::ShowAbout()
{
    CAboutDlg dialog(this, QCoreApplication::applicationDirPath());
    dialog.exec();
}

void CCompetition::ShowQrbReport()
{
    m_matchLog->QrbReport();
}

void CCompetition::ShowTelemetryReport()
{
    const QString report = m_app.lastTelemetryReport();
    if (report.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(report)))
        m_app.prompt().show(report.isEmpty() ? QStringLiteral("No match has been recorded yet.")
                                             : QStringLiteral("Cannot open %1").arg(report));
}
