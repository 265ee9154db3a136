#pragma once

#include <string>
#include <vector>

#include "engine/assets/animation_clip.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {

class Node;

// Plays keyframed clips (AnimationClip) on its node and the descendants the curves name.
//
// A clip is picked by name: the last segment of its asset key ("Assets/Anim/OpenMenu" is "OpenMenu").
// Play starts a clip from its beginning, replacing the one playing, and applies its first frame at once;
// each update then advances it by the frame's delta and applies the curves. A clip that does not loop
// applies its last frame exactly when it ends and stops; a looping one wraps around.
//
// Curve properties: localPosition.{x,y,z}, localScale.{x,y,z}, localEulerAngles.{x,y,z}, active, and
// alpha (the node's CanvasGroup alpha, or else the alpha of the colour of its Graphic). A curve whose node
// is missing is skipped: a template that lost a child still plays the rest.
class Animation : public Component {
  public:
    std::vector<Ref<AnimationClip>> clips;
    // Plays the first clip when the component starts.
    bool playAutomatically = false;

    // The clip's name as Play takes it.
    static std::string ClipName(const AnimationClip& clip);
    AnimationClip* GetClip(const std::string& name) const;

    // False (and nothing changes) when there is no clip of that name.
    bool Play(const std::string& name);
    void Stop();
    bool IsPlaying() const { return playing_.Get() != nullptr; }
    bool IsPlaying(const std::string& name) const;
    // The playing clip's name, or "" when none plays.
    std::string CurrentClipName() const;
    // Seconds into the playing clip.
    float Time() const { return time_; }

    // Applies the clip's values at `time` (clamped to the clip) to the nodes under this one.
    void Sample(const AnimationClip& clip, float time);

  protected:
    void Start() override;
    void Update() override;

  private:
    // The node each curve of the playing clip drives, resolved once per Play.
    std::vector<Ref<Node>> targets_;
    Ref<AnimationClip> playing_;
    float time_ = 0.0f;

    void Bind(const AnimationClip& clip);
};

// Registers "Animation" with the template registry: {"clips": [asset key, ...], "playAutomatically": b}.
void RegisterAnimationComponents();

}  // namespace engine
