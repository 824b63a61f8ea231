/*
 * Turns per-robot message stamps into pacing figures. Each robot's stamps that fall inside the
 * window are walked in order, and each consecutive pair gives an interval in ms. The distance of
 * that interval from the period is collected, and the gap is also counted in periods. Median, 99th
 * percentile and maximum are then taken over all robots' distances together.
 */
#include "tools/bench/PacingFigures.h"

#include <algorithm>
#include <cmath>

namespace {

// Nearest-rank percentile on a sorted copy: 1-based rank ceil(p·n), clamped to the last element;
// e.g. n=4, p=0.5 gives rank 2, the second smallest, and p=0.99 gives rank 4, the largest. Empty
// input gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

} // namespace

PacingFigures PacingFigures::Of(const std::vector<std::vector<std::int64_t>>& robots, double periodMs,
                                std::int64_t fromNs, std::int64_t toNs)
{
    PacingFigures figures;
    std::vector<double> deviations;
    double intervalSum = 0;
    for (const std::vector<std::int64_t>& times : robots) {
        // -1 marks that no stamp of this robot has been counted yet, so its first stamp in the
        // window adds a message but no interval.
        std::int64_t previous = -1;
        for (std::int64_t at : times) {
            if (at < fromNs || at > toNs)
                continue;
            ++figures.messages;
            if (previous >= 0) {
                const double interval = static_cast<double>(at - previous) / 1e6;
                deviations.push_back(std::abs(interval - periodMs));
                intervalSum += interval;
                const double periods = interval / periodMs;
                figures.longestGapPeriods = std::max(figures.longestGapPeriods, periods);
                // Only gaps above 1.5 periods count as missed: at period 10 ms a 25 ms gap is 2.5
                // periods, lround gives 3, so 2 are missed.
                if (periods > 1.5)
                    figures.missing += static_cast<int>(std::lround(periods)) - 1;
            }
            previous = at;
        }
    }
    if (!deviations.empty())
        figures.meanIntervalMs = intervalSum / static_cast<double>(deviations.size());
    figures.medianMs = percentile(deviations, 0.5);
    figures.p99Ms = percentile(deviations, 0.99);
    figures.maxMs = deviations.empty() ? 0 : *std::max_element(deviations.begin(), deviations.end());
    return figures;
}
