/*
 * Adds mono sounds to an interleaved track, wrapping or dropping what falls outside it, and
 * converts seconds to frames.
 */
#include "track.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sound_synth {

void Track::Mix(const std::vector<float>& mono, long startFrame, float gain, float pan) {
    const long frames = static_cast<long>(Frames());
    if (frames == 0) return;
    float gains[2] = {gain, gain};
    if (channels == 2) {
        // Pan -1 to 1 maps to 0 to pi/2. The sqrt2 factor keeps a centred sound at plain gain,
        // while hard right gets 1.414 times it.
        const double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * std::numbers::pi / 4.0;
        gains[0] = static_cast<float>(gain * std::cos(angle) * std::numbers::sqrt2);
        gains[1] = static_cast<float>(gain * std::sin(angle) * std::numbers::sqrt2);
    }
    for (size_t i = 0; i < mono.size(); ++i) {
        long at = startFrame + static_cast<long>(i);
        if (circular) {
            // The remainder keeps its sign: with 100 frames, -103 gives -3, then 97.
            at %= frames;
            if (at < 0) at += frames;
        } else if (at < 0 || at >= frames) {
            continue;
        }
        for (int c = 0; c < channels; ++c) At(static_cast<size_t>(at), c) += mono[i] * gains[c];
    }
}

size_t SecondsToFrames(double seconds) {
    return static_cast<size_t>(std::lround(std::max(seconds, 0.0) * kSampleRate));
}

}  // namespace sound_synth
