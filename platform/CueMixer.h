#pragma once

#include <cstdint>
#include <vector>

// Sound cues playing at once, added into one stream of 16-bit mono samples.
// A cue that starts while another plays does not cut it off: both are heard
// to their ends (the end of autonomous runs into the start of tele-op when
// the match has no pause). Not thread-safe: the player guards it.
class CueMixer {
public:
    void add(std::vector<std::int16_t> samples);
    // Fills `count` samples with the sum of every playing cue (silence when
    // none), clipped to 16 bits, and moves each cue on.
    void mix(std::int16_t* out, int count);
    int playing() const { return static_cast<int>(m_cues.size()); }

private:
    struct Cue {
        std::vector<std::int16_t> samples;
        std::size_t position = 0;
    };
    std::vector<Cue> m_cues;
};
