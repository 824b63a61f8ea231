/*
 * Turns successive field snapshots into telemetry rows: event rows for what differs between the
 * previous and the current snapshot, then one sample row per position for each whole second of
 * match time now due. Start resets the clock and the stored state, and Feed returns nothing until
 * Start has been called. Three pieces of state carry from one Feed to the next: the previous
 * snapshot, the time of the next sample, and each position's running counters at its last sample,
 * from which each sample's per-second counts are derived.
 */
#include "fcs/telemetry/TelemetryRecorder.h"

#include <QStringList>
#include <algorithm>

namespace {
constexpr qint32 kSecondMs = 1000;

// Text for a driver's presence moving into or out of Lost. Drivers are numbered from 1, so index 0
// is joystick 1. A move from Lost to Unassigned gives no text.
QString presenceLost(DriverPresence before, DriverPresence now, int driver)
{
    if (now == DriverPresence::Lost && before != DriverPresence::Lost)
        return QStringLiteral("joystick %1 unplugged").arg(driver + 1);
    if (before == DriverPresence::Lost && now != DriverPresence::Lost && now != DriverPresence::Unassigned)
        return QStringLiteral("joystick %1 back").arg(driver + 1);
    return {};
}
}

void TelemetryRecorder::Start(qint32 nowMs)
{
    m_running = true;
    m_startMs = nowMs;
    // Samples start at second 0, so the first Feed after Start always yields one sample per
    // position.
    m_nextSecond = 0;
    // With no previous snapshot, the next Feed has nothing to compare and emits no events.
    m_last.reset();
    m_atSample = {};
}

std::vector<TelemetryRow> TelemetryRecorder::Feed(const FieldSnapshot& field, qint32 nowMs)
{
    std::vector<TelemetryRow> rows;
    if (!m_running)
        return rows;
    // A time before the start counts as 0. Example: Start at 5000 and Feed at 7300 give 2300, so
    // the samples for 0, 1000 and 2000 ms are due, twelve rows, and m_nextSecond becomes 3000.
    const qint32 matchMs = std::max<qint32>(0, nowMs - m_startMs);
    if (m_last)
        addEvents(field, matchMs, rows);
    // A stalled caller still gets one row per second it missed, all showing
    // the field as it is now: the seconds stay countable.
    while (m_nextSecond <= matchMs) {
        for (int t = 0; t < 4; ++t) {
            const auto i = static_cast<size_t>(t);
            const PositionSnapshot& p = field.positions[i];
            TelemetryRow row = rowOf(p, t, field.phase, m_nextSecond);
            // This second's share of the match's running counts. Counts
            // restart with the match; a drop below the last sample starts afresh.
            const Counts now{p.messagesSent, p.messagesLost, p.messagesUnanswered, p.messagesLate};
            Counts& at = m_atSample[i];
            Counts delta{};
            // Example: with sent at 50 at the last sample and 58 now, the row gets 8; if the count
            // fell to 3, the row gets 3. The first sample after Start gets the whole running
            // count, because m_atSample starts at zero. When several seconds are caught up at
            // once, the later rows get zeros, since at already equals now after the first.
            for (size_t k = 0; k < now.size(); ++k) {
                delta[k] = now[k] - (now[k] < at[k] ? 0 : at[k]);
                at[k] = now[k];
            }
            row.sent = delta[0];
            row.lost = delta[1];
            row.unanswered = delta[2];
            row.late = delta[3];
            rows.push_back(std::move(row));
        }
        m_nextSecond += kSecondMs;
    }
    // Stored only after both steps, so the next Feed's events compare against this snapshot.
    m_last = field;
    return rows;
}

// Copies the position's current state. Kind, counters and event text keep TelemetryRow's defaults,
// and the caller sets them.
TelemetryRow TelemetryRecorder::rowOf(const PositionSnapshot& p, int position, MatchPhase phase,
                                      qint32 matchMs) const
{
    TelemetryRow row;
    row.matchMs = matchMs;
    row.phase = phase;
    row.position = position;
    row.team = p.team;
    row.link = p.link;
    row.brickBatteryMv = p.brickBatteryMv;
    row.moduleBatteryMv = p.moduleBatteryMv;
    row.roundTripMs = p.roundTripMs;
    row.stopFlag = p.stopFlag;
    row.programRunning = p.programRunning;
    return row;
}

void TelemetryRecorder::addEvents(const FieldSnapshot& field, qint32 matchMs, std::vector<TelemetryRow>& rows) const
{
    // Precondition: m_last holds a snapshot; Feed calls this only when one is stored.
    const FieldSnapshot& before = *m_last;
    for (int t = 0; t < 4; ++t) {
        const auto i = static_cast<size_t>(t);
        const PositionSnapshot& was = before.positions[i];
        const PositionSnapshot& is = field.positions[i];
        QStringList events;
        // One event for each step the reset counter rose, so two resets between snapshots give two
        // rows; a counter that falls gives none.
        for (qint32 n = was.moduleResets; n < is.moduleResets; ++n)
            events << QStringLiteral("module reset");
        if (was.link != is.link) {
            // A change to Linked reads "link back" after Frozen and "reconnected" otherwise. Any
            // new state other than Linked or Frozen reads "link lost", the exact text the report
            // counts.
            if (is.link == LinkState::Linked)
                events << (was.link == LinkState::Frozen ? QStringLiteral("link back") : QStringLiteral("reconnected"));
            else if (is.link == LinkState::Frozen)
                events << QStringLiteral("link frozen");
            else
                events << QStringLiteral("link lost");
        }
        if (is.eStop != was.eStop) {
            if (is.eStop)
                events << (is.stop.stopped() ? QStringLiteral("E-stop: %1").arg(MatchStop::PositionText(is.stop))
                                             : QStringLiteral("E-stop"));
            // An E-Stop in autonomous lasts for autonomous only: the robot drives in tele-op.
            else if (was.stop.autonomousOnly)
                events << QStringLiteral("E-stop for autonomous ended");
            else
                events << QStringLiteral("E-stop cleared");
        }
        // Left out when the E-stop changed in the same step, so that one cause gives one event,
        // not two.
        if (is.stopFlag != was.stopFlag && is.eStop == was.eStop)
            events << (is.stopFlag ? QStringLiteral("stopped") : QStringLiteral("enabled"));
        if (is.program != was.program) {
            if (!is.program.isEmpty())
                events << QStringLiteral("program %1 started").arg(is.program);
            else
                events << QStringLiteral("program %1 ended").arg(was.program);
        }
        // The status line carries the start failures in its own words.
        if (is.statusLevel == StatusError && is.statusText != was.statusText && !is.statusText.trimmed().isEmpty())
            events << QStringLiteral("error: %1").arg(is.statusText.simplified());
        for (int d = 0; d < 2; ++d) {
            const auto di = static_cast<size_t>(d);
            const QString lost = presenceLost(was.drivers[di], is.drivers[di], d);
            if (!lost.isEmpty())
                events << lost;
        }
        // All of a position's events share this call's match time and keep the order of the checks
        // above.
        for (const QString& text : events) {
            TelemetryRow row = rowOf(is, t, field.phase, matchMs);
            // The team as it was: a reset forgets it.
            if (row.team.isEmpty())
                row.team = was.team;
            row.kind = TelemetryRow::Kind::Event;
            row.event = text;
            rows.push_back(std::move(row));
        }
    }
    // Rows for a phase change come after the events of every position.
    if (field.phase != before.phase) {
        // The mode change belongs to the field; one row names it under every robot.
        for (int t = 0; t < 4; ++t) {
            TelemetryRow row = rowOf(field.positions[static_cast<size_t>(t)], t, field.phase, matchMs);
            row.kind = TelemetryRow::Kind::Event;
            row.event = QStringLiteral("mode %1").arg(TelemetryPhaseName(field.phase));
            rows.push_back(std::move(row));
        }
    }
}
