// The end-of-level transition (ShowAnim), the fly-in (ShowAnim_2) and the hand-back (ResetCamera), in
// simulated frames on the real game.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/timeline_asset.h"
#include "engine/scene/euler.h"
#include "engine/scene/world.h"
#include "engine/timeline/timeline_player.h"
#include "engine/tween/tweens.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "resources/crc32.h"
#include "resources/object_manager.h"
#include "showcase_test_support.h"

using namespace cubefill;

namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The angle between two rotations, in degrees.
float AngleBetween(const glm::quat& a, const glm::quat& b) {
    // For unit quaternions the dot product is the cosine of half the angle, so 0.5 gives acos 60
    // degrees, doubled to 120. The absolute value makes q and -q, which are the same rotation,
    // measure zero apart, and the cap at 1 keeps rounding from handing acos a value that yields
    // NaN.
    const float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return glm::degrees(2.0f * std::acos(d));
}

class DisplayStandTransitionTest : public ShowcaseFixture {
  protected:
    // A fatal assertion here keeps the test body from running, so the tests can use stand, game
    // and levelModel without checking them again. The null checks must come before name is read
    // through levelModel.
    void SetUp() override {
        ShowcaseFixture::SetUp();
        BootToLevel(1);
        stand = Stand();
        game = Game();
        ASSERT_NE(stand, nullptr);
        ASSERT_NE(game, nullptr);
        ASSERT_NE(game->levelModel, nullptr);
        name = game->levelModel->Name();
        // Level 1 starts by itself on the first run; the transition comes once the camera has settled.
        ASSERT_TRUE(RunUntil([&] { return !game->isFirstStart; }));
        Seconds(1.0);
    }
    // Counts matches rather than asking whether one exists, so a name added twice shows as 2
    // instead of passing.
    size_t UnlockCount() const {
        const auto& unlocked = GameRoot::Instance()->GetPlayerData().UnlockLevelNames;
        return static_cast<size_t>(std::count(unlocked.begin(), unlocked.end(), name));
    }
    size_t PooledEffects() const {
        return ObjectManager::Instance()->PooledCount(CRC32::GetCRC32(DisplayStand::EFFECT_PATH));
    }
    // Finds a burst by the start of its node name among the stand's direct children. An inactive
    // one does not count, so null means that no burst was made or that it is no longer showing.
    engine::Node* LiveEffect() const {
        for (size_t i = 0; i < stand->GetNode()->ChildCount(); ++i) {
            engine::Node* child = stand->GetNode()->GetChild(i);
            if (child->Name().rfind("FX_xxbaozha", 0) == 0 && child->ActiveInHierarchy()) return child;
        }
        return nullptr;
    }

    DisplayStand* stand = nullptr;
    GameManager* game = nullptr;
    std::string name;
};

TEST_F(DisplayStandTransitionTest, ShowAnimMountsTheThreeNodesAndPlaysTheTimelineFromZero) {
    engine::Node* camera = game->mainCameraGo;
    engine::Node* light = game->lightGo;
    engine::Node* cubes = game->mCubeParent;
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(light, nullptr);
    const float factor = stand->scaleDict.at(name);

    game->PlayGuochang();
    EXPECT_EQ(camera->Parent(), stand->cameraParentTrans);
    EXPECT_EQ(light->Parent(), stand->lightParentTrans);
    EXPECT_EQ(cubes->Parent(), stand->zmszParentTrans);
    for (engine::Node* n : {camera, light, cubes}) {
        ExpectNear(n->LocalPosition(), glm::vec3(0.0f));
        ExpectNear(n->LocalEulerAngles(), glm::vec3(0.0f), 1e-2f);
    }
    EXPECT_TRUE(stand->zmszParentTrans->ActiveSelf());
    ExpectNear(stand->zmszParentTrans->LocalScale(), glm::vec3(1.0f));
    ASSERT_TRUE(stand->playableDirector->IsPlaying());
    EXPECT_NEAR(stand->playableDirector->Time(), 0.0, 1e-9);

    // The picture reaches its size after 0.2 s.
    Seconds(0.2);
    // Seconds(0.2) is 12 frames; one more makes sure that rounding in the summed frame times
    // cannot leave the scaling a hair short of its end.
    Frames(1);
    ExpectNear(cubes->LocalScale(), glm::vec3(factor), 1e-4f);

    // At the timeline's end the mounts hold its last poses.
    const auto* timeline = stand->playableDirector->Asset();
    ASSERT_NE(timeline, nullptr);
    // Thirteen frames have already passed, so adding the full duration runs beyond the end instead
    // of stopping right on it.
    Seconds(timeline->Duration());
    EXPECT_FALSE(stand->playableDirector->IsPlaying());
    struct Mount {
        const char* track;
        engine::Node* node;
    };
    for (const Mount& m : {Mount{"Animation Track", stand->zmszParentTrans},
                           Mount{"Animation Track (1)", stand->cameraParentTrans},
                           Mount{"Animation Track (2)", stand->lightParentTrans}}) {
        SCOPED_TRACE(m.track);
        const auto* track = timeline->FindTrack(m.track);
        ASSERT_NE(track, nullptr);
        // The expected pose is sampled from the same asset that plays, so the check keeps up with
        // changed animation data.
        const auto end = engine::TimelinePlayer::SampleTrack(engine::TimelinePlayer::CompileTrack(*track),
                                                             timeline->Duration());
        ASSERT_TRUE(end.hasPosition);
        ExpectNear(m.node->LocalPosition(), end.position);
        EXPECT_LT(AngleBetween(m.node->LocalRotation(), end.rotation), 0.05f);
    }
    // The camera came along with its mount: it looks where the mount looks.
    ExpectNear(camera->Position(), stand->cameraParentTrans->Position());
    // The picture ends upright, facing the camera (its height axis points back at the player).
    ExpectNear(stand->zmszParentTrans->Rotation() * glm::vec3(0, 1, 0), {0, 0, -1}, 0.02f);
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
    EXPECT_EQ(log->Count(engine::LogSeverity::Warning, "showcase"), 0u);
}

TEST_F(DisplayStandTransitionTest, AMoveStillRunningOnTheCameraDoesNotDragItOffItsMount) {
    engine::Node* camera = game->mainCameraGo;
    // The move needs 60 frames and only 5 have run when the transition begins. The second that
    // follows is longer than the 55 left, so a move that still wrote to the camera would show in
    // its local position.
    engine::Tweens::Move(camera, {30.0f, 40.0f, -50.0f}, 1.0f);
    Frames(5);
    game->PlayGuochang();
    Seconds(1.0);
    EXPECT_EQ(camera->Parent(), stand->cameraParentTrans);
    ExpectNear(camera->LocalPosition(), glm::vec3(0.0f));
}

TEST_F(DisplayStandTransitionTest, FlyInEndsOnTheModelLightsItAndReleasesTheEffectAfterFiveSeconds) {
    game->PlayGuochang();
    Seconds(3.5);
    engine::Node* model = stand->PageModel(name);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(MaterialName(model), kDefaultMaterial);  // locked until the fly-in ends
    EXPECT_EQ(UnlockCount(), 0u);
    const glm::vec3 target = stand->GetPos(name);
    const size_t pooledBefore = PooledEffects();

    game->Fly();
    // With the extra frame this is 31 frames: the camera mount has reached toCamera while the
    // picture is still on its way, so the two end at different times.
    Seconds(0.5);
    Frames(1);
    ExpectNear(stand->cameraParentTrans->LocalPosition(), stand->toCamera, 1e-3f);
    EXPECT_TRUE(stand->zmszParentTrans->ActiveSelf());  // still flying
    Seconds(0.25);
    Frames(1);
    // 0.75 s: the camera faces the hall, the picture sits small on its model and has gone, the model is lit.
    EXPECT_LT(AngleBetween(stand->cameraParentTrans->Rotation(), glm::quat(1, 0, 0, 0)), 0.05f);
    ExpectNear(stand->zmszParentTrans->Position(), target, 1e-3f);
    ExpectNear(stand->zmszParentTrans->LocalScale(), glm::vec3(0.3f), 1e-4f);
    EXPECT_FALSE(stand->zmszParentTrans->ActiveSelf());
    EXPECT_EQ(MaterialName(model), kPaletteMaterial);
    EXPECT_EQ(UnlockCount(), 1u);
    engine::Node* effect = LiveEffect();
    ASSERT_NE(effect, nullptr);
    ExpectNear(effect->Position(), target);
    ExpectNear(effect->LocalScale(), glm::vec3(1.0f));

    // 47 frames have run since Fly, so these 294 end at frame 341 (5.68 s) and the next 12 at
    // frame 353 (5.88 s). A burst that starts near 0.75 s and lives five seconds ends between the
    // two checks.
    Seconds(4.9);
    EXPECT_NE(LiveEffect(), nullptr);
    Seconds(0.2);
    EXPECT_EQ(LiveEffect(), nullptr);
    EXPECT_EQ(PooledEffects(), pooledBefore + 1);

    // A second fly-in of the same level does not add its name again.
    game->Fly();
    // A second is 60 frames, more than the 47 after which the first fly-in had already added the
    // name, so a duplicate would be there by now.
    Seconds(1.0);
    EXPECT_EQ(UnlockCount(), 1u);
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
}

TEST_F(DisplayStandTransitionTest, ResetCameraGivesTheThreeNodesBack) {
    engine::Node* camera = game->mainCameraGo;
    engine::Node* light = game->lightGo;
    engine::Node* cubes = game->mCubeParent;
    game->PlayGuochang();
    Seconds(3.5);
    game->Fly();
    Seconds(1.0);
    // No frame runs before the checks, so the hand-back must be complete when the call returns.
    // Camera and light go back to having no parent, the cubes to mapContainer.
    game->ResetCamera();
    EXPECT_EQ(camera->Parent(), nullptr);
    EXPECT_EQ(light->Parent(), nullptr);
    EXPECT_EQ(cubes->Parent(), game->mapContainer);
    ExpectNear(camera->Position(), game->cameraPos);
    ExpectNear(light->Position(), game->lightPos);
    ExpectNear(cubes->LocalPosition(), glm::vec3(0.0f));
    ExpectNear(cubes->LocalScale(), glm::vec3(1.0f));
    EXPECT_TRUE(cubes->ActiveInHierarchy());  // no longer under the hidden picture mount
    // The next level's transition takes them again.
    game->PlayGuochang();
    EXPECT_EQ(camera->Parent(), stand->cameraParentTrans);
    // The fly-in left the picture mount inactive and the cubes hang under it again, so they are
    // active only if the new transition switched the mount back on.
    EXPECT_TRUE(cubes->ActiveInHierarchy());
}

TEST_F(DisplayStandTransitionTest, FlyInAfterAPageTurnFailsNothingAndLightsTheModelWhenItsPageReturns) {
    game->PlayGuochang();
    Seconds(3.5);
    stand->TureThePage(false);  // page 1 does not hold level 1
    Seconds(0.6);
    // The precondition of this test: with the model still on the page, the fly-in would light it
    // directly and the waiting list would not be exercised.
    ASSERT_EQ(stand->PageModel(name), nullptr);
    game->Fly();
    Seconds(1.0);
    EXPECT_EQ(UnlockCount(), 1u);
    EXPECT_EQ(LiveEffect(), nullptr);  // nothing to burst on
    // The unlock is stored during the fly-in, but with no model to recolour the name waits in
    // PendingLit. When the page returns, the model gets the palette material and the entry is
    // removed.
    EXPECT_TRUE(stand->PendingLit().count(name));
    stand->TureThePage(true);
    Seconds(0.6);
    engine::Node* model = stand->PageModel(name);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(MaterialName(model), kPaletteMaterial);
    EXPECT_TRUE(stand->PendingLit().empty());
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
}

TEST_F(DisplayStandTransitionTest, LevelInNoGroupLogsOneLinePerStepAndGoesOn) {
    // As if the catalogue listed the level in no group: the stand has no size and no materials for it.
    stand->scaleDict.erase(name);
    stand->zsMatDict.erase(name);
    log->Clear();
    game->PlayGuochang();
    EXPECT_EQ(log->Count(engine::LogSeverity::Warning, "belongs to no group"), 1u);
    EXPECT_TRUE(stand->playableDirector->IsPlaying());
    ExpectNear(game->mCubeParent->LocalScale(), glm::vec3(1.0f));
    Seconds(3.5);
    game->Fly();
    Seconds(1.0);
    // Still exactly one after 60 frames, so the message is not repeated per frame. The unlock
    // below is recorded even though there is no model to light.
    EXPECT_EQ(log->Count(engine::LogSeverity::Warning, "has no model on the stand"), 1u);
    EXPECT_EQ(UnlockCount(), 1u);
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
}

TEST_F(DisplayStandTransitionTest, TimelineMissingATrackLogsItAndAnimatesTheOthers) {
    // Each position key is a time followed by x, y and z, so {1, 0, 5, 0} puts a mount at (0, 5,
    // 0) after one second, which is what the checks below expect.
    const nlohmann::json move = {{"start", 0},
                                 {"duration", 1},
                                 {"kind", "transform"},
                                 {"params", {{"position", {{0, 0, 0, 0}, {1, 0, 5, 0}}}}}};
    std::string error;
    auto timeline =
        engine::TimelineAsset::FromJson("Test/partial",
                                        {{"tracks",
                                          {{{"name", "Animation Track"}, {"clips", {move}}},
                                           {{"name", "Animation Track (1)"}, {"clips", {move}}}}}},
                                        &error);
    ASSERT_NE(timeline, nullptr) << error;
    log->Clear();
    stand->BindTimeline(timeline.get());
    EXPECT_EQ(log->Count(engine::LogSeverity::Warning, "no track \"Animation Track (2)\""), 1u);
    // Read before the transition starts, because a mount without a track must stay where it was,
    // while the light is still parented to it.
    const glm::vec3 lightMount = stand->lightParentTrans->LocalPosition();
    game->PlayGuochang();
    Seconds(1.1);
    ExpectNear(stand->cameraParentTrans->LocalPosition(), {0, 5, 0});
    ExpectNear(stand->zmszParentTrans->LocalPosition(), {0, 5, 0});
    ExpectNear(stand->lightParentTrans->LocalPosition(), lightMount);
    EXPECT_EQ(game->lightGo->Parent(), stand->lightParentTrans);
    stand->BindTimeline(nullptr);  // the asset dies with this test
}

}  // namespace
