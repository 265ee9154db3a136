/*
 * Pins the easing curves at their ends and at chosen points in between. One test walks a hand-kept
 * list of curves and checks the ends and the clamp beyond them; the other compares single values
 * with the well-known formulas.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/tween/ease.h"
#include "engine/tween/tween_fixture.h"
#include "engine/tween/tweens.h"

namespace {

using namespace tween_test;

// --- easing ---

constexpr Ease kAllEases[] = {Ease::Linear,    Ease::InQuad,    Ease::OutQuad,    Ease::InOutQuad,
                              Ease::InCubic,   Ease::OutCubic,  Ease::InOutCubic, Ease::InSine,
                              Ease::OutSine,   Ease::InOutSine, Ease::InBack,     Ease::OutBack,
                              Ease::InOutBack, Ease::OutBounce, Ease::OutElastic};

// A new Ease value must also be added to kAllEases, or this test does not cover it.
TEST(TweenEase, EveryCurveStartsAtZeroEndsAtOneAndIsContinuousThere) {
    for (Ease e : kAllEases) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_EQ(engine::Evaluate(e, 0.0f), 0.0f);
        EXPECT_EQ(engine::Evaluate(e, 1.0f), 1.0f);
        EXPECT_EQ(engine::Evaluate(e, -0.5f), 0.0f);
        EXPECT_EQ(engine::Evaluate(e, 1.5f), 1.0f);
        // The formulas themselves must meet the ends, not only the clamp.
        EXPECT_NEAR(engine::Evaluate(e, 1e-4f), 0.0f, 0.01f);
        // A step of 1e-4 with a tolerance of 0.01 leaves room for slopes up to about 100, but
        // catches a jump that the clamp would hide.
        EXPECT_NEAR(engine::Evaluate(e, 1.0f - 1e-4f), 1.0f, 0.01f);
    }
}

TEST(TweenEase, CurvesHaveTheirKnownShape) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // Worked by hand: OutBounce at 0.5 is in its second arc, 7.5625 * (0.5 - 1.5/2.75)^2 + 0.75 =
    // 0.765625, and OutElastic is 1 + 2^-5 * sin(150 degrees) = 1.015625.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InOutCubic, 0.5f, 0.5f},
        {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InOutBack, 0.5f, 0.5f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutElastic, 0.5f, 1.015625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_NEAR(engine::Evaluate(c.ease, c.t), c.expected, 1e-4f);
    }
    // The Back curves overshoot on their own side.
    EXPECT_LT(engine::Evaluate(Ease::InBack, 0.2f), 0.0f);
    EXPECT_GT(engine::Evaluate(Ease::OutBack, 0.7f), 1.0f);
    // Tweens without SetEase depend on this default, so changing it shifts their values between
    // start and end.
    EXPECT_EQ(engine::kDefaultEase, Ease::OutQuad);
}

}  // namespace
