#pragma once

#include <vector>

namespace sound_synth {

// How a loop joins its end to its start, against what its own body does from one sample to the next.
// step = |first - last| (a jump), bend = |first - (2 last - second to last)| (a kink in the slope).
struct Seam {
    double jump = 0.0, bend = 0.0;                // the worst channel at the join
    double typicalJump = 0.0, typicalBend = 0.0;  // 99.9th percentiles over the body, all channels
};

Seam MeasureSeam(const std::vector<float>& interleaved, int channels);

}  // namespace sound_synth
