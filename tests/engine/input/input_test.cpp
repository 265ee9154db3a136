/*
 * Queues pointer, touch and key events on a world's input state and steps the world to see them
 * take effect. Queued events show after the next Step, and presses and releases last for that one
 * frame.
 */
#include <gtest/gtest.h>

#include "engine/scene/world.h"

using namespace engine;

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
    // No event arrives for this finger, so the touch stays listed but turns from Began to
    // Stationary.
    world.Step();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
    in.QueueTouchMove(7, {4, 5});
    world.Step();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
    // The delta is the new position minus the last one: (4, 5) - (1, 1).
    EXPECT_EQ(in.GetTouch(0).deltaPosition, glm::vec2(3, 4));
    in.QueueTouchUp(7, {4, 5});
    world.Step();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
    // An ended touch is listed for one frame so that it can be seen, then dropped.
    world.Step();
    EXPECT_EQ(in.TouchCount(), 0);
}
