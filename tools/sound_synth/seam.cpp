/*
 * Compares the step from a loop's last frame back to its first with the steps inside the loop, so
 * a click at the join stands out. Jumps are first differences and bends are second differences,
 * which show a kink even where the level matches.
 */
#include "seam.h"

#include <algorithm>
#include <cmath>

namespace sound_synth {
namespace {

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
    return values[at];
}

}  // namespace

Seam MeasureSeam(const std::vector<float>& x, int channels) {
    const size_t ch = static_cast<size_t>(std::max(channels, 1));
    const size_t n = x.size() / ch;
    Seam seam;
    if (n < 3) return seam;
    std::vector<double> jumps, bends;
    jumps.reserve(n * ch);
    bends.reserve(n * ch);
    for (size_t c = 0; c < ch; ++c) {
        auto at = [&](size_t i) { return static_cast<double>(x[i * ch + c]); };
        for (size_t i = 2; i < n; ++i) {
            jumps.push_back(std::abs(at(i) - at(i - 1)));
            bends.push_back(std::abs(at(i) - 2 * at(i - 1) + at(i - 2)));
        }
        seam.jump = std::max(seam.jump, std::abs(at(0) - at(n - 1)));
        // Two second differences straddle the join, one centred on the last frame and one on the
        // first.
        seam.bend = std::max(seam.bend, std::abs(at(0) - 2 * at(n - 1) + at(n - 2)));
        seam.bend = std::max(seam.bend, std::abs(at(1) - 2 * at(0) + at(n - 1)));
    }
    seam.typicalJump = Percentile(jumps, 0.999);
    seam.typicalBend = Percentile(bends, 0.999);
    return seam;
}

}  // namespace sound_synth
