#include "fcs/app/FieldCore.h"

#include "fcs/app/CompetitionIds.h"
#include "fcs/app/MatchClock.h"
#include "fcs/app/StreamDrivers.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/core/EStopAll.h"
#include "fcs/core/FieldCommand.h"
#include "fcs/field/ControlStream.h"
#include "fcs/field/FieldCommandQueue.h"
#include "fcs/field/FieldLoop.h"
#include "fcs/field/FieldLoopThread.h"
#include "fcs/field/LoopFds.h"
#include "fcs/link/TeamEntry.h"
#include "platform/Clock.h"

void FieldCore::setUpStream(const DriverInputsHandOver* drivers)
{
    const qint64 periodNs = m_prefs.tickPeriodNs();
    m_stream = std::make_unique<ControlStream>(MonotonicNowNs, periodNs);
    // On the program's own clock the stream runs on its thread; a test's fake
    // clock steps the tick by hand, and the tick writes each plan at once.
    // When every control message must be answered, the brick's replies pace
    // the messages: a robot gets its next one only once it answered the last,
    // and the replies come back in the order asked, so the messages are
    // written where the replies are read, by the tick, each at once.
    const bool ownThread = dynamic_cast<const SteadyClock*>(&m_app.clock()) != nullptr
                           && m_prefs.joystickReplyRequired == 0;
    for (int t = 0; t < 4; ++t) {
        TeamEntry& entry = *m_entries[static_cast<size_t>(t)];
        m_stream->setOutput(t, &entry.controlOutput());
        entry.planHandOver = [this, t](const ControlPlan& plan) { m_stream->handOver(t, plan); };
        if (!ownThread)
            entry.planWriteNow = [this, t] { return m_stream->writeNow(t, MonotonicNowNs()); };
    }
    // The window answers the watch whenever it reads the controllers, which it
    // does only on the program's clock, with the field on a thread of its own.
    m_watchWindow = dynamic_cast<const SteadyClock*>(&m_app.clock()) != nullptr;
    if (!ownThread)
        return;
    // The stream writes the drivers' newest reading itself.
    if (drivers) {
        m_streamDrivers = std::make_unique<StreamDrivers>(*drivers, m_app.debugLog());
        m_stream->setDrivers(m_streamDrivers.get());
    }
    m_streamCommands = std::make_unique<FieldCommandQueue>();
    m_streamLoop = std::make_unique<FieldLoop>(*m_stream, *m_streamCommands, periodNs, MonotonicNowNs());
    m_streamThread = std::make_unique<FieldLoopThread>(*m_streamLoop, *m_streamCommands);
    // Stops reach the stream's thread at once, and the window's handler as before.
    m_commands->setStopTap([this](const FieldCommand& command) { m_streamCommands->post(command); });
}

void FieldCore::startStream()
{
    if (!m_streamThread)
        return;
    m_streamThread->stop();
    const qint64 periodNs = m_prefs.tickPeriodNs();
    m_stream->setPeriod(periodNs);
    m_streamLoop->setPeriod(periodNs, MonotonicNowNs());
    m_stream->setWriteGrid(m_streamLoop->nextDeadline());
    if (!m_streamThread->start()) {
        m_app.debugLog().LogEvent(-1, QStringLiteral("Control stream thread could not start"));
        return;
    }
    if (!m_streamThread->realtime() && !m_realtimeLogged) {
        m_realtimeLogged = true;
        m_app.debugLog().LogEvent(-1, QStringLiteral("Control stream runs at normal priority (no real-time right)"));
    }
}

void FieldCore::stopStream()
{
    if (m_streamThread)
        m_streamThread->stop();
}

void FieldCore::stopAllOnStream()
{
    // The stream's queue is made once, with the field, and takes posts from any thread.
    if (m_streamCommands)
        m_streamCommands->post(FieldCommand::stopAll());
}

void FieldCore::holdStopped(const FieldCommand& command)
{
    // On its own thread the stream took the stop from the queue already.
    if (m_streamThread || !command.stopsRobots())
        return;
    for (int t = 0; t < 4; ++t)
        if (command.kind == FieldCommand::Kind::StopAll || command.position == t)
            m_stream->hold(t);
}

void FieldCore::haltIfWindowStalled()
{
    m_windowWatchdog.setLimitNs(m_watchWindow ? qint64(m_prefs.windowStallLimitMs) * 1'000'000 : 0);
    const qint64 stallNs = m_windowWatchdog.check(MonotonicNowNs(), matchInProgress());
    if (stallNs == 0)
        return;
    m_app.debugLog().LogEvent(
        -1, QStringLiteral("Window not answering for %1 ms: match halted by the field").arg(stallNs / 1'000'000));
    // As E-Stop All does it: every linked robot's stop, then Stop All for
    // whatever they did not end. Posted on this thread, they are carried out at
    // once, and the stream's thread has its stops before that.
    m_commands->postAll(EStopAllCommands(read(), StopCause::WindowStalled));
}

void FieldCore::collectStream()
{
    if (!m_streamThread)
        return;
    const bool running = CompetitionIds::isRunning(m_clock->phase());
    for (int t = 0; t < 4; ++t) {
        TeamEntry& entry = *m_entries[static_cast<size_t>(t)];
        StreamSeen& seen = m_streamSeen[static_cast<size_t>(t)];
        const ControlStream::Figures figures = m_stream->figures(t);
        entry.messagesSent += static_cast<qint32>(figures.sent - seen.sent);
        entry.lostDuringMatch += static_cast<qint32>(figures.lost - seen.lost);
        if (running)
            m_lateMessages[static_cast<size_t>(t)] += static_cast<qint32>(figures.late - seen.late);
        const bool failed = figures.failed != seen.failed;
        seen.sent = figures.sent;
        seen.lost = figures.lost;
        seen.late = figures.late;
        seen.failed = figures.failed;
        if (failed)
            entry.OnStreamWriteFailed();
        // The tick wrote no control message for the position: neither does the stream.
        if (entry.plansHandedOver == seen.plans)
            m_stream->handOver(t, ControlPlan{});
        seen.plans = entry.plansHandedOver;
    }
}
