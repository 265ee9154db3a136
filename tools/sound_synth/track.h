#pragma once

#include <cstddef>
#include <vector>

namespace sound_synth {

constexpr int kSampleRate = 44100;

// Interleaved float samples at kSampleRate. A circular track is a loop: whatever is mixed past its end
// wraps to its start (and before its start to its end), so a note ringing over the loop point is heard
// at the start of the next pass, as a looping player would play it.
struct Track {
    Track(int channels, size_t frames, bool circular = false)
        : channels(channels), circular(circular), samples(frames * static_cast<size_t>(channels), 0.0f) {}

    size_t Frames() const { return samples.size() / static_cast<size_t>(channels); }
    float& At(size_t frame, int channel) { return samples[frame * static_cast<size_t>(channels) + channel]; }
    float At(size_t frame, int channel) const {
        return samples[frame * static_cast<size_t>(channels) + channel];
    }

    // Adds a mono sound starting at `startFrame` (may be negative or past the end), panned from -1 (left)
    // to 1 (right) with equal power; a mono track ignores the pan.
    void Mix(const std::vector<float>& mono, long startFrame, float gain, float pan = 0.0f);

    int channels;
    bool circular;
    std::vector<float> samples;
};

size_t SecondsToFrames(double seconds);

}  // namespace sound_synth
