/*
 * Checks what tweens act on: node positions, rotations and scales in world or local space, plain
 * values behind a getter and a setter, and audio volumes. Each test starts tweens, steps the
 * fixture's simulated 1/60 s frames past the expected end (frame 1 + 60 t for a tween made before
 * the first frame) and reads the target back. The later tests cover lifetimes: a tween must stop
 * without touching its target once the target or linked node is gone, and a missing target must
 * give an inert handle.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/euler.h"
#include "engine/tween/tween_fixture.h"
#include "engine/tween/tweens.h"

namespace {

using namespace tween_test;

// --- targets ---

struct AxisCase {
    // One row of the axis tests: the function that makes the tween, the vector component it drives
    // (0 to 2) and whether its end value is in local or world space.
    TweenHandle (*make)(Node*, float, float);
    int axis;
    bool local;
};

std::string AxisName(const AxisCase& c) {
    // Indexing the literal picks the axis letter, so axis 1 with local set gives "LocalMoveY". The
    // result serves as a test name, which has to be unique within the suite and free of spaces and
    // punctuation.
    return (c.local ? "LocalMove" : "Move") + std::string(1, "XYZ"[c.axis]);
}
// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter in
// its output.
void PrintTo(const AxisCase& c, std::ostream* os) {
    *os << AxisName(c);
}

class TweenAxes : public TweenTest, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(TweenAxes, SingleAxisMovesLeaveTheOtherAxesAlone) {
    const AxisCase c = GetParam();
    Node* parent = world.CreateNode("parent");
    parent->SetLocalPosition({10, 20, 30});
    parent->SetLocalScale(glm::vec3(2));
    // Under the parent's offset and scale, local (1, 2, 3) is world (12, 24, 36), so a tween
    // working in the wrong space ends at a visibly wrong value.
    Node* child = world.CreateNode("child", parent);
    child->SetLocalPosition({1, 2, 3});
    auto read = [&] { return c.local ? child->LocalPosition() : child->Position(); };
    const glm::vec3 start = read();
    c.make(child, 7, 0.5f);
    world.RunFrames(10);
    // Another hand moves the other axes meanwhile; the tween must not undo that.
    glm::vec3 moved = read();
    // The shift comes in frame 10, in the middle of the tween. A tween that wrote back a whole
    // vector captured at its start would lose these 4 units.
    for (int a = 0; a < 3; ++a)
        if (a != c.axis) moved[a] += 4;
    if (c.local)
        child->SetLocalPosition(moved);
    else
        child->SetPosition(moved);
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
                      AxisCase{&Tweens::LocalMoveY, 1, true}, AxisCase{&Tweens::LocalMoveZ, 2, true}),
    [](const testing::TestParamInfo<AxisCase>& info) { return AxisName(info.param); });

TEST_F(TweenTest, WorldAndLocalTweensWorkInTheirOwnSpace) {
    Node* parent = world.CreateNode("parent");
    parent->SetLocalPosition({10, 0, 0});
    // The turned parent makes local and world axes differ, so a mix-up of spaces cannot pass
    // unnoticed.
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
    EXPECT_NEAR(AngleBetween(a->Rotation(), glm::quat(1, 0, 0, 0)), 0.0f, 0.05f);
    EXPECT_EQ(b->LocalPosition(), glm::vec3(1, 2, 3));
    // The tolerance is in degrees. Near a dot product of 1 the arc cosine magnifies rounding: one
    // float step below 1 already reads as about 0.04 degrees.
    EXPECT_NEAR(AngleBetween(b->LocalRotation(), engine::EulerToQuat({0, 45, 0})), 0.0f, 0.05f);
    EXPECT_EQ(b->LocalScale(), glm::vec3(2, 3, 4));
}

TEST_F(TweenTest, RotationTakesTheShorterWayRound) {
    node->SetLocalEulerAngles({0, 10, 0});
    // From 10 to 350 degrees is 20 degrees through 0 but 340 the other way, so the linear half-way
    // point is the identity rotation.
    Tweens::Rotate(node, {0, 350, 0}, 1).SetEase(Ease::Linear);
    world.RunFrames(31);  // half-way: through 0, not through 180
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
    // Capture starts before the node is destroyed, so an error logged during the destruction would
    // be counted too.
    engine::ScopedLogCapture log;
    node->Destroy();
    world.RunFrames(1);
    EXPECT_FALSE(h.IsActive());
    world.RunFrames(40);
    EXPECT_EQ(events.Count("lost"), 0);
    EXPECT_EQ(events.Count("lost inner"), 0);
    EXPECT_EQ(events.FrameOf("other inner"), 31);
    // Losing one inner tween does not end the sequence; the joined tween on the surviving node
    // still carries it to 0.5 s, frame 31.
    EXPECT_EQ(events.FrameOf("sequence"), 31);
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, KillByNodeStopsTheTweensOnItAndLinkedToIt) {
    Node* other = world.CreateNode("other");
    float fill = 0;
    Tweens::Scale(node, 3, 1);
    Tweens::Rotate(node, {0, 90, 0}, 1);
    TweenHandle linked = Tweens::To([&] { return fill; }, [&](float v) { fill = v; }, 1, 1).SetLink(node);
    TweenHandle kept = Tweens::MoveX(other, 1, 1);
    world.RunFrames(5);
    // No frame runs between this call and the checks, so the kill takes effect at once. Of the
    // four tweens, just the one on the other node remains.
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
    // The setter count is frozen here, before the node goes. An equal count ten frames later shows
    // that the setter was not called again, which the inactive handle alone would not prove.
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
    // Frame 16 is 0.25 s, half of the duration, so the linear alpha has gone from 0 to 0.5.
    world.RunFrames(16);
    EXPECT_NEAR(colour.a, 0.5f, 1e-3f);
    world.RunFrames(15);
    EXPECT_EQ(f, -3.0f);
    EXPECT_EQ(v3, glm::vec3(4, 5, 6));
    EXPECT_EQ(colour, glm::vec4(0.2f, 0.4f, 0.6f, 1));
}

// A minimal volume target with an open field, so tests can set and read the volume directly.
class FakeSource : public engine::VolumeTarget {
  public:
    float GetVolume() const override { return volume; }
    void SetVolume(float v) override { volume = v; }
    float volume = 1;
};

TEST_F(TweenTest, AudioVolumeFadesAndDiesWithItsTarget) {
    FakeSource kept;
    auto lost = std::make_unique<FakeSource>();
    kept.volume = 0.8f;
    Tweens::AudioVolume(&kept, 0, 2).OnComplete(events.Mark("faded"));
    TweenHandle h = Tweens::AudioVolume(lost.get(), 0, 2);
    world.RunFrames(30);
    EXPECT_LT(lost->volume, 1.0f);
    lost.reset();  // must not be touched again
    // No frame has run since the reset, so the handle must learn of the target's end from the
    // destruction itself.
    EXPECT_FALSE(h.IsActive());
    world.RunFrames(100);
    EXPECT_EQ(events.FrameOf("faded"), 121);
    EXPECT_EQ(kept.volume, 0.0f);
}

TEST_F(TweenTest, MissingTargetsGiveInactiveHandles) {
    engine::ScopedLogCapture log;
    EXPECT_FALSE(Tweens::Move(nullptr, {1, 1, 1}, 1).IsActive());
    EXPECT_FALSE(Tweens::AudioVolume(nullptr, 0, 1).IsActive());
    // An empty std::function throws when called, so the missing getter has to be noticed when the
    // tween is made, not in a later frame.
    EXPECT_FALSE(Tweens::To(
                     std::function<float()>(), [](float) {}, 1.0f, 1)
                     .IsActive());
    EXPECT_EQ(log->Count(engine::LogSeverity::Warning), 3u);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

}  // namespace
