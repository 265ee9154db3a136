// The board's rewards, through the input path: a block dragged home pops sparks over its cubes in the
// frame it settles (not a frame before), the wave's last block bursts confetti over the wave's cubes,
// and the particle systems are made once and used in turn, their particle lists never growing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "board/settle_effects.h"
#include "board_test_support.h"
#include "engine/render/particles.h"

using namespace cubefill;

using namespace board_test;

namespace {

// Level 4 ("cherry", 7 x 7): random waves of three blocks.
constexpr int kLevel = 4;
constexpr int kSettleFrames = 30;  // release to settled: 0.5 s

struct CubeTop {
    Vector3 top;
    glm::vec4 colour;
};

std::vector<CubeTop> TopsOf(BlockItem* item) {
    std::vector<CubeTop> tops;
    engine::Node* node = item->GetNode();
    for (size_t i = 0; i < node->ChildCount(); ++i) {
        engine::Node* cube = node->GetChild(i);
        auto* renderer = cube->GetComponent<engine::MeshRenderer>();
        const engine::Material* material = renderer ? renderer->GetSharedMaterial(0) : nullptr;
        tops.push_back(
            {cube->Position() + Vector3(0.0f, 0.5f, 0.0f), material ? material->Color() : glm::vec4(1)});
    }
    return tops;
}

// The cube whose top is nearest the particle, by its distance on the board's plane.
const CubeTop& Nearest(const std::vector<CubeTop>& tops, const Vector3& p, float* distance) {
    size_t best = 0;
    float bestD = 1e9f;
    for (size_t i = 0; i < tops.size(); ++i) {
        const float d = std::hypot(p.x - tops[i].top.x, p.z - tops[i].top.z);
        if (d < bestD) bestD = d, best = i;
    }
    *distance = bestD;
    return tops[best];
}

}  // namespace

class SettleEffectsTest : public BoardFixture {
  protected:
    void SetUp() override {
        BoardFixture::SetUp();
        StartLevel(kLevel);
        ASSERT_GE(Board()->CurrentBlockItems.size(), 2u);
    }
    const SettleEffects& Effects() const { return Board()->Effects(); }
};

TEST_F(SettleEffectsTest, ASettledBlockPopsOverItsCubesAndTheWavesLastBlockBursts) {
    std::vector<CubeTop> waveTops;
    const size_t waveSize = Board()->CurrentBlockItems.size();
    for (size_t k = 0; k < waveSize; ++k) {
        SCOPED_TRACE(k);
        BlockItem* item = WaveBlock(0);
        ASSERT_NE(item, nullptr);
        const bool last = k + 1 == waveSize;
        ASSERT_TRUE(DragBlockHome(item));
        ASSERT_TRUE(item->IsFixed());
        Frames(kSettleFrames - 1);
        EXPECT_EQ(Effects().PopCount(), static_cast<int>(k)) << "a pop before the block has settled";
        EXPECT_EQ(Effects().BurstCount(), 0);
        Frames(1);
        ASSERT_EQ(Effects().PopCount(), static_cast<int>(k + 1)) << "no pop where the block settled";
        EXPECT_EQ(Effects().BurstCount(), last ? 1 : 0);

        const std::vector<CubeTop> tops = TopsOf(item);
        waveTops.insert(waveTops.end(), tops.begin(), tops.end());
        const engine::ParticleSystem* pop = Effects().LastPop();
        ASSERT_NE(pop, nullptr);
        EXPECT_EQ(pop->ParticleCount(), tops.size() * SettleEffects::kSparksPerCube);
        size_t ownColour = 0;
        for (const auto& p : pop->Particles()) {
            float d = 0.0f;
            const CubeTop& cube = Nearest(tops, p.position, &d);
            EXPECT_LT(d, 0.35f) << "a spark away from the block's cubes";
            EXPECT_NEAR(p.position.y, cube.top.y, 0.35f);
            // Its own cube's colour lightened, or gold: never another cube's colour.
            const glm::vec4 own = glm::mix(cube.colour, glm::vec4(1.0f), SettleEffects::kSparkLightening);
            const glm::vec4 gold{1.0f, 0.84f, 0.3f, 1.0f};
            const auto near = [&](const glm::vec4& c) {
                return std::abs(p.color.r - c.r) + std::abs(p.color.g - c.g) + std::abs(p.color.b - c.b) <
                       1e-3f;
            };
            EXPECT_TRUE(near(own) || near(gold)) << p.color.r << " " << p.color.g << " " << p.color.b;
            if (near(own)) ++ownColour;
        }
        EXPECT_EQ(ownColour,
                  tops.size() * (SettleEffects::kSparksPerCube - SettleEffects::kGoldSparksPerCube));
    }
    const engine::ParticleSystem* burst = Effects().BurstSystem();
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->ParticleCount(), static_cast<size_t>(SettleEffects::kBurstPieces));
    for (const auto& p : burst->Particles()) {
        float d = 0.0f;
        Nearest(waveTops, p.position, &d);
        EXPECT_LT(d, 0.45f) << "confetti away from the wave's blocks";
    }
    // Short lives: gone within a second and a half.
    Frames(90);
    EXPECT_EQ(burst->ParticleCount(), 0u);
    for (const auto& ref : Effects().PopSystems()) EXPECT_EQ(ref->ParticleCount(), 0u);
}

TEST_F(SettleEffectsTest, ThePopSystemsAreMadeOnceAndUsedInTurnWithoutGrowing) {
    const auto& systems = Effects().PopSystems();
    ASSERT_EQ(systems.size(), static_cast<size_t>(SettleEffects::kPopSystems));
    std::vector<const void*> lists;
    std::vector<size_t> capacities;
    for (const auto& ref : systems) {
        lists.push_back(ref->Particles().data());
        capacities.push_back(ref->Capacity());
        EXPECT_GE(ref->Capacity(),
                  static_cast<size_t>(SettleEffects::kSparksPerCube * SettleEffects::kMostCubesPerPop));
    }
    engine::Node* effects = systems.front()->GetNode()->Parent();
    const size_t nodes = effects->ChildCount();

    // Every block of the level settles (the skip places them all), then the level again: more pops
    // than systems.
    // After n pops the last one used the (n - 1)th system, counting round: each in turn.
    int outOfTurn = 0;
    for (int round = 0; round < 2; ++round) {
        Board()->PlaceAllBlock();
        for (int frame = 0; frame < 120; ++frame) {
            const int before = Effects().PopCount();
            Frames(1);
            const int n = Effects().PopCount();
            if (n != before &&
                Effects().LastPop() != systems[static_cast<size_t>(n - 1) % systems.size()].Get())
                ++outOfTurn;
        }
        if (round == 0) {
            Game()->LoadGame();
            Game()->GameStart();
            Frames(40);
        }
    }
    ASSERT_GT(Effects().PopCount(), SettleEffects::kPopSystems) << "too few pops to go round";
    EXPECT_EQ(effects->ChildCount(), nodes) << "systems made per pop";
    for (size_t i = 0; i < systems.size(); ++i) {
        EXPECT_EQ(systems[i]->Particles().data(), lists[i]) << "a particle list grew";
        EXPECT_EQ(systems[i]->Capacity(), capacities[i]);
    }
    EXPECT_EQ(outOfTurn, 0);
}
