/*
 * Checks when tweens start, end and repeat, in frames counted against seconds at sixty frames per
 * second. The tests build tweens through the fixture, step the world with RunFrames, then compare
 * node positions, handle state and the frames recorded in events. A tween's first tween phase
 * shows zero elapsed time, so one created before any frame runs ends in frame 1 plus its length in
 * frames. Most of the frame numbers below follow from that extra one.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/tween/tween_fixture.h"
#include "engine/tween/tweens.h"

namespace {

using namespace tween_test;

// --- timing ---

struct DurationCase {
    float seconds;
    int frames;
};

// Names the case by frames, not seconds, because GoogleTest accepts only letters, digits and
// underscores in a parameter name and a float would bring in a decimal point. Names must also be
// unique within a suite, so two cases cannot share a frame count.
std::string DurationName(const DurationCase& c) {
    return "Frames" + std::to_string(c.frames);
}
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// DurationCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const DurationCase& c, std::ostream* os) {
    *os << DurationName(c);
}

class TweenDuration : public TweenTest, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(TweenDuration, EndsExactlyDurationTimesSixtyFramesAfterTheFrameItWasCreatedIn) {
    const DurationCase c = GetParam();
    bool completed = false;
    int completions = 0;
    TweenHandle h;
    // Creating the tween inside an update means its first tween phase is in that same frame 5, so
    // a 0.5 s tween ends in frame 35.
    AtFrame(5, [&] {
        h = Tweens::Move(node, {4, 5, 6}, c.seconds).OnComplete([&] {
            ++completions;
            events.Mark("done")();
        });
    });
    // Updates of the ending frame still see it running: the completion comes in the tween phase after them.
    AtFrame(5 + c.frames, [&] { completed = completions > 0; });
    world.RunFrames(5);
    // A zero-length tween already reaches its target in the frame it starts, so the check applies
    // only to the longer cases.
    if (c.frames > 0) {
        EXPECT_EQ(node->Position(), glm::vec3(0)) << "nothing moves in the frame it starts";
    }
    // The 30 spare frames would expose a late or repeated completion.
    world.RunFrames(c.frames + 30);
    EXPECT_FALSE(completed);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(events.FrameOf("done"), 5 + c.frames);
    EXPECT_EQ(node->Position(), glm::vec3(4, 5, 6));
    EXPECT_FALSE(h.IsActive());
}

INSTANTIATE_TEST_SUITE_P(Durations, TweenDuration,
                         ::testing::Values(DurationCase{1.0f, 60}, DurationCase{0.5f, 30},
                                           DurationCase{0.1f, 6}, DurationCase{0.75f, 45},
                                           DurationCase{2.0f, 120}, DurationCase{1.0f / 6, 10},
                                           DurationCase{0.0f, 0}),
                         [](const testing::TestParamInfo<DurationCase>& info) {
                             return DurationName(info.param);
                         });

// Linear motion from the captured 5 to 10 gives 7.5 after 30 further frames, half of the
// one-second duration. A start of 0, taken at creation, would give 5.
TEST_F(TweenTest, StartValuesAreTakenAtTheFirstTweenPhaseNotAtCreation) {
    TweenHandle h = Tweens::MoveX(node, 10, 1).SetEase(Ease::Linear);
    node->SetPosition({5, 0, 0});  // after creation, before its first frame
    world.RunFrames(1);
    EXPECT_EQ(node->Position().x, 5.0f);
    EXPECT_EQ(h.Elapsed(), 0.0f);
    world.RunFrames(30);
    EXPECT_NEAR(node->Position().x, 7.5f, 1e-3f);
    EXPECT_NEAR(h.Elapsed(), 0.5f, 1e-4f);
    EXPECT_EQ(h.Duration(), 1.0f);
}

// The delay covers 30 frames, so the start value 2 is captured in frame 31. Halfway, in frame 61,
// x is 2 + 8 * 0.5 = 6, and the end falls in frame 1 + 30 + 60 = 91. Elapsed stays 0 while the
// delay runs.
TEST_F(TweenTest, DelayPostponesTheCaptureAndTheEnd) {
    TweenHandle h =
        Tweens::MoveX(node, 10, 1).SetEase(Ease::Linear).SetDelay(0.5f).OnComplete(events.Mark("done"));
    world.RunFrames(10);
    node->SetPosition({2, 0, 0});  // during the delay: the tween must start from here
    world.RunFrames(20);           // frame 30
    EXPECT_EQ(node->Position().x, 2.0f);
    EXPECT_EQ(h.Elapsed(), 0.0f);
    world.RunFrames(31);  // frame 61: 0.5 s into the tween
    EXPECT_NEAR(node->Position().x, 6.0f, 1e-3f);
    world.RunFrames(40);
    EXPECT_EQ(events.FrameOf("done"), 91);
    EXPECT_EQ(node->Position().x, 10.0f);
}

// Both tweens write the whole position. In frame 16 the first one ends at x = 5, yet the second,
// applied later, puts x back to 0 and has z at half of 8.
TEST_F(TweenTest, OfTwoTweensOnOneValueTheLaterOneGoverns) {
    Tweens::Move(node, {5, 0, 0}, 0.25f).OnComplete(events.Mark("first"));
    Tweens::Move(node, {0, 0, 8}, 0.5f).SetEase(Ease::Linear);
    world.RunFrames(16);  // the first one ends here
    EXPECT_EQ(events.FrameOf("first"), 16);
    EXPECT_NEAR(node->Position().x, 0.0f, 1e-4f);
    EXPECT_NEAR(node->Position().z, 4.0f, 1e-3f);
    world.RunFrames(15);
    EXPECT_EQ(node->Position(), glm::vec3(0, 0, 8));
}

TEST_F(TweenTest, UnscaledTweensRunWhileTimeStandsStill) {
    world.GetClock().SetTimeScale(0);
    Node* other = world.CreateNode("other");
    Tweens::MoveX(node, 3, 0.5f);
    Tweens::MoveX(other, 3, 0.5f).SetUnscaledTime(true);
    // The interval fills the first half second, so the nested move begins in frame 31 and ends in
    // frame 61. Unscaled time is set on the sequence, not on the move inside it.
    SequenceHandle s =
        Tweens::Sequence().AppendInterval(0.5f).Append(Tweens::MoveY(other, 2, 0.5f)).SetUnscaledTime(true);
    world.RunFrames(31);
    EXPECT_EQ(node->Position().x, 0.0f);
    EXPECT_EQ(other->Position().x, 3.0f);
    EXPECT_NEAR(other->Position().y, 0.0f, 1e-4f) << "the sequence's move has only just started";
    world.RunFrames(30);
    EXPECT_EQ(other->Position(), glm::vec3(3, 2, 0));
    EXPECT_FALSE(s.IsActive());
}

// --- loops ---

struct LoopCase {
    LoopType type;
    int loops;
    float xAt06;  // 0.6 s in, with 0.5 s loops from 0 to 10, linear
    float finalX;
};

std::string LoopName(const LoopCase& c) {
    const char* type = "";
    switch (c.type) {
        case LoopType::Restart:
            type = "Restart";
            break;
        case LoopType::Yoyo:
            type = "Yoyo";
            break;
        case LoopType::Incremental:
            type = "Incremental";
            break;
    }
    return type + std::to_string(c.loops);
}
// Lets failures show the readable case name, as for DurationCase.
void PrintTo(const LoopCase& c, std::ostream* os) {
    *os << LoopName(c);
}

class TweenLoops : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, PlayEachLoopAsTheirTypeSays) {
    const LoopCase c = GetParam();
    Tweens::MoveX(node, 10, 0.5f)
        .SetEase(Ease::Linear)
        .SetLoops(c.loops, c.type)
        .OnComplete(events.Mark("done"));
    // Frame 37 is 36 steps, or 0.6 s, which is 0.1 s into the second loop and a fifth of its way.
    // Restart gives 2, Yoyo runs back from 10 to 8, and Incremental adds to the first loop's 10 to
    // give 12.
    world.RunFrames(37);
    EXPECT_NEAR(node->Position().x, c.xAt06, 1e-3f);
    world.RunFrames(100);
    EXPECT_EQ(events.Count("done"), 1);
    // OnComplete fires once after the last loop, not once per loop: three loops of 30 frames end
    // in frame 91.
    EXPECT_EQ(events.FrameOf("done"), 1 + 30 * c.loops);
    EXPECT_NEAR(node->Position().x, c.finalX, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Types, TweenLoops,
                         ::testing::Values(LoopCase{LoopType::Restart, 3, 2, 10},
                                           LoopCase{LoopType::Yoyo, 2, 8, 0},
                                           LoopCase{LoopType::Yoyo, 3, 8, 10},
                                           LoopCase{LoopType::Incremental, 3, 12, 30}),
                         [](const testing::TestParamInfo<LoopCase>& info) { return LoopName(info.param); });

TEST_F(TweenTest, RestartLoopsReuseTheFirstStartValues) {
    Tweens::MoveX(node, 10, 0.5f).SetEase(Ease::Linear).SetLoops(2);
    world.RunFrames(31);
    node->SetPosition({100, 0, 0});  // whatever happens between loops, the next loop starts from 0
    // Frame 46 is 0.75 s in, halfway through the second loop, so x is 5. Capturing the start again
    // from 100 would give 55.
    world.RunFrames(15);
    EXPECT_NEAR(node->Position().x, 5.0f, 1e-3f);
}

TEST_F(TweenTest, EndlessLoopsNeverCompleteUntilKilled) {
    TweenHandle h =
        Tweens::MoveX(node, 10, 0.5f).SetLoops(-1, LoopType::Yoyo).OnComplete(events.Mark("done"));
    world.RunFrames(600);
    EXPECT_TRUE(h.IsActive());
    EXPECT_TRUE(h.IsPlaying());
    EXPECT_EQ(events.Count("done"), 0);
    // A plain Kill leaves the node where it is and does not call OnComplete.
    h.Kill();
    const float x = node->Position().x;
    world.RunFrames(10);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(node->Position().x, x);
    EXPECT_EQ(events.Count("done"), 0);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, KillWithCompleteOnAnEndlessTweenEndsItsCurrentLoop) {
    TweenHandle h = Tweens::MoveX(node, 10, 0.5f).SetLoops(-1).OnComplete(events.Mark("done"));
    world.RunFrames(50);
    // No frame runs after this call, so the jump to the end value and the callback must both
    // happen inside Kill itself.
    h.Kill(true);
    EXPECT_EQ(node->Position().x, 10.0f);
    EXPECT_EQ(events.Count("done"), 1);
}

}  // namespace
