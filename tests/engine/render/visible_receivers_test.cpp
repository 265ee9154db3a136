// The shadow map covers what the camera sees of the receivers, not a ground reaching far off screen.
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/render/render_queue.h"
#include "engine/render/shadow_fit.h"

namespace {

engine::Bounds Box(glm::vec3 lo, glm::vec3 hi) {
    engine::Bounds b;
    b.Add(lo);
    b.Add(hi);
    return b;
}

// A camera 20 above the origin and 10 back, looking at the origin, 40 degrees of view, far plane 500.
glm::mat4 LookingDown() {
    const glm::mat4 view = glm::lookAtLH(glm::vec3(0, 20, -10), glm::vec3(0), glm::vec3(0, 1, 0));
    return glm::perspectiveLH_ZO(glm::radians(40.0f), 9.0f / 16.0f, 0.3f, 500.0f) * view;
}

TEST(VisibleReceiversTest, AFarGroundIsCutToTheViewAndKeepsItsHeight) {
    const engine::Bounds ground = Box({-60, -2.5f, -50}, {60, 0.5f, 110});
    const engine::Bounds seen = engine::VisibleReceivers(ground, LookingDown());
    ASSERT_FALSE(seen.empty);
    EXPECT_EQ(seen.min.y, ground.min.y);
    EXPECT_EQ(seen.max.y, ground.max.y);
    // Inside the ground, far smaller, and still holding the point looked at with room around it.
    EXPECT_GE(seen.min.x, ground.min.x);
    EXPECT_LE(seen.max.x, ground.max.x);
    EXPECT_LT(seen.max.x - seen.min.x, 30.0f);
    EXPECT_LT(seen.max.z - seen.min.z, 40.0f);
    EXPECT_LT(seen.min.x, -3.0f);
    EXPECT_GT(seen.max.x, 3.0f);
    EXPECT_LT(seen.min.z, -3.0f);
    EXPECT_GT(seen.max.z, 3.0f);
}

TEST(VisibleReceiversTest, EveryVisibleReceiverPointStaysInside) {
    const engine::Bounds ground = Box({-60, -2.5f, -50}, {60, 0.5f, 110});
    const glm::mat4 vp = LookingDown();
    const engine::Bounds seen = engine::VisibleReceivers(ground, vp);
    int visible = 0;
    for (float x = -60; x <= 60; x += 0.5f)
        for (float z = -50; z <= 110; z += 0.5f)
            for (float y : {-2.5f, 0.5f}) {
                const glm::vec4 c = vp * glm::vec4(x, y, z, 1.0f);
                if (c.w <= 0 || std::abs(c.x) > c.w || std::abs(c.y) > c.w || c.z < 0 || c.z > c.w) continue;
                ++visible;
                EXPECT_GE(x, seen.min.x - 1e-3f);
                EXPECT_LE(x, seen.max.x + 1e-3f);
                EXPECT_GE(z, seen.min.z - 1e-3f);
                EXPECT_LE(z, seen.max.z + 1e-3f);
            }
    EXPECT_GT(visible, 100);
}

TEST(VisibleReceiversTest, ABoxTheViewMissesOrAnEmptyOneIsLeftAlone) {
    const engine::Bounds behind = Box({-5, -1, -80}, {5, 0, -60});
    const engine::Bounds seen = engine::VisibleReceivers(behind, LookingDown());
    EXPECT_EQ(seen.min, behind.min);
    EXPECT_EQ(seen.max, behind.max);
    EXPECT_TRUE(engine::VisibleReceivers(engine::Bounds{}, LookingDown()).empty);
    // A singular matrix says nothing about what is seen.
    const engine::Bounds ground = Box({-60, -2.5f, -50}, {60, 0.5f, 110});
    const engine::Bounds kept = engine::VisibleReceivers(ground, glm::mat4(0.0f));
    EXPECT_EQ(kept.min, ground.min);
    EXPECT_EQ(kept.max, ground.max);
}

}  // namespace
