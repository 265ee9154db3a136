/*
 * Checks that seeded random numbers repeat and stay in range, and that pointer, key and touch
 * input changes state once per world frame. The input tests queue events on the world's
 * InputState, call World::Step, and only then read the result. Down, up and key-press flags hold
 * for a single step, while the held state lasts until the release.
 */
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/scene/world.h"

using namespace engine;

TEST(RandomTest, SeededSequencesRepeatAndRangesHold) {
    Random::Seed(42);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(Random::Range(0, 5));
    Random::Seed(42);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Range(0, 5), first[i]);
    for (int v : first) {
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 5) << "the upper bound is exclusive";
    }
    // An empty integer range gives its lower bound, although the upper bound is otherwise
    // exclusive.
    EXPECT_EQ(Random::Range(3, 3), 3);
    for (int i = 0; i < 100; ++i) {
        float f = Random::Range(-1.0f, 1.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
    }
}

TEST(InputTest, PressHoldReleaseAcrossFrames) {
    World world;
    InputState& in = world.GetInput();
    in.QueuePointerDown({10, 20});
    world.Step();
    EXPECT_TRUE(in.PrimaryDown());
    EXPECT_TRUE(in.PrimaryHeld());
    EXPECT_EQ(in.PointerPosition(), glm::vec2(10, 20));
    in.QueuePointerMove({30, 40});
    world.Step();
    EXPECT_FALSE(in.PrimaryDown());
    EXPECT_TRUE(in.PrimaryHeld());
    EXPECT_EQ(in.PointerPosition(), glm::vec2(30, 40));
    in.QueuePointerUp({31, 41});
    in.QueueKey(Key::N);
    world.Step();
    EXPECT_TRUE(in.PrimaryUp());
    EXPECT_FALSE(in.PrimaryHeld());
    EXPECT_TRUE(in.KeyPressed(Key::N));
    world.Step();
    EXPECT_FALSE(in.PrimaryUp());
    EXPECT_FALSE(in.KeyPressed(Key::N));
}

TEST(InputTest, TouchPhasesAdvance) {
    World world;
    InputState& in = world.GetInput();
    in.QueueTouchDown(7, {1, 1});
    world.Step();
    ASSERT_EQ(in.TouchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
    // No event is queued for this step, so the touch falls from Began to Stationary.
    world.Step();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
    in.QueueTouchMove(7, {4, 5});
    world.Step();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
    // Measured from the last position: (4, 5) - (1, 1) = (3, 4).
    EXPECT_EQ(in.GetTouch(0).deltaPosition, glm::vec2(3, 4));
    in.QueueTouchUp(7, {4, 5});
    world.Step();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
    // An ended touch stays listed for one step, then leaves.
    world.Step();
    EXPECT_EQ(in.TouchCount(), 0);
}
