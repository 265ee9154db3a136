#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/asset.h"

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
};

// One animated property of one node. Values between keys are interpolated linearly; a bool property
// ("active") steps: it holds a key's value until the next key.
struct AnimationCurve {
    // Slash path of the node relative to the animated node; "" is the animated node itself.
    std::string path;
    // "localPosition.y", "localScale.x", "localEulerAngles.z", "active", "alpha" (of a UI node), ...
    std::string property;
    std::vector<Keyframe> keys;  // sorted by time

    bool IsStep() const { return property == "active"; }
    // Before the first key the first value holds, after the last key the last value.
    float Evaluate(float time) const;
};

// A keyframed clip (.anim JSON):
//   {"length": 1.0, "loop": false,
//    "curves": [{"path": "Model", "property": "localPosition.y",
//                "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 2}]}]}
// "length" may be left out: the last key's time is used then.
class AnimationClip : public Asset {
  public:
    static constexpr AssetType kType = AssetType::AnimationClip;
    explicit AnimationClip(std::string name) : Asset(std::move(name)) {}
    AssetType Type() const override { return kType; }

    // Null with *error set when the JSON is malformed.
    static std::unique_ptr<AnimationClip> FromJson(std::string name, const nlohmann::json& json,
                                                   std::string* error);

    float Length() const { return length_; }
    void SetLength(float seconds) { length_ = seconds; }
    bool Loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    const std::vector<AnimationCurve>& Curves() const { return curves_; }
    void AddCurve(AnimationCurve curve);

    // The properties a curve may drive.
    static bool IsKnownProperty(const std::string& property);

  private:
    float length_ = 0;
    bool loop_ = false;
    std::vector<AnimationCurve> curves_;
};

}  // namespace engine
