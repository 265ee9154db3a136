// Timelines (.playable JSON): TimelineAsset::FromJson, then the track lookups the timeline player makes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/timeline_asset.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // With exceptions off, text that is not JSON yields a discarded value, and the run ends before
    // the timeline reader.
    const nlohmann::json json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) return 0;
    std::string error;
    auto timeline = engine::TimelineAsset::FromJson("fuzz", json, &error);
    if (!timeline) {
        if (error.empty()) fuzz::Fault("refused without a reason");
        return 0;
    }
    // The finite test is needed beside the sign test, since NaN and positive infinity are not
    // below 0.
    if (!std::isfinite(timeline->Duration()) || timeline->Duration() < 0)
        fuzz::Fault("a duration that is not a duration");
    for (const engine::TimelineTrack& track : timeline->Tracks()) {
        // Asks for some track under this name, not for this very one.
        if (timeline->FindTrack(track.name) == nullptr) fuzz::Fault("a track not found by its name");
        // Clips may start together: starts 0, 2, 2 pass, while 0, 2, 1 is a fault.
        for (size_t i = 1; i < track.clips.size(); ++i)
            if (track.clips[i].start < track.clips[i - 1].start) fuzz::Fault("clips out of order");
    }
    return 0;
}
