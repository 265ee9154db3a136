/*
 * Builds in-memory sine clips for the audio tests, so expected levels and lengths follow from the
 * arguments and no sound file has to be loaded.
 */
#pragma once

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/assets/asset.h"

namespace audio_test {

// A sine tone with the same signal on every channel.
inline std::unique_ptr<engine::AudioClip> SineClip(int channels, int sampleRate, float seconds,
                                                   float amplitude, float hz = 440.0f) {
    // Rounds to the nearest frame: 0.1 s at 48000 Hz gives 4800 frames although 0.1f is not exact.
    const auto frames = static_cast<size_t>(std::lround(seconds * sampleRate));
    std::vector<float> samples(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        const auto s = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / sampleRate));
        for (int c = 0; c < channels; ++c) samples[i * channels + c] = s;
    }
    return std::make_unique<engine::AudioClip>("sine", channels, sampleRate, std::move(samples));
}

}  // namespace audio_test
