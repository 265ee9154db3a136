#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/asset.h"

namespace engine {

struct TimelineClip {
    float start = 0;     // seconds from the timeline's start
    float duration = 0;  // seconds
    // What the clip does ("animation", "activation", "audio", ...); the timeline player interprets it.
    std::string kind;
    nlohmann::json params = nlohmann::json::object();

    float End() const { return start + duration; }
};

struct TimelineTrack {
    std::string name;
    // The name under which the player binds the track to a node.
    std::string binding;
    std::vector<TimelineClip> clips;  // sorted by start
};

// A timeline (.playable JSON):
//   {"duration": 4.0,
//    "tracks": [{"name": "Stand", "binding": "Stand",
//                "clips": [{"start": 0, "duration": 1.5, "kind": "animation", "params": {"clip": "..."}}]}]}
// "duration" may be left out: the end of the last clip is used then.
class TimelineAsset : public Asset {
  public:
    static constexpr AssetType kType = AssetType::Timeline;
    explicit TimelineAsset(std::string name) : Asset(std::move(name)) {}
    AssetType Type() const override { return kType; }

    // Null with *error set when the JSON is malformed.
    static std::unique_ptr<TimelineAsset> FromJson(std::string name, const nlohmann::json& json,
                                                   std::string* error);

    float Duration() const { return duration_; }
    void SetDuration(float seconds) { duration_ = seconds; }
    const std::vector<TimelineTrack>& Tracks() const { return tracks_; }
    void AddTrack(TimelineTrack track);
    // The first track of that name, or null.
    const TimelineTrack* FindTrack(const std::string& name) const;

  private:
    float duration_ = 0;
    std::vector<TimelineTrack> tracks_;
};

}  // namespace engine
