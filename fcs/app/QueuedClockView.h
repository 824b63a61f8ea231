#pragma once

#include "fcs/app/MatchClockView.h"

class QObject;

// The match clock's view for a clock on another thread: every call is handed
// to the window's thread as a queued call carrying copies, so the clock never
// waits on a repaint. The context outlives the clock: the window ends the
// field before it goes, and calls still queued then are dropped with it.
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
    template <typename Call>
    void queue(Call call);

    QObject* m_context;
    MatchClockView& m_view;
};
