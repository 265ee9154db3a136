// What a frame changed since the last one, and the pixels that can touch: the renderer draws only
// those, so anything missed here shows as a stale patch on screen.
#include "engine/render/scene_changes.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/render/mesh_renderer.h"
#include "engine/render/shadow_fit.h"

namespace engine {
namespace {

Bounds Box(glm::vec3 centre, float half = 0.5f) {
    Bounds b;
    b.Add(centre - glm::vec3(half));
    b.Add(centre + glm::vec3(half));
    return b;
}

class SceneChangesTest : public ::testing::Test {
  protected:
    DrawnState State(int renderer, glm::vec3 position, uint64_t look = 1, bool casts = true) {
        DrawnState s;
        s.renderer = &renderers_[renderer];
        s.model = glm::translate(glm::mat4(1.0f), position);
        s.look = look;
        s.bounds = Box(position);
        s.castShadows = casts;
        return s;
    }
    MeshRenderer renderers_[4];
};

TEST_F(SceneChangesTest, OnlyWhatMovedAppearedVanishedOrChangedItsLookCounts) {
    const std::vector<DrawnState> before = {State(0, {0, 0, 0}), State(1, {2, 0, 0}),
                                            State(2, {4, 0, 0}, 1, false)};
    struct Case {
        const char* what;
        std::vector<DrawnState> after;
        size_t changed, casters;
    };
    const std::vector<Case> cases = {
        {"nothing", before, 0, 0},
        {"the same renderers in another order", {before[2], before[0], before[1]}, 0, 0},
        {"one moved: where it was and where it is", {before[0], State(1, {2, 1, 0}), before[2]}, 2, 2},
        {"one recoloured", {State(0, {0, 0, 0}, 2), before[1], before[2]}, 2, 2},
        {"a non-caster moved", {before[0], before[1], State(2, {4, 0, 1}, 1, false)}, 2, 0},
        {"one went", {before[0], before[2]}, 1, 1},
        {"one came", {before[0], before[1], before[2], State(3, {6, 0, 0})}, 1, 1},
        {"one went and another came in its place", {before[0], State(3, {2, 0, 0}), before[2]}, 2, 2},
    };
    SceneChanges changes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiffDrawnStates(before, c.after, changes);
        EXPECT_EQ(changes.changed.size(), c.changed);
        EXPECT_EQ(changes.changedCasters.size(), c.casters);
        EXPECT_EQ(changes.Any(), c.changed > 0);
    }
}

class ChangedPixelsTest : public ::testing::Test {
  protected:
    // Looking straight down at the floor from 10 units up, 90 degrees wide, on a 200 x 200 screen: a
    // floor point (x, 0, z) shows at (100 + 10x, 100 + 10z).
    glm::mat4 viewProjection = glm::perspectiveLH_ZO(glm::radians(90.0f), 1.0f, 0.5f, 100.0f) *
                               glm::lookAtLH(glm::vec3(0, 10, 0), glm::vec3(0), glm::vec3(0, 0, 1));
    glm::ivec2 screen{200, 200};
};

TEST_F(ChangedPixelsTest, ABoxCoversItsProjectionAndAFewPixelsMore) {
    SceneChanges changes;
    changes.changed.push_back(Box({0, 0, 0}));
    const std::optional<PixelRect> r = ChangedPixels(changes, viewProjection, screen, nullptr);
    ASSERT_TRUE(r);
    // The box's top (y = 0.5) is nearest the eye: 0.5 / 9.5 of the screen half on each side.
    const float reach = 0.5f / 9.5f * 100.0f;
    EXPECT_LE(r->x0, 100 - reach);
    EXPECT_GE(r->x1, 100 + reach);
    EXPECT_GE(r->x0, 100 - reach - 4);
    EXPECT_LE(r->x1, 100 + reach + 4);
    EXPECT_EQ(r->x1 - r->x0, r->y1 - r->y0);
}

TEST_F(ChangedPixelsTest, ShadowsWidenTheRectangleAlongTheLight) {
    SceneChanges changes;
    changes.changed.push_back(Box({0, 2, 0}));
    changes.changedCasters.push_back(Box({0, 2, 0}));
    ShadowReach reach;
    reach.direction = glm::normalize(glm::vec3(1, -1, 0));  // the shadow falls 2.5 units towards +x
    reach.floorY = -0.5f;
    const std::optional<PixelRect> without = ChangedPixels(changes, viewProjection, screen, nullptr);
    const std::optional<PixelRect> with = ChangedPixels(changes, viewProjection, screen, &reach);
    ASSERT_TRUE(without && with);
    EXPECT_EQ(with->x0, without->x0);
    EXPECT_GE(with->x1, 100 + 10 * 3.0f) << "out to where the shadow's far edge meets the floor";
    EXPECT_EQ(with->y0, without->y0);
}

TEST_F(ChangedPixelsTest, WhatCannotBeBoundedAsksForAFullFrame) {
    SceneChanges behind;
    behind.changed.push_back(Box({0, 10, 0}, 1.0f));  // around the eye
    EXPECT_FALSE(ChangedPixels(behind, viewProjection, screen, nullptr));

    SceneChanges caster;
    caster.changed.push_back(Box({0, 2, 0}));
    caster.changedCasters.push_back(Box({0, 2, 0}));
    ShadowReach sideways;
    sideways.direction = {1, 0, 0};
    EXPECT_FALSE(ChangedPixels(caster, viewProjection, screen, &sideways)) << "no floor stops the shadow";

    SceneChanges offscreen;
    offscreen.changed.push_back(Box({50, 0, 0}));
    const std::optional<PixelRect> r = ChangedPixels(offscreen, viewProjection, screen, nullptr);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->Empty());
}

TEST(SteadyShadowTest, TheLightsProjectionStaysWhileItCoversWhatIsNeeded) {
    const glm::vec3 light = glm::normalize(glm::vec3(0.4f, -1.0f, 0.3f));
    Bounds floor;
    floor.Add(glm::vec3(-5, -0.1f, -5));
    floor.Add(glm::vec3(5, 0, 5));
    std::vector<Bounds> casters = {floor, Box({0, 0.5f, 0})};
    const ShadowProjection first = SteadyShadow({}, light, floor, casters, 1024);
    const ShadowProjection exact = FitShadow(light, floor, casters, 1024);
    ASSERT_TRUE(first.valid);
    EXPECT_EQ(first.viewProjection, exact.viewProjection) << "a first fit is the exact one";

    // A block lifted high over the board, nearer the light than the board's far corner: the near
    // depth must reach it.
    casters[1] = Box({1, 6.0f, 1});
    const ShadowProjection lifted = SteadyShadow(first, light, floor, casters, 1024);
    ASSERT_TRUE(lifted.valid);
    EXPECT_NE(lifted.viewProjection, first.viewProjection);
    EXPECT_LT(lifted.zNear, FitShadow(light, floor, casters, 1024).zNear) << "with room to spare";
    // Dragged about at that height: kept.
    for (glm::vec3 p : {glm::vec3(-2, 6.0f, 0), glm::vec3(3, 6.1f, -2), glm::vec3(0, 5.8f, 3)}) {
        casters[1] = Box(p);
        EXPECT_EQ(SteadyShadow(lifted, light, floor, casters, 1024).viewProjection, lifted.viewProjection);
    }
    // The board grows beyond the square: refitted, and it covers the new board.
    Bounds wider = floor;
    wider.Add(glm::vec3(9, 0, 9));
    const ShadowProjection grown = SteadyShadow(lifted, light, wider, casters, 1024);
    EXPECT_NE(grown.viewProjection, lifted.viewProjection);
    const glm::vec4 corner = grown.viewProjection * glm::vec4(9, 0, 9, 1);
    EXPECT_LE(std::abs(corner.x), 1.0f);
    EXPECT_LE(std::abs(corner.y), 1.0f);
    // The board shrinks to a quarter: no longer snug, refitted smaller.
    Bounds smaller;
    smaller.Add(glm::vec3(-2, -0.1f, -2));
    smaller.Add(glm::vec3(2, 0, 2));
    const ShadowProjection shrunk = SteadyShadow(lifted, light, smaller, {smaller}, 1024);
    EXPECT_LT(shrunk.half, lifted.half * 0.6f);
}

}  // namespace
}  // namespace engine
