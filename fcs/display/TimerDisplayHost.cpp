/*
 * Owns at most one audience display and moves it between no display, full screen, and a shown or
 * hidden window. The button and the display's queued requests both act through open and
 * destroyDisplay. Switching between full screen and a window always destroys the old display and
 * opens a new one. m_remembered holds the windowed rectangle taken when maximising, for a later
 * restore. Every published field snapshot, and the latest one when a display opens, goes through
 * m_view.
 */
#include "fcs/display/TimerDisplayHost.h"

#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/display/DisplayPlacement.h"
#include "fcs/display/ScreenList.h"
#include "fcs/resources/StringTable.h"

namespace {
constexpr int kTimerDisplayText = 432;
constexpr int kCloseTimerText = 433;
}

CTimerDisplayHost::CTimerDisplayHost(QWidget* owner, const ScreenList& screens, const FieldSnapshotFeed& field,
                                     std::function<void(CTimerDisplay&)> configure)
    : QObject(owner), m_owner(owner), m_screens(screens), m_field(field), m_configure(std::move(configure)),
      m_buttonText(Str(kTimerDisplayText))
{
    // Queued when the field is published on another thread.
    connect(&field, &FieldSnapshotFeed::published, this, &CTimerDisplayHost::showLatest);
}

CTimerDisplayHost::~CTimerDisplayHost()
{
    destroyDisplay();
}

CTimerDisplayHost::State CTimerDisplayHost::state() const
{
    if (!m_display)
        return State::None;
    // Full screen is reported whether or not the display is visible; only windowed displays are
    // split by isVisible.
    if (m_display->isFullScreenDisplay())
        return State::FullScreen;
    return m_display->isVisible() ? State::WindowedVisible : State::WindowedHidden;
}

void CTimerDisplayHost::setButtonText(int id)
{
    const QString text = Str(id);
    // Emits only on a real change, so repeating the same id stays silent.
    if (text == m_buttonText)
        return;
    m_buttonText = text;
    emit buttonTextChanged(text);
}

void CTimerDisplayHost::open(bool fullScreen, const QRect& rect)
{
    // Built whole before anyone sees it: a picture that cannot be loaded is
    // reported in a message box, and the match ticks on behind that box.
    auto display = std::make_unique<CTimerDisplay>(m_owner);
    connect(display.get(), &CTimerDisplay::displayRequest, this, &CTimerDisplayHost::onRequest,
            Qt::QueuedConnection);
    connect(display.get(), &CTimerDisplay::displayClosed, this, &CTimerDisplayHost::onClosed,
            Qt::QueuedConnection);
    if (m_configure)
        m_configure(*display);
    display->Create(fullScreen, rect);
    if (m_display)
        return; // opened meanwhile, while a report was on the screen
    // Create fixed the minimum at the template size, so a smaller windowed rectangle needs a lower
    // minimum and then a fresh setGeometry.
    if (!fullScreen && !rect.isEmpty()
        && (rect.width() < CTimerDisplay::kTemplateSize.width()
            || rect.height() < CTimerDisplay::kTemplateSize.height())) {
        // Smaller than the template, where a larger one would cover a stop.
        display->setMinimumSize(kWindowedDisplaySmallest);
        display->setGeometry(rect);
    }
    m_display = std::move(display);
    setButtonText(kCloseTimerText);
    // The view is reset for the new display before the latest snapshot is shown on it.
    m_view.Forget();
    showLatest();
}

void CTimerDisplayHost::showLatest()
{
    if (m_display)
        m_view.Show(*m_display, m_field.latest());
}

void CTimerDisplayHost::destroyDisplay()
{
    // Queued requests of the old window die with it.
    m_display.reset();
}

void CTimerDisplayHost::OpenOnSecondaryScreen()
{
    // Does nothing when a display exists or when no monitor is secondary.
    if (m_display)
        return;
    const auto screens = m_screens.Screens();
    const int secondary = FirstSecondaryScreen(screens);
    if (secondary >= 0)
        open(true, screens[secondary].geometry);
}

void CTimerDisplayHost::ToggleButton()
{
    switch (state()) {
    // Like start-up, but with one monitor it falls back to a window beside the main window.
    case State::None: {
        const auto screens = m_screens.Screens();
        const int secondary = FirstSecondaryScreen(screens);
        if (secondary >= 0)
            open(true, screens[secondary].geometry);
        else
            open(false, windowedPlace(QRect()));
        break;
    }
    case State::FullScreen:
        // Leaving full screen from the button forgets the remembered rect, so the next window is
        // placed afresh.
        destroyDisplay();
        m_remembered = QRect();
        setButtonText(kTimerDisplayText);
        break;
    case State::WindowedVisible:
        // A windowed display is only hidden; it keeps its place and still receives snapshots.
        m_display->hide();
        setButtonText(kTimerDisplayText);
        break;
    case State::WindowedHidden:
        m_display->show();
        setButtonText(kCloseTimerText);
        break;
    }
}

void CTimerDisplayHost::onRequest(int request)
{
    if (!m_display)
        return;
    switch (request) {
    case 0: {
        if (m_display->isFullScreenDisplay())
            return;
        // The windowed rectangle is saved before the display is destroyed. Full screen then opens
        // on the monitor that rectangle overlaps most, or on the rectangle itself if it overlaps
        // no monitor.
        m_remembered = m_display->RememberedRect();
        destroyDisplay();
        const auto screens = m_screens.Screens();
        const int best = LargestOverlapScreen(screens, m_remembered);
        open(true, best >= 0 ? screens[best].geometry : m_remembered);
        break;
    }
    case 1:
        destroyDisplay();
        m_remembered = QRect();
        setButtonText(kTimerDisplayText);
        break;
    case 2: {
        // The full-screen rectangle is read before destruction and guides where the new window
        // goes when nothing is remembered.
        const QRect leaving = m_display->geometry();
        destroyDisplay();
        open(false, windowedPlace(leaving));
        break;
    }
    default: break;
    }
}

QRect CTimerDisplayHost::windowedPlace(const QRect& leaving) const
{
    if (!m_remembered.isEmpty())
        return m_remembered;
    // Beside the main window rather than over it, where the screen has room.
    QRect mainWindow;
    QMargins frame;
    // Frame margins are the gaps between the frame and the client geometry; e.g. frame x 100 and
    // client x 108 give a left margin of 8. With the main window hidden, both stay empty.
    if (m_owner && m_owner->isVisible()) {
        mainWindow = m_owner->frameGeometry();
        const QRect client = m_owner->geometry();
        frame = QMargins(client.left() - mainWindow.left(), client.top() - mainWindow.top(),
                         mainWindow.right() - client.right(), mainWindow.bottom() - client.bottom());
    }
    // Stops are only asked for when a visible main window was found.
    return WindowedDisplayPlace(m_screens.Screens(), mainWindow, leaving, CTimerDisplay::kTemplateSize, frame,
                                m_stops && !mainWindow.isEmpty() ? m_stops() : QList<QRect>{},
                                kWindowedDisplaySmallest);
}

void CTimerDisplayHost::onClosed()
{
    // The windowed display has already hidden itself; only the button text changes here.
    setButtonText(kTimerDisplayText);
}
