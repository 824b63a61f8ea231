/*
 * Keeps a list of playing cues, each with its read position, and sums them sample by sample into
 * the output.
 */
#include "platform/CueMixer.h"

#include <algorithm>

void CueMixer::add(std::vector<std::int16_t> samples)
{
    if (!samples.empty())
        m_cues.push_back({std::move(samples), 0});
}

void CueMixer::mix(std::int16_t* out, int count)
{
    for (int i = 0; i < count; ++i) {
        int sum = 0;
        for (Cue& cue : m_cues)
            if (cue.position < cue.samples.size())
                sum += cue.samples[cue.position++];
        // Sums beyond 16 bits clip: 30000 plus 10000 gives 32767.
        out[i] = static_cast<std::int16_t>(std::clamp(sum, -32768, 32767));
    }
    std::erase_if(m_cues, [](const Cue& cue) { return cue.position >= cue.samples.size(); });
}
