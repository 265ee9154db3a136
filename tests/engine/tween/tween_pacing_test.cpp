// How tweens ask for frames: tweens of nodes only animate (their frames may come as slowly as the
// picture changes), waking the loop where a motion starts, ends or turns and running the frame after
// at the display's rate; a stepped timeline moves only at its steps and says nothing changes between.
#include <gtest/gtest.h>

#include <set>

#include "engine/scene/world.h"
#include "engine/tween/tween_fixture.h"
#include "engine/tween/tweens.h"

namespace {

using namespace tween_test;

// The render phase of a real window says when the next visible step is due, from the last frame's
// pace; this one always says the same.
class SaysNextStepIn : public engine::FrameSystem {
  public:
    void Tick(engine::World& world) override { world.NextVisibleChangeIn(seconds); }
    double seconds = 0.5;
};

class TweenPacingTest : public TweenTest {
  protected:
    TweenPacingTest() { world.AddSystem(engine::FramePhase::Render, &render_); }
    ~TweenPacingTest() override { world.RemoveSystem(&render_); }
    SaysNextStepIn render_;
};

TEST_F(TweenPacingTest, ANodeMotionRunsTheFramesAfterItsStartAndItsTurnsAtTheDisplayRateOnly) {
    // Two moves of 0.5 s (30 frames) one after the other.
    SequenceHandle s =
        Tweens::Sequence().Append(Tweens::MoveX(node, 1.0f, 0.5f)).Append(Tweens::MoveX(node, 0.0f, 0.5f));
    for (int frame = 1; frame <= 60; ++frame) {
        world.Step();
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_FALSE(world.IsStill());
        // The frame the sequence starts in (its first phase) and the frame its second move takes
        // over (the playhead passes 0.5 s in frame 31) run the next one at the display's rate.
        const bool turn = frame == 1 || frame == 31;
        if (turn) {
            EXPECT_LT(world.SecondsUntilVisibleChange(), 0.0);
        } else {
            EXPECT_DOUBLE_EQ(world.SecondsUntilVisibleChange(), 0.5);
            // The next turn wakes the loop.
            const double untilTurn = (frame < 31 ? 31 - frame : 61 - frame) / 60.0;
            EXPECT_NEAR(world.SecondsUntilWake(), untilTurn, 1.5e-3);
        }
    }
    world.Step();  // the end, in the frame after the last one
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenPacingTest, AValueTweenRunsEveryFrame) {
    float value = 0.0f;
    Tweens::To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f);
    for (int frame = 1; frame <= 30; ++frame) {
        world.Step();
        EXPECT_LT(world.SecondsUntilVisibleChange(), 0.0) << "frame " << frame;
    }
}

TEST_F(TweenPacingTest, ASteppedTimelineMovesOnlyAtItsStepsAndNothingChangesBetween) {
    render_.seconds = 0.001;  // the pace of a step seen as a motion: it says nothing of the next one
    SequenceHandle s =
        Tweens::Sequence().Append(Tweens::MoveX(node, 1.0f, 1.0f).SetEase(Ease::Linear)).SetFrameRate(15);
    world.Step();  // its first phase: it starts
    std::set<float> values;
    int changes = 0;
    float last = node->Position().x;
    for (int frame = 2; frame <= 61; ++frame) {
        world.Step();
        SCOPED_TRACE("frame " + std::to_string(frame));
        const float x = node->Position().x;
        if (x != last) ++changes;
        last = x;
        values.insert(x);
        if (!s.IsActive()) break;
        // Every 4th frame is a step (15 a second); between, nothing moves before the next one.
        EXPECT_GT(world.SecondsUntilWake(), 0.0);
        EXPECT_LE(world.SecondsUntilWake(), 1.0 / 15.0 + 1e-6);
        EXPECT_NEAR(world.SecondsUntilVisibleChange(), world.SecondsUntilWake(), 1e-9);
    }
    EXPECT_EQ(changes, 15);
    EXPECT_FLOAT_EQ(last, 1.0f);
}

}  // namespace
