/*
 * Checks what handles do to running tweens and sequences: pausing, resuming, killing and use after
 * the end. Time is counted in frames, where a 1 s tween started before frame 1 completes in frame
 * 61, so a pause shows up as that number shifted by the frames spent paused.
 */
#include <gtest/gtest.h>

#include "engine/tween/tween_fixture.h"
#include "engine/tween/tweens.h"

namespace {

using namespace tween_test;

// --- control ---

TEST_F(TweenTest, PauseHoldsTheTweenAndPlayGoesOn) {
    TweenHandle h = Tweens::MoveX(node, 10, 1).SetEase(Ease::Linear).OnComplete(events.Mark("done"));
    world.RunFrames(31);
    h.Pause();
    EXPECT_TRUE(h.IsActive());
    EXPECT_FALSE(h.IsPlaying());
    world.RunFrames(100);
    EXPECT_NEAR(node->Position().x, 5.0f, 1e-3f);
    h.Play();
    EXPECT_TRUE(h.IsPlaying());
    // Split into 29 and 1 to pin the exact frame: 61 plus the 100 paused frames is 161.
    world.RunFrames(29);
    EXPECT_EQ(events.Count("done"), 0);
    world.RunFrames(1);
    EXPECT_EQ(events.FrameOf("done"), 161);
    EXPECT_EQ(node->Position().x, 10.0f);
}

TEST_F(TweenTest, PausedSequenceHoldsItsTimeline) {
    SequenceHandle s = Tweens::Sequence().Append(Tweens::MoveX(node, 10, 1).SetEase(Ease::Linear));
    s.OnComplete(events.Mark("done"));
    world.RunFrames(31);
    s.Pause();
    EXPECT_FALSE(s.IsPlaying());
    world.RunFrames(50);
    EXPECT_NEAR(node->Position().x, 5.0f, 1e-3f);
    s.Play();
    world.RunFrames(30);
    // 61 plus the 50 paused frames.
    EXPECT_EQ(events.FrameOf("done"), 111);
}

TEST_F(TweenTest, KillStopsWhereItIsAndKillWithCompleteJumpsToTheEnd) {
    Node* other = world.CreateNode("other");
    TweenHandle a = Tweens::MoveX(node, 10, 1).SetEase(Ease::Linear).OnComplete(events.Mark("a"));
    TweenHandle b = Tweens::MoveX(other, 10, 1).SetEase(Ease::Linear).OnComplete(events.Mark("b"));
    world.RunFrames(31);
    EXPECT_EQ(Tweens::ActiveCount(), 2);
    // Both tweens are at 5 here. The plain Kill leaves its node there without a completion; the
    // other jumps to 10. Both are gone from the active count before another frame runs.
    a.Kill();
    b.Kill(true);
    EXPECT_EQ(events.Count("a"), 0);
    EXPECT_EQ(events.FrameOf("b"), 31) << "the completion runs within Kill";
    EXPECT_NEAR(node->Position().x, 5.0f, 1e-3f);
    EXPECT_EQ(other->Position().x, 10.0f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    world.RunFrames(60);
    EXPECT_NEAR(node->Position().x, 5.0f, 1e-3f);
    EXPECT_EQ(events.Count("b"), 1);
    b.Kill(true);  // stale: nothing happens
    EXPECT_EQ(events.Count("b"), 1);
}

TEST_F(TweenTest, KillWithCompleteBeforeTheFirstFrameStillTakesTheStart) {
    node->SetLocalPosition({1, 1, 1});
    TweenHandle h = Tweens::LocalMoveY(node, 4, 1).SetDelay(3).OnComplete(events.Mark("done"));
    h.Kill(true);
    // No frame has run and the delay of 3 s is skipped, yet x and z keep the node's own 1. The
    // start is therefore read within Kill, not taken as zero.
    EXPECT_EQ(node->LocalPosition(), glm::vec3(1, 4, 1));
    EXPECT_EQ(events.Count("done"), 1);
}

TEST_F(TweenTest, StaleHandlesDoNotReachARecycledRecord) {
    TweenHandle old = Tweens::MoveX(node, 1, 1);
    old.Kill();
    // The new tween may take over the record that the killed one used, so handles must differ even
    // when they share it.
    TweenHandle fresh = Tweens::MoveX(node, 10, 0.5f).SetEase(Ease::Linear).OnComplete(events.Mark("fresh"));
    EXPECT_NE(old, fresh);
    // Had these calls reached the new tween, OutElastic would put it near 10.2 at half time
    // instead of 5, and endless loops would keep it from completing.
    old.SetEase(Ease::OutElastic).SetLoops(-1).OnComplete(events.Mark("old"));
    old.Pause();
    old.Kill(true);
    EXPECT_FALSE(old.IsActive());
    EXPECT_EQ(old.Duration(), 0.0f);
    EXPECT_TRUE(fresh.IsPlaying());
    world.RunFrames(16);
    EXPECT_NEAR(node->Position().x, 5.0f, 1e-3f);
    world.RunFrames(15);
    EXPECT_EQ(events.Count("fresh"), 1);
    EXPECT_EQ(events.Count("old"), 0);
    EXPECT_FALSE(TweenHandle().IsActive());
    TweenHandle().Kill(true);  // a default handle is inert too
}

}  // namespace
