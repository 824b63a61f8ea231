/*
 * Builds and draws the controller assignment dialog. The widgets sit at fixed places on an 860 by
 * 540 template, with anchors for resizing, and each widget mirrors state held in a
 * ControllerAssignment. Button clicks and a 33 ms timer call into that assignment, and after each
 * call sync() copies the icon places, picture states, tips and label texts back onto the widgets.
 * SetClock creates the assignment and creates it again whenever the clock changes. The
 * assignment's outputs reach the sound and display callbacks through member std::functions. Image
 * loading and Start wait until the dialog is first shown, and the timer runs only while the dialog
 * is visible.
 */
#include "fcs/joystick/AssignControllers.h"

#include "fcs/controls/TeamButton.h"
#include "fcs/controls/XGroupBox.h"
#include "fcs/display/PictureBox.h"
#include "fcs/display/TimerDisplay.h"
#include "fcs/joystick/JoystickMgr.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTimer>

namespace {

// Icons are square, this many pixels a side. place() reads the size back from the box's height, so
// the rows in the available group are spaced by this value.
constexpr int kIconSize = 48;
// Icon columns of the available frame: indexes 0 to 7 and 8 to 15.
constexpr int kFirstColumn = 27;
constexpr int kSecondColumn = 97;
// Icons stand this far right of their driver button.
constexpr int kBesideGap = 20;

constexpr int kDefaultRed = 255;
constexpr int kDefaultBlue = 16711680;

// Indexed by team 0 to 3, the same order as frameRect and kTeamFrameIds. The driver buttons'
// accessible names are built from these too.
const char* const kTeamTitles[4] = {"Red Team 1", "Red Team 2", "Blue Team 1", "Blue Team 2"};

// The template, in pixels of the 860 x 540 client area. The frames leave the
// right-hand column to the list of controllers.
QRect frameRect(int team)
{
    // For example, team 2 (Blue Team 1) gets left 425 and top 10, and team 3 gets left 425 and top
    // 275. Every frame is 220 by 255.
    const int left = team < 2 ? 195 : 425;
    const int top = team % 2 == 0 ? 10 : 275;
    return {left, top, 220, 255};
}

// Each team has two driver positions. Position 5 becomes team 2, Blue Team 1, and 5 % 2 == 1 makes
// it that frame's Driver 2.
int teamOfPosition(int position)
{
    // Frames are ordered Red 1, Red 2, Blue 1, Blue 2 like the team positions.
    return position / 2;
}

}

CAssignControllers::CAssignControllers(QWidget* parent) : CDialogResizing(parent)
{
    setWindowTitle(QStringLiteral("Assign Controllers"));
    // The owned clock must exist before SetClock, which falls back to it and hands a reference to
    // the new ControllerAssignment. The dialog keeps the clock alive for as long as that object.
    m_ownClock = std::make_unique<SteadyClock>();
    // SetClock is what creates m_assignment, so it must run before anything reaches the
    // assignment. The layouts below may trigger sync, which returns early until initialise has
    // run.
    SetClock(nullptr);

    resize(kTemplateSize);
    buildControls();
    // The earliest layout records the template size; the anchors follow.
    LayoutControls(kTemplateSize.width(), kTemplateSize.height());
    registerAnchors();
    setMinimumSize(kTemplateSize);

    // Created stopped: showEvent starts it and hideEvent stops it, so the controllers are only
    // polled while the dialog is on screen.
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &CAssignControllers::Tick);
    // When the main window is closed under it (the program is told to end),
    // the dialog goes too instead of holding the program open.
    if (parent)
        parent->installEventFilter(this);
}

CAssignControllers::~CAssignControllers() = default;

void CAssignControllers::SetClock(const Clock* clock)
{
    // A clock given by the caller is only referenced, so it has to outlive this dialog's
    // assignment.
    m_clock = clock ? clock : m_ownClock.get();
    // The callbacks read m_playCue, m_playAsterisk and m_display when they fire, not when they are
    // built. SetCuePlayer and the other setters therefore still take effect if called after this.
    ControllerAssignment::Outputs outputs{
        [this](int cue) {
            if (m_playCue)
                m_playCue(cue);
        },
        [this] {
            if (m_playAsterisk)
                m_playAsterisk();
            else
                QApplication::beep();
        },
        [this](int prompt) {
            if (m_display)
                m_display->ShowPrompt(prompt);
        }};
    // Each call replaces the assignment with a fresh one, dropping whatever it had awaited or
    // placed. The stored m_manager is handed on again so the new one is not left without it.
    m_assignment = std::make_unique<ControllerAssignment>(*m_clock, std::move(outputs));
    m_assignment->SetJoystickManager(m_manager);
}

void CAssignControllers::SetJoystickManager(CJoystickMgr* manager)
{
    // Kept here as well, so that a later SetClock can pass it to the replacement assignment.
    m_manager = manager;
    m_assignment->SetJoystickManager(manager);
}

void CAssignControllers::SetTeamColors(int red, int blue)
{
    // Teams 0 and 1 are the red frames, 2 and 3 the blue. Through teamOfPosition, driver positions
    // 0 to 3 fall in the red teams and 4 to 7 in the blue.
    for (int team = 0; team < 4; ++team)
        m_frames[static_cast<size_t>(team)]->SetFrameColor(team < 2 ? red : blue);
    for (int p = 0; p < 8; ++p)
        m_buttons[static_cast<size_t>(p)]->SetTeamColor(teamOfPosition(p) < 2 ? red : blue);
}

void CAssignControllers::buildControls()
{
    m_available = new CXGroupBox(QStringLiteral("Controllers Available"), this);
    m_available->setGeometry(10, 10, 170, 480);
    RegisterItem(kAvailableGroup, m_available);

    m_noControllers = new QLabel(QStringLiteral("No Controllers Found"), this);
    m_noControllers->setGeometry(20, 40, 150, 40);
    m_noControllers->setWordWrap(true);
    // Hidden until sync finds no controllers. The explanatory label below is shown and hidden
    // together with it.
    m_noControllers->hide();
    m_noControllers->setAccessibleDescription(QStringLiteral("Controller status"));
    RegisterItem(kNoControllers, m_noControllers);
    // Without controllers the staff may think the field cannot start: it can.
    m_withoutControllers = new QLabel(
        QStringLiteral("OK is fine without controllers: the robots still play, and tele-op sends them "
                       "neutral sticks. Plug controllers in and press Rescan now, or assign them later "
                       "with Setup Joysticks."),
        this);
    m_withoutControllers->setGeometry(20, 84, 150, 220);
    m_withoutControllers->setWordWrap(true);
    m_withoutControllers->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_withoutControllers->hide();

    auto* controllers = new CXGroupBox(QStringLiteral("Controllers"), this);
    controllers->setGeometry(655, 145, 195, 385);
    controllers->setAutoFillBackground(true);
    RegisterItem(kControllers, controllers);
    m_controllers = new QLabel(controllers);
    m_controllers->setWordWrap(true);
    m_controllers->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text, so controller names read from the devices are never taken as markup.
    m_controllers->setTextFormat(Qt::PlainText);
    m_controllers->setAccessibleName(QStringLiteral("Controllers"));
    // The label fills the group through this layout rather than a fixed geometry, so it follows
    // the group's size. The 24-pixel top margin keeps the text below the group's title.
    auto* inside = new QVBoxLayout(controllers);
    inside->setContentsMargins(8, 24, 8, 8);
    inside->addWidget(m_controllers);

    auto* rescan = new QPushButton(QStringLiteral("Re&scan"), this);
    rescan->setGeometry(10, 500, 100, 30);
    RegisterItem(kRescan, rescan);
    connect(rescan, &QPushButton::clicked, this, &CAssignControllers::Rescan);

    for (int team = 0; team < 4; ++team) {
        auto* frame = new CXGroupBox(QString::fromLatin1(kTeamTitles[team]), this);
        frame->setGeometry(frameRect(team));
        // The dialog's fill leaves the band above the frame line to the frame.
        frame->setAutoFillBackground(true);
        RegisterItem(kTeamFrameIds[static_cast<size_t>(team)], frame);
        m_frames[static_cast<size_t>(team)] = frame;
    }
    for (int p = 0; p < 8; ++p) {
        const QRect frame = frameRect(teamOfPosition(p));
        const QString caption = p % 2 == 0 ? QStringLiteral("Driver 1") : QStringLiteral("Driver 2");
        auto* button = new CTeamButton(caption, this);
        // For p = 3 (Red Team 2, Driver 2) the frame is at (195, 275), so the button lands at
        // (215, 425), 120 by 60. Even positions sit 50 below the frame top, odd ones 150.
        button->setGeometry(frame.left() + 20, frame.top() + (p % 2 == 0 ? 50 : 150), 120, 60);
        // Four frames hold a "Driver 1": the name says whose.
        button->setAccessibleName(QString::fromLatin1(kTeamTitles[teamOfPosition(p)]) + u' ' + caption);
        // Button ids run from 121 to 128 in position order; registerAnchors uses the same ids.
        RegisterItem(kFirstDriverButton + p, button);
        // p is captured by value, so each button selects its own position.
        connect(button, &QPushButton::clicked, this, [this, p] { SelectPosition(p); });
        m_buttons[static_cast<size_t>(p)] = button;
    }
    // Must follow both loops, since it writes to every entry of m_frames and m_buttons.
    SetTeamColors(kDefaultRed, kDefaultBlue);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(755, 10, 95, 30);
    // As the default button, OK is what Enter presses.
    ok->setDefault(true);
    RegisterItem(kOk, ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setGeometry(755, 48, 95, 30);
    RegisterItem(kCancel, cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* reset = new QPushButton(QStringLiteral("&Reset All"), this);
    reset->setGeometry(755, 100, 95, 30);
    RegisterItem(kResetAll, reset);
    connect(reset, &QPushButton::clicked, this, &CAssignControllers::ResetAll);

    // Icons last, so they stand above the frames.
    for (int i = 0; i < ControllerAssignment::kIcons; ++i) {
        auto* box = new CPictureBox(this);
        box->resize(kIconSize, kIconSize);
        box->hide();
        // Numbered from 1 to match controllersText, while the item ids run from 141 to 156
        // starting at index 0.
        box->setAccessibleName(QStringLiteral("Controller %1").arg(i + 1));
        RegisterItem(kFirstIcon + i, box);
        m_icons[static_cast<size_t>(i)] = box;
    }
    m_question = new CPictureBox(this);
    m_question->resize(kIconSize, kIconSize);
    m_question->hide();
    m_question->setAccessibleName(QStringLiteral("Waiting for a controller"));
    RegisterItem(kQuestionMark, m_question);
}

void CAssignControllers::registerAnchors()
{
    constexpr int TL = ANCHOR_TOP | ANCHOR_LEFT;
    constexpr int BL = ANCHOR_BOTTOM | ANCHOR_LEFT;
    constexpr int TR = ANCHOR_TOP | ANCHOR_RIGHT;
    constexpr int BR = ANCHOR_BOTTOM | ANCHOR_RIGHT;
    // The four frames share the growth equally: each names the frame beside
    // it as width peer and the one above or below as height peer.
    AddAnchor(139, -1, 137, TL, 2, 2, 138);
    AddAnchor(140, -1, 138, BL, 2, 2, 137);
    AddAnchor(137, -1, 139, TR, 2, 2, 140);
    AddAnchor(138, -1, 140, BR, 2, 2, 139);
    for (int p = 0; p < 8; ++p)
        AddAnchor(-1, kTeamFrameIds[static_cast<size_t>(teamOfPosition(p))], kFirstDriverButton + p, TL);
    AddAnchor(-1, -1, kOk, TR);
    AddAnchor(-1, -1, kCancel, TR);
    AddAnchor(-1, -1, kResetAll, TR);
    AddAnchor(-1, -1, kRescan, BL);
    // The list keeps its width and takes the height the dialog gains.
    AddAnchor(-1, -1, kControllers, TR, 0, 1);
}

void CAssignControllers::initialise()
{
    // Set first so that the sync at the end of this method, and every later one, does its work.
    m_initialised = true;
    for (int i = 0; i < ControllerAssignment::kIcons; ++i) {
        CPictureBox* box = m_icons[static_cast<size_t>(i)];
        // The four names follow IconState order (Idle, Lit, Blank, Error), so the integer the
        // assignment returns selects the picture directly.
        box->SetImageNames({QStringLiteral("norm_%1").arg(i + 1), QStringLiteral("lit_%1").arg(i + 1),
                            QStringLiteral("blank"), QStringLiteral("lit_err")});
        box->SetFit();
    }
    m_question->SetImageNames({QStringLiteral("norm_q"), QStringLiteral("lit_q"), QStringLiteral("blank"),
                               QStringLiteral("lit_err")});
    m_question->SetFit();
    // Start places the icons and awaits the lowest free position, which may already fire the cue
    // and prompt callbacks.
    m_assignment->Start();
    sync();
}

void CAssignControllers::showEvent(QShowEvent* event)
{
    CDialogResizing::showEvent(event);
    // Runs once only; later shows reuse the assignment's state.
    if (!m_initialised)
        initialise();
    m_timer->start();
}

bool CAssignControllers::eventFilter(QObject* watched, QEvent* event)
{
    // Spontaneous hides come from the window system, as when the main window is minimised, and are
    // ignored. Only a hide the program itself causes rejects the dialog, and only while it is
    // visible.
    if (watched == parent() && event->type() == QEvent::Hide && !event->spontaneous() && isVisible())
        reject();
    return CDialogResizing::eventFilter(watched, event);
}

void CAssignControllers::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    CDialogResizing::hideEvent(event);
}

void CAssignControllers::AfterLayout()
{
    // Icon positions are computed from the current geometry of the group and the buttons, so after
    // a resize they are placed again.
    sync();
}

void CAssignControllers::Tick()
{
    // The assignment polls first, so the widgets show the outcome of this same tick.
    m_assignment->Tick();
    sync();
}

void CAssignControllers::Rescan()
{
    m_assignment->Rescan();
    sync();
}

void CAssignControllers::ResetAll()
{
    m_assignment->ResetAll();
    sync();
}

void CAssignControllers::SelectPosition(int position)
{
    m_assignment->SelectPosition(position);
    sync();
}

void CAssignControllers::place(CPictureBox* box, const ControllerAssignment::Place& where, int device)
{
    using Place = ControllerAssignment::Place;
    // The icons are square, so the height serves as both sides.
    const int s = box->height();
    QPoint at;
    switch (where.kind) {
    // Returns before setGeometry, so a hidden box keeps its last geometry.
    case Place::Hidden:
        box->hide();
        return;
    case Place::Available: {
        const QRect group = m_available->geometry();
        // For device 9, with the group at (10, 10) and 48-pixel icons, it is row 1 in the second
        // column: x = 10 + 97 = 107 and y = 10 + 48 * 2 = 106. Row 0 starts one icon below the
        // group top.
        const int row = device < 8 ? device : device - 8;
        at = {group.left() + (device < 8 ? kFirstColumn : kSecondColumn), group.top() + s * (row + 1)};
        break;
    }
    case Place::Beside: {
        const QRect b = m_buttons[static_cast<size_t>(where.position)]->geometry();
        // For a button at (215, 425), 120 by 60, and a 48-pixel icon: x = 215 + 120 + 20 = 355 and
        // y = 425 + (60 - 48) / 2 = 431, which centres the icon on the button.
        at = {b.left() + b.width() + kBesideGap, b.top() + (b.height() - s) / 2};
        break;
    }
    }
    box->setGeometry(at.x(), at.y(), s, s);
    box->show();
}

void CAssignControllers::sync()
{
    // Layout can run during construction, before the picture names are set and before Start.
    if (!m_initialised)
        return;
    const ControllerAssignment& a = *m_assignment;
    m_noControllers->setVisible(a.noControllersShown());
    m_withoutControllers->setVisible(a.noControllersShown());
    // Set only when changed: this runs on every tick.
    if (const QString list = a.controllersText(); list != m_controllers->text())
        m_controllers->setText(list);
    // Every icon is placed and given a state on each tick, including hidden ones.
    for (int i = 0; i < ControllerAssignment::kIcons; ++i) {
        CPictureBox* box = m_icons[static_cast<size_t>(i)];
        place(box, a.iconPlace(i), i);
        box->SetState(a.iconState(i));
        // The tip holds the controller text, plus a GUID when there is one. A changed text
        // therefore also changes the tip, which refreshes the description as well.
        if (const QString tip = a.controllerTip(i); box->toolTip() != tip) {
            box->setToolTip(tip);
            box->setAccessibleDescription(a.controllerText(i));
        }
    }
    // -1 serves as the device because questionPlace only ever gives Hidden or Beside, never the
    // available columns.
    place(m_question, a.questionPlace(), -1);
    m_question->SetState(a.questionState());
}
