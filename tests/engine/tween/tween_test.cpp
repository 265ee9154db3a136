/*
 * Tests the whole tween system, from easing formulas and shake patterns to timing, loops, handles,
 * sequences, targets, failing callbacks, pooling and worlds. Most tests use a world on simulated
 * 1/60 s frames: they create tweens, step a number of frames, then compare node values and the
 * recorded events. A tween made before the first frame has elapsed 0 in frame 1 and reaches time t
 * in frame 1 + 60 t, so 0.5 s falls on frame 31; nearly every frame number follows from this.
 * Tweens advance after the component updates of a frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/scene/component.h"
#include "engine/scene/euler.h"
#include "engine/scene/world.h"
#include "engine/tween/ease.h"
#include "engine/tween/shake.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tweens.h"

namespace {

using engine::Ease;
using engine::LoopType;
using engine::Node;
using engine::SequenceHandle;
using engine::TweenHandle;
using engine::Tweens;

// Runs an action in its Update of one given frame (frame numbers start at 1).
class FrameAction : public engine::Component {
  public:
    // Frame numbers start at 1, so an instance left at the default 0 does not fire.
    int64_t frame = 0;
    std::function<void()> action;

  protected:
    void Update() override {
        // The equality lets the action run in one frame and not in later ones. The second test is
        // needed because calling an empty std::function throws.
        if (GetWorld().GetClock().FrameCount() == frame && action) action();
    }
};

// Named events with the frame they happened in.
struct Events {
    // Held by reference, so the world has to outlive this object.
    engine::World& world;
    // Kept in the order the callbacks fired, which lets tests check the order of events that share
    // a frame.
    std::vector<std::pair<std::string, int64_t>> list;

    std::function<void()> Mark(std::string name) {
        // The name is copied into the closure but the recorder is captured by pointer, so it must
        // not move or die while a tween still holds the callback. The frame is read when the
        // callback fires, not when it is made.
        return [this, name] { list.emplace_back(name, world.GetClock().FrameCount()); };
    }
    int Count(const std::string& name) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& e : list) n += e.first == name;
        return n;
    }
    // Gives the frame of the first match, even if the event came again later, and -1 if it did not
    // happen; -1 cannot be mistaken for a real frame.
    int64_t FrameOf(const std::string& name) const {
        for (const auto& e : list)
            if (e.first == name) return e.second;
        return -1;
    }
};

// Node re-normalises what it is given, which may move the last bit.
void ExpectSameRotation(const glm::quat& actual, const glm::quat& expected) {
    // Compares component by component, so a quaternion and its negative count as different here
    // although they stand for the same rotation. AngleBetween treats them as equal.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "component " << i;
}

// Angle in degrees of the turn from one rotation to the other. The absolute value makes q and -q
// equal and so gives the shorter turn. The min keeps a dot product rounded to just above 1 from
// making acos return NaN. One float step below 1 already reads as about 0.04 degrees, which is why
// comparisons with zero allow 0.05.
float AngleBetween(const glm::quat& a, const glm::quat& b) {
    float d = std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return glm::degrees(2.0f * std::acos(std::min(1.0f, d)));
}

// Gives each test a fresh world with one node at the origin and an event recorder, so no tween or
// event carries over from one test to the next.
class TweenTest : public ::testing::Test {
  protected:
    TweenTest() {
        // Fixed steps make the frame numbers independent of how fast the machine is, and the fixed
        // seed makes random draws repeat from run to run.
        world.GetClock().UseSimulatedTime(1.0 / 60);
        engine::Random::Seed(1234);
    }

    // Runs an action in the Update of a later frame.
    void AtFrame(int64_t frame, std::function<void()> action) {
        // Each action gets a node of its own, so several can be scheduled in one test, even for
        // the same frame.
        auto* c = world.CreateNode("action")->AddComponent<FrameAction>();
        c->frame = frame;
        c->action = std::move(action);
    }
    int64_t Frame() const { return world.GetClock().FrameCount(); }

    // Must stay the first member: the initialisers of node and events use it, and members are
    // built in declaration order and destroyed in reverse.
    engine::World world;
    Node* node = world.CreateNode("n");
    Events events{world, {}};
};

// --- easing ---

constexpr Ease kAllEases[] = {Ease::Linear,    Ease::InQuad,    Ease::OutQuad,    Ease::InOutQuad,
                              Ease::InCubic,   Ease::OutCubic,  Ease::InOutCubic, Ease::InSine,
                              Ease::OutSine,   Ease::InOutSine, Ease::InBack,     Ease::OutBack,
                              Ease::InOutBack, Ease::OutBounce, Ease::OutElastic};

TEST(TweenEase, EveryCurveStartsAtZeroEndsAtOneAndIsContinuousThere) {
    for (Ease e : kAllEases) {
        // Failures inside the loop then show the number of the ease they belong to.
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_EQ(engine::Evaluate(e, 0.0f), 0.0f);
        EXPECT_EQ(engine::Evaluate(e, 1.0f), 1.0f);
        // Progress outside 0 to 1 is held at the ends, so a tween that overruns its duration
        // cannot overshoot its end value.
        EXPECT_EQ(engine::Evaluate(e, -0.5f), 0.0f);
        EXPECT_EQ(engine::Evaluate(e, 1.5f), 1.0f);
        // The formulas themselves must meet the ends, not only the clamp.
        EXPECT_NEAR(engine::Evaluate(e, 1e-4f), 0.0f, 0.01f);
        // A step of 1e-4 from an end may change the value by at most 0.01, so a formula that jumps
        // there is caught even though the exact ends pass.
        EXPECT_NEAR(engine::Evaluate(e, 1.0f - 1e-4f), 1.0f, 0.01f);
    }
}

TEST(TweenEase, CurvesHaveTheirKnownShape) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // Values worked out from the usual formulas. InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125 and
    // at 0.75 its mirror, 1 - 0.125 = 0.875. OutElastic at 0.5 is 1 + sin(150 degrees) / 32 =
    // 1.015625, so values above 1 are legitimate inside the range.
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
    // Pinned because tweens without SetEase get this curve, so changing it would alter their
    // motion.
    EXPECT_EQ(engine::kDefaultEase, Ease::OutQuad);
}

// --- shake pattern ---

TEST(TweenShake, PatternIsZeroAtTheEndsBoundedAndFades) {
    engine::ShakePattern p;
    p.duration = 1.0f;
    p.strength = {10, 20, 0};
    p.vibrato = 10;
    p.randomness = 90;
    p.seed = 42;
    // The number of shake points is vibrato times duration: 10 * 1 here, and 10 * 0.4 = 4 in the
    // next test.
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
        // Ten points divide the progress into 11 segments. At progress 0.5 the segment index is
        // floor(5.5) = 5, which leaves 1 - 5/11, about 0.545, so y may reach about 10.9 of its 20.
        EXPECT_LE(std::abs(o.y), 20.0f * envelope + 1e-3f) << progress;
        peak = std::max(peak, std::abs(o.y));
    }
    // Without this lower limit, a pattern that returned zero everywhere would meet all the bounds
    // above.
    EXPECT_GT(peak, 5.0f);

    engine::ShakePattern same = p;
    // The offset depends on the pattern's fields and the progress alone: a copy gives the same
    // result, with no hidden random state advanced by earlier calls.
    EXPECT_EQ(engine::ShakeOffset(same, 0.37f), engine::ShakeOffset(p, 0.37f));
    engine::ShakePattern other = p;
    other.seed = 43;
    // Collected over 19 samples, since two seeds may agree at a single point without being the
    // same pattern.
    bool differs = false;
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
    ASSERT_EQ(n, 4);
    float previous = 0;
    for (int i = 1; i <= n; ++i) {
        // The four points lie at 1/5, 2/5, 3/5 and 4/5 of the progress. Sampling exactly there
        // reads the full strength; between them the offset is on its way from one side to the
        // other.
        float y = engine::ShakeOffset(p, static_cast<float>(i) / static_cast<float>(n + 1)).y;
        EXPECT_NEAR(std::abs(y), 25.0f, 1e-3f);
        if (i > 1) {
            // A negative product means the two offsets have opposite signs. The first shake has no
            // predecessor, so it is left out.
            EXPECT_LT(y * previous, 0) << "shake " << i << " goes the same way as the one before";
        }
        previous = y;
    }
}

// --- timing ---

struct DurationCase {
    // A duration and the number of 1/60 s frames it must take.
    float seconds;
    int frames;
};

class TweenDuration : public TweenTest, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(TweenDuration, EndsExactlyDurationTimesSixtyFramesAfterTheFrameItWasCreatedIn) {
    const DurationCase c = GetParam();
    // Holds what the ending frame's Update saw, as opposed to completions, which keeps counting
    // until the end of the test.
    bool completed = false;
    int completions = 0;
    TweenHandle h;
    // Created in the Update of frame 5, the tween has elapsed 0 in that same frame's tween phase.
    // A duration of 0.1 s therefore ends in frame 5 + 6 = 11.
    AtFrame(5, [&] {
        h = Tweens::Move(node, {4, 5, 6}, c.seconds).OnComplete([&] {
            ++completions;
            events.Mark("done")();
        });
    });
    // Updates of the ending frame still see it running: the completion comes in the tween phase after them.
    AtFrame(5 + c.frames, [&] { completed = completions > 0; });
    world.RunFrames(5);
    // A tween of zero length finishes within frame 5 and has already moved the node, so the check
    // applies to the longer ones.
    if (c.frames > 0) {
        EXPECT_EQ(node->Position(), glm::vec3(0)) << "nothing moves in the frame it starts";
    }
    // The 30 extra frames give a tween that completes late or twice the chance to show it.
    world.RunFrames(c.frames + 30);
    EXPECT_FALSE(completed);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(events.FrameOf("done"), 5 + c.frames);
    EXPECT_EQ(node->Position(), glm::vec3(4, 5, 6));
    EXPECT_FALSE(h.IsActive());
}

// 0.1 and 1/6 have no exact floating-point value, so they would reveal rounding that costs or
// gains a frame. The zero case must complete in its creation frame.
INSTANTIATE_TEST_SUITE_P(Durations, TweenDuration,
                         ::testing::Values(DurationCase{1.0f, 60}, DurationCase{0.5f, 30},
                                           DurationCase{0.1f, 6}, DurationCase{0.75f, 45},
                                           DurationCase{2.0f, 120}, DurationCase{1.0f / 6, 10},
                                           DurationCase{0.0f, 0}));

TEST_F(TweenTest, StartValuesAreTakenAtTheFirstTweenPhaseNotAtCreation) {
    TweenHandle h = Tweens::MoveX(node, 10, 1).SetEase(Ease::Linear);
    node->SetPosition({5, 0, 0});  // after creation, before its first frame
    world.RunFrames(1);
    // Frame 1 captures 5 as the start. Had creation captured 0, the node would have been put back
    // to 0 here.
    EXPECT_EQ(node->Position().x, 5.0f);
    EXPECT_EQ(h.Elapsed(), 0.0f);
    world.RunFrames(30);
    // Frame 31 is half-way from the captured 5 to 10, hence 7.5; from 0 it would be 5.
    EXPECT_NEAR(node->Position().x, 7.5f, 1e-3f);
    EXPECT_NEAR(h.Elapsed(), 0.5f, 1e-4f);
    EXPECT_EQ(h.Duration(), 1.0f);
}

TEST_F(TweenTest, DelayPostponesTheCaptureAndTheEnd) {
    TweenHandle h =
        Tweens::MoveX(node, 10, 1).SetEase(Ease::Linear).SetDelay(0.5f).OnComplete(events.Mark("done"));
    world.RunFrames(10);
    node->SetPosition({2, 0, 0});  // during the delay: the tween must start from here
    world.RunFrames(20);           // frame 30
    EXPECT_EQ(node->Position().x, 2.0f);
    // Elapsed time leaves out the delay, so it is still 0 in frame 30, one frame before the delay
    // ends.
    EXPECT_EQ(h.Elapsed(), 0.0f);
    world.RunFrames(31);  // frame 61: 0.5 s into the tween
    // Half-way from the 2 set during the delay to 10 is 6.
    EXPECT_NEAR(node->Position().x, 6.0f, 1e-3f);
    world.RunFrames(40);
    // 0.5 s of delay and 1 s of movement are 90 frames after frame 1.
    EXPECT_EQ(events.FrameOf("done"), 91);
    EXPECT_EQ(node->Position().x, 10.0f);
}

TEST_F(TweenTest, OfTwoTweensOnOneValueTheLaterOneGoverns) {
    Tweens::Move(node, {5, 0, 0}, 0.25f).OnComplete(events.Mark("first"));
    Tweens::Move(node, {0, 0, 8}, 0.5f).SetEase(Ease::Linear);
    world.RunFrames(16);  // the first one ends here
    EXPECT_EQ(events.FrameOf("first"), 16);
    // Both tweens write the whole position, and the one created later writes last. So x shows the
    // second tween's 0 rather than the 5 the first one reached in this very frame, yet the first
    // still completes on time.
    EXPECT_NEAR(node->Position().x, 0.0f, 1e-4f);
    EXPECT_NEAR(node->Position().z, 4.0f, 1e-3f);
    world.RunFrames(15);
    EXPECT_EQ(node->Position(), glm::vec3(0, 0, 8));
}

TEST_F(TweenTest, UnscaledTweensRunWhileTimeStandsStill) {
    // A scale of 0 stops scaled time while frames go on being counted, so a tween on scaled time
    // stays at its start.
    world.GetClock().SetTimeScale(0);
    Node* other = world.CreateNode("other");
    Tweens::MoveX(node, 3, 0.5f);
    Tweens::MoveX(other, 3, 0.5f).SetUnscaledTime(true);
    SequenceHandle s =
        Tweens::Sequence().AppendInterval(0.5f).Append(Tweens::MoveY(other, 2, 0.5f)).SetUnscaledTime(true);
    // After 0.5 s of unscaled time the plain tween has finished and the sequence has just left its
    // interval. The sequence's flag has to cover its inner tween, which did not get one of its
    // own.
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
    // One row: how the loops repeat, how many there are, and x during the second loop and at the
    // end.
    LoopType type;
    int loops;
    float xAt06;  // 0.6 s in, with 0.5 s loops from 0 to 10, linear
    float finalX;
};

class TweenLoops : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, PlayEachLoopAsTheirTypeSays) {
    const LoopCase c = GetParam();
    Tweens::MoveX(node, 10, 0.5f)
        .SetEase(Ease::Linear)
        .SetLoops(c.loops, c.type)
        .OnComplete(events.Mark("done"));
    world.RunFrames(37);
    // Frame 37 is 0.6 s, a fifth into the second loop. Restart gives 2, Yoyo comes back from 10 to
    // 8, and Incremental adds the 10 already covered to reach 12.
    EXPECT_NEAR(node->Position().x, c.xAt06, 1e-3f);
    world.RunFrames(100);
    EXPECT_EQ(events.Count("done"), 1);
    // The completion belongs to the last loop, not to each one: three loops of 30 frames end in
    // frame 91.
    EXPECT_EQ(events.FrameOf("done"), 1 + 30 * c.loops);
    EXPECT_NEAR(node->Position().x, c.finalX, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Types, TweenLoops,
                         ::testing::Values(LoopCase{LoopType::Restart, 3, 2, 10},
                                           LoopCase{LoopType::Yoyo, 2, 8, 0},
                                           LoopCase{LoopType::Yoyo, 3, 8, 10},
                                           LoopCase{LoopType::Incremental, 3, 12, 30}));

TEST_F(TweenTest, RestartLoopsReuseTheFirstStartValues) {
    Tweens::MoveX(node, 10, 0.5f).SetEase(Ease::Linear).SetLoops(2);
    world.RunFrames(31);
    node->SetPosition({100, 0, 0});  // whatever happens between loops, the next loop starts from 0
    world.RunFrames(15);
    // Frame 46 is half-way through the second loop. From the remembered start 0 that gives 5;
    // starting again from 100 would give 55.
    EXPECT_NEAR(node->Position().x, 5.0f, 1e-3f);
}

TEST_F(TweenTest, EndlessLoopsNeverCompleteUntilKilled) {
    TweenHandle h =
        Tweens::MoveX(node, 10, 0.5f).SetLoops(-1, LoopType::Yoyo).OnComplete(events.Mark("done"));
    // Ten seconds, or twenty loops of 0.5 s, without a completion.
    world.RunFrames(600);
    EXPECT_TRUE(h.IsActive());
    EXPECT_TRUE(h.IsPlaying());
    EXPECT_EQ(events.Count("done"), 0);
    h.Kill();
    // Taken right after the kill, so the later comparison shows that the node stays where the kill
    // left it.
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
    // An endless tween has no final loop to jump to, so the end of the current one counts as its
    // end: the node goes to 10 and the completion fires once.
    h.Kill(true);
    EXPECT_EQ(node->Position().x, 10.0f);
    EXPECT_EQ(events.Count("done"), 1);
}

// --- control ---

TEST_F(TweenTest, PauseHoldsTheTweenAndPlayGoesOn) {
    TweenHandle h = Tweens::MoveX(node, 10, 1).SetEase(Ease::Linear).OnComplete(events.Mark("done"));
    world.RunFrames(31);
    h.Pause();
    EXPECT_TRUE(h.IsActive());
    EXPECT_FALSE(h.IsPlaying());
    // These paused frames must add nothing: the tween has used 0.5 s of its 1 s before them and
    // still needs exactly 30 frames after Play.
    world.RunFrames(100);
    EXPECT_NEAR(node->Position().x, 5.0f, 1e-3f);
    h.Play();
    EXPECT_TRUE(h.IsPlaying());
    // Stops in frame 160, one short of the end, to show that the tween does not finish early
    // either.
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
    // 31 frames played, 50 paused and 30 more played give frame 111, so the sequence's clock stood
    // still during the pause.
    EXPECT_EQ(events.FrameOf("done"), 111);
}

TEST_F(TweenTest, KillStopsWhereItIsAndKillWithCompleteJumpsToTheEnd) {
    Node* other = world.CreateNode("other");
    TweenHandle a = Tweens::MoveX(node, 10, 1).SetEase(Ease::Linear).OnComplete(events.Mark("a"));
    TweenHandle b = Tweens::MoveX(other, 10, 1).SetEase(Ease::Linear).OnComplete(events.Mark("b"));
    world.RunFrames(31);
    EXPECT_EQ(Tweens::ActiveCount(), 2);
    a.Kill();
    b.Kill(true);
    // The two kills differ in this: a plain one leaves the node at 5 and skips the completion,
    // while Kill(true) writes the end value and runs the completion before it returns, with no
    // frame in between.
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
    // The tween has had no frame and its 3 s delay has not begun to pass. Completing it must still
    // capture the start, or x and z would not keep their 1.
    h.Kill(true);
    EXPECT_EQ(node->LocalPosition(), glm::vec3(1, 4, 1));
    EXPECT_EQ(events.Count("done"), 1);
}

TEST_F(TweenTest, StaleHandlesDoNotReachARecycledRecord) {
    TweenHandle old = Tweens::MoveX(node, 1, 1);
    old.Kill();
    // Made right after a kill, so it may be given the record that the old handle pointed to. The
    // two handles must still compare unequal.
    TweenHandle fresh = Tweens::MoveX(node, 10, 0.5f).SetEase(Ease::Linear).OnComplete(events.Mark("fresh"));
    EXPECT_NE(old, fresh);
    // Each call here goes through the dead handle and must be ignored. Had one reached the new
    // tween, it would have changed its curve, made it endless, replaced its completion, or paused
    // or ended it.
    old.SetEase(Ease::OutElastic).SetLoops(-1).OnComplete(events.Mark("old"));
    old.Pause();
    old.Kill(true);
    EXPECT_FALSE(old.IsActive());
    EXPECT_EQ(old.Duration(), 0.0f);
    EXPECT_TRUE(fresh.IsPlaying());
    world.RunFrames(16);
    // Half-way at 5 in frame 16 rules out both the elastic curve and the pause.
    EXPECT_NEAR(node->Position().x, 5.0f, 1e-3f);
    world.RunFrames(15);
    EXPECT_EQ(events.Count("fresh"), 1);
    EXPECT_EQ(events.Count("old"), 0);
    EXPECT_FALSE(TweenHandle().IsActive());
    TweenHandle().Kill(true);  // a default handle is inert too
}

// --- sequences ---

TEST_F(TweenTest, SequencePlacesAppendInsertJoinIntervalsAndCallbacksOnOneTimeline) {
    Node* b = world.CreateNode("b");
    Node* c = world.CreateNode("c");
    Node* d = world.CreateNode("d");
    SequenceHandle s = Tweens::Sequence();
    // Append places a tween at the current end of the timeline, Join at the start of the last
    // appended one, and Insert at a given time without regard to what is already there.
    s.Append(Tweens::MoveX(node, 1, 0.5f).OnComplete(events.Mark("A")))        // 0 .. 0.5
        .AppendInterval(0.25f)                                                 // .. 0.75
        .Append(Tweens::MoveX(b, 1, 0.25f).OnComplete(events.Mark("B")))       // 0.75 .. 1
        .Join(Tweens::MoveX(c, 1, 0.5f).OnComplete(events.Mark("C")))          // 0.75 .. 1.25
        .Insert(0.1f, Tweens::MoveX(d, 1, 0.2f).OnComplete(events.Mark("D")))  // 0.1 .. 0.3
        .AppendCallback(events.Mark("end callback"))                           // 1.25
        .InsertCallback(0.6f, events.Mark("callback 0.6"))
        .InsertCallback(0, events.Mark("callback 0"))
        .OnComplete(events.Mark("sequence"));
    // The timeline is as long as its latest end: C starts at 0.75 with B but lasts 0.5, which
    // gives 1.25.
    EXPECT_FLOAT_EQ(s.Duration(), 1.25f);
    world.RunFrames(100);
    // Frame 1 is time 0; time t is reached in frame 1 + 60 t.
    const std::vector<std::pair<std::string, int64_t>> expected = {
        {"callback 0", 1},    {"D", 19},       {"A", 31}, {"callback 0.6", 37}, {"B", 61}, {"C", 76},
        {"end callback", 76}, {"sequence", 76}};
    // The comparison covers order as well as frames. Three events share frame 76, and there the
    // inner completion must come before the callback at the end, and that before the sequence's
    // own completion.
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
    // At 0.75 s the second move is half-way from 5, where the first one left the node, to 10. A
    // start captured at creation would be 0 and give 5.
    EXPECT_NEAR(node->Position().x, 7.5f, 1e-3f);
}

TEST_F(TweenTest, RestartingSequenceRewindsTweensThatStartLater) {
    Tweens::Sequence().AppendInterval(0.5f).Append(Tweens::MoveX(node, 10, 0.5f)).SetLoops(2);
    world.RunFrames(60);
    // Frame 60 is 59/60 s, one frame before the loop ends. The default ease has by then covered
    // about 99.9 percent of the way.
    EXPECT_GT(node->Position().x, 9.9f);
    world.RunFrames(16);  // the first loop ended in frame 61; this is the second loop's interval
    // The second loop is still in its interval and the move has not begun again, so the 0 has to
    // come from the rewind at the loop's start.
    EXPECT_EQ(node->Position().x, 0.0f);
}

TEST_F(TweenTest, ShakeThenMoveSequenceLikeAWrongDrop) {
    node->SetLocalEulerAngles({0, 30, 0});
    node->SetLocalScale(glm::vec3(1.3f));
    const glm::quat start = node->LocalRotation();
    SequenceHandle s = Tweens::Sequence();
    // The shake fills 0 to 0.5 s, then the move and the inserted scale both run from 0.5 to 0.6 s.
    // The whole ends 36 frames after frame 1, in frame 37.
    s.Append(Tweens::ShakeRotation(node, 0.5f, {0, 25, 0}, 10, 90, true))
        .Append(Tweens::Move(node, {3, 0, 4}, 0.1f))
        .Insert(0.5f, Tweens::Scale(node, 1, 0.1f))
        .OnComplete(events.Mark("done"));
    float largest = 0;
    // Steps single frames so that each pose of the shake is measured, not just the last one.
    for (int f = 0; f < 30; ++f) {
        world.RunFrames(1);
        largest = std::max(largest, AngleBetween(node->LocalRotation(), start));
        EXPECT_LE(AngleBetween(node->LocalRotation(), start), 25.0f + 1e-3f);
        // Only the y strength is set: the node stays upright.
        EXPECT_NEAR(glm::dot(node->LocalRotation() * glm::vec3(0, 1, 0), glm::vec3(0, 1, 0)), 1.0f, 1e-4f);
    }
    // The upper bound alone would also accept a node that does not shake at all.
    EXPECT_GT(largest, 5.0f);
    EXPECT_EQ(node->Position(), glm::vec3(0)) << "the move waits for the shake";
    world.RunFrames(10);
    EXPECT_EQ(events.FrameOf("done"), 37);
    // The shake must leave no remainder, or repeated shakes would slowly turn the node away.
    ExpectSameRotation(node->LocalRotation(), start);
    EXPECT_EQ(node->Position(), glm::vec3(3, 0, 4));
    EXPECT_EQ(node->LocalScale(), glm::vec3(1));
}

TEST_F(TweenTest, ShakeRotationAloneEndsExactlyAtItsStartRotation) {
    node->SetLocalEulerAngles({10, 200, -5});
    const glm::quat start = node->LocalRotation();
    TweenHandle h = Tweens::ShakeRotation(node, 0.7f, {15, 15, 15}, 14, 180, false);
    world.RunFrames(20);
    // Shows that the node is really displaced in the middle of the shake; otherwise the final
    // comparison would prove nothing.
    EXPECT_GT(AngleBetween(node->LocalRotation(), start), 0.5f);
    // The 0.7 s are over in frame 43, and frame 50 leaves room after that.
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
    // One loop lasts 1.25 s, which is 75 frames. Frame 76 therefore ends the first loop and starts
    // the second, and the callback must not fire again at that boundary.
    world.RunFrames(76);  // the first loop has just ended
    EXPECT_EQ(events.Count("half"), 1);
    world.RunFrames(30);  // 0.5 s into the second loop
    // Half-way from -2 to 2 is 0, so the second loop has started from the first start value again.
    EXPECT_NEAR(node->LocalPosition().x, 0.0f, 1e-3f);
    world.RunFrames(140);  // loops start in frames 1, 76, 151, 226; "half" comes 30 frames later
    // The callback fires in frames 31, 106 and 181; the next would be frame 256, beyond the 246
    // run so far.
    EXPECT_EQ(events.Count("half"), 3);
    EXPECT_EQ(events.FrameOf("half"), 31);
    EXPECT_TRUE(s.IsActive());
    // Killing a paused sequence must end it as well. The 200 frames that follow would bring more
    // callbacks if it were still alive.
    s.Pause();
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
    // The first loop took the node to 10, and half of the second brings it back to 5.
    EXPECT_NEAR(node->Position().x, 5.0f, 1e-3f);
    world.RunFrames(40);
    EXPECT_EQ(events.FrameOf("done"), 121);
    // With an even number of Yoyo loops, the node finishes where it started.
    EXPECT_EQ(node->Position().x, 0.0f);
}

TEST_F(TweenTest, IncrementalSequenceGoesOnFromWhereItEnded) {
    Tweens::Sequence()
        .Append(Tweens::MoveX(node, 2, 0.5f).SetEase(Ease::Linear))
        .SetLoops(3, LoopType::Incremental)
        .OnComplete(events.Mark("done"));
    world.RunFrames(46);  // 0.75 s: half-way through the second loop
    // The second loop runs from 2 to 4, so its middle is 3. Three loops of 2 add up to the 6
    // checked at the end.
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
    // Nothing but this call plays the remaining timeline, including a second tween that has not
    // started yet. It has to be started and finished in timeline order, with each completion and
    // callback firing in frame 10.
    s.Kill(true);
    const std::vector<std::pair<std::string, int64_t>> expected = {
        {"first", 10}, {"second", 10}, {"callback", 10}, {"sequence", 10}};
    EXPECT_EQ(events.list, expected);
    EXPECT_EQ(node->Position(), glm::vec3(5, 7, 0));
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, SequenceKilledWithCompleteFromItsOwnCallbackFinishesOnce) {
    // Declared on its own so that the callback below can capture the handle by reference.
    SequenceHandle s = Tweens::Sequence();
    s.Append(Tweens::MoveX(node, 5, 1))
        .InsertCallback(0.2f, [&] { s.Kill(true); })
        .AppendCallback(events.Mark("end callback"))
        .SetLoops(-1)
        .OnComplete(events.Mark("sequence"));
    world.RunFrames(20);
    EXPECT_EQ(events.Count("end callback"), 1);
    EXPECT_EQ(events.Count("sequence"), 1);
    // 0.2 s is 12 frames after frame 1.
    EXPECT_EQ(events.FrameOf("sequence"), 13);
    EXPECT_EQ(node->Position().x, 5.0f);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, InnerTweensAreDrivenOnlyByTheirSequence) {
    TweenHandle inner = Tweens::MoveX(node, 10, 1).SetEase(Ease::Linear);
    SequenceHandle s = Tweens::Sequence().AppendInterval(0.5f).Append(inner);
    // Once placed in a sequence, a tween no longer obeys its own handle. If the pause had worked,
    // the node would still be at 0 below.
    inner.Pause();  // ignored: the sequence drives it
    world.RunFrames(61);
    // In frame 61 the timeline stands at 1 s, of which the interval took 0.5 s, so the move is
    // half-way.
    EXPECT_NEAR(node->Position().x, 5.0f, 1e-3f);
    EXPECT_TRUE(inner.IsPlaying());
    s.Pause();
    // The inner handle reports the state of its sequence, so pausing the sequence shows here too.
    EXPECT_FALSE(inner.IsPlaying());
    s.Play();

    // Placing it again, or changing a started timeline, is refused with a warning.
    engine::ScopedLogCapture log;
    Tweens::Sequence().Append(inner);
    s.Append(Tweens::MoveY(node, 1, 1));
    EXPECT_EQ(log->Count(engine::LogSeverity::Warning), 2u);
    // Still 0.5 s of interval plus 1 s of move, so the refused append left the timeline unchanged.
    EXPECT_FLOAT_EQ(s.Duration(), 1.5f);
    // Goes to frame 101; the sequence ends in frame 91 because the pause and resume happened with
    // no frame in between.
    world.RunFrames(40);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(node->Position().x, 10.0f);
}

// --- targets ---

struct AxisCase {
    // Pointer to the function under test, so that a single test body can serve six functions of
    // the same signature.
    TweenHandle (*make)(Node*, float, float);
    // Index into the position vector, so it has to be 0, 1 or 2 and match the axis the function
    // moves.
    int axis;
    bool local;
};

class TweenAxes : public TweenTest, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(TweenAxes, SingleAxisMovesLeaveTheOtherAxesAlone) {
    const AxisCase c = GetParam();
    Node* parent = world.CreateNode("parent");
    parent->SetLocalPosition({10, 20, 30});
    parent->SetLocalScale(glm::vec3(2));
    Node* child = world.CreateNode("child", parent);
    child->SetLocalPosition({1, 2, 3});
    // Reads the position in the space the tween under test works in, so that the start, shifted
    // and end values are comparable.
    auto read = [&] { return c.local ? child->LocalPosition() : child->Position(); };
    // (1, 2, 3) in local space, or (12, 24, 36) in the world after the parent's scale of 2 and its
    // offset.
    const glm::vec3 start = read();
    c.make(child, 7, 0.5f);
    world.RunFrames(10);
    // Another hand moves the other axes meanwhile; the tween must not undo that.
    glm::vec3 moved = read();
    // Just the axes not being tweened are shifted; the tweened one is written back as it was read.
    for (int a = 0; a < 3; ++a)
        if (a != c.axis) moved[a] += 4;
    if (c.local)
        child->SetLocalPosition(moved);
    else
        child->SetPosition(moved);
    // Brings the total to 40 frames, past the tween's end in frame 31.
    world.RunFrames(30);
    const glm::vec3 end = read();
    for (int a = 0; a < 3; ++a) {
        if (a == c.axis)
            EXPECT_NEAR(end[a], 7.0f, 1e-4f);
        else
            EXPECT_NEAR(end[a], start[a] + 4, 1e-4f) << "axis " << a;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Axes, TweenAxes,
    ::testing::Values(AxisCase{&Tweens::MoveX, 0, false}, AxisCase{&Tweens::MoveY, 1, false},
                      AxisCase{&Tweens::MoveZ, 2, false}, AxisCase{&Tweens::LocalMoveX, 0, true},
                      AxisCase{&Tweens::LocalMoveY, 1, true}, AxisCase{&Tweens::LocalMoveZ, 2, true}));

TEST_F(TweenTest, WorldAndLocalTweensWorkInTheirOwnSpace) {
    Node* parent = world.CreateNode("parent");
    parent->SetLocalPosition({10, 0, 0});
    // Offset and quarter turn together make the parent's space differ from the world's in both
    // position and direction, so each tween has to convert, or not, as its name says.
    parent->SetLocalEulerAngles({0, 90, 0});
    Node* a = world.CreateNode("a", parent);
    Node* b = world.CreateNode("b", parent);
    Tweens::Move(a, {1, 2, 3}, 0.5f);
    Tweens::Rotate(a, {0, 0, 0}, 0.5f);
    Tweens::LocalMove(b, {1, 2, 3}, 0.5f);
    Tweens::LocalRotate(b, {0, 45, 0}, 0.5f);
    Tweens::Scale(b, glm::vec3(2, 3, 4), 0.5f);
    world.RunFrames(31);
    EXPECT_NEAR(glm::distance(a->Position(), glm::vec3(1, 2, 3)), 0.0f, 1e-4f);
    // The node's world rotation must be the identity although its parent is turned, so the tween
    // has to make up for the parent.
    EXPECT_NEAR(AngleBetween(a->Rotation(), glm::quat(1, 0, 0, 0)), 0.0f, 0.05f);
    EXPECT_EQ(b->LocalPosition(), glm::vec3(1, 2, 3));
    EXPECT_NEAR(AngleBetween(b->LocalRotation(), engine::EulerToQuat({0, 45, 0})), 0.0f, 0.05f);
    EXPECT_EQ(b->LocalScale(), glm::vec3(2, 3, 4));
}

TEST_F(TweenTest, RotationTakesTheShorterWayRound) {
    node->SetLocalEulerAngles({0, 10, 0});
    Tweens::Rotate(node, {0, 350, 0}, 1).SetEase(Ease::Linear);
    world.RunFrames(31);  // half-way: through 0, not through 180
    // Going the long way, the half-way point would be 180 degrees away from the identity.
    EXPECT_NEAR(AngleBetween(node->Rotation(), glm::quat(1, 0, 0, 0)), 0.0f, 0.05f);
    world.RunFrames(30);
    EXPECT_NEAR(AngleBetween(node->Rotation(), engine::EulerToQuat({0, 350, 0})), 0.0f, 0.05f);
}

TEST_F(TweenTest, DestroyedTargetKillsItsTweenSilently) {
    Node* other = world.CreateNode("other");
    TweenHandle h = Tweens::MoveX(node, 10, 1).OnComplete(events.Mark("lost"));
    Tweens::Sequence()
        .Append(Tweens::MoveX(node, 3, 0.5f).OnComplete(events.Mark("lost inner")))
        .Join(Tweens::MoveX(other, 3, 0.5f).OnComplete(events.Mark("other inner")))
        .OnComplete(events.Mark("sequence"));
    world.RunFrames(10);
    engine::ScopedLogCapture log;
    node->Destroy();
    // One frame is enough for the tween to be dropped; the check does not wait for its natural end
    // in frame 61.
    world.RunFrames(1);
    EXPECT_FALSE(h.IsActive());
    world.RunFrames(40);
    EXPECT_EQ(events.Count("lost"), 0);
    EXPECT_EQ(events.Count("lost inner"), 0);
    // The sequence goes on after losing one of its two inner tweens, and the survivor keeps its
    // timing.
    EXPECT_EQ(events.FrameOf("other inner"), 31);
    EXPECT_EQ(events.FrameOf("sequence"), 31);
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, KillByNodeStopsTheTweensOnItAndLinkedToIt) {
    Node* other = world.CreateNode("other");
    float fill = 0;
    Tweens::Scale(node, 3, 1);
    Tweens::Rotate(node, {0, 90, 0}, 1);
    // A tween on a plain value has no node of its own; the link is what lets a kill by node find
    // it.
    TweenHandle linked = Tweens::To([&] { return fill; }, [&](float v) { fill = v; }, 1, 1).SetLink(node);
    TweenHandle kept = Tweens::MoveX(other, 1, 1);
    world.RunFrames(5);
    Tweens::Kill(node);
    EXPECT_FALSE(linked.IsActive());
    EXPECT_TRUE(kept.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 1);
}

TEST_F(TweenTest, DestroyedLinkKillsAGenericTween) {
    float fill = 0;
    int sets = 0;
    TweenHandle h = Tweens::To([&] { return fill; },
                               [&](float v) {
                                   fill = v;
                                   ++sets;
                               },
                               1, 1)
                        .SetLink(node);
    world.RunFrames(10);
    // Compared again after the node is gone, to show that the setter, which might refer to things
    // the node owned, is left alone.
    const int before = sets;
    EXPECT_GT(before, 0);
    node->Destroy();
    world.RunFrames(10);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(sets, before);
}

TEST_F(TweenTest, GenericTweensReachTheirEndValues) {
    float f = 2;
    glm::vec3 v3(1);
    glm::vec4 colour(1, 1, 1, 0);
    Tweens::To([&] { return f; }, [&](float x) { f = x; }, -3.0f, 0.5f);
    Tweens::To([&] { return v3; }, [&](const glm::vec3& x) { v3 = x; }, glm::vec3(4, 5, 6), 0.5f);
    Tweens::To([&] { return colour; }, [&](const glm::vec4& x) { colour = x; },
               glm::vec4(0.2f, 0.4f, 0.6f, 1), 0.5f)
        .SetEase(Ease::Linear);
    world.RunFrames(16);
    // A quarter of a second is half the duration, and the alpha goes linearly from 0 to 1.
    EXPECT_NEAR(colour.a, 0.5f, 1e-3f);
    world.RunFrames(15);
    // The end values are compared exactly: the last step must give the requested value itself, not
    // an interpolation close to it.
    EXPECT_EQ(f, -3.0f);
    EXPECT_EQ(v3, glm::vec3(4, 5, 6));
    EXPECT_EQ(colour, glm::vec4(0.2f, 0.4f, 0.6f, 1));
}

class FakeSource : public engine::VolumeTarget {
  public:
    float GetVolume() const override { return volume; }
    void SetVolume(float v) override { volume = v; }
    // Starts at full volume; public so that the test can set the start of a fade and read the
    // result.
    float volume = 1;
};

TEST_F(TweenTest, AudioVolumeFadesAndDiesWithItsTarget) {
    FakeSource kept;
    auto lost = std::make_unique<FakeSource>();
    kept.volume = 0.8f;
    Tweens::AudioVolume(&kept, 0, 2).OnComplete(events.Mark("faded"));
    // The tween gets a raw pointer and does not own the target, so it depends on being told when
    // the target is destroyed.
    TweenHandle h = Tweens::AudioVolume(lost.get(), 0, 2);
    world.RunFrames(30);
    EXPECT_LT(lost->volume, 1.0f);
    lost.reset();  // must not be touched again
    EXPECT_FALSE(h.IsActive());
    // Runs beyond frame 121, where the 2 s fade ends, so a tween still holding the destroyed
    // target would use freed memory in these frames.
    world.RunFrames(100);
    EXPECT_EQ(events.FrameOf("faded"), 121);
    EXPECT_EQ(kept.volume, 0.0f);
}

TEST_F(TweenTest, MissingTargetsGiveInactiveHandles) {
    engine::ScopedLogCapture log;
    EXPECT_FALSE(Tweens::Move(nullptr, {1, 1, 1}, 1).IsActive());
    EXPECT_FALSE(Tweens::AudioVolume(nullptr, 0, 1).IsActive());
    EXPECT_FALSE(Tweens::To(
                     std::function<float()>(), [](float) {}, 1.0f, 1)
                     .IsActive());
    // One warning for each of the three calls: no node, no volume target, no getter. None of them
    // leaves a tween behind.
    EXPECT_EQ(log->Count(engine::LogSeverity::Warning), 3u);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

// --- callbacks and errors ---

TEST_F(TweenTest, CallbacksMayKillAndCreateTweens) {
    Node* other = world.CreateNode("other");
    TweenHandle victim = Tweens::MoveX(other, 10, 2).OnComplete(events.Mark("victim"));
    TweenHandle self;
    self = Tweens::MoveX(node, 1, 0.5f).OnComplete([&] {
        self.Kill(true);  // itself: already over
        // Kills another tween from inside a completion, when the manager may not have reached that
        // tween yet in this frame.
        victim.Kill();
        Tweens::MoveY(node, 2, 0.5f).OnComplete(events.Mark("chained"));
    });
    world.RunFrames(31);
    EXPECT_FALSE(victim.IsActive());
    EXPECT_EQ(node->Position(), glm::vec3(1, 0, 0)) << "the chained tween starts in this frame at elapsed 0";
    world.RunFrames(40);
    // Created in frame 31, the chained tween starts there and ends 30 frames later.
    EXPECT_EQ(events.FrameOf("chained"), 61);
    EXPECT_EQ(events.Count("victim"), 0);
    EXPECT_EQ(node->Position(), glm::vec3(1, 2, 0));
}

TEST_F(TweenTest, SetCapacityFromASequenceCallbackIsSafe) {
    std::vector<SequenceHandle> filler;  // push the next sequence into a record made beyond the capacity
    // The long intervals keep these 100 records in use, so the next sequence cannot be given one
    // of them.
    for (int i = 0; i < 100; ++i) filler.push_back(Tweens::Sequence().AppendInterval(10));
    SequenceHandle s = Tweens::Sequence()
                           .InsertCallback(0,
                                           [this] {
                                               Tweens::SetCapacity(400, 400);
                                               events.Mark("after")();  // its own captures are still there
                                           })
                           .InsertCallback(0, events.Mark("next"))
                           .Append(Tweens::MoveX(node, 1, 0.1f));
    world.RunFrames(1);
    EXPECT_EQ(events.Count("after"), 1);
    // The second callback at time 0 comes after the capacity change, so the sequence has to find
    // its own data again once the first one returns.
    EXPECT_EQ(events.Count("next"), 1);
    world.RunFrames(10);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(node->Position().x, 1.0f);
}

TEST_F(TweenTest, KillAllFromACallbackStopsEverything) {
    SequenceHandle s = Tweens::Sequence().Append(Tweens::MoveX(node, 1, 1)).SetLoops(-1);
    TweenHandle later = Tweens::MoveY(node, 1, 1).OnComplete(events.Mark("later"));
    // Runs in frame 16, before any other tween here has finished, and takes the sequence down
    // together with its inner tween.
    Tweens::MoveZ(node, 1, 0.25f).OnComplete([] { Tweens::KillAll(); });
    world.RunFrames(100);
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(later.IsActive());
    EXPECT_EQ(events.Count("later"), 0);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, ThrowingCallbacksAreLoggedAndTheRestGoesOn) {
    engine::ScopedLogCapture log;
    Node* other = world.CreateNode("other");
    float value = 0;
    Tweens::MoveX(node, 1, 0.5f).OnComplete([] { throw std::runtime_error("completion boom"); });
    Tweens::MoveY(node, 1, 0.5f).OnComplete(events.Mark("same frame"));
    Tweens::MoveX(other, 1, 1).OnComplete(events.Mark("later"));
    Tweens::Sequence()
        .AppendInterval(0.25f)
        .AppendCallback([] { throw std::runtime_error("callback boom"); })
        .Append(Tweens::MoveZ(other, 2, 0.25f))
        .OnComplete(events.Mark("sequence"));
    TweenHandle bad = Tweens::To([&] { return value; },
                                 [&](float v) {
                                     // Throws before the assignment, so value keeps the last
                                     // number that was accepted, at most 0.5.
                                     if (v > 0.5f) throw std::runtime_error("setter boom");
                                     value = v;
                                 },
                                 1.0f, 1);
    world.RunFrames(70);
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, "completion boom"));
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, "callback boom"));
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, "setter boom"));
    // Exactly one error from each failing callback. The setter would be called again in later
    // frames if its tween were not stopped after the first.
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 3u);
    const auto& entries = log->Entries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const engine::LogEntry& e) {
        return e.message.find("completion boom") != std::string::npos && e.origin == "tween on 'n'";
    })) << "the log names the tween's node";
    EXPECT_EQ(events.FrameOf("same frame"), 31);
    EXPECT_EQ(events.FrameOf("sequence"), 31);
    EXPECT_EQ(events.FrameOf("later"), 61);
    EXPECT_EQ(other->Position(), glm::vec3(1, 0, 2));
    EXPECT_FALSE(bad.IsActive());
    EXPECT_LE(value, 0.5f);
}

// --- pool and world ---

TEST_F(TweenTest, MoreTweensThanTheCapacityStillWork) {
    // Room for 4 tweens and 1 sequence, far fewer than the test makes, so the pools have to grow
    // while tweens are being created.
    Tweens::SetCapacity(4, 1);
    constexpr int kCount = 300;
    int completions = 0;
    std::vector<Node*> nodes;
    for (int i = 0; i < kCount; ++i) {
        nodes.push_back(world.CreateNode("n" + std::to_string(i)));
        Tweens::LocalMove(nodes.back(), glm::vec3(static_cast<float>(i), 1, 0), 0.5f).OnComplete([&] {
            ++completions;
        });
    }
    constexpr int kSequences = 60;
    for (int i = 0; i < kSequences; ++i) Tweens::Sequence().Append(Tweens::Scale(nodes[i], 2, 0.25f));
    // The inner tweens count as active too: 300 moves, 60 sequences and 60 scales make 420.
    EXPECT_EQ(Tweens::ActiveCount(), kCount + kSequences * 2);
    world.RunFrames(31);
    EXPECT_EQ(completions, kCount);
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(nodes[i]->LocalPosition(), glm::vec3(static_cast<float>(i), 1, 0));
    for (int i = 0; i < kSequences; ++i) ASSERT_EQ(nodes[i]->LocalScale(), glm::vec3(2));
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    // The records are reused.
    Tweens::MoveY(nodes[0], 5, 0.1f);
    // Six frames after the tween's first one make 0.1 s, so the seventh sees it finished.
    world.RunFrames(7);
    EXPECT_EQ(nodes[0]->LocalPosition().y, 5.0f);
}

TEST(TweenWorld, EachWorldHasItsOwnManagerAndHandlesDieWithTheirWorld) {
    // Lives outside the block so that it outlasts the world its tween belonged to.
    TweenHandle old;
    {
        engine::World first;
        Node* n = first.CreateNode("n");
        old = Tweens::MoveX(n, 1, 10);
        EXPECT_TRUE(old.IsActive());
        EXPECT_NE(engine::TweenManager::Find(first), nullptr);
    }
    EXPECT_FALSE(old.IsActive());
    // Must do nothing: the manager that owned the tween went with its world.
    old.Kill(true);
    engine::World second;
    second.GetClock().UseSimulatedTime(1.0 / 60);
    // Counts for the current world. It has no manager yet and must not get one from this call, as
    // the next check shows.
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    EXPECT_EQ(engine::TweenManager::Find(second), nullptr) << "managers are made on first use";
    float v = 0;
    Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f);
    // The tween is tied to no node, so it survives the unloading and still reaches its end value
    // in frame 31.
    second.UnloadScene();  // the manager is kept across scene loads
    second.RunFrames(31);
    EXPECT_EQ(v, 1.0f);
}

TEST(TweenWorld, NodeTweensRunInTheirNodesWorld) {
    engine::World a;
    // Created last and therefore the current world; a tween placed there by mistake would move in
    // the 40 frames b runs below.
    engine::World b;  // current
    a.GetClock().UseSimulatedTime(1.0 / 60);
    b.GetClock().UseSimulatedTime(1.0 / 60);
    Node* n = a.CreateNode("n");
    Tweens::MoveX(n, 1, 0.5f);
    b.RunFrames(40);
    EXPECT_EQ(n->Position().x, 0.0f);
    // The tween starts counting with its own world's first frame, so 31 frames of a complete the
    // 0.5 s however many b has run.
    a.RunFrames(31);
    EXPECT_EQ(n->Position().x, 1.0f);
}

}  // namespace
