#pragma once

#include "fcs/core/FieldCommand.h"
#include "fcs/core/FieldSnapshot.h"

#include <vector>

// E-Stop All as the commands that carry it out, from one reading of the field:
// every linked robot not stopped yet gets its stop (the last one ends the
// match "Halted"), then Stop All, which ends whatever none of them ended and
// which the field ignores once the match is over. The cause is what the
// field says of the stops: the referee's E-Stop All, or the field's own halt. A position's stop changes
// no other position, so one reading serves all four.
inline std::vector<FieldCommand> EStopAllCommands(const FieldSnapshot& field, StopCause cause)
{
    std::vector<FieldCommand> stops;
    for (int t = 0; t < 4; ++t) {
        const PositionSnapshot& position = field.positions[static_cast<size_t>(t)];
        if (position.connected && !position.eStop)
            stops.push_back(FieldCommand::eStop(t, cause));
    }
    stops.push_back(FieldCommand::stopAll(cause));
    return stops;
}
