#pragma once

#include "fcs/core/CurrentMatch.h"

// What the field asks the window to record of a match in the schedule once
// it is over. It names the match as it was when it started, so the mark
// lands there even when the operator has loaded another match since.
struct MatchMark {
    // The schedule's own status numbers.
    enum Status { Played = 1, Halted = 2 };

    CurrentMatch match;
    Status status = Played;

    bool operator==(const MatchMark&) const = default;
};
