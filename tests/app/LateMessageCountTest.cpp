// Control messages written by a tick that began too late, per position.
#include "fcs/app/LateMessageCount.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Tick {
    qint32 startedMs;
    qint32 sent; // Red 1's sent count after the tick; the others send nothing
    qint32 late; // Red 1's late count the snapshot then carries
};

struct Case {
    const char* what;
    std::vector<Tick> ticks;
};

TEST(LateMessageCount, TicksTable)
{
    constexpr qint32 kPeriod = 33;
    const Case cases[] = {
        {"on time", {{0, 1, 0}, {33, 2, 0}, {66, 3, 0}, {99, 4, 0}}},
        {"a little late is not late", {{0, 1, 0}, {49, 2, 0}, {82, 3, 0}}},
        {"half a period past due", {{0, 1, 0}, {50, 2, 1}, {83, 3, 1}}},
        {"a stall: its tick's messages", {{0, 1, 0}, {400, 3, 2}, {433, 4, 2}}},
        {"late, nothing written", {{0, 1, 0}, {400, 1, 0}}},
        {"the first tick has nothing to be late for", {{5000, 1, 0}}},
        {"a new match starts the count again", {{0, 10, 0}, {400, 12, 2}, {433, 1, 0}, {800, 2, 1}}},
    };
    for (const Case& c : cases) {
        LateMessageCount late;
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            FieldSnapshot field;
            field.positions[0].messagesSent = c.ticks[i].sent;
            late.Apply(field, c.ticks[i].startedMs, kPeriod);
            EXPECT_EQ(field.positions[0].messagesLate, c.ticks[i].late) << c.what << ", tick " << i;
            EXPECT_EQ(field.positions[1].messagesLate, 0) << c.what;
        }
    }
}

}
