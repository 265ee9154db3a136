#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/assets/timeline_asset.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/templates/component_registry.h"
#include "engine/tween/ease.h"

namespace engine {

class Node;

// Plays a timeline asset whose tracks each move one bound node: the clips of kind "transform" carry
// keyframes of the node's local position, rotation (Euler degrees, interpolated the short way round)
// and scale, with key times relative to the clip's start:
//   {"start": 0, "duration": 2, "kind": "transform",
//    "params": {"ease": "InOutSine",
//               "position": [[0, 0, 20, -2.5], [2, 0, 33.5, 40]],
//               "rotation": [[0, 60, 0, 0], [2, 10, 0, 0]],
//               "scale":    [[0, 1, 1, 1]]}}
// A channel a clip leaves out is not touched. Before a track's first clip its first pose holds, between
// clips the previous clip's end pose holds, after the last one its end pose holds, so a finished
// timeline leaves every bound node where it ended. Clips of other kinds are skipped.
//
// Tracks are bound to nodes by track name (the first track of a name wins); an unbound track does
// nothing. The player advances with the scaled frame time and stops at the end of the timeline.
//
// Template fields: {"timeline": "<timeline key>", "playOnAwake": false}
class TimelinePlayer : public Component, public SerializableComponent {
  public:
    TimelinePlayer();
    ~TimelinePlayer() override;

    TimelineAsset* Asset() const { return asset_.Get(); }
    // Replaces the asset, dropping every binding and stopping.
    void SetAsset(TimelineAsset* asset);

    // The track names of the asset in order (the names bindings use; repeats included).
    std::vector<std::string> OutputNames() const;
    // Binds the first track called trackName to node (null unbinds). False when no track has that name.
    bool SetBinding(const std::string& trackName, Node* node);
    Node* GetBinding(const std::string& trackName) const;

    void Play();
    void Pause();
    // Stops and rewinds to 0 without moving the nodes.
    void Stop();
    bool IsPlaying() const { return playing_; }

    double Time() const { return time_; }
    // Moves the playhead; the bound nodes take the new pose at once.
    void SetTime(double seconds);
    double Duration() const;
    // Puts every bound node into its pose at the current time.
    void Evaluate();

    bool playOnAwake = false;

    void ReadFields(const nlohmann::json& fields, TemplateBinder& binder) override;
    void WriteFields(nlohmann::json& fields) const override;

    // --- sampling, usable without a component ---
    struct Key {
        float time = 0;
        glm::vec3 value{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // rotation keys only
    };
    struct Channel {
        std::vector<Key> keys;  // sorted by time
        bool Empty() const { return keys.empty(); }
    };
    struct Pose {
        bool hasPosition = false, hasRotation = false, hasScale = false;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    struct CompiledClip {
        float start = 0, duration = 0;
        Ease ease = Ease::Linear;
        Channel position, rotation, scale;
    };
    // The transform clips of a track, read from their params. A clip whose params are malformed is left
    // out with one warning naming the track; *error (if given) receives the first such message.
    static std::vector<CompiledClip> CompileTrack(const TimelineTrack& track, std::string* error = nullptr);
    // The pose a track's clips give at time t (seconds from the timeline's start).
    static Pose SampleTrack(const std::vector<CompiledClip>& clips, double t);

  protected:
    void Awake() override;
    void Update() override;

  private:
    struct Output {
        std::string name;
        std::vector<CompiledClip> clips;
        Ref<Node> node;
        bool bound = false;
    };
    void Apply(const Output& output);

    Ref<TimelineAsset> asset_;
    std::vector<Output> outputs_;
    double time_ = 0;
    bool playing_ = false;
};

}  // namespace engine
