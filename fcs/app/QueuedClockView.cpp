#include "fcs/app/QueuedClockView.h"

#include "fcs/app/QueuedCall.h"

#include <QObject>

QueuedClockView::QueuedClockView(QObject& context, MatchClockView& view)
    : m_showTime(QueuedCall::latest(
          &context, std::function<void(qint32, TimerStyle)>([&view](qint32 ms, TimerStyle style) {
              view.showTime(ms, style);
          }))),
      // The captions come at a match's start and end, in the order the clock set them.
      m_showMatchCaption(QueuedCall::to(
          &context, std::function<void(QString)>([&view](const QString& text) { view.showMatchCaption(text); }))),
      m_refreshMatchCaptions(QueuedCall::to(&context, std::function<void()>([&view] { view.refreshMatchCaptions(); })))
{
}

void QueuedClockView::showTime(qint32 ms, TimerStyle style)
{
    m_showTime(ms, style);
}

// Painted from the field's snapshots: nothing to hand over.
void QueuedClockView::showIndicators(PeriodIndicator, PeriodIndicator, PeriodIndicator) {}
void QueuedClockView::showJoystickIcon(int, int, int) {}
void QueuedClockView::showTeamStatus(int, int, const QString&, int, int) {}

void QueuedClockView::showMatchCaption(const QString& text)
{
    m_showMatchCaption(text);
}

void QueuedClockView::refreshMatchCaptions()
{
    m_refreshMatchCaptions();
}
