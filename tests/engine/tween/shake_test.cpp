/*
 * Tests the shake pattern as a pure function of its settings and a progress from 0 to 1, with no
 * world or tween. The first test samples a fading pattern densely for its bounds and
 * repeatability; the second samples exactly at the shake points.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/tween/shake.h"
#include "engine/tween/tween_fixture.h"
#include "engine/tween/tweens.h"

namespace {

using namespace tween_test;

// --- shake pattern ---

TEST(TweenShake, PatternIsZeroAtTheEndsBoundedAndFades) {
    engine::ShakePattern p;
    p.duration = 1.0f;
    p.strength = {10, 20, 0};
    p.vibrato = 10;
    p.randomness = 90;
    p.seed = 42;
    // One second at vibrato 10 gives 10 points. With the zero ends they split the progress into 11
    // segments, so at 0.5 the envelope below is 1 - 5/11, about 0.55.
    EXPECT_EQ(engine::ShakePointCount(p), 10);
    EXPECT_EQ(engine::ShakeOffset(p, 0), glm::vec3(0));
    EXPECT_EQ(engine::ShakeOffset(p, 1), glm::vec3(0));
    float peak = 0;
    for (int i = 1; i < 1000; ++i) {
        float progress = static_cast<float>(i) / 1000;
        glm::vec3 o = engine::ShakeOffset(p, progress);
        EXPECT_LE(std::abs(o.x), 10.0f + 1e-4f);
        EXPECT_LE(std::abs(o.y), 20.0f + 1e-4f);
        EXPECT_EQ(o.z, 0.0f);  // no strength, no shake
        // Fading: never beyond the strength left at the start of the segment.
        float envelope = 1.0f - std::floor(progress * 11) / 11;
        EXPECT_LE(std::abs(o.y), 20.0f * envelope + 1e-3f) << progress;
        peak = std::max(peak, std::abs(o.y));
    }
    // Guards against a pattern that meets the bounds by staying at zero.
    EXPECT_GT(peak, 5.0f);

    engine::ShakePattern same = p;
    EXPECT_EQ(engine::ShakeOffset(same, 0.37f), engine::ShakeOffset(p, 0.37f));
    engine::ShakePattern other = p;
    other.seed = 43;
    bool differs = false;
    // One difference is enough, since two seeds may agree at some sample.
    for (int i = 1; i < 20; ++i)
        differs |= engine::ShakeOffset(other, i / 20.0f) != engine::ShakeOffset(p, i / 20.0f);
    EXPECT_TRUE(differs);
}

TEST(TweenShake, WithoutRandomnessShakesAlternateAtFullStrength) {
    engine::ShakePattern p;
    p.duration = 0.4f;
    p.strength = {0, 25, 0};
    p.vibrato = 10;
    p.randomness = 0;
    p.fadeOut = false;
    p.seed = 7;
    const int n = engine::ShakePointCount(p);
    // 0.4 s at vibrato 10 gives four points, at progress 0.2, 0.4, 0.6 and 0.8.
    ASSERT_EQ(n, 4);
    float previous = 0;
    for (int i = 1; i <= n; ++i) {
        float y = engine::ShakeOffset(p, static_cast<float>(i) / static_cast<float>(n + 1)).y;
        EXPECT_NEAR(std::abs(y), 25.0f, 1e-3f);
        if (i > 1) {
            // A negative product means the signs differ. The first shake has no predecessor, and
            // its direction is left open.
            EXPECT_LT(y * previous, 0) << "shake " << i << " goes the same way as the one before";
        }
        previous = y;
    }
}

}  // namespace
