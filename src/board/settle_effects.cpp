#include "board/settle_effects.h"

#include <algorithm>
#include <string>

#include "engine/render/particles.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace cubefill {

namespace {

const glm::vec4 kWhite{1.0f};
const glm::vec4 kGold{1.0f, 0.84f, 0.3f, 1.0f};

engine::ParticleSystem* MakeSystem(engine::Node* parent, const std::string& name, int most) {
    engine::Node* node = parent->GetWorld().CreateNode(name, parent);
    auto* ps = node->AddComponent<engine::ParticleSystem>();
    ps->playOnAwake = false;
    ps->looping = false;
    ps->emissionRate = 0.0f;
    ps->burstCount = 0;
    ps->maxParticles = most;
    ps->worldSpace = true;
    ps->Reserve();
    return ps;
}

// Opaque, a little lighter than the cube, so a spark reads against its own colour and the floor.
glm::vec4 Lightened(const glm::vec4& colour, float towardsWhite) {
    glm::vec4 c = glm::mix(colour, kWhite, towardsWhite);
    c.a = 1.0f;
    return c;
}

}  // namespace

void SettleEffects::Init(engine::Node* parent) {
    if (!parent || burst_.Get()) return;
    engine::Node* root = parent->GetWorld().CreateNode("BoardEffects", parent);
    for (int i = 0; i < kPopSystems; ++i) {
        engine::ParticleSystem* ps =
            MakeSystem(root, "SettlePop_" + std::to_string(i), kSparksPerCube * kMostCubesPerPop);
        // Sparks thrown out sideways and a little up from the cube's top, past the block's edge onto the
        // board around it, gone within 0.55 s.
        ps->startLifetime = {0.35f, 0.55f};
        ps->startSpeed = {3.0f, 5.5f};
        ps->startSize = {0.3f, 0.5f};
        ps->sizeOverLifeEnd = 0.3f;
        ps->colorOverLifeEnd = {1.0f, 1.0f, 1.0f, 0.0f};
        ps->gravity = 0.8f;
        ps->coneAngle = 70.0f;
        ps->shapeRadius = 0.3f;
        pops_.emplace_back(ps);
    }
    engine::ParticleSystem* ps = MakeSystem(root, "WaveBurst", kBurstPieces);
    // Confetti thrown up over the blocks, falling back within 0.9 s: kept low and short, so that it
    // covers a small part of the screen for a short time (frames with particles over much of the
    // screen are drawn in full, at a lower resolution).
    ps->startLifetime = {0.6f, 0.9f};
    ps->startSpeed = {3.0f, 5.5f};
    ps->startSize = {0.3f, 0.55f};
    ps->sizeOverLifeEnd = 0.6f;
    ps->colorOverLifeStart = kWhite;
    ps->colorOverLifeEnd = {1.0f, 1.0f, 1.0f, 0.0f};
    ps->gravity = 1.0f;
    ps->coneAngle = 45.0f;
    ps->shapeRadius = 0.4f;
    burst_ = engine::Ref<engine::ParticleSystem>(ps);
}

engine::ParticleSystem* SettleEffects::LastPop() const {
    if (popCount_ == 0 || pops_.empty()) return nullptr;
    return pops_[(next_ + pops_.size() - 1) % pops_.size()].Get();
}

void SettleEffects::Pop(const std::vector<Cube>& cubes) {
    if (pops_.empty() || cubes.empty()) return;
    engine::ParticleSystem* ps = pops_[next_].Get();
    next_ = (next_ + 1) % pops_.size();
    if (!ps) return;
    ps->Clear(false);  // the oldest pop gives its system up
    const size_t n = std::min(cubes.size(), static_cast<size_t>(kMostCubesPerPop));
    for (size_t i = 0; i < n; ++i) {
        ps->GetNode()->SetPosition(cubes[i].top);
        // Most in the cube's own colour, a gold one or two that read on any colour and floor.
        ps->startColor = Lightened(cubes[i].colour, kSparkLightening);
        ps->Emit(kSparksPerCube - kGoldSparksPerCube);
        ps->startColor = kGold;
        ps->Emit(kGoldSparksPerCube);
    }
    ++popCount_;
}

void SettleEffects::Burst(const std::vector<Cube>& cubes) {
    engine::ParticleSystem* ps = burst_.Get();
    if (!ps || cubes.empty()) return;
    ps->Clear(false);
    // Spread over the cubes in turn; every fourth piece gold.
    for (int i = 0; i < kBurstPieces; ++i) {
        const Cube& cube = cubes[static_cast<size_t>(i) % cubes.size()];
        ps->GetNode()->SetPosition(cube.top);
        ps->startColor = i % 4 == 3 ? kGold : Lightened(cube.colour, 0.2f);
        ps->Emit(1);
    }
    ++burstCount_;
}

void SettleEffects::Clear() {
    for (const auto& ref : pops_)
        if (engine::ParticleSystem* ps = ref.Get()) ps->Clear(false);
    if (engine::ParticleSystem* ps = burst_.Get()) ps->Clear(false);
}

}  // namespace cubefill
