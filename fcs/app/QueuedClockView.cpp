#include "fcs/app/QueuedClockView.h"

#include "platform/UiQueue.h"

#include <QObject>

QueuedClockView::QueuedClockView(QObject& context, MatchClockView& view) : m_context(&context), m_view(view) {}

template <typename Call>
void QueuedClockView::queue(Call call)
{
    postToUi(m_context, [view = &m_view, call = std::move(call)] { call(*view); });
}

void QueuedClockView::showTime(qint32 ms, TimerStyle style)
{
    queue([ms, style](MatchClockView& view) { view.showTime(ms, style); });
}

void QueuedClockView::showIndicators(PeriodIndicator endGame, PeriodIndicator teleop, PeriodIndicator autonomous)
{
    queue([=](MatchClockView& view) { view.showIndicators(endGame, teleop, autonomous); });
}

void QueuedClockView::showJoystickIcon(int driverPosition, int dialogState, int displayState)
{
    queue([=](MatchClockView& view) { view.showJoystickIcon(driverPosition, dialogState, displayState); });
}

void QueuedClockView::showTeamStatus(int position, int level, const QString& text, int batteryLevel, int linkState)
{
    queue([=](MatchClockView& view) { view.showTeamStatus(position, level, text, batteryLevel, linkState); });
}

void QueuedClockView::showMatchCaption(const QString& text)
{
    queue([text](MatchClockView& view) { view.showMatchCaption(text); });
}

void QueuedClockView::refreshMatchCaptions()
{
    queue([](MatchClockView& view) { view.refreshMatchCaptions(); });
}
