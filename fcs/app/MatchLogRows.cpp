/*
 * Copies one position's values and a match record into the flat MatchLogRow that the match log
 * formats. The snapshot overload uses the field's own record; the other overload takes a record
 * from its caller.
 */
#include "fcs/app/MatchLogRows.h"

MatchLogRow BuildMatchLogRow(const FieldSnapshot& field, int position)
{
    // at() throws std::out_of_range for a position outside the snapshot's list, rather than
    // reading past it.
    return BuildMatchLogRow(field.matchRecord, field.positions.at(static_cast<size_t>(position)), position);
}

MatchLogRow BuildMatchLogRow(const MatchLogRecord& record, const PositionSnapshot& p, int position)
{
    const MatchFigures& f = p.figures;
    MatchLogRow row;
    row.record = record;
    row.position = position;
    row.team = p.team;
    row.teleopProgram = p.teleopProgram;
    row.initialProgram = p.autonomousProgram;
    row.protocolMajor = p.protocolMajor;
    row.protocolMinor = p.protocolMinor;
    row.firmwareMajor = p.firmwareMajor;
    row.firmwareMinor = p.firmwareMinor;
    row.moduleVersionText = p.moduleVersion;
    row.notes = p.notes;
    // The formatter reads stats by Stat enumerator index, so this order must follow the
    // enumerators. Each band's end reading comes before its start, which matches CounterEnd0 + 2 *
    // band and CounterStart0 + 2 * band.
    row.stats = {p.messagesSent, p.joystickLosses, f.messagesReceived, p.messagesLost,
                 p.reconnects, f.startBrickMv, f.startModuleMv, f.startTotal, f.endBrickMv,
                 f.endModuleMv, f.endTotal,
                 f.counterEnd[0], f.counterStart[0], f.counterEnd[1], f.counterStart[1],
                 f.counterEnd[2], f.counterStart[2], f.counterEnd[3], f.counterStart[3]};
    // current is read the same way: Counter0 + band for the four module counters, then the two
    // voltages.
    row.current = {f.moduleCounters[0], f.moduleCounters[1], f.moduleCounters[2],
                   f.moduleCounters[3], f.voltage16, f.voltage17};
    return row;
}
