/*
 * Runs one match on a timer as a phase machine over the four team positions. Each OnTick takes one
 * driver reading and works out the clock and the period indicators for the phase. It then ends the
 * running period once its time is up and shows the results, and does the phase's work: idle
 * discovery and status polling, control messages, or stopping robots. Operator calls (StartMatch,
 * StopMatch, HaltPosition) move the phase and the match record directly. Ticks and calls share the
 * period start, the played time, the stop notes and the cached status levels. A period ends in two
 * steps: Running becomes Ended, and from then on every tick retries stopping all robots until each
 * one agrees.
 */
#include "fcs/app/MatchClock.h"

#include "fcs/app/LogSink.h"
#include "fcs/app/MatchClockView.h"
#include "fcs/app/ModuleNameClash.h"
#include "fcs/joystick/DriverInputsHandOver.h"
#include "fcs/link/TeamEntry.h"
#include "fcs/link/StatusHelp.h"
#include "fcs/resources/StringTable.h"
#include "platform/Clock.h"
#include "platform/WallClock.h"

#include <algorithm>

namespace {
// Cue names by string number.
constexpr int kCueCharge = 105;
constexpr int kCue3Bells = 106;
constexpr int kCueEndMatch = 107;
constexpr int kCueFoghorn = 108;
constexpr int kCueEndAuton = 190;
constexpr int kCueWarnEom = 277;

// A robot that should be linked in a period but has not replied for longer than this is E-Stopped
// by runningService.
constexpr qint32 kAutoEStopSilenceMs = 121000;
constexpr qint32 kReconnectIntervalMs = 1000;
constexpr qint32 kIdleConnectIntervalMs = 5000;
constexpr qint32 kDiscoveryNudgeMs = 10000;
constexpr qint32 kMatchOverShowMs = 5000;
constexpr int kDisabledStatus = 2106; // "**Disabled**"

// Whole minutes and seconds, for example 135 gives "02:15".
QString minutesSeconds(int seconds)
{
    return QString::asprintf("%02d:%02d", seconds / 60, seconds % 60);
}
}

// Every positions pointer must already point to an entry, since ClearEStops dereferences all four.
// Starting the nudge time at now delays the first discovery refresh by kDiscoveryNudgeMs.
MatchClock::MatchClock(Services services, const MatchSettings& settings)
    : m_s(std::move(services)), m_settings(settings), m_match(m_s.matchMarked)
{
    m_lastDiscoveryNudge = m_s.clock.nowMs();
    ClearEStops();
}

void MatchClock::playCue(int id)
{
    // An empty callback or id -1 plays nothing.
    if (m_s.playCue && id != -1)
        m_s.playCue(id);
}

void MatchClock::OnTick()
{
    const qint32 now = m_s.clock.nowMs();
    // One reading of the drivers serves the whole tick: the icons, the control
    // messages and the lost count never mix two polls.
    DriverInputs reading = m_s.drivers ? m_s.drivers->latest() : DriverInputs{};
    // A reading from before a stall of the poll says nothing of the sticks now.
    if (m_s.drivers && m_driversStale && m_driversStale(reading))
        reading.markNotRead();
    const DriverInputs* drivers = m_s.drivers ? &reading : nullptr;
    m_s.log.LogTick(-1, QStringLiteral("Timer Tick"));

    // Display values by phase.
    qint32 timeShown = 0;
    TimerStyle style = TimerStyle::Neutral;
    PeriodIndicator autonomous = m_settings.autonomousEnabled ? PeriodIndicator::Pending
                                                              : PeriodIndicator::Disabled;
    PeriodIndicator teleop = m_settings.teleopEnabled ? PeriodIndicator::Pending
                                                      : PeriodIndicator::Disabled;
    PeriodIndicator endGame = m_settings.warningConfigured() ? PeriodIndicator::Pending
                                                             : PeriodIndicator::Disabled;
    bool matchEndedThisTick = false;

    // Only Idle clears the flag here, so after an end game it stays set through the Ended and
    // MatchOver phases until Idle or clearEndGame.
    if (m_phase == MatchPhase::Idle)
        m_inEndGame = false;

    // These values only mean something in the Running phases. For example, a 120 s tele-op at
    // 90500 ms elapsed leaves 29500 ms.
    const qint32 periodElapsed = now - m_periodStart;
    const qint32 remaining = m_periodSeconds * 1000 - periodElapsed;

    switch (m_phase) {
    case MatchPhase::AutonomousStarting:
        timeShown = m_settings.autonomousSeconds * 1000;
        style = TimerStyle::Autonomous;
        autonomous = PeriodIndicator::Running;
        break;
    case MatchPhase::AutonomousRunning:
        timeShown = remaining;
        style = TimerStyle::Autonomous;
        autonomous = PeriodIndicator::Running;
        break;
    case MatchPhase::TeleopStarting:
        timeShown = m_settings.teleopSeconds * 1000;
        style = TimerStyle::Teleop;
        teleop = PeriodIndicator::Running;
        break;
    case MatchPhase::TeleopRunning:
        timeShown = remaining;
        teleop = PeriodIndicator::Running;
        // With a 30 s warning, the style turns to EndGame once remaining drops below 30000 ms.
        if (m_settings.warningConfigured() && remaining < m_settings.warningSeconds * 1000) {
            style = TimerStyle::EndGame;
            endGame = PeriodIndicator::Running;
            m_inEndGame = true;
        } else {
            style = TimerStyle::Teleop;
        }
        break;
    case MatchPhase::Idle:
    case MatchPhase::Waiting:
    case MatchPhase::MatchOver:
        // m_matchOverUntil is set when a period ends, so for five seconds the clock shows 0. After
        // autonomous this falls into the else branch while Waiting, with the autonomous style and
        // tele-op marked next.
        if (now < m_matchOverUntil) {
            // The period that just ended stays on the clock at 0 for a few seconds.
            if (m_phase != MatchPhase::Waiting && m_settings.teleopEnabled) {
                style = m_settings.warningConfigured() ? TimerStyle::EndGame : TimerStyle::Teleop;
            } else {
                style = TimerStyle::Autonomous;
                teleop = PeriodIndicator::Next;
            }
        } else if (m_phase != MatchPhase::Waiting && m_settings.autonomousEnabled) {
            timeShown = m_settings.autonomousSeconds * 1000;
            style = TimerStyle::Autonomous;
            autonomous = PeriodIndicator::Next;
        } else if (m_settings.teleopEnabled) {
            timeShown = m_settings.teleopSeconds * 1000;
            style = TimerStyle::Teleop;
            teleop = PeriodIndicator::Next;
        }
        break;
    case MatchPhase::AutonomousEnded:
    case MatchPhase::TeleopEnded:
        break;
    }

    // End of the running period.
    if (m_phase == MatchPhase::AutonomousRunning || m_phase == MatchPhase::TeleopRunning) {
        // warningAt > 0 keeps the cue to one per period: after it has played
        // (warningAt 0), a slightly negative remaining time must not replay it.
        if (m_settings.endOfMatchWarning && m_phase == MatchPhase::TeleopRunning && m_warningAt > 0
            && m_warningAt < m_periodSeconds * 1000 && remaining < m_warningAt) {
            m_warningAt = 0;
            playCue(kCueWarnEom);
        }
        // Whole seconds are compared. In a 15 s period, 14999 ms elapsed gives 14 and keeps
        // running, while 15000 gives 15 and ends the period.
        if (periodElapsed / 1000 >= m_periodSeconds) {
            // The end-of-autonomous cue plays only when a tele-op follows; otherwise the
            // autonomous end is the end of the match.
            playCue(m_phase == MatchPhase::AutonomousRunning && m_settings.teleopEnabled
                        ? kCueEndAuton
                        : kCueEndMatch);
            m_s.log.LogEvent(-1, QStringLiteral("Match Complete"));
            // This moves Running to Ended and returns false. The phase action below then sees
            // Ended in this same tick and begins stopping the robots.
            EndPeriod();
            m_matchOverUntil = now + kMatchOverShowMs;
        }
    }

    m_timeShown = timeShown;
    m_timerStyle = style;
    m_indicators = {endGame, teleop, autonomous};
    m_s.view.showTime(timeShown, style);
    m_s.view.showIndicators(endGame, teleop, autonomous);

    if (drivers) {
        for (int d = 0; d < DriverInputs::kDrivers; ++d) {
            const JoystickState& state = drivers->state(d);
            int dialogState = -1;
            // dialogState is 1 for an active read stick, 0 for an inactive read one, 3 for a stick
            // not read, and -1 otherwise. An unmapped stick or a -1 is displayed as 2.
            if (state.status == JS_READ)
                dialogState = state.active ? 1 : 0;
            else if (state.status == JS_NOT_READ)
                dialogState = 3;
            const int displayState = (!drivers->isMapped(d) || dialogState == -1) ? 2 : dialogState;
            m_s.view.showJoystickIcon(d, dialogState, displayState);
        }
    }

    // Phase action.
    switch (m_phase) {
    case MatchPhase::Idle:
        if (m_s.uploadPendingMatchLog)
            m_s.uploadPendingMatchLog();
        idleServiceAll(drivers);
        // In a tele-op-only match, non-halted positions are prepared for tele-op on every idle
        // tick ahead of the start.
        if (m_settings.teleopEnabled && !m_settings.autonomousEnabled) {
            for (int t = 0; t < 4; ++t)
                if (!entry(t).halted)
                    entry(t).PrepareTeleop();
        }
        break;
    case MatchPhase::AutonomousStarting:
        // The first tick of a period sends stop flag 1, and the next one switches to Running and
        // sends 0.
        sendControlMessages(1, drivers);
        m_phase = MatchPhase::AutonomousRunning;
        break;
    case MatchPhase::AutonomousRunning:
    case MatchPhase::TeleopRunning:
        sendControlMessages(0, drivers);
        runningService();
        break;
    case MatchPhase::AutonomousEnded:
    case MatchPhase::TeleopEnded:
        // Short-circuit: EndPeriod runs only once every robot agrees to stop. Until then the phase
        // stays Ended and the stop is retried on each tick.
        if (stopAllRobots() && EndPeriod())
            matchEndedThisTick = true;
        break;
    case MatchPhase::Waiting: {
        // With a pause set, Waiting holds until StartMatch. Without one, tele-op starts on the
        // first tick on which every non-halted position's PrepareTeleop returns true, and every
        // such position is asked each tick.
        bool ready = !m_settings.pauseBetweenPeriods;
        if (ready) {
            for (int t = 0; t < 4; ++t)
                if (!entry(t).halted && !entry(t).PrepareTeleop())
                    ready = false;
        }
        if (ready) {
            StartTeleop();
        } else {
            if (m_s.uploadPendingMatchLog)
                m_s.uploadPendingMatchLog();
            idleServiceAll(drivers);
        }
        break;
    }
    case MatchPhase::TeleopStarting:
        sendControlMessages(1, drivers);
        m_phase = MatchPhase::TeleopRunning;
        break;
    case MatchPhase::MatchOver:
        if (m_s.uploadPendingMatchLog)
            m_s.uploadPendingMatchLog();
        idleServiceAll(drivers);
        break;
    }

    // The report goes out only with a callback present, integration active and a match loaded.
    if (m_s.sendStatusDatagram && m_s.integrationActive && m_s.integrationActive() && currentMatch().loaded()) {
        TickReport report;
        report.phase = m_phase;
        report.inEndGame = m_inEndGame;
        report.matchEndedThisTick = matchEndedThisTick;
        report.timeShown = timeShown;
        for (int t = 0; t < 4; ++t) {
            report.halted[static_cast<size_t>(t)] = entry(t).halted;
            report.levels[static_cast<size_t>(t)] = m_levels[static_cast<size_t>(t)];
        }
        m_s.sendStatusDatagram(report);
    }
}

bool MatchClock::stopAllRobots()
{
    // Every position is asked, even after one has answered false.
    bool allStopped = true;
    for (int t = 0; t < 4; ++t)
        if (!entry(t).StopRobot(m_autonomousFlag))
            allStopped = false;
    return allStopped;
}

void MatchClock::sendControlMessages(int stopFlag, const DriverInputs* drivers)
{
    for (int t = 0; t < 4; ++t) {
        TeamEntry& position = entry(t);
        // A halted position always gets stop 1. Joystick states go only to unstopped positions in
        // TeleopRunning, and position t takes driver states 2t and 2t+1.
        const int stop = position.halted ? 1 : stopFlag;
        if (stop == 0 && drivers && m_phase == MatchPhase::TeleopRunning) {
            position.QueueControlMessage(&drivers->state(2 * t), &drivers->state(2 * t + 1), m_autonomousFlag,
                                         stop);
        } else {
            position.QueueControlMessage(nullptr, nullptr, m_autonomousFlag, stop);
        }
    }
}

void MatchClock::StartMatch(const StartRequest& request)
{
    m_s.log.LogEvent(-1, QStringLiteral("Start Match Requested"));
    if (m_settings.teleopEnabled)
        m_s.log.LogEvent(-1, QStringLiteral("Teleop: ") + minutesSeconds(m_settings.teleopSeconds));
    if (m_settings.autonomousEnabled)
        m_s.log.LogEvent(-1, QStringLiteral("Autonomous: ")
                                 + minutesSeconds(m_settings.autonomousSeconds));

    if (request.teamsEdited) {
        // The window recorded them against the schedule before the start
        // came, and handed over the match they play as the current one.
        const std::array<QString, 4>& teams = request.teams;
        m_s.log.LogEvent(-1, QStringLiteral("Modified match: %1,%2 vs %3,%4")
                                 .arg(teams[0], teams[1], teams[2], teams[3]));
        m_s.view.refreshMatchCaptions();
    }

    // Summary 1 and 2 are logged, and 3 starts silently. Any other value, 0 included, needs
    // withoutTeams from the window or the start is dropped here, before any state changes.
    switch (m_summary) {
    case 1: m_s.log.LogEvent(-1, QStringLiteral("Some Teams had Errors")); break;
    case 2: m_s.log.LogEvent(-1, QStringLiteral("Some Teams had Warnings")); break;
    case 3: break;
    default:
        // The window asked; a match without teams starts only on its Ok.
        if (!request.withoutTeams) {
            m_s.log.LogEvent(-1, QStringLiteral("Start without teams not confirmed"));
            return;
        }
        break;
    }

    // Only a start from Idle opens a new match record and clears the stop notes and the played
    // time. A start from Waiting keeps them.
    if (m_phase == MatchPhase::Idle) {
        m_record.startTime = m_s.wallClock.now().toSecsSinceEpoch();
        m_record.teleopText = m_settings.teleopEnabled ? minutesSeconds(m_settings.teleopSeconds)
                                                       : Str(268);
        m_record.autonomousText = m_settings.autonomousEnabled
                                      ? minutesSeconds(m_settings.autonomousSeconds)
                                      : Str(269);
        m_match.start();
        if (currentMatch().loaded())
            m_record.matchName = currentMatch().number;
        m_record.replay = request.replay;
        m_record.haltText.clear();
        m_stops = {};
        m_matchStop = {};
        m_haltedMatch.clear();
        m_playedMs = 0;
        for (int t = 0; t < 4; ++t) {
            // Positions without a team get statsState 0, so FinishMatch skips their stats.
            if (!entry(t).GetTeamName().isEmpty())
                entry(t).BeginMatchStats();
            else
                entry(t).statsState = 0;
        }
    }

    // The latch is set on every start, tele-op from Waiting included, and is released only by
    // StopMatch.
    for (int t = 0; t < 4; ++t)
        entry(t).SetBatteryLatch(true);

    // From Idle, autonomous goes first when enabled. In any other phase than Idle or Waiting, the
    // call only logs and sets latches. With both periods disabled, the record is opened but no
    // period starts.
    if (m_phase == MatchPhase::Idle) {
        if (m_settings.autonomousEnabled)
            StartAutonomous();
        else if (m_settings.teleopEnabled)
            StartTeleop();
    } else if (m_phase == MatchPhase::Waiting) {
        if (m_settings.teleopEnabled)
            StartTeleop();
    }
}

void MatchClock::StartAutonomous()
{
    playCue(kCueCharge);
    m_s.log.LogEvent(-1, QStringLiteral("Start Autonomous mode"));
    m_periodStart = m_s.clock.nowMs();
    m_autonomousFlag = 1;
    m_periodSeconds = m_settings.autonomousSeconds;
    m_phase = MatchPhase::AutonomousStarting;
    for (int t = 0; t < 4; ++t) {
        // Counting the silence from the period start keeps a robot with an old reply from being
        // auto E-Stopped at once.
        entry(t).lastReply = m_periodStart;
        // A robot linked at the start is brought back whenever it drops.
        entry(t).connectedAtTeleopStart = entry(t).connected;
        entry(t).nextConnectTry = m_periodStart;
    }
}

void MatchClock::StartTeleop()
{
    m_s.log.LogEvent(-1, QStringLiteral("Start Teleop mode"));
    playCue(m_settings.autonomousEnabled ? kCue3Bells : kCueCharge);
    m_periodStart = m_s.clock.nowMs();
    m_periodSeconds = m_settings.teleopSeconds;
    m_warningAt = m_settings.warningSeconds * 1000;
    m_autonomousFlag = 0;
    m_phase = MatchPhase::TeleopStarting;
    for (int t = 0; t < 4; ++t) {
        TeamEntry& position = entry(t);
        // The lost-joystick count survives into tele-op only while a stick is still lost.
        if (!position.joystickLost)
            position.lostJoysticks = 0;
        // One that dropped in autonomous is still brought back.
        position.connectedAtTeleopStart = position.connected || position.connectedAtTeleopStart;
        position.nextConnectTry = m_periodStart;
        position.lastReply = m_periodStart;
    }
}

// Returns true only when the match has finished. Running or Starting phases become Ended, an Ended
// autonomous with tele-op to follow becomes Waiting, and every other case ends and finishes the
// match.
bool MatchClock::EndPeriod()
{
    switch (m_phase) {
    case MatchPhase::AutonomousStarting:
    case MatchPhase::AutonomousRunning:
        m_phase = MatchPhase::AutonomousEnded;
        return false;
    case MatchPhase::TeleopStarting:
    case MatchPhase::TeleopRunning:
        m_phase = MatchPhase::TeleopEnded;
        return false;
    case MatchPhase::AutonomousEnded:
        // Autonomous ran its full length, so this becomes the played time that matchTimeMs adds
        // tele-op to.
        m_playedMs = m_periodSeconds * 1000;
        if (m_settings.teleopEnabled) {
            m_phase = MatchPhase::Waiting;
            // An E-Stop in autonomous stops the robot for that period only.
            ClearEStops();
            return false;
        }
        EndMatch();
        ClearEStops();
        FinishMatch();
        return true;
    default:
        ClearEStops();
        EndMatch();
        FinishMatch();
        return true;
    }
}

void MatchClock::EndMatch()
{
    m_s.log.LogEvent(-1, QStringLiteral("End match"));
    QString caption;
    // Without a loaded match, the caption is a plain string and no schedule mark is sent.
    if (const CurrentMatch& played = matchInPlay(); played.loaded()) {
        caption = FormatMessage(205, {played.number});
        markMatchInPlay(MatchMark::Played);
        m_record.statusText = Str(263);
    } else {
        caption = Str(206);
    }
    m_s.view.showMatchCaption(caption);
    if (m_s.matchEnded)
        m_s.matchEnded();
}

void MatchClock::FinishMatch()
{
    // With autonomous enabled the match returns straight to Idle. A tele-op-only match stays in
    // MatchOver until returnToIdle.
    m_phase = m_settings.autonomousEnabled ? MatchPhase::Idle : MatchPhase::MatchOver;
    for (int t = 0; t < 4; ++t) {
        entry(t).connectedAtTeleopStart = false;
        if (entry(t).statsState == 1)
            entry(t).FinishMatchStats();
    }
    // In MatchOver, each position records whether it was still linked when the match ended.
    if (m_phase == MatchPhase::MatchOver)
        for (int t = 0; t < 4; ++t)
            entry(t).matchOver = entry(t).connected;
}

void MatchClock::ClearEStops()
{
    for (int t = 0; t < 4; ++t)
        entry(t).halted = false;
}

void MatchClock::StopMatch(StopCause cause)
{
    m_s.log.LogEvent(-1, QStringLiteral("Stop Match Requested"));
    // The stop is recorded only during a match. The cue, the robot stops, the mark and the finish
    // happen in any phase.
    if (inMatch()) {
        m_matchStop = {cause, matchTimeMs(), false};
        m_haltedMatch = matchInPlay().loaded() ? matchInPlay().number : QString();
        m_record.haltText = MatchStop::MatchText(m_haltedMatch, m_matchStop);
        m_s.log.LogEvent(-1, m_record.haltText);
    }
    playCue(kCueFoghorn);
    // Unlike stopAllRobots, StopRobot's answers are not waited for here.
    for (int t = 0; t < 4; ++t)
        entry(t).StopRobot(m_autonomousFlag);
    ClearEStops();
    markMatchInPlay(MatchMark::Halted);
    m_record.statusText = Str(264);
    FinishMatch();
    for (int t = 0; t < 4; ++t)
        entry(t).SetBatteryLatch(false);
}

void MatchClock::HaltPosition(int position, StopCause cause)
{
    // Out-of-range positions are ignored.
    if (position < 0 || position > 3)
        return;
    m_s.log.LogEvent(position, QStringLiteral("Halt Requested"));
    // Only the first halt in a match records its cause and time. A repeated halt just sends
    // StopRobot again.
    if (!entry(position).halted) {
        // Stopped in autonomous, a robot drives again in tele-op; stopped in
        // the pause or in tele-op, it stays stopped for the rest of the match.
        const bool autonomous = m_phase == MatchPhase::AutonomousStarting || m_phase == MatchPhase::AutonomousRunning
                                || m_phase == MatchPhase::AutonomousEnded;
        // The third field is set only for a halt in autonomous with tele-op enabled. For example,
        // a halt in AutonomousRunning in an autonomous-only match gets false.
        m_stops[static_cast<size_t>(position)] = {cause, matchTimeMs(), autonomous && m_settings.teleopEnabled};
        const QString said = MatchStop::PositionText(m_stops[static_cast<size_t>(position)]);
        m_s.log.LogEvent(position, said);
        entry(position).notes += said + QStringLiteral(" - ");
    }
    entry(position).halted = true;
    entry(position).StopRobot(m_autonomousFlag);
    // When no linked, unhalted position is left, the whole match is stopped with this position's
    // cause.
    for (int t = 0; t < 4; ++t)
        if (entry(t).connected && !entry(t).halted)
            return;
    StopMatch(cause);
}

qint32 MatchClock::matchTimeMs() const
{
    switch (m_phase) {
    case MatchPhase::AutonomousRunning:
    case MatchPhase::AutonomousEnded:
    case MatchPhase::TeleopRunning:
    case MatchPhase::TeleopEnded:
        // For example, after a 15 s autonomous and 30 s into tele-op this gives 15000 + 30000 =
        // 45000. Past the period's end the elapsed part is clamped, so a 120 s tele-op never adds
        // more than 120000. Starting phases and Waiting return only the time already played.
        return m_playedMs + std::clamp<qint32>(m_s.clock.nowMs() - m_periodStart, 0, m_periodSeconds * 1000);
    default:
        return m_playedMs;
    }
}

void MatchClock::setCurrentMatch(const CurrentMatch& match)
{
    // Another match loaded: the halt of the one before is no longer what the field shows.
    if (m_matchStop.stopped() && !inMatch() && (!match.loaded() || match.number != m_haltedMatch))
        m_matchStop = {};
    m_match.load(match);
}

void MatchClock::runningService()
{
    const qint32 now = m_s.clock.nowMs();
    for (int t = 0; t < 4; ++t) {
        TeamEntry& position = entry(t);
        // Only positions linked at a period start are watched. Halted ones are left alone.
        if (position.connectedAtTeleopStart && !position.halted && !position.connected) {
            if (position.lastReply + kAutoEStopSilenceMs < now) {
                position.notes += QStringLiteral("Auto E-Stop - ");
                m_s.log.LogEvent(t, QStringLiteral("Auto E-Stop"));
                // HaltPosition can stop the whole match when this was the last position still
                // driving.
                HaltPosition(t, StopCause::AutoEStop);
            } else if (position.nextConnectTry < now) {
                // The drop itself was counted by the entry; attempts are not drops.
                position.nextConnectTry = now + kReconnectIntervalMs;
                position.Connect(false);
                ++position.reconnectTries;
            }
        }
        // true marks the status as evaluated in a match.
        refreshStatus(t, true);
    }
}

void MatchClock::idleServiceAll(const DriverInputs* drivers)
{
    for (int t = 0; t < 4; ++t)
        idleService(t, drivers);
}

void MatchClock::idleService(int t, const DriverInputs* drivers)
{
    const qint32 now = m_s.clock.nowMs();
    TeamEntry& position = entry(t);

    // The clash check treats a position as in a match while Waiting or once its statsState is
    // nonzero.
    const ModuleNameClash::Outcome clash =
        m_s.discovery ? ModuleNameClash::Check(position, *m_s.discovery,
                                               m_phase == MatchPhase::Waiting || position.statsState != 0, m_s.log)
                      : ModuleNameClash::Outcome::None;
    if (position.connected) {
        position.PollStatus();
    } else if (m_s.discovery) {
        int index = position.discoveryIndex;
        // A named position without a module looks one up by name. The discovery refresh is nudged
        // at most every kDiscoveryNudgeMs, shared by all four positions.
        if (!position.GetTeamName().isEmpty() && index == -1) {
            if (now - m_lastDiscoveryNudge > kDiscoveryNudgeMs) {
                m_s.discovery->RequestRefresh();
                m_lastDiscoveryNudge = now;
            }
            bool multiple = false;
            index = m_s.discovery->FindByName(position.moduleName, multiple);
            if (multiple)
                position.multipleMatches = true;
        }
        // While the clash outcome is Waiting, no module is assigned.
        if (index >= 0 && clash != ModuleNameClash::Outcome::Waiting) {
            // The multiple-match flag is saved before AssignModule and restored after it.
            const bool multiple = position.multipleMatches;
            position.AssignModule(index);
            position.multipleMatches = multiple;
            m_s.discovery->GetAddresses(index, position.moduleAddress, position.localAddress);
            // A connect attempt happens at most every kIdleConnectIntervalMs. It ends this
            // position's service for the tick, so the joystick count and the status refresh are
            // skipped.
            if (position.autoConnect && position.nextConnectTry <= now) {
                position.nextConnectTry = now + kIdleConnectIntervalMs;
                position.Connect(false);
                return;
            }
            if (position.connected)
                position.PollStatus();
        }
    }

    if (m_phase == MatchPhase::Waiting && !position.halted)
        position.PrepareTeleop();

    // Each idle tick on which either of the position's two sticks is not read adds one to
    // lostJoysticks.
    position.joystickLost = false;
    if (drivers) {
        if (drivers->state(2 * t).status == JS_NOT_READ || drivers->state(2 * t + 1).status == JS_NOT_READ) {
            ++position.lostJoysticks;
            position.joystickLost = true;
        }
    }

    refreshStatus(t, false);
    computeSummary();
}

void MatchClock::refreshStatus(int t, bool inMatch)
{
    TeamEntry& position = entry(t);
    QString text;
    const int level = position.EvaluateStatus(text, inMatch, m_phase);
    // A stopped robot's status says by what and when, in place of the bare mark.
    const StopNote& stop = m_stops[static_cast<size_t>(t)];
    // The replace only acts when the evaluated text contains the disabled string.
    if (position.halted && stop.stopped())
        text.replace(Str(kDisabledStatus), QStringLiteral("**") + MatchStop::PositionText(stop) + QStringLiteral("**"));
    const auto i = static_cast<size_t>(t);
    // The view and the tooltip are updated only when the level or the text changed.
    if (level == m_levels[i] && text == m_texts[i])
        return;
    m_levels[i] = level;
    m_texts[i] = text;
    m_helps[i] = StatusHelp::Tooltip(text);
    m_s.view.showTeamStatus(t, level, text, position.GetBatteryLevel(), position.GetLinkState());
}

void MatchClock::computeSummary()
{
    int summary = 0;
    // Level 1 outranks 2, and 2 outranks 3. For example, levels {3, 2, 0, 4} give 3, then 2, then
    // no change, so the summary is 2.
    for (const int level : m_levels) {
        if (level == 1)
            summary = 1;
        else if (level == 2 && summary != 1)
            summary = 2;
        else if (level == 3 && summary == 0)
            summary = 3;
    }
    m_summary = summary;
}

void MatchClock::returnToIdle()
{
    if (m_phase == MatchPhase::MatchOver)
        m_phase = MatchPhase::Idle;
}

int MatchClock::modeTextId() const
{
    switch (m_phase) {
    case MatchPhase::Idle: return 192;
    case MatchPhase::AutonomousStarting:
    case MatchPhase::AutonomousRunning:
    case MatchPhase::AutonomousEnded: return 195;
    case MatchPhase::Waiting:
        // The Waiting text differs only when both periods are enabled, and modeColourRole keys its
        // caution colour on that text.
        return m_settings.autonomousEnabled && m_settings.teleopEnabled ? 196 : 192;
    case MatchPhase::TeleopStarting:
    case MatchPhase::TeleopRunning:
    case MatchPhase::TeleopEnded: return 194;
    case MatchPhase::MatchOver: return 193;
    }
    return 192;
}

int MatchClock::modeColourRole() const
{
    switch (m_phase) {
    case MatchPhase::Idle: return 0;
    case MatchPhase::Waiting: return modeTextId() == 196 ? 2 : 0;
    case MatchPhase::MatchOver: return 2;
    default: return 3;
    }
}
