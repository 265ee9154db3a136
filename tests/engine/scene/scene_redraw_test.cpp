// What tells a world that its next picture differs from the last (setters, running tweens, effects,
// public fields through VisualHash) and when a still world must wake (timed waits).
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <glm/glm.hpp>
#include <ostream>
#include <string>

#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/trail.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine {
namespace {

// Records, in the render phase, whether the frame was asked to draw.
class RedrawProbe : public FrameSystem {
  public:
    // Overwritten on each step, so asked speaks only of the latest frame.
    void Tick(World& world) override { asked = world.RedrawRequested(); }
    bool asked = false;
};

// Holds a world with a sample of each kind of thing the tests change. SetUp ends with the world
// still, so a redraw seen later comes from what the test did and not from creating the nodes.
class RedrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world_.GetClock().UseSimulatedTime(1.0 / 60.0);
        world_.AddSystem(FramePhase::Render, &probe_);
        node_ = world_.CreateNode("thing");
        child_ = world_.CreateNode("child", node_);
        mesh_ = node_->AddComponent<MeshRenderer>();
        camera_ = world_.CreateNode("camera")->AddComponent<Camera>();
        image_ = world_.CreateNode("image")->AddComponent<Image>();
        text_ = world_.CreateNode("text")->AddComponent<Text>();
        group_ = image_->GetNode()->AddComponent<CanvasGroup>();
        light_ = world_.CreateNode("light")->AddComponent<Light>();
        Settle();
    }
    // The probe is declared after the world and so is destroyed before it; taking it out first
    // leaves the world no pointer to a dead system.
    void TearDown() override { world_.RemoveSystem(&probe_); }

    // Runs frames until the world is still (the start-up frames draw and start components).
    void Settle() {
        // Stops at the first still frame. The limit of five turns a world that never settles into
        // a failed assertion instead of an endless loop.
        for (int i = 0; i < 5 && !world_.IsStill(); ++i) world_.Step();
        ASSERT_TRUE(world_.IsStill()) << "a world with nothing going on settles";
    }

    World world_;
    RedrawProbe probe_;
    Node* node_ = nullptr;
    Node* child_ = nullptr;
    MeshRenderer* mesh_ = nullptr;
    Camera* camera_ = nullptr;
    Image* image_ = nullptr;
    Text* text_ = nullptr;
    CanvasGroup* group_ = nullptr;
    Light* light_ = nullptr;
};

TEST_F(RedrawTest, TheFirstFrameDrawsAndAQuietOneDoesNot) {
    // The fixture's own world has already drawn its first frames, so this test needs a new one.
    World fresh;
    RedrawProbe probe;
    fresh.AddSystem(FramePhase::Render, &probe);
    fresh.Step();
    EXPECT_TRUE(probe.asked) << "nothing has been shown yet";
    // A step that drew leaves the world not still; it takes a further step with nothing to draw
    // before IsStill holds.
    EXPECT_FALSE(fresh.IsStill());
    fresh.Step();
    EXPECT_FALSE(probe.asked);
    EXPECT_TRUE(fresh.IsStill());
    EXPECT_LT(fresh.SecondsUntilWake(), 0.0) << "nothing asked to be woken";
    fresh.RemoveSystem(&probe);
}

// Hands the fixture's protected members to the lambdas in the case table, which are written
// outside the fixture and could not reach them.
struct Parts {
    World& world;
    Node* node;
    Node* child;
    MeshRenderer* mesh;
    Camera* camera;
    Image* image;
};

// One row of the table: what names the test and labels its failures, and change makes a single
// edit to a settled world.
struct SetterCase {
    const char* what;
    std::function<void(Parts&)> change;
};

// GoogleTest finds this by argument-dependent lookup and prints the label; without it a failing
// case would be shown as the raw bytes of the struct.
void PrintTo(const SetterCase& c, std::ostream* os) {
    *os << c.what;
}

// "a child's world position" becomes a_child_s_world_position.
std::string SetterName(const testing::TestParamInfo<SetterCase>& info) {
    std::string name = info.param.what;
    // GoogleTest accepts only letters, digits and underscores in a parameter's name. The cast
    // matters because isalnum is undefined for a negative char. Two labels that differ only in
    // punctuation would give the same name, which GoogleTest rejects.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

class RedrawSetters : public RedrawTest, public ::testing::WithParamInterface<SetterCase> {};

// The first step must draw the change and the second must not, so a setter that fails to ask and
// one that keeps on asking both fail here.
TEST_P(RedrawSetters, EverySetterOfWhatIsDrawnAsksForTheNextFrame) {
    Parts parts{world_, node_, child_, mesh_, camera_, image_};
    GetParam().change(parts);
    world_.Step();
    EXPECT_TRUE(probe_.asked) << GetParam().what;
    EXPECT_FALSE(world_.IsStill()) << GetParam().what;
    world_.Step();
    EXPECT_FALSE(probe_.asked) << GetParam().what << ": the change is drawn once";
    EXPECT_TRUE(world_.IsStill()) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Setters, RedrawSetters,
    ::testing::Values(SetterCase{"position",
                                 [](Parts& p) {
                                     p.node->SetLocalPosition({1, 2, 3});
                                 }},
                      SetterCase{"rotation",
                                 [](Parts& p) {
                                     p.node->SetLocalEulerAngles({0, 30, 0});
                                 }},
                      SetterCase{"scale",
                                 [](Parts& p) {
                                     p.node->SetLocalScale({2, 2, 2});
                                 }},
                      SetterCase{"a child's world position",
                                 [](Parts& p) {
                                     p.child->SetPosition({5, 0, 0});
                                 }},
                      SetterCase{"active", [](Parts& p) { p.child->SetActive(false); }},
                      SetterCase{"parent", [](Parts& p) { p.child->SetParent(nullptr); }},
                      SetterCase{"sibling order",
                                 [](Parts& p) {
                                     p.world.CreateNode("second", p.node);
                                     // Uses up the redraw that the new node asked for, so the one
                                     // the test sees comes from the reordering. The new node is
                                     // child 1, behind the fixture's child, and moves to the
                                     // front.
                                     p.world.Step();
                                     p.node->GetChild(1)->SetAsFirstSibling();
                                 }},
                      SetterCase{"new node", [](Parts& p) { p.world.CreateNode("new"); }},
                      SetterCase{"destroyed node", [](Parts& p) { p.child->Destroy(); }},
                      SetterCase{"component enabled", [](Parts& p) { p.mesh->SetEnabled(false); }},
                      SetterCase{"component added", [](Parts& p) { p.child->AddComponent<MeshRenderer>(); }},
                      SetterCase{"component destroyed", [](Parts& p) { p.mesh->Destroy(); }},
                      SetterCase{"mesh", [](Parts& p) { p.mesh->SetMesh("cylinder"); }},
                      SetterCase{"own material handed out",
                                 [](Parts& p) {
                                     p.mesh->GetMaterial()->SetColor({1, 0, 0, 1});
                                 }},
                      SetterCase{"camera target", [](Parts& p) { p.camera->SetTargetSize(64, 64); }},
                      SetterCase{"rect size",
                                 [](Parts& p) {
                                     p.image->Rect()->SetSizeDelta({300, 40});
                                 }},
                      SetterCase{"tint",
                                 [](Parts& p) {
                                     p.image->SetTint({0.5f, 0.5f, 0.5f, 1});
                                 }},
                      SetterCase{"fill amount", [](Parts& p) { p.image->SetFillAmount(0.25f); }},
                      SetterCase{"a redraw asked for outright", [](Parts& p) { p.world.RequestRedraw(); }}),
    SetterName);

// Each setter is handed the value it already holds, so one that asked for a redraw without
// comparing first would make this step draw.
TEST_F(RedrawTest, SettingWhatIsAlreadyThereChangesNothing) {
    node_->SetLocalPosition(node_->LocalPosition());
    node_->SetLocalRotation(node_->LocalRotation());
    node_->SetLocalScale(node_->LocalScale());
    node_->SetActive(true);
    mesh_->SetMesh(mesh_->Mesh());
    mesh_->SetEnabled(true);
    image_->SetTint(image_->Tint());
    image_->SetFillAmount(image_->FillAmount());
    world_.Step();
    EXPECT_FALSE(probe_.asked);
    EXPECT_TRUE(world_.IsStill());
}

TEST_F(RedrawTest, ChangesToHiddenNodesAskForNothingAndShowingThemDoes) {
    node_->SetActive(false);
    world_.Step();
    EXPECT_TRUE(probe_.asked) << "hiding is a change";
    // The step above drew the hiding; this one has nothing to draw and lets the world become
    // still, so the edits below start from a quiet world.
    world_.Step();
    ASSERT_TRUE(world_.IsStill());

    // An endless pulse on a hidden label, say: none of it is drawn.
    child_->SetLocalScale({1.5f, 1.5f, 1.5f});
    child_->SetLocalPosition({0, 3, 0});
    mesh_->SetMesh("cylinder");
    mesh_->SetEnabled(false);
    world_.CreateNode("under hidden", child_);
    child_->AddComponent<MeshRenderer>();
    // Turned off itself as well, so that turning it on again below is a real change and not a
    // repeat of its present value.
    child_->SetActive(false);
    world_.Step();
    EXPECT_FALSE(probe_.asked);
    EXPECT_TRUE(world_.IsStill());

    child_->SetActive(true);  // still under the hidden node_
    world_.Step();
    EXPECT_FALSE(probe_.asked);
    node_->SetActive(true);
    world_.Step();
    EXPECT_TRUE(probe_.asked) << "shown again";
}

// Writing a public field calls no setter, so nothing can ask for a redraw at that moment. The
// change has to show up when VisualHash reads the fields.
TEST_F(RedrawTest, PublicFieldsThatShapeThePictureChangeTheVisualHash) {
    Material shared("shared");
    mesh_->SetSharedMaterial(&shared);
    // Swapping the material is a change of its own; it is drawn here, before the comparisons
    // start.
    Settle();
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"graphic colour",
         [&] {
             image_->color = {0, 1, 0, 1};
         }},
        {"image sprite type", [&] { image_->type = ImageType::Filled; }},
        {"text", [&] { text_->text = "3"; }},
        {"font size", [&] { text_->fontSize = 40; }},
        {"group alpha", [&] { group_->alpha = 0.5f; }},
        {"camera background",
         [&] {
             camera_->backgroundColor = {1, 1, 1, 1};
         }},
        {"camera field of view", [&] { camera_->fieldOfView = 40.0f; }},
        {"light intensity", [&] { light_->intensity = 0.3f; }},
        {"shared material colour",
         [&] {
             shared.SetColor({0, 0, 1, 1});
         }},
        {"cast shadows", [&] { mesh_->castShadows = false; }},
    };
    // The edits pile up from row to row, so the hash is taken afresh before each one and a
    // difference can only come from that row's edit.
    for (const auto& [what, change] : changes) {
        const uint64_t before = world_.VisualHash();
        change();
        EXPECT_NE(world_.VisualHash(), before) << what;
        // Hashing twice with no edit between them guards against a hash that differs on each call,
        // which would pass the check above for nothing.
        EXPECT_EQ(world_.VisualHash(), world_.VisualHash()) << what << ": the hash is stable";
    }
    const uint64_t before = world_.VisualHash();
    image_->raycastTarget = !image_->raycastTarget;
    EXPECT_EQ(world_.VisualHash(), before) << "hit testing is not drawn";
    image_->GetNode()->SetActive(false);
    // Taken after the image is hidden, so the comparison below sees the colour edit alone and not
    // the hiding.
    const uint64_t hidden = world_.VisualHash();
    image_->color = {0.1f, 0.2f, 0.3f, 1};
    EXPECT_EQ(world_.VisualHash(), hidden) << "an inactive graphic is not drawn";
}

// The delay of 0.25 s and the move of 0.5 s make 0.75 s, which is 45 frames at 60 a second. The
// upper bound of 50 leaves a few frames for starting and for settling after the last change.
TEST_F(RedrawTest, ALiveTweenKeepsFramesComingUntilItEnds) {
    Tweens::LocalMoveX(node_, 4.0f, 0.5f).SetDelay(0.25f);
    world_.Step();
    EXPECT_FALSE(world_.IsStill()) << "a tween in its delay still needs its frames";
    // Counts the step already made above.
    int frames = 1;
    // The limit keeps a tween that never lets the world rest from hanging the test.
    while (!world_.IsStill() && frames < 200) {
        world_.Step();
        ++frames;
    }
    EXPECT_NEAR(node_->LocalPosition().x, 4.0f, 1e-4f);
    EXPECT_GE(frames, 45) << "0.75 s of tween at 60 frames a second";
    EXPECT_LE(frames, 50);
}

// Whether a tween keeps frames coming depends on its target being visible in the hierarchy, not on
// the tween still running. The pulse loops without end, so time alone can never make this world
// still.
TEST_F(RedrawTest, AnEndlessPulseOnAHiddenNodeNeedsNoFrames) {
    Node* label = world_.CreateNode("label", node_);
    Tweens::Sequence()
        .Append(Tweens::Scale(label, 1.2f, 0.75f))
        .Append(Tweens::Scale(label, 1.0f, 0.75f))
        .SetLoops(-1);
    world_.RunFrames(3);
    EXPECT_FALSE(world_.IsStill()) << "the pulse shows";
    label->SetActive(false);
    // The first frame draws the label's disappearance and the second has nothing left to draw.
    world_.RunFrames(2);
    EXPECT_TRUE(world_.IsStill()) << "nothing of it is drawn";
    node_->SetActive(false);
    label->SetActive(true);
    world_.RunFrames(2);
    EXPECT_TRUE(world_.IsStill()) << "shown itself, but under a hidden parent";
    node_->SetActive(true);
    world_.Step();
    EXPECT_FALSE(world_.IsStill());
    // The step before this would draw in any case because the parent was just shown. This one has
    // no such change, so only the pulse can keep the world from being still.
    world_.Step();
    EXPECT_FALSE(world_.IsStill()) << "pulsing again";

    // With something to call back, the timing matters whatever is drawn.
    Node* hidden = world_.CreateNode("hidden");
    hidden->SetActive(false);
    bool called = false;
    // The flag is captured by reference, so the tween has to finish before this scope ends.
    Tweens::LocalMoveX(hidden, 2.0f, 0.1f).OnComplete([&] { called = true; });
    label->SetActive(false);
    world_.Step();
    EXPECT_FALSE(world_.IsStill());
    // The move takes 0.1 s, which is 6 frames, so these ten reach its end even though the node is
    // never shown.
    world_.RunFrames(10);
    EXPECT_TRUE(called);
}

TEST_F(RedrawTest, ParticlesAndTrailsKeepFramesComingWhileTheyShow) {
    Node* fx = world_.CreateNode("fx");
    // Components on an inactive node are not woken until it is first active, so the fields below
    // are in place before the system comes to life.
    fx->SetActive(false);
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->looping = false;
    // One burst of three particles that live 0.2 s, within an emission time of 0.1 s: after about
    // 0.3 s, or 18 frames, none are left and none can follow.
    ps->duration = 0.1f;
    ps->burstCount = 3;
    ps->emissionRate = 0.0f;
    ps->startLifetime = {0.2f, 0.2f};
    fx->SetActive(true);
    ps->Play();
    world_.RunFrames(2);
    EXPECT_FALSE(world_.IsStill());
    // Well past those 18 frames, so the count below must be zero.
    world_.RunFrames(40);
    EXPECT_EQ(ps->ParticleCount(), 0u);
    world_.Step();
    EXPECT_TRUE(world_.IsStill()) << "no particles left and none to come";

    auto* trail = world_.CreateNode("trail")->AddComponent<TrailRenderer>();
    trail->time = 0.2f;
    // The trail gets its points from the node's movement, so the node is moved before each step.
    for (int i = 0; i < 5; ++i) {
        trail->GetNode()->SetPosition({static_cast<float>(i), 0, 0});
        world_.Step();
    }
    trail->GetNode()->SetPosition({10, 0, 0});
    world_.Step();
    EXPECT_GT(trail->PointCount(), 0u);
    // The node did not move before this step, so what keeps the world from being still is the
    // ribbon and not a change of position.
    world_.Step();
    EXPECT_FALSE(world_.IsStill()) << "the ribbon fades on its own";
    // 30 frames are 0.5 s, more than twice the 0.2 s that a point is kept.
    world_.RunFrames(30);
    EXPECT_EQ(trail->PointCount(), 1u) << "only the point at the resting node, which draws nothing";
    world_.Step();
    EXPECT_TRUE(world_.IsStill());
}

// Starts whatever routine a test gives it, in its first frame. The body has to be set before that
// frame, since calling an empty std::function throws.
class Waiter : public Component {
  public:
    // Also keeps the lambda alive. A coroutine lambda reads its captures from the closure object
    // and not from its own frame, so the closure must outlive the suspended routine; a temporary
    // lambda would leave the captures dangling after the first wait.
    std::function<Routine()> body;
    bool done = false;

  protected:
    void Start() override { StartRoutine(body()); }
};

// SecondsUntilWake tells a sleeping caller how long it can wait in real seconds, and a negative
// result means that there is no due time. Three kinds of wait are added in turn, and the steps
// between them are counted so that the time left can be worked out exactly.
TEST_F(RedrawTest, TimedWaitsSayWhenToWakeAndPollingWaitsDoNot) {
    auto* timed = world_.CreateNode("timed")->AddComponent<Waiter>();
    timed->body = [timed]() -> Routine {
        co_await WaitSeconds(0.5f);
        timed->done = true;
    };
    world_.Step();  // starts it
    world_.Step();
    EXPECT_TRUE(world_.IsStill()) << "waiting changes nothing on screen";
    // The first step began the wait and the second used up 1/60 s of it.
    EXPECT_NEAR(world_.SecondsUntilWake(), 0.5 - 1.0 / 60.0, 1e-6);

    world_.GetClock().SetTimeScale(2.0f);
    world_.Step();
    // This step spent 2/60 s of game time, leaving 0.5 - 3/60 = 0.45 s. At double speed that
    // passes in 0.225 real seconds, hence the division by the scale.
    EXPECT_NEAR(world_.SecondsUntilWake(), (0.5 - 1.0 / 60.0 - 2.0 / 60.0) / 2.0, 1e-6)
        << "game time runs twice as fast";
    world_.GetClock().SetTimeScale(0.0f);
    world_.Step();
    EXPECT_LT(world_.SecondsUntilWake(), 0.0) << "paused game time never ends the wait by itself";
    world_.GetClock().SetTimeScale(1.0f);

    auto* real = world_.CreateNode("real")->AddComponent<Waiter>();
    real->body = [real]() -> Routine {
        co_await WaitSecondsRealtime(0.1f);
        real->done = true;
    };
    world_.RunFrames(2);
    // The real-time wait began in the first of the two frames and lost 1/60 s in the second,
    // leaving about 0.083 s. The game-time wait still has about 0.417 s to go, so the shorter one
    // is reported.
    EXPECT_NEAR(world_.SecondsUntilWake(), 0.1 - 1.0 / 60.0, 1e-6) << "the earliest wake wins";
    // Ten frames are about 0.167 s, enough to finish the real-time wait but not the game-time one.
    world_.RunFrames(10);
    EXPECT_TRUE(real->done);

    bool flag = false;
    auto* polling = world_.CreateNode("polling")->AddComponent<Waiter>();
    polling->body = [polling, &flag]() -> Routine {
        co_await WaitUntil([&flag] { return flag; });
        polling->done = true;
    };
    // The game-time wait has about 0.25 s left, or 15 frames, so it ends in here. After that only
    // the polling routine is waiting, and the check for no due time speaks of it alone.
    world_.RunFrames(40);
    EXPECT_TRUE(timed->done);
    world_.Step();
    EXPECT_TRUE(world_.IsStill());
    EXPECT_LT(world_.SecondsUntilWake(), 0.0) << "a condition has no due time";
    // The condition is tested again in each frame, so one step is enough to notice the flag. A
    // caller that slept until a due time would get none for such a wait.
    flag = true;
    world_.Step();
    EXPECT_TRUE(polling->done);
}

// A wake time that is negative or not a number has to come out as zero, because a negative result
// already means that nobody asked.
TEST_F(RedrawTest, NegativeAndNanWakesMeanNow) {
    struct Asker : Component {
        double seconds = 0;
        void Update() override { GetWorld().WakeIn(seconds); }
    };
    auto* asker = world_.CreateNode("asker")->AddComponent<Asker>();
    // NaN needs a case of its own: it compares false with everything, so a plain test for less
    // than zero would let it through.
    for (double s : {-3.0, std::nan("")}) {
        asker->seconds = s;
        world_.Step();
        EXPECT_EQ(world_.SecondsUntilWake(), 0.0);
    }
    asker->seconds = 2.0;
    world_.Step();
    // No time has come off yet, since the request is made during the very step that has just
    // ended.
    EXPECT_EQ(world_.SecondsUntilWake(), 2.0);
    asker->Destroy();
    // The first step removes the asker, and the second runs with nobody asking.
    world_.Step();
    world_.Step();
    EXPECT_LT(world_.SecondsUntilWake(), 0.0) << "a wake is asked for each frame anew";
}

}  // namespace
}  // namespace engine
