#pragma once

#include "fcs/app/MatchClockView.h"

#include <functional>

class QObject;

// The match clock's view for a clock on another thread: the calls the window
// acts on are handed to the window's thread as queued calls carrying copies,
// so the clock never waits on a repaint. The time, shown every tick, is
// queued once until it ran and then shows the latest; the indicators, the
// joystick icons and the team statuses, which the window paints from the
// field's snapshots instead, are not handed over at all. So a window slower
// than the tick never finds more than a few calls waiting. The context
// outlives the clock: the window ends the field before it goes, and calls
// still queued then are dropped with it.
class QueuedClockView : public MatchClockView {
public:
    // The view is a QObject's: its calls run on that object's thread.
    QueuedClockView(QObject& context, MatchClockView& view);

    void showTime(qint32 ms, TimerStyle style) override;
    void showIndicators(PeriodIndicator endGame, PeriodIndicator teleop, PeriodIndicator autonomous) override;
    void showJoystickIcon(int driverPosition, int dialogState, int displayState) override;
    void showTeamStatus(int position, int level, const QString& text, int batteryLevel, int linkState) override;
    void showMatchCaption(const QString& text) override;
    void refreshMatchCaptions() override;

private:
    std::function<void(qint32, TimerStyle)> m_showTime;
    std::function<void(QString)> m_showMatchCaption;
    std::function<void()> m_refreshMatchCaptions;
};
