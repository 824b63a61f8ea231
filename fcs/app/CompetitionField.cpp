#include "fcs/app/Competition.h"

#include "fcs/app/CompetitionIds.h"
#include "fcs/app/DebugLog.h"
#include "fcs/app/FieldThread.h"
#include "fcs/app/MatchLog.h"
#include "fcs/app/MatchLogRows.h"
#include "fcs/app/QueuedCall.h"
#include "fcs/app/QueuedClockView.h"
#include "fcs/app/ScheduleHandOver.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/app/ScoringServerLink.h"
#include "fcs/app/TeamLogoFiles.h"
#include "fcs/core/FieldCommand.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/display/TimerDisplay.h"
#include "fcs/field/FieldCommandQueue.h"
#include "fcs/field/ControlStream.h"
#include "fcs/joystick/DriverPoll.h"
#include "fcs/joystick/DriverPollTimer.h"
#include "platform/Clock.h"
#include "fcs/link/LogoStore.h"
#include "fcs/resources/StringTable.h"

#include <QCoreApplication>
#include <QTimer>
#include <utility>

using namespace CompetitionIds;

// The field and the window: where the field runs, and what each asks of the other.

void CCompetition::makeField(MatchClock::Services services, const MatchSettings& settings)
{
    if (!m_fieldThread) {
        m_core = std::make_unique<FieldCore>(m_app, std::move(services), settings, fieldWindow());
        return;
    }
    // The match's clock and the links go before the window too, below the
    // stream that writes the control messages.
    if (!m_fieldThread->askRealtime(FieldThread::kRealtimePriority))
        m_app.debugLog().LogEvent(-1, QStringLiteral("Field loop runs at normal priority (no real-time right)"));
    // Made on its thread, so that the loop's notifier and the links' queued
    // calls belong to that thread's event loop.
    FieldCore::Window window = fieldWindow();
    m_fieldThread->call([&] {
        m_core = std::make_unique<FieldCore>(m_app, std::move(services), settings, std::move(window));
    });
    // The controllers are SDL's and SDL wants this thread: they are read here,
    // just before each write of the control stream, which takes the newest
    // reading. Each read answers the field's watch of this thread, controllers
    // or none.
    const ControlStream* stream = nullptr;
    WindowWatchdog* watchdog = nullptr;
    m_fieldThread->call([&] {
        stream = &m_core->stream();
        watchdog = &m_core->windowWatchdog();
    });
    m_driverPollTimer = new DriverPollTimer(
        [this, watchdog] {
            if (m_driverPoll)
                m_driverPoll->poll();
            watchdog->answered(MonotonicNowNs());
        },
        {[stream](qint64 nowNs) { return stream->nextWriteAfter(nowNs); }, [stream] { return stream->period(); }},
        this);
}

FieldCore::Window CCompetition::fieldWindow()
{
    FieldCore::Window window;
    // The controllers are read here, on the UI thread, before the tick takes their reading.
    if (!m_fieldThread)
        window.beforeTick = [this] {
            if (m_driverPoll)
                m_driverPoll->poll();
        };
    window.changed = [this] { UpdateControls(); };
    window.rowFinished = [this](const FieldSnapshot& field, int position) {
        m_matchLog->WriteMatchLogRow(BuildMatchLogRow(field, position));
    };
    // Rows a refusing folder held back are tried again between matches.
    window.idleTick = [this] { m_matchLog->RetryHeldRows(); };
    window.displayTeamCleared = [this](int position) {
        if (CTimerDisplay* display = timerDisplay())
            display->SetTeam(position, nullptr);
    };
    window.timerLogoStored = [this](int position) { scoringTimerLogoStored(position); };
    // The logo files are the window's: a logo a module served is stored
    // here, never on the field's thread, and the field takes the outcome.
    window.logoFetched = [this](int position, const QString& teamNumber, const QByteArray& bytes) {
        auto stored = std::make_shared<const StoredLogo>(m_logoFiles->storeFetched(bytes, teamNumber));
        fieldCommands().post(FieldCommand::logoStored(position, teamNumber, std::move(stored)));
    };
    window.matchMarked = [this](const MatchMark& mark) {
        if (m_schedule)
            m_schedule->mark(mark);
    };
    window.statusDatagram = [this](const std::shared_ptr<const FieldSnapshot>& field, bool matchEndedThisTick) {
        if (ScoringServerLink* link = m_app.scoringLink())
            link->SendStatusDatagram(*field, matchEndedThisTick);
    };
    if (!m_fieldThread) {
        window.displayOpen = [this] { return timerDisplay() != nullptr; };
        return window;
    }
    // From the field's thread every notification is a queued call into this
    // one; those made on every tick are queued once until they ran.
    window.changed = QueuedCall::once(this, std::move(window.changed));
    window.idleTick = QueuedCall::once(this, std::move(window.idleTick));
    window.rowFinished = QueuedCall::to(this, std::move(window.rowFinished));
    window.displayTeamCleared = QueuedCall::to(this, std::move(window.displayTeamCleared));
    window.timerLogoStored = QueuedCall::to(this, std::move(window.timerLogoStored));
    window.logoFetched = QueuedCall::to(this, std::move(window.logoFetched));
    // One datagram waits at a time, the field as the latest tick left it; a
    // match that ended in a tick it replaced is still told.
    using Datagram = std::tuple<std::shared_ptr<const FieldSnapshot>, bool>;
    window.statusDatagram = QueuedCall::latest(this, std::move(window.statusDatagram),
                                               {[](Datagram& latest, const Datagram& replaced) {
                                                   std::get<1>(latest) = std::get<1>(latest) || std::get<1>(replaced);
                                               }});
    window.matchMarked = QueuedCall::to(this, std::move(window.matchMarked));
    // A team's page redrawn is always counted: the display, opened or not,
    // draws what the latest snapshot holds.
    window.displayOpen = [] { return true; };
    return window;
}

void CCompetition::queueScoringHooks(MatchClock::Services& services)
{
    // Whether integration is on is read where the tick asks (the link keeps
    // it for any thread), so that no datagram is made and queued without it;
    // the link tests it again when the datagram reaches the window.
    CTervoFCSApp& app = m_app;
    services.integrationActive = [&app] { return app.integrationActive(); };
    services.uploadPendingMatchLog = QueuedCall::once(this, std::move(services.uploadPendingMatchLog));
    services.matchEnded = QueuedCall::to(this, std::move(services.matchEnded));
}

void CCompetition::onField(const std::function<void()>& work)
{
    if (!m_fieldThread) {
        work();
        return;
    }
    m_fieldThread->call(work);
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void CCompetition::readField(const std::function<void()>& read) const
{
    if (m_fieldThread)
        m_fieldThread->call(read);
    else
        read();
}

QObject* CCompetition::fieldContext() const
{
    return m_fieldThread ? m_fieldThread->context() : nullptr;
}

void CCompetition::endField()
{
    if (!m_fieldThread)
        return;
    // The poll reads the field's stream and answers its watch: it goes first.
    delete std::exchange(m_driverPollTimer, nullptr);
    onField([this] { m_core.reset(); });
    m_fieldThread.reset();
}

void CCompetition::postSettings(const MatchSettings& settings)
{
    fieldCommands().post(
        FieldCommand::settingsChanged(settings, std::make_shared<const Preferences>(m_app.prefs())));
    // The controllers' poll follows the stream's new period by itself.
}

void CCompetition::StartTickTimer()
{
    onField([this] { m_core->startTicks(); });
    if (m_driverPollTimer)
        m_driverPollTimer->start();
}

void CCompetition::StopTickTimer()
{
    if (m_driverPollTimer)
        m_driverPollTimer->stop();
    onField([this] { m_core->stopTicks(); });
}

bool CCompetition::tickRunning() const
{
    bool running = false;
    readField([this, &running] { running = m_core->ticksRunning(); });
    return running;
}

int CCompetition::tickPeriodMs() const
{
    int period = 0;
    readField([this, &period] { period = m_core->tickPeriodMs(); });
    return period;
}

quint64 CCompetition::lateTicks() const
{
    quint64 late = 0;
    readField([this, &late] { late = m_core->lateTicks(); });
    return late;
}

void CCompetition::OnTick()
{
    onField([this] { m_core->runTick(); });
}

void CCompetition::releasePositions()
{
    if (m_released)
        return;
    m_released = true;
    onField([this] { m_core->releasePositions(); });
    // The rows the links' closing wrote, and any a refusing folder held back.
    m_matchLog->FlushHeldRows();
}

bool CCompetition::matchInProgress() const
{
    if (!m_fieldThread)
        return m_core->matchInProgress();
    const MatchPhase phase = m_app.fieldFeed().latest()->phase;
    return phase != MatchPhase::Idle && phase != MatchPhase::MatchOver;
}

void CCompetition::AbortMatch()
{
    onField([this] { m_core->abortMatch(Str(kAborted)); });
}
