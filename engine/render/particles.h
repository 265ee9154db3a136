#pragma once

#include <algorithm>
#include <glm/glm.hpp>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/render/effect_geometry.h"
#include "engine/scene/component.h"
#include "engine/scene/world_registry.h"
#include "engine/templates/component_registry.h"

namespace engine {

// A value picked at random between min and max (inclusive) for each new particle.
struct FloatRange {
    float min = 0.0f;
    float max = 0.0f;
    float Sample() const;
};

// A small particle system: particles are emitted from the node (a point or a sphere) into a cone around
// the node's up axis, move under gravity and fade over their lifetime, and are drawn as camera-facing
// quads (a soft round dot, or the texture when set). The simulation runs in Update on the world's
// frame delta, so it works headless; Simulate(dt) advances it by hand.
//
// Template fields (all optional): {"playOnAwake", "looping", "duration", "emissionRate", "burstCount",
// "maxParticles", "startLifetime": [min, max], "startSpeed": [min, max], "startSize": [min, max],
// "startColor", "colorOverLifeStart", "colorOverLifeEnd", "sizeOverLifeEnd", "gravity", "coneAngle",
// "shapeRadius", "worldSpace", "additive"}
class ParticleSystem : public Component, public SerializableComponent {
  public:
    struct Particle {
        glm::vec3 position{0.0f};  // world space, or the node's local space when !worldSpace
        glm::vec3 velocity{0.0f};
        float age = 0.0f;
        float lifetime = 1.0f;
        float size = 1.0f;
        glm::vec4 color{1.0f};
    };

    bool playOnAwake = true;
    bool looping = true;
    float duration = 1.0f;       // seconds in one emission cycle
    float emissionRate = 10.0f;  // particles per second while emitting
    int burstCount = 0;          // particles emitted at once at the start of every cycle
    int maxParticles = 256;
    FloatRange startLifetime{1.0f, 1.0f};
    FloatRange startSpeed{1.0f, 2.0f};
    FloatRange startSize{0.1f, 0.2f};
    glm::vec4 startColor{1.0f};
    // The colour over a particle's life multiplies its start colour, from the first value at birth to the
    // second at death.
    glm::vec4 colorOverLifeStart{1.0f};
    glm::vec4 colorOverLifeEnd{1.0f, 1.0f, 1.0f, 0.0f};
    float sizeOverLifeEnd = 1.0f;  // size multiplier at death (1 at birth)
    float gravity = 0.0f;          // multiples of 9.81 units/s^2 downwards (world -y)
    float coneAngle = 25.0f;       // degrees from the node's up axis
    float shapeRadius = 0.0f;      // emit from inside a sphere of this radius
    bool worldSpace = true;        // particles stay where they were emitted when the node moves
    bool additive = false;
    Ref<Sprite> texture;

    // Starts emitting (a new cycle unless already playing). withChildren: the systems below too.
    void Play(bool withChildren = true);
    // Stops emitting; live particles finish their lives unless clear is set.
    void Stop(bool withChildren = true, bool clear = false);
    // Removes every live particle.
    void Clear(bool withChildren = true);
    // From Play until Stop, or until a one-shot (not looping) system's cycle is over and its last
    // particle has died.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && (looping || time_ < duration); }
    // Emits count particles now, playing or not (no more than maxParticles live at once).
    void Emit(int count);
    // Makes room for maxParticles live particles at once, so that emitting never allocates.
    void Reserve() { particles_.reserve(static_cast<size_t>(std::max(0, maxParticles))); }
    size_t Capacity() const { return particles_.capacity(); }
    // Advances the simulation by dt seconds (Update does this with the frame delta).
    void Simulate(float dt);

    size_t ParticleCount() const { return particles_.size(); }
    const std::vector<Particle>& Particles() const { return particles_; }
    // A particle's colour and size now, with the over-life changes applied.
    glm::vec4 ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

    // The world box that holds every live particle's quad whichever way it faces (false when none
    // lives): the renderer redraws only there while particles are all that move.
    bool WorldBox(glm::vec3& lo, glm::vec3& hi) const;

    // Appends one camera-facing quad per live particle, in world space.
    void BuildGeometry(const EffectView& view, EffectGeometry& out) const;

    void ReadFields(const nlohmann::json& fields, TemplateBinder& binder) override;
    void WriteFields(nlohmann::json& fields) const override;

  protected:
    // Listed in their world's registry, so the renderer finds them without scanning every component.
    void JoinWorld(WorldRegistry& registry) override { registry.Add(this); }
    void LeaveWorld(WorldRegistry& registry) override { registry.Remove(this); }
    void Awake() override;
    void Update() override;

  private:
    template <typename F>
    void ForEachSystem(bool withChildren, F&& fn);
    void ClearParticles();

    std::vector<Particle> particles_;
    bool playing_ = false;
    bool burstPending_ = false;
    float time_ = 0.0f;       // seconds into the current cycle
    float emitCarry_ = 0.0f;  // fractional particles owed by the emission rate
};

}  // namespace engine
