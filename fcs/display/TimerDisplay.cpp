/*
 * Builds and drives the audience display window. Create records the mode and rectangle and builds
 * every control through buildControls, which registers each control by dialog id; AfterLayout then
 * places the controls through LayOutAudience and refits the fonts. Most setters do nothing until
 * m_created is set, but SetIndicators and SetHaltText store their values first for a later
 * showPhase. The period picture and the period caption share one place, and showPhase decides
 * which is visible. Full-screen, close and restore requests are never acted on here; post queues
 * them as displayRequest signals.
 */
#include "fcs/display/TimerDisplay.h"

#include "fcs/controls/FrameControlButton.h"
#include "fcs/controls/PackedColor.h"
#include "fcs/controls/TeamLabel.h"
#include "fcs/controls/TeamLogo.h"
#include "fcs/display/DigitTimer.h"
#include "fcs/display/DisplayColours.h"
#include "fcs/display/DisplayPictureIds.h"
#include "fcs/display/FontFitting.h"
#include "fcs/display/ImageLookup.h"
#include "fcs/display/PictureBox.h"
#include "fcs/resources/StringTable.h"
#include "platform/FolderFile.h"
#include "platform/TeamNumber.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>

using namespace DisplayPictureIds;

namespace {
// The period in words between periods and after the match.
constexpr int kAutonomousNext = 621;
constexpr int kTeleopNext = 622;
// String id shown when neither autonomous nor teleop is next.
constexpr int kMatchOver = 623;

// The size of the box's picture 0, or fallback when that picture's size is empty.
QSize sizeOr(const CPictureBox* box, QSize fallback)
{
    const QSize size = box->picture(0).GetSize();
    return size.isEmpty() ? fallback : size;
}

// Two driver positions per team slot, e.g. positions 0 and 1 map to slot 0 and positions 6 and 7
// to slot 3.
int slotOfPosition(size_t driverPosition)
{
    return static_cast<int>(driverPosition / 2);
}
}

CTimerDisplay::CTimerDisplay(QWidget* owner) : CDialogResizing(owner, Qt::Window)
{
    setWindowTitle(Str(kCaption));
}

CTimerDisplay::~CTimerDisplay() = default;

// Packed colours that SetTeamStatus reads for level 1 (error) and level 2 (caution). Labels
// already coloured keep their colours until the next SetTeamStatus.
void CTimerDisplay::SetStatusColours(int errorColour, int cautionColour)
{
    m_errorColour = errorColour;
    m_cautionColour = cautionColour;
}

// Creates each control as a child of the window and registers it under its dialog id, so
// applyLayout can find it by that id. The member pointers hold the same widgets for the setters to
// use.
void CTimerDisplay::buildControls()
{
    // Each image list is ordered to match the state numbers the setters pass to SetState. For
    // example, state 3 from SetIndicators for a running end game lines up with kGameEnd.
    auto picture = [this](int id, std::initializer_list<int> images, const QColor& background) {
        auto* box = new CPictureBox(this);
        box->SetBackground(background);
        box->SetStretch(true); // its box has the picture's shape, scaled with the window
        box->SetImages(images);
        RegisterItem(id, box);
        return box;
    };
    auto label = [this](int id, const QColor& background, const QColor& text) {
        auto* l = new CTeamLabel(QString(), this);
        l->SetBackColor(ToPacked(background));
        l->SetTextColor(ToPacked(text));
        RegisterItem(id, l);
        return l;
    };
    const QColor black = DisplayColours::Background();
    const QColor caption = DisplayColours::CaptionText();

    m_clock = new CLargeTimer(this);
    m_clock->setAccessibleName(QStringLiteral("Match clock"));
    RegisterItem(kClock, m_clock);

    m_prompt = label(kPrompt, black, caption);
    m_prompt->setWordWrap(false);
    m_prompt->hide();
    m_matchName = label(kMatchName, black, caption);
    // States 0 to 3 here are none, autonomous, teleop and end game, as SetIndicators chooses them.
    m_period = picture(kPeriod, {kGameNone, kGameAuto, kGameTele, kGameEnd}, black);
    m_period->SetFit();
    m_phaseCaption = label(kPhaseCaption, black, caption);
    m_phaseCaption->hide();

    for (size_t slot = 0; slot < 4; ++slot) {
        const int s = static_cast<int>(slot);
        const QColor card = DisplayColours::CardColour(s);
        m_names[slot] = label(kNameIds[slot], DisplayColours::AllianceColour(s), DisplayColours::NameText());
        m_batteries[slot] = picture(kBatteryIds[slot], {kBattNone, kBattOk, kBattWarn, kBattErr, kBattUnk}, card);
        m_wifis[slot] = picture(kWifiIds[slot], {kWifiNone, kWifiOk, kWifiErr, kWifiFrozen}, card);
        auto* logo = new CTeamLogo(this);
        logo->hide(); // created hidden, never shown here
        RegisterItem(kLogoIds[slot], logo);
        m_logos[slot] = logo;
    }
    for (size_t position = 0; position < 8; ++position) {
        const bool driver1 = position % 2 == 0;
        // Even positions take driver 1 pictures and odd positions take driver 2 pictures. The card
        // colour behind them is that of slot position / 2.
        m_joysticks[position] = picture(kJoystickIds[position],
                                        {driver1 ? kJoyNorm1 : kJoyNorm2, driver1 ? kJoyLit1 : kJoyLit2, kJoyBlank,
                                         kJoyError},
                                        DisplayColours::CardColour(slotOfPosition(position)));
    }

    m_closeButton = new CFrameControlButton(this);
    m_restoreButton = new CFrameControlButton(this);
    m_closeButton->hide();
    m_restoreButton->hide();
    // Queued through post: 1 asks for the full-screen display to close, 2 asks for it to become a
    // window again.
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] { post(1); });
    connect(m_restoreButton, &QAbstractButton::clicked, this, [this] { post(2); });
}

// Gives LayOutAudience the natural sizes of the pictures, using the first box of each kind as the
// measure for all boxes of that kind.
AudienceParts CTimerDisplay::parts() const
{
    AudienceParts parts;
    // A missing picture keeps the size the template was drawn for.
    parts.joystick = sizeOr(m_joysticks[0], parts.joystick);
    parts.wifi = sizeOr(m_wifis[0], parts.wifi);
    parts.battery = sizeOr(m_batteries[0], parts.battery);
    parts.period = sizeOr(m_period, parts.period);
    const QSize digit = m_clock->digitSize();
    const QSize colon = m_clock->colonSize();
    // The clock is measured as a quarter-digit gap, a colon and four digits, divided by the digit
    // height. For example, 40×80 digits with a 20-wide colon give (10 + 20 + 160) / 80 = 2.375. A
    // zero digit height keeps the default aspect and avoids dividing by zero.
    if (digit.height() > 0)
        parts.clockAspect = (digit.width() / 4 + colon.width() + 4 * digit.width()) / double(digit.height());
    return parts;
}

void CTimerDisplay::applyLayout()
{
    // Recomputes the layout for the current size, then moves each control whose id the layout
    // names; ids with no registered item are skipped.
    m_layout = LayOutAudience(size(), parts());
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false); // one batch: nothing repaints half-moved
    for (auto it = m_layout.controls.cbegin(); it != m_layout.controls.cend(); ++it) {
        if (QWidget* control = Item(it.key()))
            control->setGeometry(it.value());
    }
    // Restores the earlier updates flag rather than forcing it on, so a caller that had disabled
    // updates keeps them off.
    setUpdatesEnabled(updates);
    // One repaint, so the cards drawn in paintEvent follow the new panels.
    update();
}

QList<CTeamLabel*> CTimerDisplay::textLabels() const
{
    QList<CTeamLabel*> labels{m_matchName, m_prompt, m_phaseCaption};
    for (CTeamLabel* name : m_names)
        labels << name;
    return labels;
}

void CTimerDisplay::Create(bool fullScreen, const QRect& rect)
{
    // Runs once; a second call returns without changing mode or rectangle.
    if (m_created)
        return;
    m_fullScreen = fullScreen;
    m_rect = rect;
    // Controls are built at the template size, and that size then becomes the minimum.
    resize(kTemplateSize);
    buildControls();
    setMinimumSize(kTemplateSize);

    if (fullScreen) {
        // Frameless, with the corner buttons standing in for the title bar's close and restore;
        // the rectangle is used as given.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        m_restoreButton->SetRestoreLook();
        m_closeButton->show();
        m_restoreButton->show();
        setGeometry(rect);
    } else {
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                       | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        // An empty rect leaves the position to the window system.
        if (!rect.isEmpty())
            setGeometry(rect);
    }
    // Must be set before AfterLayout, which returns early without it, so that the first layout and
    // font fitting happen before show.
    m_created = true;
    AfterLayout();
    show();
}

void CTimerDisplay::placeCornerButtons()
{
    if (!m_fullScreen)
        return;
    // The buttons are the title-bar height tall (at least 20) and 1.5 times as wide. For example,
    // h 30 gives 45-wide buttons at x = width-45 for close and x = width-90 for restore. The raise
    // calls keep them above the sibling controls.
    const int h = std::max(20, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    const int w = h * 3 / 2;
    m_closeButton->setGeometry(width() - w, 0, w, h);
    m_restoreButton->setGeometry(width() - 2 * w, 0, w, h);
    m_closeButton->raise();
    m_restoreButton->raise();
}

void CTimerDisplay::AfterLayout()
{
    if (!m_created)
        return;
    applyLayout();
    // Fonts are fitted after applyLayout because each fit reads the label's new contents rect.
    fitNameFont();
    fitLabelFont(m_matchName, true);
    fitLabelFont(m_prompt);
    fitLabelFont(m_phaseCaption, true);
    placeCornerButtons();
    // The clock lays itself out when its size changes.
}

// One shared bold font for all four names, sized so that every name fits the first label's
// contents rect.
void CTimerDisplay::fitNameFont()
{
    QStringList texts;
    for (const CTeamLabel* name : m_names)
        texts << name->text();
    QFont font = FontFitting::NarrowFont();
    font.setBold(true);
    const QSize label = m_names[0]->contentsRect().size();
    font.setPointSizeF(FontFitting::FitNames(font, texts, label, FontFitting::StartSizeFor(label)));
    for (CTeamLabel* name : m_names)
        name->setFont(font);
}

// Fits one label's text to its current contents rect, starting from a size derived from that rect.
void CTimerDisplay::fitLabelFont(CTeamLabel* label, bool bold)
{
    QFont font = FontFitting::VerdanaFont();
    font.setBold(bold);
    const QSize size = label->contentsRect().size();
    font.setPointSizeF(FontFitting::FitLabel(font, label->text(), size, FontFitting::StartSizeFor(size)));
    label->setFont(font);
}

void CTimerDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The whole window is filled first, so before Create only the background colour shows.
    painter.fillRect(QWidget::rect(), DisplayColours::Background());
    if (!m_created)
        return;
    // Each team's card in its alliance's colour, behind its pictures and name.
    painter.setRenderHint(QPainter::Antialiasing);
    const double border = m_layout.cardBorder;
    for (size_t slot = 0; slot < 4; ++slot) {
        const int s = static_cast<int>(slot);
        painter.setPen(QPen(DisplayColours::AllianceColour(s), border));
        painter.setBrush(DisplayColours::CardColour(s));
        // The pen is centred on the path, so the card is inset by half the border on each side to
        // keep the whole stroke inside its panel; e.g. border 6 insets each side by 3.
        const QRectF card = QRectF(m_layout.panels[slot]).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        painter.drawRoundedRect(card, m_layout.cardRadius, m_layout.cardRadius);
    }
}

void CTimerDisplay::keyPressEvent(QKeyEvent* event)
{
    // F11 without modifiers: in full screen it asks for a restore (2). In a window it asks once
    // for full screen (0); m_maximiseSent stops a repeat press or a later maximise from queuing a
    // second request.
    if (m_created && event->key() == Qt::Key_F11 && event->modifiers() == Qt::NoModifier) {
        // Full screen, or back to a window: what the corner buttons and the maximise box ask.
        if (m_fullScreen)
            post(2);
        else if (!m_maximiseSent) {
            m_maximiseSent = true;
            post(0);
        }
        event->accept();
        return;
    }
    // Outside full screen, Escape is swallowed with no effect, so the dialog base never sees it.
    if (event->key() == Qt::Key_Escape) {
        if (m_created && m_fullScreen)
            post(2);
        event->accept(); // never closes or rejects the display
        return;
    }
    CDialogResizing::keyPressEvent(event);
}

// The setters do nothing before Create has built the controls: a tick may
// reach a display whose building waits on a message box.
void CTimerDisplay::SetTime(qint32 ms)
{
    if (m_created)
        m_clock->SetTime(ms);
}

void CTimerDisplay::SetStyle(TimerStyle style)
{
    if (m_created)
        m_clock->SetStyle(style);
}

// Picks the period picture state from the running period, with end game first, then teleop, then
// autonomous: 3, 2, 1, or 0 when none runs. The indicators are stored even before Create, so
// showPhase can later read which period is Next.
void CTimerDisplay::SetIndicators(PeriodIndicator endGame, PeriodIndicator teleop, PeriodIndicator autonomous)
{
    m_indicators = {endGame, teleop, autonomous};
    int state = 0;
    if (endGame == PeriodIndicator::Running)
        state = 3;
    else if (teleop == PeriodIndicator::Running)
        state = 2;
    else if (autonomous == PeriodIndicator::Running)
        state = 1;
    m_indicatorsSet = true;
    if (m_created) {
        m_period->SetState(state);
        showPhase();
    }
}

// Gives the halt text in capitals when no period runs and a halt text is set. Otherwise, once
// indicators have been set and nothing runs, it gives the autonomous-next, teleop-next or
// match-over caption. In every other case the text is empty and the period picture shows.
void CTimerDisplay::showPhase()
{
    // A running period has its picture; otherwise its place says what comes.
    int caption = -1;
    const bool halted = m_period->GetState() == 0 && !m_haltText.isEmpty();
    if (m_period->GetState() == 0 && m_indicatorsSet && !halted) {
        const PeriodIndicator teleop = m_indicators[1];
        const PeriodIndicator autonomous = m_indicators[2];
        if (autonomous == PeriodIndicator::Next)
            caption = kAutonomousNext;
        else if (teleop == PeriodIndicator::Next)
            caption = kTeleopNext;
        else
            caption = kMatchOver;
    }
    const QString text = halted ? m_haltText.toUpper() : caption == -1 ? QString() : Str(caption);
    // Refits only when the text changes, not on every indicator update.
    if (text != m_phaseCaption->text()) {
        m_phaseCaption->setText(text);
        m_phaseCaption->setAccessibleName(text);
        fitLabelFont(m_phaseCaption, true);
    }
    // The caption and the period picture swap, so exactly one of them is visible.
    m_phaseCaption->setVisible(!text.isEmpty());
    m_period->setVisible(text.isEmpty());
}

void CTimerDisplay::SetJoystickIcon(int driverPosition, int state)
{
    // Positions outside 0 to 7 are ignored.
    if (!m_created || driverPosition < 0 || driverPosition > 7)
        return;
    m_joysticks[static_cast<size_t>(driverPosition)]->SetState(state);
}

// Strips the three letters only on a case-insensitive prefix match, e.g. "nxt7" becomes "7",
// "JRV12345" becomes "12345" and "Team5" stays as it is.
QString CTimerDisplay::DisplayName(const QString& brickName)
{
    if (brickName.startsWith(QLatin1String("NXT"), Qt::CaseInsensitive)
        || brickName.startsWith(QLatin1String("JRV"), Qt::CaseInsensitive))
        return brickName.mid(3);
    return brickName;
}

// An invalid team number gives an empty path, which SetTeam treats as no logo.
QString CTimerDisplay::OwnLogoPath(const QString& folder, const QString& teamNumber)
{
    if (!TeamNumber::IsValid(teamNumber))
        return QString();
    return FolderFile::PathIn(folder, teamNumber + QStringLiteral(".png"));
}

// A null team, or one whose display name is empty, clears both the logo and the name. Otherwise
// the logo comes from the team's own file or the shared team icon, and failing to find or load it
// clears the logo. The name font is then refitted across all four names.
void CTimerDisplay::SetTeam(int slot, const DisplayTeam* team)
{
    if (!m_created || slot < 0 || slot > 3)
        return;
    const size_t s = static_cast<size_t>(slot);
    const QString name = team ? DisplayName(team->brickName) : QString();
    if (!name.isEmpty()) {
        // team is non-null here, because a null team gives an empty name.
        const QString logoFile = team->ownLogo ? OwnLogoPath(m_logoFolder, team->teamNumber)
                                               : ImageLookup::ImageFile(QStringLiteral("teamicon.GIF"));
        if (logoFile.isEmpty() || !m_logos[s]->LoadLogo(logoFile))
            m_logos[s]->ClearLogo(); // the slot goes on without a logo
        // Right-justified to four characters, e.g. "7" becomes "   7"; the accessible name below
        // drops that padding.
        m_names[s]->setText(name.rightJustified(4, QLatin1Char(' ')));
    } else {
        m_logos[s]->ClearLogo();
        m_names[s]->setText(QString());
    }
    m_names[s]->setAccessibleName(m_names[s]->text().trimmed());
    fitNameFont();
}

void CTimerDisplay::SetTeamStatus(int slot, int level, int battery, int wifi)
{
    if (!m_created || slot < 0 || slot > 3)
        return;
    const size_t s = static_cast<size_t>(slot);
    CTeamLabel* name = m_names[s];
    // An error or a warning shows in its status colour; otherwise the alliance's.
    const auto status = [name](int packed) {
        name->SetBackColor(packed);
        name->SetTextColor(ToPacked(DisplayColours::TextOnStatus(FromPacked(packed))));
    };
    // Levels 1 and 2 use the error or caution colour, with a text colour chosen for that
    // background. Level 3 restores the alliance colours. Any other level also restores them and
    // forces battery 0 and wifi 1, which shows no battery picture and the Wi-Fi error picture.
    switch (level) {
    case 1: status(m_errorColour); break;
    case 2: status(m_cautionColour); break;
    case 3:
        name->SetBackColor(ToPacked(DisplayColours::AllianceColour(slot)));
        name->SetTextColor(ToPacked(DisplayColours::NameText()));
        break;
    default:
        name->SetBackColor(ToPacked(DisplayColours::AllianceColour(slot)));
        name->SetTextColor(ToPacked(DisplayColours::NameText()));
        battery = 0;
        wifi = 1;
        break;
    }
    // Wi-Fi values 0, 1 and 2 select pictures 1 to 3 (ok, error, frozen); other values leave the
    // picture unchanged.
    switch (wifi) {
    case 0: m_wifis[s]->SetState(1); break;
    case 1: m_wifis[s]->SetState(2); break;
    case 2: m_wifis[s]->SetState(3); break;
    default: break;
    }
    // Battery 1 shows the error picture and battery 2 the warning picture. Battery 3 shows ok only
    // while wifi is 0 and otherwise shows the unknown picture. Other values leave the picture
    // unchanged.
    switch (battery) {
    case 0: m_batteries[s]->SetState(0); break;
    case 1: m_batteries[s]->SetState(3); break;
    case 2: m_batteries[s]->SetState(2); break;
    case 3: m_batteries[s]->SetState(wifi == 0 ? 1 : 4); break;
    default: break;
    }
}

void CTimerDisplay::SetHaltText(const QString& text)
{
    // Kept even before Create; showPhase reads it on the next indicator or halt update.
    m_haltText = text;
    if (m_created)
        showPhase();
}

void CTimerDisplay::SetMatchText(const QString& text)
{
    // Unlike SetHaltText, text sent before Create is dropped, not kept.
    if (!m_created)
        return;
    m_matchName->setText(text);
    m_matchName->setAccessibleName(text);
    fitLabelFont(m_matchName, true);
}

void CTimerDisplay::ShowPrompt(int stringId)
{
    // Guarded by m_clock, which buildControls sets, rather than by m_created.
    if (!m_clock)
        return;
    if (stringId == -1) {
        m_clock->show();
        m_prompt->hide();
        return;
    }
    m_clock->hide();
    // The prompt stays hidden while its text and font change and is shown only after it has been
    // fitted.
    m_prompt->hide();
    m_prompt->setText(Str(stringId));
    m_prompt->setAccessibleName(m_prompt->text());
    fitLabelFont(m_prompt);
    m_prompt->show();
}

// In full screen this returns the rectangle given to Create. In a window it returns the
// unmaximised geometry when Qt has a valid, non-empty one, and the current geometry otherwise.
QRect CTimerDisplay::RememberedRect() const
{
    if (m_fullScreen)
        return m_rect;
    // The place the window had before it was maximised.
    const QRect normal = normalGeometry();
    return normal.isValid() && !normal.isEmpty() ? normal : geometry();
}

void CTimerDisplay::post(int request)
{
    // Emitted later from the event loop, not from inside the key, click or close handler, so a
    // receiver that destroys this display does not do so while the handler is still running.
    QMetaObject::invokeMethod(this, [this, request] { emit displayRequest(request); }, Qt::QueuedConnection);
}

void CTimerDisplay::changeEvent(QEvent* event)
{
    CDialogResizing::changeEvent(event);
    // Maximising a windowed display turns into a full-screen request (0), sent at most once per
    // display.
    if (event->type() == QEvent::WindowStateChange && !m_fullScreen && m_created
        && (windowState() & Qt::WindowMaximized) && !m_maximiseSent) {
        m_maximiseSent = true;
        post(0);
    }
}

void CTimerDisplay::closeEvent(QCloseEvent* event)
{
    // Always ignored, so Qt never closes the window. Full screen asks for a close (1); a windowed
    // display hides itself and queues displayClosed.
    event->ignore();
    if (m_fullScreen) {
        post(1);
        return;
    }
    hide();
    QMetaObject::invokeMethod(this, [this] { emit displayClosed(); }, Qt::QueuedConnection);
}
