/*
 * Builds a FieldSnapshot from the match clock, the four team entries and the drivers' latest
 * reading. ReadField is static and reads nothing but its Inputs. readPosition fills one position
 * and calls ReadResultFigures for the values a result row records. Refresh adds each position's
 * cumulative sent and lost counts to its recent-loss window at nowMs, stamps the percentages, and
 * hands the snapshot to the feed. Read builds and stamps the same way, but adds no sample and
 * publishes nothing.
 */
#include "fcs/app/FieldSnapshotSource.h"

#include "fcs/app/MatchClock.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/joystick/DriverInputsHandOver.h"
#include "fcs/link/TeamEntry.h"
#include "fcs/resources/StringTable.h"

#include <algorithm>

namespace {
using Inputs = FieldSnapshotSource::Inputs;

// Any value outside StatusNone to StatusGood falls back to StatusNone, so no out-of-range enum
// reaches a snapshot.
StatusLevel levelOf(int cached)
{
    // The clock caches 4 until a position was first evaluated.
    return cached >= StatusNone && cached <= StatusGood ? static_cast<StatusLevel>(cached) : StatusNone;
}

// The same reading as the main window's joystick icons.
DriverPresence presenceOf(const DriverInputs* drivers, int driver)
{
    // Having no reading at all and a driver slot with no mapped controller both show as
    // unassigned.
    if (!drivers || !drivers->isMapped(driver))
        return DriverPresence::Unassigned;
    const JoystickState& state = drivers->state(driver);
    // A mapped controller that was not read counts as lost; one that was read is active or idle by
    // its active flag.
    if (state.status == JS_NOT_READ)
        return DriverPresence::Lost;
    return state.active ? DriverPresence::Active : DriverPresence::Idle;
}

PositionSnapshot readPosition(const Inputs& in, const DriverInputs* drivers, int t, bool robotsEnabled)
{
    const TeamEntry& entry = *in.positions[static_cast<size_t>(t)];
    PositionSnapshot p;
    p.team = entry.GetTeamName();
    p.link = static_cast<LinkState>(entry.GetLinkState());
    p.statusText = in.clock.cachedText(t);
    p.statusLevel = levelOf(in.clock.cachedLevel(t));
    p.batteryLevel = entry.GetBatteryLevel();
    p.brickBatteryMv = entry.nxtBatteryMv;
    p.moduleBatteryMv = entry.moduleBatteryMv;
    p.roundTripMs = entry.roundTripMs;
    p.messagesSent = entry.messagesSent;
    p.messagesLost = entry.lostDuringMatch;
    // Derived from the replies asked for and received, not stored on the entry.
    p.messagesUnanswered = MessageFigures::Unanswered(entry.repliesAsked, entry.repliesReceived);
    p.messagesAnswered = entry.repliesThisMatch;
    // Without these arrays, the late and redraw counts keep their defaults.
    if (in.lateMessages)
        p.messagesLate = (*in.lateMessages)[static_cast<size_t>(t)];
    p.moduleResets = entry.moduleResets;
    p.joystickLosses = entry.lostJoysticks;
    p.reconnects = entry.reconnects;
    p.eStop = entry.halted;
    p.stop = in.clock.positionStop(t);
    // Raised by the position's own halt, or by robots being disabled for the whole field.
    p.stopFlag = entry.halted || !robotsEnabled;
    p.program = entry.currentProgram;
    p.programRunning = !entry.currentProgram.isEmpty();
    // Position t owns drivers 2t and 2t+1, so position 1 reads drivers 2 and 3.
    p.drivers = {presenceOf(drivers, 2 * t), presenceOf(drivers, 2 * t + 1)};
    // main window
    p.connected = entry.connected;
    p.heldByOther = entry.heldByOther;
    p.holderAddress = entry.moduleInfo.clientIp;
    p.newLogo = entry.logoWritten;
    p.moduleAddress = entry.moduleAddress;
    p.statusHelp = in.clock.cachedHelp(t);
    p.usbMv = entry.usbMv;
    p.freeFlash = entry.freeFlash;
    p.bluetoothAddress = entry.btAddress;
    p.bluetoothSignal = entry.btSignal;
    p.lastError = entry.moduleInfo.lastError;
    p.useDefaultLogo = entry.useDefaultLogo;
    // Filled through the public helper, so a snapshot and a direct caller of ReadResultFigures
    // read the same values.
    FieldSnapshotSource::ReadResultFigures(entry, p);
    if (in.teamRedraws)
        p.teamRedraws = (*in.teamRedraws)[static_cast<size_t>(t)];
    return p;
}
}

void FieldSnapshotSource::ReadResultFigures(const TeamEntry& entry, PositionSnapshot& p)
{
    p.teamNumber = entry.GetTeamNumber();
    p.moduleName = entry.moduleName;
    p.logoOnTimer = entry.logoOnTimer;
    p.teleopProgram = entry.teleopProgram;
    p.autonomousProgram = entry.autonomousProgram;
    p.moduleVersion = entry.moduleInfo.version;
    p.notes = entry.notes;
    p.protocolMajor = entry.protocolMajor;
    p.protocolMinor = entry.protocolMinor;
    p.firmwareMajor = entry.firmwareMajor;
    p.firmwareMinor = entry.firmwareMinor;
    MatchFigures& f = p.figures;
    f.messagesReceived = entry.receivedDuringMatch;
    f.startBrickMv = entry.startNxtMv;
    f.startModuleMv = entry.startModuleMv;
    f.startTotal = entry.startTotal;
    f.endBrickMv = entry.endNxtMv;
    f.endModuleMv = entry.endModuleMv;
    f.endTotal = entry.endTotal;
    f.counterStart = entry.counterStart;
    f.counterEnd = entry.counterEnd;
    f.moduleCounters = entry.moduleInfo.counters;
    f.voltage16 = entry.moduleInfo.voltage16;
    f.voltage17 = entry.moduleInfo.voltage17;
}

FieldSnapshotSource::FieldSnapshotSource(Inputs inputs, FieldSnapshotFeed& feed)
    : m_inputs(inputs), m_feed(feed)
{
}

bool FieldSnapshotSource::Refresh()
{
    // Samples are added only here, so Read leaves the recent-loss windows untouched.
    FieldSnapshot field = ReadField(m_inputs);
    if (m_inputs.nowMs) {
        const qint32 now = m_inputs.nowMs();
        for (size_t t = 0; t < 4; ++t)
            m_recentLoss[t].add(now, field.positions[t].messagesSent, field.positions[t].messagesLost);
    }
    // Stamped even when nowMs is absent, in which case the windows never received a sample.
    stampRecentLoss(field);
    return m_feed.publish(std::move(field));
}

FieldSnapshot FieldSnapshotSource::Read() const
{
    FieldSnapshot field = ReadField(m_inputs);
    stampRecentLoss(field);
    return field;
}

void FieldSnapshotSource::stampRecentLoss(FieldSnapshot& field) const
{
    for (size_t t = 0; t < 4; ++t)
        field.positions[t].recentLossPercent = m_recentLoss[t].percent();
}

FieldSnapshot FieldSnapshotSource::ReadField(const Inputs& in)
{
    FieldSnapshot s;
    s.phase = in.clock.phase();
    s.modeText = Str(in.clock.modeTextId());
    // Clamped at zero for display; clockReadingMs below keeps the raw reading, which can be
    // negative.
    s.timeLeftMs = std::max<qint32>(0, in.clock.timeShown());
    s.clockStyle = in.clock.timerStyle();
    s.inEndGame = in.clock.inEndGame();
    const CurrentMatch& current = in.clock.currentMatch();
    if (current.loaded())
        s.matchNumber = current.number;
    s.clockReadingMs = in.clock.timeShown();
    const auto& indicators = in.clock.indicators();
    // indicators() is read by index as end game, teleop, then autonomous.
    s.endGameIndicator = indicators[0];
    s.teleopIndicator = indicators[1];
    s.autonomousIndicator = indicators[2];
    // The main window's caption of the current match: "Match 12" or "No Active Match".
    s.matchCaption = current.loaded() ? FormatMessage(212, {current.number}) : Str(213);
    // Without a loaded match the type is 0 and matchNumber keeps its default.
    s.matchType = current.loaded() ? current.type : 0;
    s.matchRecord = in.clock.matchLogRecord();
    // Taken from the fields filled so far, so all four positions share one enabled state.
    const bool enabled = s.robotsEnabled();
    // One reading for the four positions, so one snapshot shows one poll.
    const DriverInputs reading = in.drivers ? in.drivers->latest() : DriverInputs{};
    // Points at the local copy, which lives until the loop below has read it.
    const DriverInputs* drivers = in.drivers ? &reading : nullptr;
    for (int t = 0; t < 4; ++t)
        s.positions[static_cast<size_t>(t)] = readPosition(in, drivers, t, enabled);
    // main window
    s.modeColourRole = in.clock.modeColourRole();
    // A halted match does not look like one not yet started.
    s.matchStop = in.clock.matchStop();
    s.haltText = MatchStop::MatchText(in.clock.haltedMatch(), s.matchStop);
    // Only Idle and MatchOver show the halt text with colour role 2; in a running phase the mode
    // text stays.
    if (!s.haltText.isEmpty() && (s.phase == MatchPhase::Idle || s.phase == MatchPhase::MatchOver)) {
        s.modeText = s.haltText;
        s.modeColourRole = 2;
    }
    // The clock's summary goes through the same range check as each position's level.
    s.statusSummary = levelOf(in.clock.TeamStatusSummary());
    s.settings = in.clock.settings();
    return s;
}
