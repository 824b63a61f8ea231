#pragma once

#include <cstdint>
#include <vector>

// How evenly one sender's control messages went out: over the intervals
// between consecutive messages to the same robot, |interval - period|.
struct PacingFigures {
    double medianMs = 0;
    double p99Ms = 0;
    double maxMs = 0;
    // Periods in which a robot got nothing: a gap of k periods (rounded) misses k - 1.
    int missing = 0;
    // The longest gap between two messages to one robot, in periods.
    double longestGapPeriods = 0;
    std::size_t messages = 0;
    // The mean interval: the period the sender actually keeps.
    double meanIntervalMs = 0;

    // Per robot, the stamps (ns) of its messages; only those within [fromNs, toNs] count.
    static PacingFigures Of(const std::vector<std::vector<std::int64_t>>& robots, double periodMs,
                            std::int64_t fromNs, std::int64_t toNs);
};
