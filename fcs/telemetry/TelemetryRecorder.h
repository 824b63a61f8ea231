#pragma once

#include "fcs/core/FieldSnapshot.h"
#include "fcs/telemetry/TelemetryRow.h"

#include <array>
#include <optional>
#include <vector>

// Turns the field's snapshots into telemetry rows: one row a second per
// robot and an event row on every change. Plain class; the caller brings the
// snapshots and the time, and takes the rows elsewhere to be written.
class TelemetryRecorder {
public:
    // A new match starts at nowMs; what came before is forgotten.
    void Start(qint32 nowMs);
    bool running() const { return m_running; }
    void Stop() { m_running = false; }

    // Rows due at nowMs given the field as it is now: events for what changed
    // since the last snapshot, then one sample per robot for every whole
    // second that ended since the last one.
    std::vector<TelemetryRow> Feed(const FieldSnapshot& field, qint32 nowMs);

private:
    TelemetryRow rowOf(const PositionSnapshot& p, int position, MatchPhase phase, qint32 matchMs) const;
    void addEvents(const FieldSnapshot& field, qint32 matchMs, std::vector<TelemetryRow>& rows) const;

    bool m_running = false;
    qint32 m_startMs = 0;
    qint32 m_nextSecond = 0; // the next sample's time into the match
    std::optional<FieldSnapshot> m_last;
    // A position's running counts at the last sample: sent, lost, unanswered, late.
    using Counts = std::array<qint32, 4>;
    std::array<Counts, 4> m_atSample{};
};
