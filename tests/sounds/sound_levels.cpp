/*
 * Measures how loud interleaved float samples are, and judges whether a loop's end runs on into
 * its start. The levels are gathered as linear amplitude or energy and converted to decibels last,
 * so averages are taken over energy. The loop check holds the join against the loop's own
 * statistics, so its limits follow the material, and it reuses the RMS measure on 10 ms pieces.
 */
#include "sound_levels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double Db(double amplitude) {
    // The floor keeps log10 away from zero: silence gives -200 dB, an amplitude of 0.5 about -6
    // dB.
    return 20.0 * std::log10(std::max(amplitude, 1e-10));
}

double PeakDb(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    return Db(peak);
}

double RmsDb(const std::vector<float>& samples, int channels, size_t firstFrame, size_t frames) {
    const size_t ch = static_cast<size_t>(channels);
    const size_t total = samples.size() / ch;
    // SIZE_MAX is tested first because adding firstFrame to it would wrap around.
    const size_t end = frames == SIZE_MAX ? total : std::min(total, firstFrame + frames);
    if (firstFrame >= end) return Db(0.0);
    double sum = 0.0;
    for (size_t i = firstFrame * ch; i < end * ch; ++i) sum += double(samples[i]) * samples[i];
    return Db(std::sqrt(sum / static_cast<double>((end - firstFrame) * ch)));
}

double LoudestDb(const std::vector<float>& samples, int channels, int sampleRate) {
    const size_t ch = static_cast<size_t>(channels);
    const size_t frames = samples.size() / ch;
    // At 44100 Hz this is 4410 frames. A shorter sound becomes one window of its own length, and
    // the lower limit of 1 avoids a division by zero when there are no frames.
    const size_t window =
        std::clamp<size_t>(static_cast<size_t>(sampleRate / 10), 1, std::max<size_t>(frames, 1));
    std::vector<double> energy(frames, 0.0);
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < ch; ++c) energy[i] += double(samples[i * ch + c]) * samples[i * ch + c] / ch;
    double sum = 0.0, loudest = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        sum += energy[i];
        if (i >= window) sum -= energy[i - window];
        if (i + 1 >= window) loudest = std::max(loudest, sum);
    }
    return Db(std::sqrt(std::max(loudest, 0.0) / static_cast<double>(window)));
}

namespace {

double Percentile999(std::vector<double> values) {
    if (values.empty()) return 0.0;
    const size_t at = std::min(values.size() - 1, values.size() * 999 / 1000);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

std::string Format(const char* format, double a, double b) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

std::string SeamFault(const std::vector<float>& x, int channels, int sampleRate) {
    const size_t ch = static_cast<size_t>(channels);
    const size_t n = x.size() / ch;
    // A full second also guarantees ten whole pieces before the end, so n - (k + 1) * piece below
    // cannot wrap under zero.
    if (n < static_cast<size_t>(sampleRate)) return "too short to be a loop";
    std::vector<double> steps, bends;
    double jump = 0.0, bend = 0.0;
    for (size_t c = 0; c < ch; ++c) {
        auto at = [&](size_t i) { return double(x[(i % n) * ch + c]); };
        for (size_t i = 2; i < n; ++i) {
            steps.push_back(std::abs(at(i) - at(i - 1)));
            bends.push_back(std::abs(at(i) - 2 * at(i - 1) + at(i - 2)));
        }
        // Across the join, as a looping player plays it: ..., n-2, n-1, 0, 1, ...
        jump = std::max(jump, std::abs(at(0) - at(n - 1)));
        // Two triples straddle the join, (n-2, n-1, 0) and (n-1, 0, 1), and the kink may sit in
        // either.
        bend = std::max(
            {bend, std::abs(at(0) - 2 * at(n - 1) + at(n - 2)), std::abs(at(1) - 2 * at(0) + at(n - 1))});
    }
    const double typicalStep = Percentile999(steps), typicalBend = Percentile999(bends);
    // A sine of amplitude 0.5 and a 200-frame period moves at most about 0.016 per frame; cut at
    // its crest, it jumps by about 0.5 here.
    if (jump > typicalStep)
        return Format("a step of %.4f at the join (99.9%% of steps are under %.4f)", jump, typicalStep);
    if (bend > typicalBend)
        return Format("a kink of %.4f at the join (99.9%% of slope changes are under %.4f)", bend,
                      typicalBend);
    // A gap of silence (or a fade) at the join: its quietest 10 ms, within 100 ms either side, is quieter
    // than 99 % of the loop's 10 ms stretches.
    const size_t piece = static_cast<size_t>(sampleRate / 100);
    std::vector<double> pieces;
    for (size_t i = 0; i + piece <= n; i += piece) pieces.push_back(RmsDb(x, channels, i, piece));
    double nearJoin = 0.0;
    for (size_t k = 0; k < 10 && k < pieces.size(); ++k)
        nearJoin = std::min({nearJoin, pieces[k], RmsDb(x, channels, n - (k + 1) * piece, piece)});
    // This reorders the pieces, so nearJoin has to be taken before it. With 200 pieces, index 2 is
    // the third quietest.
    std::nth_element(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(pieces.size() / 100),
                     pieces.end());
    const double quiet = pieces[pieces.size() / 100];
    if (nearJoin < quiet)
        return Format("%.1f dBFS near the join, quieter than 99%% of the loop (%.1f dBFS)", nearJoin, quiet);
    return "";
}
