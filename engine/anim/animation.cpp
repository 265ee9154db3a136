/*
 * Plays keyframe clips on a node and its descendants. Play looks a clip up by its short name, Bind
 * resolves the curve paths to nodes, and Sample evaluates the curves at a time and hands the
 * values to Apply, which writes them to the nodes. Update moves the time on by the world clock and
 * samples again until the clip ends or Stop is called. The target list runs parallel to the clip's
 * curves, so the two must be indexed together.
 */
#include "engine/anim/animation.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/json_fields.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

// Reads the axis from the last letter, so "localScale.y" gives 1. Whatever does not end in x or y
// counts as z, and the property must not be empty.
int AxisIndex(const std::string& property) {
    switch (property.back()) {
        case 'x':
            return 0;
        case 'y':
            return 1;
        default:
            return 2;
    }
}

bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Writes one curve value to one node. A property that matches none of the branches is ignored.
void Apply(Node& node, const std::string& property, float value) {
    if (property == "active") {
        // Curves hold floats, so the switch is at one half: 0.5 is on, 0.49 is off. SetActive is
        // called only when the state changes.
        const bool active = value >= 0.5f;
        if (node.ActiveSelf() != active) node.SetActive(active);
        return;
    }
    if (property == "alpha") {
        // A CanvasGroup takes precedence; the Graphic's own alpha is written only when the node
        // has no group.
        if (auto* group = node.GetComponent<CanvasGroup>())
            group->alpha = value;
        else if (auto* graphic = node.GetComponent<Graphic>())
            graphic->color.a = value;
        return;
    }
    const int axis = AxisIndex(property);
    if (StartsWith(property, "localPosition.")) {
        // Reads the whole vector and replaces one axis, so separate x, y and z curves can build on
        // each other.
        glm::vec3 p = node.LocalPosition();
        p[axis] = value;
        node.SetLocalPosition(p);
    } else if (StartsWith(property, "localScale.")) {
        glm::vec3 s = node.LocalScale();
        s[axis] = value;
        node.SetLocalScale(s);
    } else if (StartsWith(property, "localEulerAngles.")) {
        glm::vec3 e = node.LocalEulerAngles();
        e[axis] = value;
        node.SetLocalEulerAngles(e);
    }
}

}  // namespace

// Drops the folders from the asset key: "Anim/Idle" becomes "Idle", and a key without a slash is
// returned whole.
std::string Animation::ClipName(const AnimationClip& clip) {
    const std::string& key = clip.Name();
    const size_t slash = key.find_last_of('/');
    return slash == std::string::npos ? key : key.substr(slash + 1);
}

// The first match in list order wins when two clips share a short name. Empty references are
// skipped.
AnimationClip* Animation::GetClip(const std::string& name) const {
    for (const auto& ref : clips)
        if (AnimationClip* clip = ref.Get(); clip && ClipName(*clip) == name) return clip;
    return nullptr;
}

bool Animation::Play(const std::string& name) {
    AnimationClip* clip = GetClip(name);
    // An unknown name leaves the current playback as it was.
    if (!clip) return false;
    // Must be set before Sample, which compares its clip with this one and would otherwise drop
    // the targets afterwards.
    playing_ = clip;
    time_ = 0.0f;
    Bind(*clip);
    Sample(*clip, 0.0f);
    return true;
}

// Nodes keep the values last written to them; nothing is put back.
void Animation::Stop() {
    playing_ = nullptr;
    targets_.clear();
    time_ = 0.0f;
}

bool Animation::IsPlaying(const std::string& name) const {
    const AnimationClip* clip = playing_.Get();
    return clip && ClipName(*clip) == name;
}

std::string Animation::CurrentClipName() const {
    const AnimationClip* clip = playing_.Get();
    return clip ? ClipName(*clip) : std::string();
}

void Animation::Bind(const AnimationClip& clip) {
    targets_.clear();
    targets_.reserve(clip.Curves().size());
    // Adds one entry per curve, even if the path finds no node, to keep the indices aligned. An
    // empty path means the component's own node.
    for (const AnimationCurve& curve : clip.Curves())
        targets_.emplace_back(curve.path.empty() ? GetNode() : GetNode()->Find(curve.path));
}

void Animation::Sample(const AnimationClip& clip, float time) {
    if (playing_.Get() != &clip) Bind(clip);
    // Clamps to the clip: with a length of 2, a time of 2.5 samples at 2 and -1 samples at 0.
    const float t = std::fmax(0.0f, std::fmin(time, clip.Length()));
    const auto& curves = clip.Curves();
    for (size_t i = 0; i < curves.size() && i < targets_.size(); ++i)
        if (Node* target = targets_[i].Get()) Apply(*target, curves[i].property, curves[i].Evaluate(t));
    if (playing_.Get() != &clip) targets_.clear();
}

void Animation::Start() {
    if (playAutomatically && !clips.empty())
        if (AnimationClip* first = clips.front().Get()) Play(ClipName(*first));
}

void Animation::Update() {
    AnimationClip* clip = playing_.Get();
    if (!clip) return;
    time_ += GetWorld().GetClock().DeltaTime();
    const float length = clip->Length();
    // With a length of 1, a time of 1.05 wraps to 0.05. The length check keeps fmod from dividing
    // by zero; a looping clip of zero length ends below like any other.
    if (clip->Loop() && length > 0.0f) {
        time_ = std::fmod(time_, length);
        Sample(*clip, time_);
        return;
    }
    if (time_ >= length) {
        // Samples the exact end first, because Stop clears the targets. The final pose is
        // therefore reached even when a frame jumps past it.
        Sample(*clip, length);
        Stop();
        return;
    }
    Sample(*clip, time_);
}

void RegisterAnimationComponents() {
    ComponentRegistry::Register<Animation>(
        "Animation",
        [](Animation& anim, const nlohmann::json& f, TemplateBinder& binder) {
            json_fields::OnlyKeys(f, {"clips", "playAutomatically"}, "Animation");
            anim.playAutomatically = json_fields::BoolOr(f, "playAutomatically", anim.playAutomatically);
            anim.clips.clear();
            const nlohmann::json* clips = json_fields::Member(f, "clips");
            // The list was cleared above, so a missing or null entry means no clips.
            if (!clips || clips->is_null()) return;
            if (!clips->is_array())
                throw std::runtime_error("Animation: 'clips' must be a list of asset keys");
            for (const nlohmann::json& key : *clips) {
                if (!key.is_string()) throw std::runtime_error("Animation: a clip must be an asset key");
                if (AnimationClip* clip = binder.Asset<AnimationClip>(key.get<std::string>()))
                    anim.clips.emplace_back(clip);
            }
        },
        [](const Animation& anim, nlohmann::json& f) {
            // Writes the same two keys that the reader accepts.
            nlohmann::json keys = nlohmann::json::array();
            for (const auto& clip : anim.clips) keys.push_back(SerializableComponent::AssetRef(clip.Get()));
            f["clips"] = std::move(keys);
            f["playAutomatically"] = anim.playAutomatically;
        });
}

}  // namespace engine
