#pragma once

#include "fcs/core/CurrentMatch.h"
#include "fcs/core/MatchListSnapshot.h"
#include "fcs/core/MatchMark.h"

class CMatchArray;

// The schedule as the field and its readers take it: plain values copied out
// on the window's thread, and the field's marks carried back in.

// The current match; not loaded when there is none.
CurrentMatch CurrentMatchOf(const CMatchArray& schedule);

// Every match with its teams, type and status, and the current index.
MatchListSnapshot MatchListOf(const CMatchArray& schedule);

// Records the mark on the match it names: the one at its index while that is
// still the same match, otherwise the first of the same number and type (the
// schedule was edited since the match started). False when none is found.
bool MarkMatch(CMatchArray& schedule, const MatchMark& mark);
