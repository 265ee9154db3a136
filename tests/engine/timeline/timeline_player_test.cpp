/*
 * Checks timeline playback at two levels. The sampling tests turn JSON into an asset, compile one
 * track into clips and sample a pose at a given time, with no world involved. The fixture tests
 * put a player on a host node, bind track names to other nodes and watch their local positions
 * while the time is set directly or advanced by simulated frames. Bindings belong to the current
 * asset, so they are made after SetAsset.
 */
#include "engine/timeline/timeline_player.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/timeline_asset.h"
#include "engine/core/log.h"
#include "engine/scene/euler.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace {

using engine::Node;
using engine::TimelineAsset;
using engine::TimelinePlayer;
using engine::TimelineTrack;
using nlohmann::json;

// Streams the parser's message into the failure text, so a mistake in a test's JSON shows its
// reason. The caller owns the asset and must keep it while it uses references such as Tracks()[0].
std::unique_ptr<TimelineAsset> Timeline(const json& j) {
    std::string error;
    auto asset = TimelineAsset::FromJson("Test/timeline", j, &error);
    EXPECT_NE(asset, nullptr) << error;
    return asset;
}

// Builds a clip with a position channel, whose keys are lists of time, x, y, z. Key times count
// from the clip's own start: with start 3, the key {1, 10, 4, 0} is reached at 4 s.
json MoveClip(float start, float duration, json position, const char* ease = "Linear") {
    return {{"start", start},
            {"duration", duration},
            {"kind", "transform"},
            {"params", {{"ease", ease}, {"position", std::move(position)}}}};
}

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float eps = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// Two clips with a gap: 0..2 s from (0,0,0) to (10,0,0), then 3..4 s from (10,0,0) to (10,4,0).
std::vector<TimelinePlayer::CompiledClip> TwoClips() {
    auto asset = Timeline({{"tracks",
                            {{{"name", "T"},
                              {"clips",
                               {MoveClip(0, 2, {{0, 0, 0, 0}, {2, 10, 0, 0}}),
                                MoveClip(3, 1, {{0, 10, 0, 0}, {1, 10, 4, 0}})}}}}}});
    // The asset dies when this function returns, so the compiled clips must be usable without it.
    return TimelinePlayer::CompileTrack(asset->Tracks()[0]);
}

TEST(TimelineSampling, PositionBetweenKeysAndHeldOutsideClips) {
    const auto clips = TwoClips();
    ASSERT_EQ(clips.size(), 2u);
    struct Case {
        double t;
        glm::vec3 expected;
    };
    // A time is mapped into its clip before blending: 0.5 s is a quarter of the first 2 s segment,
    // giving x = 2.5, and 3.5 s is 0.5 s into the second clip, giving y = 2. The exact clip ends
    // 2.0 and 4.0 pin the boundaries.
    const Case cases[] = {
        {0.0, {0, 0, 0}},  {0.5, {2.5f, 0, 0}}, {2.0, {10, 0, 0}},
        {2.5, {10, 0, 0}},                                          // the gap holds the first clip's end
        {3.5, {10, 2, 0}}, {4.0, {10, 4, 0}},   {9.0, {10, 4, 0}},  // after the last clip its end holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("t = " + std::to_string(c.t));
        TimelinePlayer::Pose pose = TimelinePlayer::SampleTrack(clips, c.t);
        // The flags tell a channel without keys from one whose value happens to be zero.
        EXPECT_TRUE(pose.hasPosition);
        EXPECT_FALSE(pose.hasRotation);
        EXPECT_FALSE(pose.hasScale);
        ExpectNear(pose.position, c.expected);
    }
}

TEST(TimelineSampling, BeforeTheFirstClipItsFirstPoseHolds) {
    auto asset =
        Timeline({{"tracks", {{{"name", "T"}, {"clips", {MoveClip(1, 1, {{0, 5, 5, 5}, {1, 6, 6, 6}})}}}}}});
    const auto clips = TimelinePlayer::CompileTrack(asset->Tracks()[0]);
    // 0.25 s lies ahead of the clip's start at 1 s. The result is the first key itself, neither
    // zero nor an extrapolation below 5.
    ExpectNear(TimelinePlayer::SampleTrack(clips, 0.25).position, {5, 5, 5});
}

TEST(TimelineSampling, EaseShapesTheSegment) {
    auto asset = Timeline(
        {{"tracks",
          {{{"name", "T"}, {"clips", {MoveClip(0, 1, {{0, 0, 0, 0}, {1, 1, 0, 0}}, "InOutQuad")}}}}}});
    // The midpoint alone could not tell the ease from a linear one, which also gives 0.5 there. At
    // 0.25 linear would give 0.25 instead of 0.125.
    const auto clips = TimelinePlayer::CompileTrack(asset->Tracks()[0]);
    // in-out quad: 2 t^2 for t < 0.5
    EXPECT_NEAR(TimelinePlayer::SampleTrack(clips, 0.25).position.x, 0.125f, 1e-4f);
    EXPECT_NEAR(TimelinePlayer::SampleTrack(clips, 0.5).position.x, 0.5f, 1e-4f);
}

TEST(TimelineSampling, RotationTurnsTheShortWayAndScaleBlends) {
    // The rotation keys are 20 degrees apart through 180 but 340 degrees apart through 0. Blending
    // the angles as plain numbers would go the long way.
    json clip = {
        {"start", 0},
        {"duration", 1},
        {"kind", "transform"},
        {"params",
         {{"rotation", {{0, 0, 170, 0}, {1, 0, -170, 0}}}, {"scale", {{0, 1, 1, 1}, {1, 3, 3, 3}}}}}};
    auto asset = Timeline({{"tracks", {{{"name", "T"}, {"clips", {clip}}}}}});
    const auto clips = TimelinePlayer::CompileTrack(asset->Tracks()[0]);
    const TimelinePlayer::Pose pose = TimelinePlayer::SampleTrack(clips, 0.5);
    // Asserted, because the values read below mean nothing if their channel was not sampled.
    ASSERT_TRUE(pose.hasRotation);
    ASSERT_TRUE(pose.hasScale);
    EXPECT_FALSE(pose.hasPosition);
    // Halfway from 170 to -170 the short way is 180 (facing back), not 0.
    const glm::vec3 forward = pose.rotation * glm::vec3(0, 0, 1);
    ExpectNear(forward, {0, 0, -1}, 1e-3f);
    ExpectNear(pose.scale, {2, 2, 2});
}

TEST(TimelineSampling, MalformedClipIsSkippedWithOneWarningOthersStay) {
    engine::ScopedLogCapture log;
    // The key has three numbers where four are needed. The asset still parses, since channel
    // params are checked when the track is compiled.
    json bad = {
        {"start", 0}, {"duration", 1}, {"kind", "transform"}, {"params", {{"position", {{0, 1, 2}}}}}};
    // A clip of another kind is left out too, but it does not add to the warning count below,
    // which stays at 1.
    json other = {{"start", 0}, {"duration", 1}, {"kind", "activation"}};
    auto asset =
        Timeline({{"tracks", {{{"name", "T"}, {"clips", {bad, other, MoveClip(2, 1, {{0, 1, 1, 1}})}}}}}});
    std::string error;
    const auto clips = TimelinePlayer::CompileTrack(asset->Tracks()[0], &error);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].start, 2.0f);
    // The problem is reported in two ways: as text through the optional error argument and as a
    // log warning that names the track.
    EXPECT_NE(error.find("[time, x, y, z]"), std::string::npos) << error;
    EXPECT_EQ(log->Count(engine::LogSeverity::Warning, "track 'T'"), 1u);
}

TEST(TimelineSampling, EveryMalformedTransformClipIsSkippedWithoutThrowing) {
    engine::ScopedLogCapture log;
    // The list that begins with a string stays a list: nlohmann json turns nested braces into an
    // object only when every inner list is a pair that starts with a string.
    const json cases[] = {
        {{"position", "up"}},               // not a list
        {{"position", {{"0", 1, 2, 3}}}},   // a non-number
        {{"position", {{-1, 1, 2, 3}}}},    // a negative time
        {{"rotation", {{0, 1, 2, 3, 4}}}},  // five numbers
        {{"scale", {json::object()}}},      // a key that is not a list
        {{"ease", "Wobbly"}},               // an unknown ease
        {{"ease", 3}},                      // an ease that is not a name
        {{"colour", {{0, 1, 1, 1}}}},       // an unknown channel
    };
    for (const json& params : cases) {
        SCOPED_TRACE(params.dump());
        // Built by hand, so the bad params reach CompileTrack without passing through the asset
        // parser.
        TimelineTrack track;
        track.name = "T";
        track.clips.push_back({0, 1, "transform", params});
        // Declared outside the macro, because EXPECT_NO_THROW runs its statement in a scope of its
        // own.
        std::vector<TimelinePlayer::CompiledClip> clips;
        EXPECT_NO_THROW(clips = TimelinePlayer::CompileTrack(track));
        EXPECT_TRUE(clips.empty());
        // Sampling a track with nothing left moves nothing.
        const TimelinePlayer::Pose pose = TimelinePlayer::SampleTrack(clips, 0.5);
        EXPECT_FALSE(pose.hasPosition || pose.hasRotation || pose.hasScale);
    }
    // The capture spans the whole loop, so the total must come to one warning per case.
    EXPECT_EQ(log->Count(engine::LogSeverity::Warning, "track 'T'"), std::size(cases));
}

// Gives a test a fresh world, a player on its own host node and two target nodes at (9, 9, 9).
// That point is on no track's path, so a node still there was not driven. The three tracks run
// from 0 to 6 along different axes, so the axis that moves tells which track did it.
class TimelinePlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Tracks "A", "B" and a second "A"; 1 s long.
        asset = Timeline({{"tracks",
                           {{{"name", "A"}, {"clips", {MoveClip(0, 1, {{0, 0, 0, 0}, {1, 6, 0, 0}})}}},
                            {{"name", "B"}, {"clips", {MoveClip(0, 1, {{0, 0, 0, 0}, {1, 0, 6, 0}})}}},
                            {{"name", "A"}, {"clips", {MoveClip(0, 1, {{0, 0, 0, 0}, {1, 0, 0, 6}})}}}}}});
        host = world.CreateNode("host");
        player = host->AddComponent<TimelinePlayer>();
        // The player is handed a bare pointer; the unique_ptr in the fixture keeps the asset in
        // existence during the test body.
        player->SetAsset(asset.get());
        a = world.CreateNode("a");
        b = world.CreateNode("b");
        a->SetLocalPosition({9, 9, 9});
        b->SetLocalPosition({9, 9, 9});
    }

    engine::World world;
    std::unique_ptr<TimelineAsset> asset;
    Node* host = nullptr;
    TimelinePlayer* player = nullptr;
    Node* a = nullptr;
    Node* b = nullptr;
};

TEST_F(TimelinePlayerTest, FirstTrackOfANameWinsTheBinding) {
    EXPECT_EQ(player->OutputNames(), (std::vector<std::string>{"A", "B", "A"}));
    // The result says whether a track has that name. A track with no node bound is not an error:
    // GetBinding gives null for it.
    EXPECT_TRUE(player->SetBinding("A", a));
    EXPECT_FALSE(player->SetBinding("missing", b));
    EXPECT_EQ(player->GetBinding("A"), a);
    EXPECT_EQ(player->GetBinding("B"), nullptr);
    // SetTime applies the pose at once, without Play and without running a frame. Half-way along 0
    // to 6 is 3.
    player->SetTime(0.5);
    // a follows the first "A" (along x), not the second (along z); b is not bound and stays.
    ExpectNear(a->LocalPosition(), {3, 0, 0});
    ExpectNear(b->LocalPosition(), {9, 9, 9});
}

TEST_F(TimelinePlayerTest, PlaysFromZeroInSimulatedFramesAndHoldsTheEnd) {
    player->SetBinding("A", a);
    player->SetBinding("B", b);
    EXPECT_FALSE(player->IsPlaying());
    world.RunFrames(10);
    ExpectNear(a->LocalPosition(), {9, 9, 9});  // nothing moves before Play

    player->SetTime(0);
    player->Play();
    ExpectNear(a->LocalPosition(), {0, 0, 0});  // the time-0 pose applies at once
    // 30 frames are 0.5 s at 60 frames per second. The time tolerance is far below one frame, so
    // the first frame after Play must already advance the clock.
    world.RunFrames(30);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_NEAR(player->Time(), 0.5, 1e-3);
    ExpectNear(a->LocalPosition(), {3, 0, 0}, 1e-2f);
    ExpectNear(b->LocalPosition(), {0, 3, 0}, 1e-2f);

    // 40 more frames make 70, past the 60 that the timeline lasts. The time must stop at exactly
    // 1.0 rather than 70/60.
    world.RunFrames(40);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_DOUBLE_EQ(player->Time(), 1.0);
    ExpectNear(a->LocalPosition(), {6, 0, 0});
    ExpectNear(b->LocalPosition(), {0, 6, 0});

    // Playing again from 0 starts over.
    player->SetTime(0);
    player->Play();
    world.RunFrames(15);
    ExpectNear(a->LocalPosition(), {1.5f, 0, 0}, 1e-2f);
}

TEST_F(TimelinePlayerTest, DestroyedBindingIsSkippedAndNewAssetDropsBindings) {
    player->SetBinding("A", a);
    player->SetBinding("B", b);
    // No frame runs between Destroy and SetTime, so the dead binding has to be noticed right away,
    // and the other track must still get its pose.
    b->Destroy();
    player->SetTime(0.5);
    ExpectNear(a->LocalPosition(), {3, 0, 0});
    EXPECT_EQ(player->GetBinding("B"), nullptr);

    // Setting an asset clears the bindings even when it is the same one. Were the node still
    // bound, time 1.0 would move it to (6, 0, 0).
    player->SetAsset(asset.get());
    EXPECT_EQ(player->GetBinding("A"), nullptr);
    a->SetLocalPosition({1, 1, 1});
    player->SetTime(1.0);
    ExpectNear(a->LocalPosition(), {1, 1, 1});
}

TEST_F(TimelinePlayerTest, PlayWithoutAnAssetWarnsAndDoesNothing) {
    engine::ScopedLogCapture log;
    // Null takes the asset away again; Play then refuses with a warning instead of entering the
    // playing state.
    player->SetAsset(nullptr);
    player->Play();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Warning, "no timeline"));
}

}  // namespace
