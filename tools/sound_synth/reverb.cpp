/*
 * Adds a room tail to a track, or dulls its treble, in place. AddRoom feeds a mono mix of the
 * track to two Side objects, each summing parallel Combs and passing the result through AllPasses
 * in series, then blends both outputs with the dry signal. Both public functions read from an
 * untouched copy, and on a circular track they run twice with their filter state carried over, so
 * the start is computed as if the loop had already played.
 */
#include "reverb.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace sound_synth {
namespace {

// A delay line whose output returns through a one-pole low-pass, so each repeat is duller and
// quieter than the last. feedback must stay below 1 for the tail to die. The length must not be
// zero, as the position wraps by it.
class Comb {
  public:
    explicit Comb(size_t length) : buffer_(length, 0.0f) {}
    float Process(float in, float feedback, float damping) {
        const float out = buffer_[at_];
        filter_ = out * (1.0f - damping) + filter_ * damping;
        buffer_[at_] = in + filter_ * feedback;
        at_ = (at_ + 1) % buffer_.size();
        return out;
    }

  private:
    std::vector<float> buffer_;
    size_t at_ = 0;
    float filter_ = 0.0f;
};

class AllPass {
  public:
    explicit AllPass(size_t length) : buffer_(length, 0.0f) {}
    float Process(float in) {
        const float delayed = buffer_[at_];
        buffer_[at_] = in + delayed * 0.5f;
        at_ = (at_ + 1) % buffer_.size();
        return delayed - in;
    }

  private:
    std::vector<float> buffer_;
    size_t at_ = 0;
};

// Delay lengths tuned for 44.1 kHz; the right side is offset so the two tails differ.
constexpr size_t kCombLengths[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr size_t kAllPassLengths[] = {556, 441, 341, 225};
// In frames, about half a millisecond at 44.1 kHz.
constexpr size_t kStereoSpread = 23;

struct Side {
    explicit Side(size_t spread) {
        for (size_t n : kCombLengths) combs.emplace_back(n + spread);
        for (size_t n : kAllPassLengths) allPasses.emplace_back(n + spread);
    }
    float Process(float in, float feedback, float damping) {
        float out = 0.0f;
        for (Comb& c : combs) out += c.Process(in, feedback, damping);
        for (AllPass& a : allPasses) out = a.Process(out);
        return out;
    }
    std::vector<Comb> combs;
    std::vector<AllPass> allPasses;
};

int Passes(const Track& track) {
    return track.circular ? 2 : 1;
}

}  // namespace

void AddRoom(Track& track, const RoomSettings& settings) {
    // Size 0..1 maps to 0.7..0.98, which stays under 1; a size of 0.78 gives about 0.918.
    const float feedback = static_cast<float>(0.7 + 0.28 * settings.size);
    const float damping = static_cast<float>(0.4 * settings.damping);
    constexpr float kInputGain = 0.015f;
    Side left(0), right(kStereoSpread);
    const Track dry = track;
    const size_t frames = track.Frames();
    const float wet = static_cast<float>(settings.wet);
    // The two shares add up to wet at any width. With wet 0.3 and width 0.9 they are 0.285 and
    // 0.015; at width 0 they are equal.
    const float same = wet * static_cast<float>(0.5 + 0.5 * settings.width);
    const float cross = wet * static_cast<float>(0.5 - 0.5 * settings.width);
    for (int pass = 0; pass < Passes(track); ++pass) {
        // The first of two passes only fills the delay lines. The track keeps its length, so a
        // one-shot sound needs silence at its end for the tail to fit.
        const bool keep = pass == Passes(track) - 1;
        for (size_t i = 0; i < frames; ++i) {
            float in = 0.0f;
            for (int c = 0; c < track.channels; ++c) in += dry.At(i, c);
            in *= kInputGain * 2.0f / static_cast<float>(track.channels);
            const float l = left.Process(in, feedback, damping);
            const float r = right.Process(in, feedback, damping);
            if (!keep) continue;
            if (track.channels == 2) {
                track.At(i, 0) = dry.At(i, 0) + l * same + r * cross;
                track.At(i, 1) = dry.At(i, 1) + r * same + l * cross;
            } else {
                track.At(i, 0) = dry.At(i, 0) + (l + r) * 0.5f * wet;
            }
        }
    }
}

void LowPass(Track& track, double cutoffHz) {
    const float pole = static_cast<float>(std::exp(-2.0 * std::numbers::pi * cutoffHz / kSampleRate));
    // The second pass must filter the original samples again; reading the track itself would
    // filter it twice.
    const Track dry = track;
    std::vector<float> state(static_cast<size_t>(track.channels), 0.0f);
    for (int pass = 0; pass < Passes(track); ++pass) {
        for (size_t i = 0; i < track.Frames(); ++i) {
            for (int c = 0; c < track.channels; ++c) {
                float& s = state[static_cast<size_t>(c)];
                s = pole * s + (1.0f - pole) * dry.At(i, c);
                track.At(i, c) = s;
            }
        }
    }
}

}  // namespace sound_synth
