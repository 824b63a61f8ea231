#include "fcs/app/FieldCore.h"

#include "fcs/app/CompetitionIds.h"
#include "fcs/app/MatchClockView.h"
#include "fcs/app/FieldSnapshotSource.h"
#include "fcs/app/LogSink.h"
#include "fcs/app/TeamLogoFiles.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/core/FieldCommand.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/field/ControlStream.h"
#include "fcs/field/FieldCommandQueue.h"
#include "fcs/field/FieldLoop.h"
#include "fcs/field/FieldLoopNotifier.h"
#include "fcs/field/FieldLoopThread.h"
#include "fcs/field/LoopFds.h"
#include "fcs/joystick/DriverInputs.h"
#include "fcs/link/ModuleDirectory.h"
#include "fcs/link/TeamEntry.h"
#include "platform/Clock.h"

#include <utility>

using CompetitionIds::isRunning;

FieldCore::FieldCore(CTervoFCSApp& app, MatchClock::Services clockServices, const MatchSettings& settings,
                     Window window)
    : m_app(app), m_window(std::move(window)), m_prefs(app.prefs())
{
    for (int t = 0; t < 4; ++t)
        m_entries[static_cast<size_t>(t)] =
            std::make_unique<TeamEntry>(app.clock(), app.debugLog(), m_prefs, t, app.fakeModuleMode());
    const TeamLogoFolders logoFolders = TeamLogoFiles::ProgramFolders(app.folders());
    for (auto& entry : m_entries) {
        // The finder is the positions' directory too: both read the published listings.
        entry->directory = dynamic_cast<const ModuleDirectory*>(app.discovery());
        entry->moduleHttpPort = app.commandLine().moduleHttpPort;
        entry->logoFolders = logoFolders;
    }

    clockServices.positions = {m_entries[0].get(), m_entries[1].get(), m_entries[2].get(), m_entries[3].get()};
    // The datagram is built from the published field, so it waits for the tick's end.
    clockServices.sendStatusDatagram = [this](const TickReport& report) {
        m_datagramDue = true;
        m_datagramMatchEnded = m_datagramMatchEnded || report.matchEndedThisTick;
    };
    clockServices.matchMarked = [this](const MatchMark& mark) {
        if (m_window.matchMarked)
            m_window.matchMarked(mark);
    };
    const DriverInputsHandOver* drivers = clockServices.drivers;
    m_clock = std::make_unique<MatchClock>(std::move(clockServices), settings);
    // On the program's clock the controllers are read on the window's thread,
    // which may stall: a reading the stream would call stale counts as not read.
    if (dynamic_cast<const SteadyClock*>(&app.clock()))
        m_clock->setDriversStale([this](const DriverInputs& reading) {
            return reading.staleAt(MonotonicNowNs(), ControlStream::staleAfterNs(m_prefs.tickPeriodNs()));
        });
    m_snapshots = std::make_unique<FieldSnapshotSource>(
        FieldSnapshotSource::Inputs{*m_clock,
                                    {m_entries[0].get(), m_entries[1].get(), m_entries[2].get(), m_entries[3].get()},
                                    drivers, &m_lateMessages, &m_teamRedraws,
                                    [&app] { return app.clock().nowMs(); }},
        app.fieldFeed());

    for (auto& entry : m_entries) {
        entry->matchLog = [this](TeamEntry& finished) {
            // The row is the field as it stands once the position's figures
            // are final, with all the stream's thread wrote up to now.
            collectStream();
            m_snapshots->Refresh();
            if (m_window.rowFinished)
                m_window.rowFinished(*m_app.fieldFeed().latest(), finished.position);
        };
        // A module page changed what the audience display shows of the team.
        entry->pageHandled = [this](TeamEntry& handled) {
            if (handled.displayDirty && m_window.displayOpen && m_window.displayOpen()) {
                handled.displayDirty = false;
                ++m_teamRedraws[static_cast<size_t>(handled.position)];
                m_snapshots->Refresh(); // the display follows the field at once, not at the next tick
            }
        };
        entry->timerLogoStored = [this](TeamEntry& stored) {
            if (m_window.timerLogoStored)
                m_window.timerLogoStored(stored.position);
        };
        // The logo files are the window's, never this thread's.
        if (m_window.logoFetched)
            entry->logoFetched = [this](TeamEntry& fetched, const QByteArray& bytes) {
                if (m_window.logoFetched)
                    m_window.logoFetched(fetched.position, fetched.GetTeamNumber(), bytes);
            };
    }

    // The tick runs on absolute deadlines of CLOCK_MONOTONIC; the views post commands to it.
    m_commands = std::make_unique<FieldCommandQueue>();
    FieldLoopHandler& handler = *this;
    m_loop = std::make_unique<FieldLoop>(handler, *m_commands, m_prefs.tickPeriodNs(), MonotonicNowNs());
    m_loopHost = std::make_unique<FieldLoopNotifier>(*m_loop, *m_commands);
    setUpStream(drivers);
    // The window's first paint shows this field.
    publish();
}

FieldCore::~FieldCore()
{
    detach();
    releasePositions();
}

void FieldCore::detach()
{
    stopStream();
    m_loopHost->stop();
    for (auto& entry : m_entries) {
        entry->matchLog = nullptr;
        entry->pageHandled = nullptr;
        entry->timerLogoStored = nullptr;
    }
    m_window = {};
}

bool FieldCore::publish()
{
    return m_snapshots->Refresh();
}

FieldSnapshot FieldCore::read() const
{
    return m_snapshots->Read();
}

void FieldCore::startTicks()
{
    m_tickPeriodMs = m_prefs.timerPeriodMs();
    m_loop->setPeriod(m_prefs.tickPeriodNs(), MonotonicNowNs());
    m_stream->setWriteGrid(m_loop->nextDeadline());
    m_loopHost->start();
    startStream();
}

void FieldCore::stopTicks()
{
    stopStream();
    m_loopHost->stop();
}

bool FieldCore::ticksRunning() const
{
    return m_loopHost->running();
}

quint64 FieldCore::lateTicks() const
{
    return m_loop->lateTicks();
}

void FieldCore::apply(const FieldCommand& command)
{
    const int t = command.position;
    const bool named = t >= 0 && t < 4;
    switch (command.kind) {
    case FieldCommand::Kind::Start:
    case FieldCommand::Kind::Continue:
        if (m_clock->phase() == MatchPhase::Idle)
            m_lateMessages = {};
        for (auto& entry : m_entries)
            ++entry->planStart;
        m_clock->StartMatch(command.startRequest);
        break;
    case FieldCommand::Kind::StopAll:
        holdStopped(command);
        // E-Stop All ends with it: the last robot's stop may have ended the match.
        if (matchInProgress())
            m_clock->StopMatch(command.cause);
        break;
    case FieldCommand::Kind::EStop:
        holdStopped(command);
        // The stops of one E-Stop All are posted together: one that comes
        // after the last robot's stop ended the match has nothing to end.
        if (matchInProgress())
            m_clock->HaltPosition(t, command.cause);
        break;
    case FieldCommand::Kind::AssignTeam:
        if (named)
            assignTeam(t, command.text, command.logoShown);
        break;
    case FieldCommand::Kind::AssignModule:
        if (named)
            assignModule(t, command.index);
        break;
    case FieldCommand::Kind::Disconnect:
        if (named)
            disconnectPosition(t);
        break;
    case FieldCommand::Kind::SettingsChanged:
        applySettings(command.settings, command.preferences.get());
        break;
    case FieldCommand::Kind::PreferencesChanged:
        if (command.preferences)
            m_prefs = *command.preferences;
        break;
    case FieldCommand::Kind::Connect:
        if (named)
            connectPosition(command);
        break;
    case FieldCommand::Kind::RemoveAllTeams:
        removeAllTeams();
        break;
    case FieldCommand::Kind::TimerLogo:
        if (named)
            setTimerLogo(t, command.logoShown, command.text);
        break;
    case FieldCommand::Kind::FetchedLogo:
        if (named)
            showFetchedLogo(t, command.text);
        break;
    case FieldCommand::Kind::MatchLoaded:
        m_clock->setCurrentMatch(command.match);
        break;
    case FieldCommand::Kind::LogoStored:
        if (named && command.storedLogo)
            takeStoredLogo(t, command.text, *command.storedLogo);
        break;
    }
}

void FieldCore::applied()
{
    showChanges();
}

void FieldCore::showChanges()
{
    // A changed field goes out as a snapshot, which the window paints when it
    // is published; an unchanged one is painted again for what is not part of it.
    const bool published = publish();
    if (m_datagramDue) {
        m_datagramDue = false;
        const bool ended = std::exchange(m_datagramMatchEnded, false);
        if (m_window.statusDatagram)
            m_window.statusDatagram(m_app.fieldFeed().latest(), ended);
    }
    if (!published && m_window.changed)
        m_window.changed();
}

void FieldCore::tick(int lateTicks)
{
    // A late tick's control messages are late on every link that carries them.
    if (lateTicks > 0 && isRunning(m_clock->phase()) && !streamOnOwnThread())
        for (int t = 0; t < 4; ++t)
            if (m_entries[static_cast<size_t>(t)]->connected)
                m_lateMessages[static_cast<size_t>(t)] += lateTicks;
    haltIfWindowStalled();
    runTick();
}

void FieldCore::runTick()
{
    if (m_window.beforeTick)
        m_window.beforeTick();
    for (auto& entry : m_entries)
        entry->moveUntilMs = m_clock->periodEndMs();
    m_clock->OnTick();
    collectStream();
    if (!matchInProgress() && m_window.idleTick)
        m_window.idleTick();
    showChanges();
}

int FieldCore::carryOutCommands()
{
    return m_loop->drainCommands();
}

void FieldCore::releasePositions()
{
    if (m_released)
        return;
    m_released = true;
    for (auto& entry : m_entries)
        entry->Reset();
}

bool FieldCore::matchInProgress() const
{
    const MatchPhase phase = m_clock->phase();
    return phase != MatchPhase::Idle && phase != MatchPhase::MatchOver;
}

void FieldCore::abortMatch(const QString& statusText)
{
    if (!matchInProgress())
        return;
    m_app.debugLog().LogEvent(-1, QStringLiteral("Match Aborted"));
    // The stops go out before anything else is done.
    for (auto& entry : m_entries)
        entry->StopNow(m_clock->autonomousFlag());
    m_clock->matchLogRecord().statusText = statusText;
    m_clock->markMatchInPlay(MatchMark::Halted);
    // Every position of the match writes its row now, with the figures known
    // at this moment: no module page is asked for on the way out. What the
    // stream's thread wrote up to now is in them.
    collectStream();
    for (auto& entry : m_entries) {
        if (entry->statsState != 1)
            continue;
        entry->TakeFinalReading();
        if (entry->matchLog)
            entry->matchLog(*entry);
    }
}
