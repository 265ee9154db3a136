/*
 * Measures levels of interleaved samples, checks whether a loop joins up, and computes gated
 * loudness. The plain measures reduce samples to a peak or a root mean square and share one
 * decibel conversion. The loop check compares the join with the loop's own statistics, so loud and
 * soft music are judged by their own scale. The loudness measure filters each channel through two
 * stages, then averages overlapping blocks.
 */
#include "sound_levels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double Db(double amplitude) {
    // The floor turns silence into -200 dB, since the logarithm of zero is minus infinity.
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
    // SIZE_MAX is tested first because adding firstFrame to it would wrap round to a small end.
    const size_t end = frames == SIZE_MAX ? total : std::min(total, firstFrame + frames);
    if (firstFrame >= end) return Db(0.0);
    double sum = 0.0;
    for (size_t i = firstFrame * ch; i < end * ch; ++i) sum += double(samples[i]) * samples[i];
    return Db(std::sqrt(sum / static_cast<double>((end - firstFrame) * ch)));
}

double LoudestDb(const std::vector<float>& samples, int channels, int sampleRate) {
    const size_t ch = static_cast<size_t>(channels);
    const size_t frames = samples.size() / ch;
    // At 44100 Hz this is 4410 frames. A shorter sound is measured over its whole length, and the
    // lower bound of 1 keeps the final division valid for an empty one.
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
    // Repeated adding and subtracting can leave a rounding error, so the sum is kept from going
    // below zero before the root.
    return Db(std::sqrt(std::max(loudest, 0.0) / static_cast<double>(window)));
}

namespace {

double Percentile999(std::vector<double> values) {
    if (values.empty()) return 0.0;
    // For 2000 values this is index 1998, so only one value ranks above it. The argument is a
    // copy, which leaves the caller's order alone when nth_element shuffles it.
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
    // The one second minimum also keeps the later steps 100 ms back from the end inside the
    // samples.
    if (n < static_cast<size_t>(sampleRate)) return "too short to be a loop";
    std::vector<double> steps, bends;
    double jump = 0.0, bend = 0.0;
    for (size_t c = 0; c < ch; ++c) {
        // The index wraps, so reading past the last frame continues at the start of the same
        // channel.
        auto at = [&](size_t i) { return double(x[(i % n) * ch + c]); };
        for (size_t i = 2; i < n; ++i) {
            steps.push_back(std::abs(at(i) - at(i - 1)));
            // The second difference is zero on a straight line and grows where the slope changes.
            bends.push_back(std::abs(at(i) - 2 * at(i - 1) + at(i - 2)));
        }
        // Across the join, as a looping player plays it: ..., n-2, n-1, 0, 1, ...
        jump = std::max(jump, std::abs(at(0) - at(n - 1)));
        // Two of these three-sample groups straddle the join, one centred on the last frame and
        // one on the first.
        bend = std::max(
            {bend, std::abs(at(0) - 2 * at(n - 1) + at(n - 2)), std::abs(at(1) - 2 * at(0) + at(n - 1))});
    }
    const double typicalStep = Percentile999(steps), typicalBend = Percentile999(bends);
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
    // This reorders the pieces, so it has to come after the loop above, which needs them in time
    // order. Two seconds give 200 pieces and index 2, the third quietest.
    std::nth_element(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(pieces.size() / 100),
                     pieces.end());
    const double quiet = pieces[pieces.size() / 100];
    if (nearJoin < quiet)
        return Format("%.1f dBFS near the join, quieter than 99%% of the loop (%.1f dBFS)", nearJoin, quiet);
    return "";
}

namespace {

// One biquad section, direct form I, in double precision.
struct Biquad {
    double b0, b1, b2, a1, a2;  // normalised by a0
    // Past inputs and outputs carry over between calls, so each channel needs its own filter, fed
    // in sample order.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Run(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The two stages of the K-weighting at any sample rate, designed from the stages' analogue
// definitions (pole frequency, Q and gain of each) by the bilinear transform with K = tan(pi f0 / rate).
Biquad HighShelf(int rate) {
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(3.14159265358979323846 * f0 / rate);
    const double vh = std::pow(10.0, gainDb / 20.0), vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}
Biquad HighPass(int rate) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(3.14159265358979323846 * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    // The numerator sums to 1 - 2 + 1 = 0, so a constant offset in the sound adds nothing once the
    // filter settles.
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

double BlockLufs(double summedMeanSquare) {
    return -0.691 + 10.0 * std::log10(std::max(summedMeanSquare, 1e-20));
}

}  // namespace

Loudness MeasureLoudness(const std::vector<float>& samples, int channels, int sampleRate) {
    const size_t ch = static_cast<size_t>(std::max(channels, 1));
    const size_t frames = samples.size() / ch;
    // Each channel's K-weighted energy per frame, summed over the channels (all weighted 1).
    std::vector<double> energy(frames, 0.0);
    for (size_t c = 0; c < ch; ++c) {
        Biquad shelf = HighShelf(sampleRate), pass = HighPass(sampleRate);
        for (size_t i = 0; i < frames; ++i) {
            const double y = pass.Run(shelf.Run(samples[i * ch + c]));
            energy[i] += y * y;
        }
    }
    // At 44100 Hz a block is 17640 frames and the hop 4410, so neighbouring blocks share three
    // quarters of their frames.
    const size_t block = std::min(frames, static_cast<size_t>(sampleRate) * 4 / 10);
    const size_t hop = std::max<size_t>(1, static_cast<size_t>(sampleRate) / 10);
    std::vector<double> blocks;  // summed mean squares
    if (block > 0) {
        // Running totals make each block's sum a single subtraction, however much the blocks
        // overlap.
        std::vector<double> prefix(frames + 1, 0.0);
        for (size_t i = 0; i < frames; ++i) prefix[i + 1] = prefix[i] + energy[i];
        for (size_t at = 0; at + block <= frames; at += hop)
            blocks.push_back((prefix[at + block] - prefix[at]) / static_cast<double>(block));
    }
    Loudness out{BlockLufs(0.0), BlockLufs(0.0)};
    if (blocks.empty()) return out;
    out.loudestBlock = BlockLufs(*std::max_element(blocks.begin(), blocks.end()));
    // BS.1770's two gates: the blocks above -70, then those within 10 LU of their mean.
    auto meanOver = [&](double gate) {
        double sum = 0.0;
        size_t n = 0;
        for (double b : blocks)
            if (BlockLufs(b) > gate) sum += b, ++n;
        // With no block over the gate the mean is 0, which reads as about -200.7, and the max
        // below then holds the second gate at -70.
        return n ? sum / static_cast<double>(n) : 0.0;
    };
    const double ungated = meanOver(-70.0);
    // Blocks at -20 and -40 average to about -23, which puts the gate near -33. The -40 block
    // drops out and the result is -20.
    out.integrated = BlockLufs(meanOver(std::max(-70.0, BlockLufs(ungated) - 10.0)));
    return out;
}
