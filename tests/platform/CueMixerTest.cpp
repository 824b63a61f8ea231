#include "platform/CueMixer.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::int16_t> run(CueMixer& mixer, int count)
{
    std::vector<std::int16_t> out(static_cast<size_t>(count), 1234);
    mixer.mix(out.data(), count);
    return out;
}

// The next cue starts while the first still sounds (no pause between the
// periods): the first is heard to its end, under the second.
TEST(CueMixer, ALaterCueDoesNotCutTheEarlierOneOff)
{
    CueMixer mixer;
    mixer.add(std::vector<std::int16_t>(6, 100)); // end of autonomous
    EXPECT_EQ(run(mixer, 2), (std::vector<std::int16_t>{100, 100}));
    mixer.add(std::vector<std::int16_t>(3, 10)); // start of tele-op
    EXPECT_EQ(mixer.playing(), 2);
    EXPECT_EQ(run(mixer, 5), (std::vector<std::int16_t>{110, 110, 110, 100, 0}));
    EXPECT_EQ(mixer.playing(), 0);
    EXPECT_EQ(run(mixer, 2), (std::vector<std::int16_t>{0, 0})) << "silence, not stale samples";
}

TEST(CueMixer, LoudCuesTogetherAreClippedNotWrapped)
{
    CueMixer mixer;
    mixer.add({30000, -30000, 5});
    mixer.add({30000, -30000, -5});
    mixer.add({});
    EXPECT_EQ(mixer.playing(), 2) << "an empty cue plays nothing";
    EXPECT_EQ(run(mixer, 3), (std::vector<std::int16_t>{32767, -32768, 0}));
}

} // namespace
