/*
 * Builds animation clips from parsed JSON and works out a curve's value at a given time. FromJson
 * checks the data as it reads and passes each finished curve to AddCurve, which puts the keys in
 * time order; Evaluate needs that order for its binary search. A problem in the JSON is thrown and
 * caught within FromJson, so a half-read clip is never returned.
 */
#include "engine/assets/animation_clip.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "engine/core/json_fields.h"

namespace engine {
namespace {

// A clip with more keys than this is not something the game authors; refusing it bounds memory.
constexpr size_t kMaxKeys = 1 << 20;

}  // namespace

float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return 0.0f;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // Finds the first key strictly later than time. The returns above leave only times between the
    // first and last key, so both next and next - 1 are valid. With keys at 0, 1, 1 and 2, time 1
    // makes the second key at 1 the earlier neighbour, so the later duplicate wins.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    // The time check keeps a zero or negative span out of the division below.
    if (IsStep() || b.time <= a.time) return a.value;
    // Keys (1, 10) and (3, 20) at time 1.5 give f = 0.25 and the value 12.5.
    float f = (time - a.time) / (b.time - a.time);
    return a.value + (b.value - a.value) * f;
}

bool AnimationClip::IsKnownProperty(const std::string& property) {
    static const std::array<std::string_view, 3> kVectors = {"localPosition", "localScale",
                                                             "localEulerAngles"};
    if (property == "active" || property == "alpha") return true;
    auto dot = property.find('.');
    // Exactly one character may follow the first dot: "localScale.x" has its dot at 10 and size
    // 12. npos is tested first because npos + 2 wraps to 1, the size of a one-letter name.
    if (dot == std::string::npos || dot + 2 != property.size()) return false;
    char axis = property.back();
    if (axis != 'x' && axis != 'y' && axis != 'z') return false;
    return std::find(kVectors.begin(), kVectors.end(), std::string_view(property).substr(0, dot)) !=
           kVectors.end();
}

void AnimationClip::AddCurve(AnimationCurve curve) {
    // A stable sort keeps keys of equal time in the order given, which decides the value at a
    // jump. length_ is not touched, so a clip built in code also needs SetLength.
    std::stable_sort(curve.keys.begin(), curve.keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    curves_.push_back(std::move(curve));
}

std::unique_ptr<AnimationClip> AnimationClip::FromJson(std::string name, const nlohmann::json& json,
                                                       std::string* error) {
    try {
        if (!json.is_object()) throw std::runtime_error("an animation clip must be a JSON object");
        json_fields::OnlyKeys(json, {"length", "loop", "curves"}, "clip");
        auto clip = std::make_unique<AnimationClip>(std::move(name));
        clip->loop_ = json_fields::BoolOr(json, "loop", false);
        const nlohmann::json* curves = json_fields::Member(json, "curves");
        // A null list is accepted like an absent one: its size is 0, so no curve is read.
        if (curves && !curves->is_null() && !curves->is_array())
            throw std::runtime_error("'curves' must be a list");
        float lastKey = 0;
        size_t totalKeys = 0;
        if (curves)
            for (size_t i = 0; i < curves->size(); ++i) {
                const nlohmann::json& c = (*curves)[i];
                std::string where = "curve " + std::to_string(i);
                if (!c.is_object()) throw std::runtime_error(where + " must be an object");
                json_fields::OnlyKeys(c, {"path", "property", "keys"}, where);
                AnimationCurve curve;
                curve.path = json_fields::StringOr(c, "path", "");
                curve.property = json_fields::StringOr(c, "property", "");
                if (!IsKnownProperty(curve.property))
                    throw std::runtime_error(where + ": unknown property '" + curve.property + "'");
                const nlohmann::json* keys = json_fields::Member(c, "keys");
                if (!keys || !keys->is_array() || keys->empty())
                    throw std::runtime_error(where + ": 'keys' must be a non-empty list");
                // Counted across all curves, and checked before this curve's keys are copied.
                totalKeys += keys->size();
                if (totalKeys > kMaxKeys) throw std::runtime_error("too many keys");
                for (const nlohmann::json& k : *keys) {
                    if (!k.is_object())
                        throw std::runtime_error(where + ": a key must be {\"time\", \"value\"}");
                    json_fields::OnlyKeys(k, {"time", "value"}, where);
                    const nlohmann::json* t = json_fields::Member(k, "time");
                    const nlohmann::json* v = json_fields::Member(k, "value");
                    if (!t || !v) throw std::runtime_error(where + ": a key needs 'time' and 'value'");
                    Keyframe key;
                    key.time = json_fields::ToFloat(*t, where + " time");
                    if (key.time < 0) throw std::runtime_error(where + ": key times must not be negative");
                    // Lets an "active" curve use true and false, stored as 1 and 0.
                    key.value = v->is_boolean() ? (v->get<bool>() ? 1.0f : 0.0f)
                                                : json_fields::ToFloat(*v, where + " value");
                    lastKey = std::max(lastKey, key.time);
                    curve.keys.push_back(key);
                }
                clip->AddCurve(std::move(curve));
            }
        // Curves ending at 0.5 and 1.5 default to a length of 1.5; without curves it is 0.
        clip->length_ = json_fields::FloatOr(json, "length", lastKey);
        if (clip->length_ < 0) throw std::runtime_error("'length' must not be negative");
        return clip;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

}  // namespace engine
