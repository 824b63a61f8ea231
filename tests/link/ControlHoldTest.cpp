// When a control message is held back rather than written: only where it
// would reach the robot late, in a burst. A long but healthy link, with a few
// messages in flight or waiting for the congestion window, is written to.
#include "fcs/link/ControlHold.h"

#include <gtest/gtest.h>

namespace {
constexpr int kMessage = 22;
constexpr qint64 k30 = 33'333'333; // 30 a second
constexpr qint64 k100 = 10'000'000; // 100 a second

struct Case {
    const char* name;
    SendFigures figures;
    qint64 periodNs;
    bool stalled;
    bool hold;
};
}

TEST(ControlHold, HoldsOnlyWhatWouldArriveAsAStaleBurst)
{
    const Case cases[] = {
        {"not a TCP socket: written", {false, 500, 9, 3, 1}, k30, false, false},
        {"idle link", {true, 0, 0, 0, 0}, k30, false, false},
        {"one in flight on a long link", {true, 0, 1, 0, 0}, k30, false, false},
        {"a round trip of 600 ms in flight", {true, 0, 18, 0, 0}, k30, false, false},
        {"the last message not yet left the host", {true, kMessage, 1, 0, 0}, k30, false, false},
        {"100 ms of messages unsent at 30 a second", {true, 3 * kMessage, 18, 0, 0}, k30, false, false},
        {"more than 100 ms unsent at 30 a second", {true, 4 * kMessage, 18, 0, 0}, k30, false, true},
        {"part of a fourth message unsent", {true, 3 * kMessage + 1, 18, 0, 0}, k30, false, true},
        {"100 ms unsent at 100 a second", {true, 10 * kMessage, 30, 0, 0}, k100, false, false},
        {"more than 100 ms unsent at 100 a second", {true, 11 * kMessage, 30, 0, 0}, k100, false, true},
        {"retransmitting what is in flight", {true, 0, 4, 1, 0}, k30, true, true},
        {"retransmissions counted, nothing in flight", {true, 0, 0, 2, 0}, k30, false, false},
        {"window closed, probing", {true, kMessage, 0, 0, 2}, k30, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ControlHold::stalled(c.figures), c.stalled);
        EXPECT_EQ(ControlHold::hold(c.figures, kMessage, c.periodNs), c.hold);
    }
}
