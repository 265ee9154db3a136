#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/render/particles.h"
#include "engine/scene/object.h"

namespace engine {
class Node;
}  // namespace engine

namespace cubefill {

// The board's small rewards: a pop of sparks over each cube of a block in the frame it settles, and a
// burst of confetti in the picture's colours over the blocks when a wave is cleared. The particle systems
// are made once, when the board is built, each with room for its most particles, and used in turn: a pop
// or a burst allocates nothing, and the oldest pop gives way when more settle at once than there are
// systems.
class SettleEffects {
  public:
    static constexpr int kPopSystems = 8;
    static constexpr int kSparksPerCube = 6;
    static constexpr int kGoldSparksPerCube = 2;
    static constexpr float kSparkLightening = 0.15f;  // towards white, from the cube's colour
    static constexpr int kMostCubesPerPop = 12;       // a larger block pops over its first twelve cubes
    static constexpr int kBurstPieces = 96;

    // One cube of a settled block: the top of it in the world, and its colour.
    struct Cube {
        glm::vec3 top{0.0f};
        glm::vec4 colour{1.0f};
    };

    // Makes the systems under `parent` (a node that is never recycled with the board).
    void Init(engine::Node* parent);
    // Sparks over these cubes, each in its cube's colour lightened.
    void Pop(const std::vector<Cube>& cubes);
    // Confetti over these cubes (the wave just cleared, or the whole picture), in their colours.
    void Burst(const std::vector<Cube>& cubes);
    // Every spark and piece of confetti gone (a new board).
    void Clear();

    // --- for checks ---
    const std::vector<engine::Ref<engine::ParticleSystem>>& PopSystems() const { return pops_; }
    engine::ParticleSystem* BurstSystem() const { return burst_.Get(); }
    // The system the last pop used, or null.
    engine::ParticleSystem* LastPop() const;
    int PopCount() const { return popCount_; }
    int BurstCount() const { return burstCount_; }

  private:
    std::vector<engine::Ref<engine::ParticleSystem>> pops_;
    engine::Ref<engine::ParticleSystem> burst_;
    size_t next_ = 0;
    int popCount_ = 0;
    int burstCount_ = 0;
};

}  // namespace cubefill
