/*
 * Converts between amplitude and decibels and measures the peak, overall and loudest-window levels
 * of interleaved samples. Measure first reduces each frame to its mean energy over the channels,
 * and both RMS figures are built from those.
 */
#include "measure.h"

#include <algorithm>
#include <cmath>

namespace sound_synth {

double ToDb(double amplitude) {
    // The floor of 1e-10 makes silence -200 dB, so FromDb does not undo it below that.
    return 20.0 * std::log10(std::max(amplitude, 1e-10));
}

double FromDb(double db) {
    return std::pow(10.0, db / 20.0);
}

Levels Measure(const std::vector<float>& interleaved, int channels, int sampleRate) {
    const size_t ch = static_cast<size_t>(std::max(channels, 1));
    const size_t frames = interleaved.size() / ch;
    double peak = 0.0, sum = 0.0;
    std::vector<double> frameEnergy(frames, 0.0);
    for (size_t i = 0; i < frames; ++i) {
        for (size_t c = 0; c < ch; ++c) {
            const double s = interleaved[i * ch + c];
            peak = std::max(peak, std::abs(s));
            frameEnergy[i] += s * s / static_cast<double>(ch);
        }
        sum += frameEnergy[i];
    }
    // Sliding 100 ms window (the whole sound if it is shorter).
    const size_t window = std::max<size_t>(1, std::min(frames, static_cast<size_t>(sampleRate / 10)));
    double windowSum = 0.0, loudest = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        windowSum += frameEnergy[i];
        // Dropping the frame that leaves keeps the cost at one pass, whatever the window length.
        if (i >= window) windowSum -= frameEnergy[i - window];
        if (i + 1 >= window) loudest = std::max(loudest, windowSum);
    }
    Levels levels;
    levels.peakDb = ToDb(peak);
    levels.rmsDb = ToDb(frames ? std::sqrt(sum / static_cast<double>(frames)) : 0.0);
    levels.loudestDb = ToDb(std::sqrt(std::max(loudest, 0.0) / static_cast<double>(window)));
    levels.seconds = static_cast<double>(frames) / sampleRate;
    return levels;
}

}  // namespace sound_synth
