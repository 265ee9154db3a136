// The animation player: clips sampled on named child nodes as frames pass, played by name, ending
// exactly on their last keys, looping, and ignoring curves whose nodes are missing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/anim/animation.h"
#include "engine/assets/animation_clip.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"

namespace {

using engine::AnimationClip;

// Builds a clip from inline JSON and reports the parser's message if that fails. A fatal ASSERT
// cannot be used here, because it returns without a value and this function returns the clip.
std::unique_ptr<AnimationClip> Clip(const std::string& key, const char* json) {
    std::string error;
    auto clip = AnimationClip::FromJson(key, nlohmann::json::parse(json), &error);
    EXPECT_NE(clip, nullptr) << error;
    return clip;
}

// Builds the tree Gear, Menu, Item with the player on Gear, so curve paths are relative to Gear
// and an empty path means Gear itself. Each test gets a fresh world and fresh clips, and at 60
// frames per second 15 frames make 0.25 s.
class AnimationPlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world.MakeCurrent();
        world.GetClock().UseSimulatedTime(1.0 / 60.0);
        root = world.CreateNode("Gear");
        menu = world.CreateNode("Menu", root);
        item = world.CreateNode("Item", menu);
        anim = root->AddComponent<engine::Animation>();
        // The last curve names a node that does not exist, so each test that plays this clip also
        // checks that such a curve is passed over without disturbing the others.
        open = Clip("Assets/Anim/Open", R"({"length": 0.5, "curves": [
            {"path": "Menu", "property": "active", "keys": [{"time": 0, "value": true}]},
            {"path": "Menu", "property": "alpha", "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 1}]},
            {"path": "Menu/Item", "property": "localPosition.y",
             "keys": [{"time": 0, "value": 0}, {"time": 0.25, "value": -100}, {"time": 0.5, "value": -140}]},
            {"path": "Menu/Item", "property": "localScale.x", "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 1}]},
            {"path": "", "property": "localEulerAngles.z", "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 90}]},
            {"path": "Menu/Gone", "property": "localPosition.x", "keys": [{"time": 0, "value": 5}]}]})");
        // No length is given here, so the clip ends with its last key at 0.25 s.
        close = Clip("Assets/Anim/Close", R"({"curves": [
            {"path": "Menu", "property": "active", "keys": [{"time": 0, "value": true}, {"time": 0.25, "value": false}]},
            {"path": "Menu/Item", "property": "localPosition.y", "keys": [{"time": 0, "value": -140}, {"time": 0.25, "value": 0}]}]})");
        // The player is given plain pointers; the fixture's open and close own the clips and must
        // keep them for as long as it may play them.
        anim->clips = {open.get(), close.get()};
        // The menu starts hidden so that a test can see the active curve switch it on. The group
        // added next gives the menu's alpha curve something to drive.
        menu->SetActive(false);
        menu->AddComponent<engine::CanvasGroup>();
    }

    engine::World world;
    engine::Node* root = nullptr;
    engine::Node* menu = nullptr;
    engine::Node* item = nullptr;
    engine::Animation* anim = nullptr;
    std::unique_ptr<AnimationClip> open, close;
};

TEST_F(AnimationPlayerTest, ClipsArePlayedByTheLastPartOfTheirKey) {
    EXPECT_EQ(engine::Animation::ClipName(*open), "Open");
    EXPECT_EQ(anim->GetClip("Close"), close.get());
    // Only the last part of the key is a playable name. The full key fails just like an unknown
    // one, and neither starts anything.
    EXPECT_FALSE(anim->Play("Assets/Anim/Open"));
    EXPECT_FALSE(anim->Play("Missing"));
    EXPECT_FALSE(anim->IsPlaying());
}

TEST_F(AnimationPlayerTest, PlayAppliesTheFirstFrameAtOnce) {
    // No frame is run in this test: Play itself must apply the keys at time 0, or the menu would
    // show one frame in its old state.
    ASSERT_TRUE(anim->Play("Open"));
    EXPECT_TRUE(menu->ActiveSelf());
    EXPECT_FLOAT_EQ(menu->GetComponent<engine::CanvasGroup>()->alpha, 0.0f);
    EXPECT_FLOAT_EQ(item->LocalScale().x, 0.0f);
    EXPECT_TRUE(anim->IsPlaying("Open"));
}

TEST_F(AnimationPlayerTest, SamplesBetweenKeysAsFramesPass) {
    anim->Play("Open");
    world.RunFrames(15);  // 0.25 s: exactly on the middle key
    EXPECT_NEAR(item->LocalPosition().y, -100.0f, 1e-3f);
    EXPECT_NEAR(menu->GetComponent<engine::CanvasGroup>()->alpha, 0.5f, 1e-4f);
    EXPECT_NEAR(root->LocalEulerAngles().z, 45.0f, 1e-2f);
    world.RunFrames(6);  // 0.35 s: 40 % of the way from -100 to -140
    // 0.1 s of the 0.25 s between the two keys has passed, so the value is -100 - 0.4 * 40 = -116.
    EXPECT_NEAR(item->LocalPosition().y, -116.0f, 1e-2f);
    EXPECT_TRUE(anim->IsPlaying());
}

TEST_F(AnimationPlayerTest, EndsExactlyOnTheLastKeysAndStops) {
    anim->Play("Open");
    // 30 frames are the full 0.5 s. The last keys have to be applied before the player stops, or
    // the pose would stay slightly short of them.
    world.RunFrames(30);
    EXPECT_FLOAT_EQ(item->LocalPosition().y, -140.0f);
    EXPECT_FLOAT_EQ(item->LocalScale().x, 1.0f);
    EXPECT_FLOAT_EQ(menu->GetComponent<engine::CanvasGroup>()->alpha, 1.0f);
    EXPECT_FALSE(anim->IsPlaying());
    // Nothing moves it back once stopped.
    item->SetLocalPosition({0, 7, 0});
    world.RunFrames(5);
    EXPECT_FLOAT_EQ(item->LocalPosition().y, 7.0f);
}

TEST_F(AnimationPlayerTest, APlayReplacesTheRunningClip) {
    anim->Play("Open");
    world.RunFrames(10);
    anim->Play("Close");
    // The first key of Close applies at once, with no blend from where Open had got to after 10
    // frames.
    EXPECT_FLOAT_EQ(item->LocalPosition().y, -140.0f);
    world.RunFrames(15);
    EXPECT_FLOAT_EQ(item->LocalPosition().y, 0.0f);
    EXPECT_FALSE(menu->ActiveSelf()) << "the step curve hides the menu at its last key";
    EXPECT_FALSE(anim->IsPlaying());
}

TEST_F(AnimationPlayerTest, LoopingClipsWrapAround) {
    open->SetLoop(true);
    anim->Play("Open");
    world.RunFrames(45);  // 0.75 s = 0.25 s into the second loop
    EXPECT_NEAR(item->LocalPosition().y, -100.0f, 1e-2f);
    EXPECT_TRUE(anim->IsPlaying("Open"));
}

// The item has an Image but no CanvasGroup of its own, so the alpha curve goes to the image's
// color and leaves the other channels alone.
TEST_F(AnimationPlayerTest, AlphaDrivesAGraphicWithoutACanvasGroup) {
    auto* image = item->AddComponent<engine::Image>();
    auto fade = Clip("Fade", R"({"curves": [{"path": "Menu/Item", "property": "alpha",
        "keys": [{"time": 0, "value": 1}, {"time": 1, "value": 0.2}]}]})");
    // Samples a clip that is neither playing nor in the player's list. Halfway from 1 to 0.2 is
    // 0.6.
    anim->Sample(*fade, 0.5f);
    EXPECT_NEAR(image->color.a, 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(image->color.r, 1.0f);
}

TEST(AnimationClipProperties, AlphaIsAKnownProperty) {
    EXPECT_TRUE(AnimationClip::IsKnownProperty("alpha"));
    EXPECT_TRUE(AnimationClip::IsKnownProperty("localScale.y"));
    // Alpha is a single number, so unlike position or scale it takes no axis suffix.
    EXPECT_FALSE(AnimationClip::IsKnownProperty("alpha.x"));
}

}  // namespace
