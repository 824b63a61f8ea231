#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// The referee's keys, seen before any widget sees them: Space stops every
// robot, Ctrl+1 to Ctrl+4 stop one position (Red 1, Red 2, Blue 1, Blue 2).
// Installed on the application, so they work whatever has the focus, in the
// main window and, while a match is in progress, in every other window and
// dialog of the program, modal ones included. Space in the main window never
// reaches a button (it would press it); in the other windows between matches
// it stays an ordinary key, for typing and ticking boxes.
class StopKeys : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> stopAll;
        std::function<void(int position)> stopPosition;
        std::function<bool()> matchInProgress;
    };

    StopKeys(QWidget& mainWindow, Actions actions);
    ~StopKeys() override;

    // The key of a position's E-Stop, 0 to 3.
    static QKeySequence PositionKey(int position);
    // "Space"; "Ctrl+1" to "Ctrl+4", as the buttons and the guide show them.
    static QString StopAllKeyText();
    static QString PositionKeyText(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Action { None, StopAll, StopPosition };
    struct Decision {
        Action action = Action::None;
        int position = -1;
    };
    Decision decide(QObject* watched, int key, Qt::KeyboardModifiers modifiers) const;
    bool inMainWindow(QObject* watched) const;

    QPointer<QWidget> m_mainWindow;
    Actions m_actions;
};
