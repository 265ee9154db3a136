// What a world holds (cameras, colliders, canvases, event systems, listeners, tweens, routines) belongs to
// that world alone: another world, side by side or created after it, sees none of it, and destroying the
// world frees it. Run under LeakSanitizer (the ASan build) the program also shows nothing is left behind.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/audio/audio_listener.h"
#include "engine/camera/camera.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/support/asset_test_support.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"

namespace engine {
namespace {

const Ray kForward{{0, 0, -10}, {0, 0, 1}};

// A world with one of everything a world lists by type, and one running tween.
struct FurnishedWorld {
    FurnishedWorld() {
        world.GetClock().UseSimulatedTime(1.0 / 60.0);
        Node* eye = world.CreateNode("Main Camera");
        eye->SetTag("MainCamera");
        camera = eye->AddComponent<Camera>();
        listener = eye->AddComponent<AudioListener>();
        Node* boxNode = world.CreateNode("box");
        box = boxNode->AddComponent<BoxCollider>();
        Node* ui = world.CreateNode("UICanvas");
        canvas = ui->AddComponent<Canvas>();
        events = ui->AddComponent<EventSystem>();
        mover = world.CreateNode("mover");
        tween = Tweens::Move(mover, glm::vec3(1, 0, 0), 1.0f);
    }

    World world;
    Camera* camera = nullptr;
    AudioListener* listener = nullptr;
    BoxCollider* box = nullptr;
    Canvas* canvas = nullptr;
    EventSystem* events = nullptr;
    Node* mover = nullptr;
    TweenHandle tween;
};

// Every query of the world finds that world's own member and nothing else.
void ExpectSeesOnlyItsOwn(FurnishedWorld& f, const std::string& which) {
    SCOPED_TRACE(which);
    World& w = f.world;
    EXPECT_EQ(Camera::Main(w), f.camera);
    EXPECT_EQ(Camera::AllActive(w), std::vector<Camera*>{f.camera});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(w, kForward, &hit));
    EXPECT_EQ(hit.collider, f.box);
    EXPECT_EQ(Physics::RaycastAll(w, kForward).size(), 1u);
    EXPECT_EQ(BoxCollider::All(w), std::vector<BoxCollider*>{f.box});
    EXPECT_EQ(Canvas::RootCanvases(w), std::vector<Canvas*>{f.canvas});
    EXPECT_EQ(EventSystem::CurrentOf(w), f.events);
    EXPECT_EQ(AudioListener::All(w), std::vector<AudioListener*>{f.listener});
    EXPECT_EQ(AudioListener::ActiveOf(w), f.listener);
    ASSERT_NE(TweenManager::Find(w), nullptr);
    EXPECT_EQ(&TweenManager::Find(w)->GetWorld(), &w);
    EXPECT_EQ(Tweens::ActiveCount(w), 1);
}

// A world with nothing in it sees nothing, through the world-taking calls and the current-world ones alike.
void ExpectSeesNothing(World& w) {
    ASSERT_EQ(World::Current(), &w);
    EXPECT_EQ(Camera::Main(w), nullptr);
    EXPECT_EQ(Camera::Main(), nullptr);
    EXPECT_TRUE(Camera::AllActive(w).empty());
    EXPECT_TRUE(Camera::AllActive().empty());
    EXPECT_FALSE(Physics::Raycast(w, kForward, nullptr));
    EXPECT_FALSE(Physics::Raycast(kForward, nullptr));
    EXPECT_TRUE(Physics::RaycastAll(kForward).empty());
    EXPECT_TRUE(BoxCollider::All(w).empty());
    EXPECT_TRUE(Canvas::RootCanvases(w).empty());
    EXPECT_EQ(EventSystem::CurrentOf(w), nullptr);
    EXPECT_EQ(EventSystem::Current(), nullptr);
    EXPECT_TRUE(AudioListener::All(w).empty());
    EXPECT_EQ(TweenManager::Find(w), nullptr);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST(WorldOwnership, WorldsSideBySideSeeOnlyTheirOwn) {
    auto a = std::make_unique<FurnishedWorld>();
    auto b = std::make_unique<FurnishedWorld>();
    ASSERT_EQ(World::Current(), &b->world);
    // Both boxes sit on the same ray: only the world's own is hit.
    ExpectSeesOnlyItsOwn(*a, "first world");
    ExpectSeesOnlyItsOwn(*b, "second world");
    // The calls without a world follow the current one.
    for (FurnishedWorld* f : {a.get(), b.get()}) {
        f->world.MakeCurrent();
        EXPECT_EQ(Camera::Main(), f->camera);
        EXPECT_EQ(EventSystem::Current(), f->events);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(kForward, &hit));
        EXPECT_EQ(hit.collider, f->box);
        EXPECT_EQ(Tweens::ActiveCount(), 1);
    }
    // Frames of one world leave the other world's tween where it was.
    b->world.RunFrames(90);
    EXPECT_FALSE(b->tween.IsActive());
    EXPECT_EQ(b->mover->Position(), glm::vec3(1, 0, 0));
    EXPECT_TRUE(a->tween.IsActive());
    EXPECT_EQ(a->mover->Position(), glm::vec3(0.0f));
}

TEST(WorldOwnership, ALaterWorldSeesNoneOfAnEarlierOne) {
    {
        FurnishedWorld earlier;
        earlier.world.RunFrames(3);
    }
    EXPECT_EQ(World::Current(), nullptr);  // nothing points at the world that is gone
    World later;
    ExpectSeesNothing(later);
}

TEST(WorldOwnership, ADestroyedWorldLeavesNothingBehind) {
    const size_t liveBefore = Object::LiveCount();
    TweenHandle tween;
    SequenceHandle sequence;
    std::vector<uint32_t> ids;
    {
        FurnishedWorld f;
        tween = f.tween;
        sequence = Tweens::Sequence(f.world).Append(Tweens::Scale(f.mover, 2.0f, 1.0f));
        ids = {f.camera->InstanceId(), f.box->InstanceId(), f.canvas->InstanceId(), f.mover->InstanceId()};
        f.world.RunFrames(2);
        EXPECT_GT(Object::LiveCount(), liveBefore);
        EXPECT_TRUE(tween.IsActive());
        EXPECT_TRUE(sequence.IsActive());
    }
    EXPECT_EQ(Object::LiveCount(), liveBefore);
    for (uint32_t id : ids) EXPECT_EQ(Object::FindById(id), nullptr);
    // Handles outlive their world harmlessly.
    EXPECT_FALSE(tween.IsActive());
    EXPECT_FALSE(sequence.IsActive());
    tween.Kill(true);
    sequence.Kill(true);
}

TEST(WorldOwnership, ADestroyedComponentLeavesItsWorldsList) {
    FurnishedWorld f;
    f.world.Destroy(f.camera->GetNode());
    f.box->Destroy();
    f.canvas->GetNode()->Destroy();
    // Gone from the queries at once, from the lists at the end of the frame.
    EXPECT_EQ(Camera::Main(f.world), nullptr);
    EXPECT_FALSE(Physics::Raycast(f.world, kForward, nullptr));
    EXPECT_EQ(EventSystem::CurrentOf(f.world), nullptr);
    f.world.RunFrames(1);
    EXPECT_TRUE(f.world.Registry().List<Camera>().empty());
    EXPECT_TRUE(f.world.Registry().List<AudioListener>().empty());
    EXPECT_TRUE(BoxCollider::All(f.world).empty());
    EXPECT_TRUE(f.world.Registry().List<Canvas>().empty());
    EXPECT_TRUE(f.world.Registry().List<EventSystem>().empty());
}

TEST(WorldOwnership, InstanceIdsAreUniqueAcrossWorlds) {
    FurnishedWorld a;
    FurnishedWorld b;
    std::set<uint32_t> ids;
    size_t objects = 0;
    for (World* w : {&a.world, &b.world})
        for (size_t r = 0; r < w->RootCount(); ++r) {
            Node* root = w->GetRoot(r);
            ids.insert(root->InstanceId());
            ++objects;
            for (size_t c = 0; c < root->ComponentCount(); ++c, ++objects)
                ids.insert(root->GetComponentAt(c)->InstanceId());
        }
    EXPECT_EQ(ids.size(), objects);
    EXPECT_EQ(ids.count(0), 0u);
}

class Host : public Component {};

Routine WaitThenMark(float seconds, bool* done) {
    co_await WaitSeconds(seconds);
    *done = true;
}

Routine NestedWait(float seconds, bool* done) {
    co_await WaitThenMark(seconds, done);
}

TEST(WorldOwnership, RoutinesWaitOnTheClockOfTheirOwnWorld) {
    World own;
    own.GetClock().UseSimulatedTime(1.0 / 60.0);
    Host* host = own.CreateNode("host")->AddComponent<Host>();
    bool plain = false;
    bool nested = false;
    World other;  // the game's current world from here on
    other.GetClock().UseSimulatedTime(1.0 / 60.0);
    ASSERT_EQ(World::Current(), &other);
    other.RunFrames(5);  // the other clock runs ahead before the waits start
    host->StartRoutine(WaitThenMark(0.5f, &plain));
    host->StartRoutine(NestedWait(0.5f, &nested));
    // Two seconds of the other world's time are nothing to a wait in this one.
    other.RunFrames(120);
    own.RunFrames(1);
    EXPECT_FALSE(plain);
    EXPECT_FALSE(nested);
    own.RunFrames(20);
    EXPECT_FALSE(plain);
    EXPECT_FALSE(nested);
    own.RunFrames(20);
    EXPECT_TRUE(plain);
    EXPECT_TRUE(nested);
}

TEST(WorldOwnership, TweensWithoutANodeRunInTheWorldGiven) {
    World own;
    own.GetClock().UseSimulatedTime(1.0 / 60.0);
    World other;
    other.GetClock().UseSimulatedTime(1.0 / 60.0);
    float value = 0.0f;
    Tweens::To(
        own, [&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.5f);
    bool called = false;
    Tweens::Sequence(own).AppendInterval(0.25f).AppendCallback([&] { called = true; });
    EXPECT_EQ(Tweens::ActiveCount(own), 2);
    EXPECT_EQ(Tweens::ActiveCount(), 0);  // the current world is the other one
    other.RunFrames(60);
    EXPECT_EQ(value, 0.0f);
    EXPECT_FALSE(called);
    own.RunFrames(40);
    EXPECT_EQ(value, 1.0f);
    EXPECT_TRUE(called);
    EXPECT_EQ(Tweens::ActiveCount(own), 0);
}

TEST(WorldOwnership, AnAsyncLoadWaitsForAFrameOfItsOwnWorld) {
    AssetBundle* bundle =
        AssetBundle::LoadFromMemory(asset_test::MakeZip({{"note.txt", "hello"}}), "ownership-bundle");
    ASSERT_NE(bundle, nullptr);
    World own;
    World other;
    auto load = bundle->LoadAssetAsync(own, "note.txt");
    other.RunFrames(3);
    EXPECT_FALSE(load->IsDone());
    own.RunFrames(1);
    EXPECT_TRUE(load->IsDone());
    EXPECT_NE(load->GetAsset(), nullptr);
    // A load whose world is gone has no frame left to wait for.
    std::shared_ptr<AssetLoadOperation> orphaned;
    {
        World brief;
        orphaned = bundle->LoadAssetAsync(brief, "note.txt");
        EXPECT_FALSE(orphaned->IsDone());
    }
    EXPECT_TRUE(orphaned->IsDone());
    bundle->Unload(true);
}

}  // namespace
}  // namespace engine
