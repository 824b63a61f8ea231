/*
 * An application-wide event filter that turns Space and Ctrl+1 to Ctrl+4 into stop actions before
 * any widget sees them. decide sorts each key event by key, modifiers and the window it came from,
 * and eventFilter then takes the ShortcutOverride, press and release of a chosen key. Only a fresh
 * press calls the action. A callback left empty in Actions makes the key swallowed but inert.
 */
#include "fcs/app/StopKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace {
constexpr Qt::Key kStopAllKey = Qt::Key_Space;
// A modifier that a team box or a list never takes by accident.
constexpr Qt::KeyboardModifier kPositionModifier = Qt::ControlModifier;
}

StopKeys::StopKeys(QWidget& mainWindow, Actions actions)
    : QObject(&mainWindow), m_mainWindow(&mainWindow), m_actions(std::move(actions))
{
    qApp->installEventFilter(this);
}

StopKeys::~StopKeys()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

QKeySequence StopKeys::PositionKey(int position)
{
    // Key_1 to Key_4 are consecutive codes, so position 0 gives Ctrl+1 and 3 gives Ctrl+4, the
    // inverse of decide's key - Key_1.
    return QKeySequence(kPositionModifier | static_cast<Qt::Key>(Qt::Key_1 + position));
}

QString StopKeys::StopAllKeyText()
{
    return QKeySequence(kStopAllKey).toString(QKeySequence::NativeText);
}

QString StopKeys::PositionKeyText(int position)
{
    return PositionKey(position).toString(QKeySequence::NativeText);
}

bool StopKeys::inMainWindow(QObject* watched) const
{
    // QPointer turns null once the main window is destroyed; Space then acts only while
    // matchInProgress says so.
    if (!m_mainWindow)
        return false;
    if (auto* widget = qobject_cast<QWidget*>(watched))
        return widget->window() == m_mainWindow;
    // Keys from the window system reach the top-level window before its focus widget.
    if (auto* window = qobject_cast<QWindow*>(watched))
        return window == m_mainWindow->windowHandle();
    return false;
}

StopKeys::Decision StopKeys::decide(QObject* watched, int key, Qt::KeyboardModifiers modifiers) const
{
    // Keys from the numeric keypad carry KeypadModifier; masking it lets Ctrl with keypad 1 count
    // as Ctrl+1.
    const Qt::KeyboardModifiers pressed = modifiers & ~Qt::KeypadModifier;
    // Space with any other modifier, such as Shift+Space, is left to the widgets.
    if (key == kStopAllKey && pressed == Qt::NoModifier) {
        if (inMainWindow(watched) || (m_actions.matchInProgress && m_actions.matchInProgress()))
            return {Action::StopAll, -1};
        return {};
    }
    // Unlike Space, the position keys act in every window whether or not a match is running.
    if (pressed == kPositionModifier && key >= Qt::Key_1 && key <= Qt::Key_4)
        return {Action::StopPosition, key - Qt::Key_1};
    return {};
}

bool StopKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    // All three accepted event types are delivered as QKeyEvent.
    auto* key = static_cast<QKeyEvent*>(event);
    const Decision decision = decide(watched, key->key(), key->modifiers());
    if (decision.action == Action::None)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // No shortcut of any window takes these keys; the key press follows.
        event->accept();
        return true;
    }
    // The release is swallowed too, so no button is clicked by it.
    if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
        if (decision.action == Action::StopAll && m_actions.stopAll)
            m_actions.stopAll();
        else if (decision.action == Action::StopPosition && m_actions.stopPosition)
            m_actions.stopPosition(decision.position);
    }
    return true;
}
