#include "tools/bench/PacingFigures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kMs = 1000000;
constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();

// Stamps (ns) from offsets in ms.
std::vector<std::int64_t> at(const std::vector<double>& ms)
{
    std::vector<std::int64_t> stamps;
    for (double m : ms)
        stamps.push_back(static_cast<std::int64_t>(m * kMs));
    return stamps;
}

struct Case {
    std::string name;
    std::vector<std::vector<std::int64_t>> robots;
    std::int64_t from;
    std::int64_t to;
    double median;
    double max;
    int missing;
    double longestGap;
    std::size_t messages;
};

class PacingFiguresCases : public ::testing::TestWithParam<Case> {};

TEST_P(PacingFiguresCases, DeviationMissingAndGapAsARobotSawThem)
{
    const Case& c = GetParam();
    const PacingFigures f = PacingFigures::Of(c.robots, 10.0, c.from, c.to);
    EXPECT_NEAR(f.medianMs, c.median, 1e-9);
    EXPECT_NEAR(f.maxMs, c.max, 1e-9);
    EXPECT_EQ(f.missing, c.missing);
    EXPECT_NEAR(f.longestGapPeriods, c.longestGap, 1e-9);
    EXPECT_EQ(f.messages, c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, PacingFiguresCases,
    ::testing::Values(
        Case{"Even", {at({0, 10, 20, 30})}, 0, kAll, 0, 0, 0, 1, 4},
        // One period lost: a gap of two periods misses one message, three miss two.
        Case{"OneLost", {at({0, 10, 30, 40})}, 0, kAll, 0, 10, 1, 2, 4},
        Case{"TwoLost", {at({0, 30, 40})}, 0, kAll, 0, 20, 2, 3, 3},
        // A late message and the early one after it: both deviate, nothing is missing.
        Case{"LateThenEarly", {at({0, 14, 20, 30})}, 0, kAll, 4, 4, 0, 1.4, 4},
        // Intervals never span two robots: each robot's own stream is even.
        Case{"TwoRobotsOutOfStep", {at({0, 10, 20}), at({5, 15, 25})}, 0, kAll, 0, 0, 0, 1, 6},
        // Only what lies in the window counts; a gap before it is not this sender's.
        Case{"Window", {at({0, 50, 60, 70, 200})}, 50 * kMs, 70 * kMs, 0, 0, 0, 1, 3},
        Case{"Nothing", {{}}, 0, kAll, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(PacingFigures, NinetyNinthPercentileShowsLateMessagesOnlyWhenMoreThanOneInAHundred)
{
    // 200 intervals, one message 5 ms late (two intervals off by 5 ms): p99 stays 0, max shows it.
    std::vector<double> ms;
    for (int i = 0; i <= 200; ++i)
        ms.push_back(i * 10.0 + (i == 100 ? 5 : 0));
    PacingFigures f = PacingFigures::Of({at(ms)}, 10.0, 0, kAll);
    EXPECT_NEAR(f.p99Ms, 0, 1e-9);
    EXPECT_NEAR(f.maxMs, 5, 1e-9);
    // Three late messages, six intervals off: more than one in a hundred, p99 shows them.
    ms[50] += 5;
    ms[150] += 5;
    f = PacingFigures::Of({at(ms)}, 10.0, 0, kAll);
    EXPECT_NEAR(f.p99Ms, 5, 1e-9);
    EXPECT_NEAR(f.meanIntervalMs, 10, 1e-9);
}

}
