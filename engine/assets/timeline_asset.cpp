/*
 * Builds timelines from parsed JSON and holds their tracks. FromJson validates as it goes,
 * collects each track's clips, and passes the finished track to AddTrack, which puts the clips in
 * start order. Any error inside it is thrown as an exception and turned into a null result at the
 * end, so a half-built timeline never reaches the caller.
 */
#include "engine/assets/timeline_asset.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/json_fields.h"

namespace engine {
// Takes clips in any order and keeps the sorted-by-start rule of TimelineTrack. The sort is
// stable, so clips with equal starts stay in the order given: starts 2, 0, 2 become 0, 2, 2 with
// the two at 2 unswapped. The timeline's duration is not touched, so code that adds tracks
// directly sets it through SetDuration.
void TimelineAsset::AddTrack(TimelineTrack track) {
    std::stable_sort(track.clips.begin(), track.clips.end(),
                     [](const TimelineClip& a, const TimelineClip& b) { return a.start < b.start; });
    tracks_.push_back(std::move(track));
}

// Names are not required to be unique, and a later duplicate is not reachable from here. The
// pointer refers into tracks_, so a later AddTrack may invalidate it.
const TimelineTrack* TimelineAsset::FindTrack(const std::string& name) const {
    for (const TimelineTrack& t : tracks_)
        if (t.name == name) return &t;
    return nullptr;
}

std::unique_ptr<TimelineAsset> TimelineAsset::FromJson(std::string name, const nlohmann::json& json,
                                                       std::string* error) {
    try {
        if (!json.is_object()) throw std::runtime_error("a timeline must be a JSON object");
        json_fields::OnlyKeys(json, {"duration", "tracks"}, "timeline");
        auto timeline = std::make_unique<TimelineAsset>(std::move(name));
        const nlohmann::json* tracks = json_fields::Member(json, "tracks");
        // A null value counts as an absent list: a null JSON value has size 0 and iterates zero
        // times, so the loops below need no separate case for it.
        if (tracks && !tracks->is_null() && !tracks->is_array())
            throw std::runtime_error("'tracks' must be a list");
        float end = 0;
        if (tracks)
            for (size_t i = 0; i < tracks->size(); ++i) {
                const nlohmann::json& t = (*tracks)[i];
                std::string where = "track " + std::to_string(i);
                if (!t.is_object()) throw std::runtime_error(where + " must be an object");
                json_fields::OnlyKeys(t, {"name", "binding", "clips"}, where);
                TimelineTrack track;
                track.name = json_fields::StringOr(t, "name", "");
                if (track.name.empty()) throw std::runtime_error(where + " needs a 'name'");
                // Without a binding of its own, a track binds under its name.
                track.binding = json_fields::StringOr(t, "binding", track.name);
                const nlohmann::json* clips = json_fields::Member(t, "clips");
                if (clips && !clips->is_null() && !clips->is_array())
                    throw std::runtime_error(where + ": 'clips' must be a list");
                if (clips)
                    for (const nlohmann::json& c : *clips) {
                        if (!c.is_object()) throw std::runtime_error(where + ": a clip must be an object");
                        json_fields::OnlyKeys(c, {"start", "duration", "kind", "params"}, where);
                        TimelineClip clip;
                        clip.start = json_fields::FloatOr(c, "start", 0);
                        clip.duration = json_fields::FloatOr(c, "duration", 0);
                        if (clip.start < 0 || clip.duration < 0)
                            throw std::runtime_error(where +
                                                     ": clip start and duration must not be negative");
                        clip.kind = json_fields::StringOr(c, "kind", "");
                        if (clip.kind.empty()) throw std::runtime_error(where + ": a clip needs a 'kind'");
                        if (const nlohmann::json* p = json_fields::Member(c, "params"); p && !p->is_null()) {
                            if (!p->is_object())
                                throw std::runtime_error(where + ": 'params' must be an object");
                            clip.params = *p;
                        }
                        // Clips may overlap or come unsorted, so the running maximum is kept
                        // rather than the last clip's end. Clips of 0 to 1.5 and 1 to 4 give 4.
                        end = std::max(end, clip.End());
                        track.clips.push_back(std::move(clip));
                    }
                timeline->AddTrack(std::move(track));
            }
        // The computed end is only the default. An explicit duration wins even if it is shorter
        // than the clips, and with no clips the default is 0.
        timeline->duration_ = json_fields::FloatOr(json, "duration", end);
        if (timeline->duration_ < 0) throw std::runtime_error("'duration' must not be negative");
        return timeline;
    } catch (const std::exception& e) {
        // The error pointer may be null here; the caller then learns of the failure from the null
        // result alone.
        if (error) *error = e.what();
        return nullptr;
    }
}

}  // namespace engine
