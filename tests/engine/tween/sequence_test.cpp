/*
 * Checks how sequences place tweens, intervals and callbacks on one timeline and then drive them
 * through loops, pauses and kills. The tests build a sequence, run a counted number of simulated
 * frames and compare node transforms and the frames in which named events were recorded. Nothing
 * may be added once a sequence has started, so the building comes first. A run of n frames reaches
 * time (n - 1) / 60, which is why many counts are one higher than a round number.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/euler.h"
#include "engine/tween/tween_fixture.h"
#include "engine/tween/tweens.h"

namespace {

using namespace tween_test;

// --- sequences ---

TEST_F(TweenTest, SequencePlacesAppendInsertJoinIntervalsAndCallbacksOnOneTimeline) {
    Node* b = world.CreateNode("b");
    Node* c = world.CreateNode("c");
    Node* d = world.CreateNode("d");
    SequenceHandle s = Tweens::Sequence();
    // Append starts at the current end, Join at the start of the last appended item, and Insert at
    // a given time. C is joined at 0.75 and lasts longer than B, so it moves the end to 1.25,
    // where the appended callback then lands.
    s.Append(Tweens::MoveX(node, 1, 0.5f).OnComplete(events.Mark("A")))        // 0 .. 0.5
        .AppendInterval(0.25f)                                                 // .. 0.75
        .Append(Tweens::MoveX(b, 1, 0.25f).OnComplete(events.Mark("B")))       // 0.75 .. 1
        .Join(Tweens::MoveX(c, 1, 0.5f).OnComplete(events.Mark("C")))          // 0.75 .. 1.25
        .Insert(0.1f, Tweens::MoveX(d, 1, 0.2f).OnComplete(events.Mark("D")))  // 0.1 .. 0.3
        .AppendCallback(events.Mark("end callback"))                           // 1.25
        .InsertCallback(0.6f, events.Mark("callback 0.6"))
        .InsertCallback(0, events.Mark("callback 0"))
        .OnComplete(events.Mark("sequence"));
    EXPECT_FLOAT_EQ(s.Duration(), 1.25f);
    world.RunFrames(100);
    // Frame 1 is time 0; time t is reached in frame 1 + 60 t.
    const std::vector<std::pair<std::string, int64_t>> expected = {
        {"callback 0", 1},    {"D", 19},       {"A", 31}, {"callback 0.6", 37}, {"B", 61}, {"C", 76},
        {"end callback", 76}, {"sequence", 76}};
    // The order counts as well as the frames: in frame 76 the tween completes first, then the
    // callback at the end runs, and the sequence's own completion comes last.
    EXPECT_EQ(events.list, expected);
    EXPECT_EQ(c->Position().x, 1.0f);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, TweensInASequenceStartFromWhereTheTimelineLeftTheirTarget) {
    // Placed out of time order: the timeline, not the order of placing, decides who goes first.
    Tweens::Sequence()
        .Insert(0.5f, Tweens::MoveX(node, 10, 0.5f).SetEase(Ease::Linear))
        .Insert(0, Tweens::MoveX(node, 5, 0.5f).SetEase(Ease::Linear));
    world.RunFrames(46);  // 0.75 s
    // The second move takes its start when the timeline reaches it: from 5 to 10, half done, is
    // 7.5. A start taken at placing time would be 0 and give 5.
    EXPECT_NEAR(node->Position().x, 7.5f, 1e-3f);
}

TEST_F(TweenTest, RestartingSequenceRewindsTweensThatStartLater) {
    Tweens::Sequence().AppendInterval(0.5f).Append(Tweens::MoveX(node, 10, 0.5f)).SetLoops(2);
    // 60 frames reach 59/60 s, just short of the loop's end. The default OutQuad is then at about
    // 9.99; a linear move would be at 9.67 and fail the check below.
    world.RunFrames(60);
    EXPECT_GT(node->Position().x, 9.9f);
    world.RunFrames(16);  // the first loop ended in frame 61; this is the second loop's interval
    // The move has not begun again in this loop, yet its target must already be back at the start,
    // or the node would sit at 10 through the interval.
    EXPECT_EQ(node->Position().x, 0.0f);
}

TEST_F(TweenTest, ShakeThenMoveSequenceLikeAWrongDrop) {
    node->SetLocalEulerAngles({0, 30, 0});
    node->SetLocalScale(glm::vec3(1.3f));
    const glm::quat start = node->LocalRotation();
    // The shake fills 0 to 0.5 s. The move is appended after it, and the scale is inserted at 0.5
    // so that both run together until 0.6.
    SequenceHandle s = Tweens::Sequence();
    s.Append(Tweens::ShakeRotation(node, 0.5f, {0, 25, 0}, 10, 90, true))
        .Append(Tweens::Move(node, {3, 0, 4}, 0.1f))
        .Insert(0.5f, Tweens::Scale(node, 1, 0.1f))
        .OnComplete(events.Mark("done"));
    float largest = 0;
    // 30 frames reach 29/60 s, so the loop stays inside the shake. It steps one frame at a time to
    // check the bound on each pose and to keep the largest swing.
    for (int f = 0; f < 30; ++f) {
        world.RunFrames(1);
        largest = std::max(largest, AngleBetween(node->LocalRotation(), start));
        EXPECT_LE(AngleBetween(node->LocalRotation(), start), 25.0f + 1e-3f);
        // Only the y strength is set: the node stays upright.
        EXPECT_NEAR(glm::dot(node->LocalRotation() * glm::vec3(0, 1, 0), glm::vec3(0, 1, 0)), 1.0f, 1e-4f);
    }
    // Without this lower bound a shake that does nothing would pass the checks above.
    EXPECT_GT(largest, 5.0f);
    EXPECT_EQ(node->Position(), glm::vec3(0)) << "the move waits for the shake";
    world.RunFrames(10);
    // 0.6 s is 36 frames after frame 1.
    EXPECT_EQ(events.FrameOf("done"), 37);
    ExpectSameRotation(node->LocalRotation(), start);
    EXPECT_EQ(node->Position(), glm::vec3(3, 0, 4));
    EXPECT_EQ(node->LocalScale(), glm::vec3(1));
}

TEST_F(TweenTest, ShakeRotationAloneEndsExactlyAtItsStartRotation) {
    node->SetLocalEulerAngles({10, 200, -5});
    const glm::quat start = node->LocalRotation();
    TweenHandle h = Tweens::ShakeRotation(node, 0.7f, {15, 15, 15}, 14, 180, false);
    // 19/60 s is well inside the 0.7 s shake. It ends in frame 43, so the 30 frames that follow
    // run past the end.
    world.RunFrames(20);
    EXPECT_GT(AngleBetween(node->LocalRotation(), start), 0.5f);
    world.RunFrames(30);
    EXPECT_FALSE(h.IsActive());
    ExpectSameRotation(node->LocalRotation(), start);
}

TEST_F(TweenTest, RestartingSequenceRewindsAndRunsCallbacksOncePerLoop) {
    // A guide hand: drag from p1 to p2, then a beat, repeating from p1.
    node->SetLocalPosition({-2, 0, 0});
    SequenceHandle s = Tweens::Sequence()
                           .Append(Tweens::LocalMove(node, {2, 0, 0}, 1).SetEase(Ease::Linear))
                           .Append(Tweens::Scale(node, 1, 0.25f))
                           .InsertCallback(0.5f, events.Mark("half"))
                           .SetLoops(-1)
                           .OnComplete(events.Mark("done"));
    // A loop lasts 1 + 0.25 s, which is 75 frames, so frame 76 ends the first loop and starts the
    // second.
    world.RunFrames(76);  // the first loop has just ended
    EXPECT_EQ(events.Count("half"), 1);
    world.RunFrames(30);  // 0.5 s into the second loop
    EXPECT_NEAR(node->LocalPosition().x, 0.0f, 1e-3f);
    // This reaches frame 246. The fourth loop began in frame 226 and its callback is due in frame
    // 256, so the count stays at three.
    world.RunFrames(140);  // loops start in frames 1, 76, 151, 226; "half" comes 30 frames later
    EXPECT_EQ(events.Count("half"), 3);
    EXPECT_EQ(events.FrameOf("half"), 31);
    EXPECT_TRUE(s.IsActive());
    s.Pause();
    // A plain Kill on an endless sequence, here also paused, drops it without running the
    // completion.
    s.Kill();
    world.RunFrames(200);
    EXPECT_EQ(events.Count("half"), 3);
    EXPECT_EQ(events.Count("done"), 0);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, YoyoSequencePlaysBackwardsOnItsSecondLoop) {
    Tweens::Sequence()
        .Append(Tweens::MoveX(node, 10, 1).SetEase(Ease::Linear))
        .SetLoops(2, LoopType::Yoyo)
        .OnComplete(events.Mark("done"));
    world.RunFrames(91);  // 1.5 s: half-way back
    EXPECT_NEAR(node->Position().x, 5.0f, 1e-3f);
    world.RunFrames(40);
    // Two loops of 1 s end 120 frames after frame 1. The second runs backwards, so completing
    // leaves the node at its start, not at 10.
    EXPECT_EQ(events.FrameOf("done"), 121);
    EXPECT_EQ(node->Position().x, 0.0f);
}

TEST_F(TweenTest, IncrementalSequenceGoesOnFromWhereItEnded) {
    Tweens::Sequence()
        .Append(Tweens::MoveX(node, 2, 0.5f).SetEase(Ease::Linear))
        .SetLoops(3, LoopType::Incremental)
        .OnComplete(events.Mark("done"));
    world.RunFrames(46);  // 0.75 s: half-way through the second loop
    // The second loop goes from 2 to 4 rather than repeating 0 to 2, so half-way is 3. Three loops
    // then add up to 6.
    EXPECT_NEAR(node->Position().x, 3.0f, 1e-3f);
    world.RunFrames(60);
    EXPECT_EQ(events.FrameOf("done"), 91);
    EXPECT_NEAR(node->Position().x, 6.0f, 1e-4f);
}

TEST_F(TweenTest, SequenceKillWithCompletePlaysTheRestAtOnce) {
    SequenceHandle s = Tweens::Sequence()
                           .Append(Tweens::MoveX(node, 5, 1).OnComplete(events.Mark("first")))
                           .Append(Tweens::MoveY(node, 7, 1).OnComplete(events.Mark("second")))
                           .AppendCallback(events.Mark("callback"))
                           .OnComplete(events.Mark("sequence"));
    world.RunFrames(10);
    // The first move is part-way and the second has not started. Both are taken to their ends, and
    // the skipped completions and callbacks run in timeline order within this call, so they carry
    // frame 10.
    s.Kill(true);
    const std::vector<std::pair<std::string, int64_t>> expected = {
        {"first", 10}, {"second", 10}, {"callback", 10}, {"sequence", 10}};
    EXPECT_EQ(events.list, expected);
    EXPECT_EQ(node->Position(), glm::vec3(5, 7, 0));
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, SequenceKilledWithCompleteFromItsOwnCallbackFinishesOnce) {
    // The handle is declared before the chain because the callback captures it by reference. It
    // has to stay in scope while frames run.
    SequenceHandle s = Tweens::Sequence();
    s.Append(Tweens::MoveX(node, 5, 1))
        .InsertCallback(0.2f, [&] { s.Kill(true); })
        .AppendCallback(events.Mark("end callback"))
        .SetLoops(-1)
        .OnComplete(events.Mark("sequence"));
    // The callback is due at 0.2 s, in frame 13, while the 1 s move is still under way. Completing
    // from there finishes the current pass once, despite the endless loops, and the later frames
    // must add nothing.
    world.RunFrames(20);
    EXPECT_EQ(events.Count("end callback"), 1);
    EXPECT_EQ(events.Count("sequence"), 1);
    EXPECT_EQ(events.FrameOf("sequence"), 13);
    EXPECT_EQ(node->Position().x, 5.0f);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, InnerTweensAreDrivenOnlyByTheirSequence) {
    TweenHandle inner = Tweens::MoveX(node, 10, 1).SetEase(Ease::Linear);
    SequenceHandle s = Tweens::Sequence().AppendInterval(0.5f).Append(inner);
    inner.Pause();  // ignored: the sequence drives it
    world.RunFrames(61);
    EXPECT_NEAR(node->Position().x, 5.0f, 1e-3f);
    // A placed tween reports the state of its sequence, so pausing the sequence is what makes this
    // false.
    EXPECT_TRUE(inner.IsPlaying());
    s.Pause();
    EXPECT_FALSE(inner.IsPlaying());
    s.Play();

    // Placing it again, or changing a started timeline, is refused with a warning.
    engine::ScopedLogCapture log;
    // The tween already belongs to the first sequence; taking it into a second would let two
    // timelines drive it.
    Tweens::Sequence().Append(inner);
    s.Append(Tweens::MoveY(node, 1, 1));
    EXPECT_EQ(log->Count(engine::LogSeverity::Warning), 2u);
    // The refused move would have made this 2.5.
    EXPECT_FLOAT_EQ(s.Duration(), 1.5f);
    world.RunFrames(40);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(node->Position().x, 10.0f);
}

}  // namespace
