// Animation clips (.anim JSON): AnimationClip::FromJson, then every curve sampled across the clip.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/animation_clip.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The false argument turns parse exceptions off, so malformed text comes back as a discarded
    // value and is skipped.
    const nlohmann::json json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) return 0;
    std::string error;
    auto clip = engine::AnimationClip::FromJson("fuzz", json, &error);
    if (!clip) {
        if (error.empty()) fuzz::Fault("refused without a reason");
        return 0;
    }
    if (!std::isfinite(clip->Length()) || clip->Length() < 0) fuzz::Fault("a length that is not a duration");
    for (const engine::AnimationCurve& curve : clip->Curves()) {
        if (!engine::AnimationClip::IsKnownProperty(curve.property)) fuzz::Fault("an unknown property kept");
        // Starting at 1 keeps i - 1 in range and passes over curves with fewer than two keys.
        // Equal times are allowed.
        for (size_t i = 1; i < curve.keys.size(); ++i)
            if (curve.keys[i].time < curve.keys[i - 1].time) fuzz::Fault("keys out of order");
        // A clip of length 2 is sampled at -1, 0, 1, 2 and 3, so times outside the clip are
        // covered too.
        for (float t : {-1.0f, 0.0f, clip->Length() * 0.5f, clip->Length(), clip->Length() + 1.0f}) {
            const float value = curve.Evaluate(t);
            // A curve without keys may return anything; only one with keys must avoid NaN.
            if (!curve.keys.empty() && std::isnan(value)) fuzz::Fault("a curve evaluates to NaN");
        }
    }
    return 0;
}
