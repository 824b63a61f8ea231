#include "fcs/field/FieldLoopNotifier.h"

#include "fcs/field/FieldCommandQueue.h"
#include "fcs/field/FieldLoop.h"

#include <QSocketNotifier>
#include <QThread>

FieldLoopNotifier::FieldLoopNotifier(FieldLoop& loop, FieldCommandQueue& commands, QObject* parent)
    : QObject(parent), m_loop(loop), m_commands(commands)
{
    if (!m_timer.valid() || !m_wake.valid())
        return;
    m_timerNotifier = std::make_unique<QSocketNotifier>(m_timer.fd(), QSocketNotifier::Read);
    m_timerNotifier->setEnabled(false);
    m_wakeNotifier = std::make_unique<QSocketNotifier>(m_wake.fd(), QSocketNotifier::Read);
    connect(m_timerNotifier.get(), &QSocketNotifier::activated, this, [this] { onTimer(); });
    connect(m_wakeNotifier.get(), &QSocketNotifier::activated, this, [this] { onWake(); });
    // Commands are carried out whether or not the ticks run.
    m_commands.setWake([this](bool) {
        if (QThread::currentThread() == thread())
            m_loop.drainCommands();
        else
            m_wake.wake();
    });
}

FieldLoopNotifier::~FieldLoopNotifier()
{
    stop();
    if (m_wakeNotifier)
        m_commands.setWake({});
}

bool FieldLoopNotifier::start()
{
    if (!m_timerNotifier)
        return false;
    // Started again (a new period): the wait ends at the new grid's first deadline.
    m_running = true;
    m_timerNotifier->setEnabled(true);
    arm();
    return true;
}

void FieldLoopNotifier::stop()
{
    if (!m_running)
        return;
    m_running = false;
    // Disabled, not deleted: stop() may be called from a tick the notifier runs.
    m_timerNotifier->setEnabled(false);
    m_timer.disarm();
}

void FieldLoopNotifier::arm()
{
    if (m_running)
        m_timer.armAt(m_loop.nextDeadline());
}

void FieldLoopNotifier::onTimer()
{
    m_timer.take();
    m_loop.step(MonotonicNowNs());
    arm();
}

void FieldLoopNotifier::onWake()
{
    m_wake.take();
    m_loop.drainCommands();
}
