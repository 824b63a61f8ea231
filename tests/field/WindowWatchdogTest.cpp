#include "fcs/field/WindowWatchdog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
constexpr qint64 kMs = 1'000'000;

// The field's tick asks every 10 ms; the window answers when it is not held.
struct Case {
    const char* name;
    qint64 limitMs;
    qint64 matchFromMs, matchUntilMs; // the match runs in [from, until)
    std::vector<std::pair<qint64, qint64>> silentMs; // the window answers every 10 ms outside these
    std::vector<std::pair<qint64, qint64>> fired;    // (tick, stall length) at which the watch fires
};
}

TEST(WindowWatchdog, HaltsOnceAMatchWhoseWindowIsSilentForTheLimit)
{
    const Case cases[] = {
        {"answering", 2000, 0, 10000, {}, {}},
        {"silent 1.9 s", 2000, 0, 10000, {{1000, 2900}}, {}},
        {"silent 2 s", 2000, 0, 10000, {{1000, 5000}}, {{2990, 2000}}},
        {"silent twice in one match: once", 2000, 0, 10000, {{1000, 3500}, {5000, 8000}}, {{2990, 2000}}},
        {"silent between matches, then in the next", 2000, 3000, 10000, {{0, 2500}, {5000, 8000}}, {{6990, 2000}}},
        {"silent before the match: counted from its start", 2000, 3000, 10000, {{0, 6000}}, {{5000, 2000}}},
        {"off", 0, 0, 10000, {{1000, 9000}}, {}},
        {"no match", 2000, 20000, 30000, {{1000, 9000}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowWatchdog watchdog;
        watchdog.setLimitNs(c.limitMs * kMs);
        std::vector<std::pair<qint64, qint64>> fired;
        for (qint64 t = 0; t < 10000; t += 10) {
            bool silent = false;
            for (const auto& [from, until] : c.silentMs)
                silent = silent || (t >= from && t < until);
            if (!silent)
                watchdog.answered(t * kMs);
            const bool running = t >= c.matchFromMs && t < c.matchUntilMs;
            if (const qint64 stall = watchdog.check(t * kMs, running))
                fired.emplace_back(t, stall / kMs);
        }
        EXPECT_EQ(fired, c.fired);
    }
}
