#pragma once

#include "fcs/app/MatchLog.h"
#include "fcs/core/FieldSnapshot.h"

// A position's result row as a field snapshot holds it: the match's record
// and the position's team, programs, versions and figures.
MatchLogRow BuildMatchLogRow(const FieldSnapshot& field, int position);
// The same with a record of its own: a skipped match's rows name that match.
MatchLogRow BuildMatchLogRow(const MatchLogRecord& record, const PositionSnapshot& figures, int position);
