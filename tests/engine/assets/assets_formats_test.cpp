/*
 * Calls the asset decoders directly with JSON or raw bytes, without a bundle around them, and
 * checks the path rules that turn a file name into a kind and an asset name. A decoder returns the
 * finished asset, or null with the reason in the error string it is given. Each format has a valid
 * input that checks defaults, sorting or values, and a list of malformed inputs that must be
 * rejected.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/animation_clip.h"
#include "engine/assets/asset_decoder.h"
#include "engine/assets/asset_path.h"
#include "engine/assets/timeline_asset.h"
#include "engine/support/asset_test_support.h"

using namespace engine;
using nlohmann::json;

namespace {

TEST(AssetPath, NamesAndKindsFollowTheExtension) {
    struct Case {
        const char* path;
        asset_path::Kind kind;
        const char* name;
    };
    // Extensions match in any letter case, but the name keeps its spelling, as "m.MP3" shows. In
    // "dir.mat/readme" the dot belongs to the folder, so the file has no kind and its name stays
    // whole instead of being cut to "dir".
    const Case cases[] = {
        {"Assets_puzzle/Prefabs/Base/fang.prefab", asset_path::Kind::Template,
         "Assets_puzzle/Prefabs/Base/fang"},
        {"a/ZS_huangse.mat", asset_path::Kind::Material, "a/ZS_huangse"},
        {"x.anim", asset_path::Kind::Animation, "x"},
        {"t/show.playable", asset_path::Kind::Timeline, "t/show"},
        {"Assets_puzzle/Wav/anniu.wav", asset_path::Kind::Audio, "Assets_puzzle/Wav/anniu.wav"},
        {"m.MP3", asset_path::Kind::Audio, "m.MP3"},
        {"AssetsPackages/Data/Json/1.json", asset_path::Kind::Text, "AssetsPackages/Data/Json/1.json"},
        {"img.PNG", asset_path::Kind::Sprite, "img.PNG"},
        {"f.otf", asset_path::Kind::Font, "f.otf"},
        {"dir.mat/readme", asset_path::Kind::None, "dir.mat/readme"},
        {"noext", asset_path::Kind::None, "noext"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(asset_path::KindOf(c.path), c.kind) << c.path;
        EXPECT_EQ(asset_path::AssetNameOf(c.path), c.name) << c.path;
    }
}

TEST(AnimationClipFormat, CurvesInterpolateAndActiveSteps) {
    std::string error;
    // The keys of the first curve are listed out of order to show that loading sorts them. The
    // explicit length of 2 has to win over the last key, which is at time 1.
    auto clip = AnimationClip::FromJson("c", json::parse(R"({"length": 2, "curves": [
        {"path": "", "property": "localScale.x", "keys": [{"time": 1, "value": 3}, {"time": 0, "value": 1}]},
        {"path": "A/B", "property": "active", "keys": [{"time": 0, "value": false}, {"time": 1, "value": true}]}]})"),
                                        &error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_FLOAT_EQ(clip->Length(), 2.0f);
    EXPECT_FALSE(clip->Loop());
    const AnimationCurve& scale = clip->Curves()[0];
    EXPECT_FLOAT_EQ(scale.keys[0].time, 0.0f) << "keys are sorted";
    // Times outside the keys hold the nearest value: 1 before the first key and 3 after the last
    // one.
    EXPECT_FLOAT_EQ(scale.Evaluate(-1), 1.0f);
    // A quarter of the way from 1 to 3 is 1 + 0.25 * 2 = 1.5.
    EXPECT_FLOAT_EQ(scale.Evaluate(0.25f), 1.5f);
    EXPECT_FLOAT_EQ(scale.Evaluate(5), 3.0f);
    const AnimationCurve& active = clip->Curves()[1];
    EXPECT_EQ(active.path, "A/B");
    // Booleans are stored as 0 and 1, and the value holds until the next key is reached. Linear
    // interpolation would give 0.99 here.
    EXPECT_FLOAT_EQ(active.Evaluate(0.99f), 0.0f);
    EXPECT_FLOAT_EQ(active.Evaluate(1.0f), 1.0f);
}

TEST(AnimationClipFormat, MalformedClipsAreRejected) {
    struct Case {
        const char* json;
        const char* reason;
    };
    // Each text is valid JSON, so parsing succeeds and the rejection has to come from the clip's
    // own checks. The misspelt "lenght" is deliberate: an unknown key is an error, so a typing
    // mistake cannot silently leave a default in place.
    const Case cases[] = {
        {R"({"curves": [{"property": "localPosition.w", "keys": [{"time": 0, "value": 0}]}]})",
         "unknown property"},
        {R"({"curves": [{"property": "localPosition.x", "keys": []}]})", "non-empty list"},
        {R"({"curves": [{"property": "localPosition.x", "keys": [{"time": -1, "value": 0}]}]})", "negative"},
        {R"({"curves": [{"property": "localPosition.x", "keys": [{"time": 0}]}]})", "'time' and 'value'"},
        {R"({"curves": [{"property": "localPosition.x", "keys": [{"time": 0, "value": "a"}]}]})", "a number"},
        {R"({"lenght": 1})", "unknown key 'lenght'"},
        {R"({"length": -1})", "negative"},
        {R"([])", "JSON object"},
    };
    for (const Case& c : cases) {
        // A new string for each row, so a message left by the previous row cannot satisfy the
        // check.
        std::string error;
        EXPECT_EQ(AnimationClip::FromJson("c", json::parse(c.json), &error), nullptr) << c.json;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << " -> " << error;
    }
}

TEST(TimelineFormat, TracksAndClips) {
    std::string error;
    // The last clip ends at 2 + 1 = 3, so the expected duration of 4 shows that an explicit value
    // wins. Stand leaves out its binding and lists the later clip first, while Camera has no clips
    // at all; both are allowed.
    auto timeline = TimelineAsset::FromJson("t", json::parse(R"({"duration": 4, "tracks": [
        {"name": "Stand", "clips": [{"start": 2, "duration": 1, "kind": "activation"},
                                    {"start": 0, "duration": 1.5, "kind": "animation", "params": {"clip": "a"}}]},
        {"name": "Camera", "binding": "Main Camera"}]})"),
                                            &error);
    ASSERT_NE(timeline, nullptr) << error;
    EXPECT_FLOAT_EQ(timeline->Duration(), 4.0f);
    const TimelineTrack* stand = timeline->FindTrack("Stand");
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->binding, "Stand") << "the binding defaults to the track name";
    ASSERT_EQ(stand->clips.size(), 2u);
    EXPECT_EQ(stand->clips[0].kind, "animation") << "clips are sorted by start";
    EXPECT_FLOAT_EQ(stand->clips[0].End(), 1.5f);
    EXPECT_EQ(timeline->FindTrack("Camera")->binding, "Main Camera");
    EXPECT_EQ(timeline->FindTrack("None"), nullptr);

    // The four inputs are a track without a name, a clip without a kind, params that are not an
    // object, and tracks that are not a list.
    for (const char* bad :
         {R"({"tracks": [{"clips": []}]})", R"({"tracks": [{"name": "a", "clips": [{"start": 0}]}]})",
          R"({"tracks": [{"name": "a", "clips": [{"kind": "x", "params": 3}]}]})", R"({"tracks": {}})"}) {
        EXPECT_EQ(TimelineAsset::FromJson("t", json::parse(bad), &error), nullptr) << bad;
    }
}

TEST(MaterialFormat, DefaultsAndErrors) {
    std::string error;
    auto m = Material::FromJson(
        "m", json::parse(R"({"color": [0.5, 0.5, 0.5], "floats": {"smoothness": 0.25}})"), &error);
    ASSERT_NE(m, nullptr) << error;
    EXPECT_EQ(m->Shader(), "standard");
    EXPECT_EQ(m->Color(), glm::vec4(0.5f, 0.5f, 0.5f, 1.0f)) << "an RGB colour is opaque";
    EXPECT_FLOAT_EQ(m->GetFloat("smoothness"), 0.25f);
    // A float that was never set reads as 0, so callers cannot tell a missing value from a stored
    // zero by this call.
    EXPECT_FLOAT_EQ(m->GetFloat("absent"), 0.0f);

    // Copying a material creates an instance: its own name gains a suffix, while InstanceOf keeps
    // the name of the source asset. Following only the direct source would make the second copy
    // report "m (Instance)".
    Material copy(*m);
    EXPECT_EQ(copy.Name(), "m (Instance)");
    EXPECT_EQ(copy.InstanceOf(), "m");
    Material copyOfCopy(copy);
    EXPECT_EQ(copyOfCopy.InstanceOf(), "m") << "an instance of an instance still names the asset";

    // The inputs are an unknown key, a colour with two components, an empty shader name, text in
    // place of a float, and a number out of range. 1e39 is a valid double, so it parses as JSON,
    // but it exceeds the largest float, about 3.4e38.
    for (const char* bad : {R"({"colour": [1, 1, 1]})", R"({"color": [1, 1]})", R"({"shader": ""})",
                            R"({"floats": {"a": "b"}})", R"({"color": [1e39, 0, 0]})"}) {
        EXPECT_EQ(Material::FromJson("m", json::parse(bad), &error), nullptr) << bad;
    }
}

TEST(FontFormat, StructureIsChecked) {
    std::string error;
    const std::string good = asset_test::MakeFont();
    EXPECT_NE(DecodeFont("f.ttf", good, &error), nullptr) << error;

    std::string noGlyphs = good;
    // The second 16-byte table record starts at byte 12 + 16 = 28 with its 4-byte tag. The
    // replacement has the same length, so no table moves and the missing outlines are the only
    // change.
    noGlyphs.replace(12 + 16, 4, "xxxx");  // the "glyf" record renamed
    // The header and first record take 28 bytes and the second record would end at 44, so 40 bytes
    // cut the directory in the middle of that record.
    std::string truncated = good.substr(0, 40);
    std::string collectionPastEnd = "ttcf";
    // After the tag come a version, a font count of 1 and that font's offset, 4 bytes each and
    // big-endian. The offset 0x7f000000 lies far past the 16 bytes present. The explicit length of
    // 12 keeps the zero bytes.
    collectionPastEnd += std::string("\x00\x01\x00\x00\x00\x00\x00\x01\x7f\x00\x00\x00", 12);
    struct Case {
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {{noGlyphs, "no glyph outlines"},
                          {truncated, "truncated table directory"},
                          {collectionPastEnd, "truncated header"},
                          {"OTTO", "truncated header"}};
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeFont("f.ttf", c.bytes, &error), nullptr) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
