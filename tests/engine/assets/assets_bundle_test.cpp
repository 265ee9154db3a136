/*
 * Exercises asset bundles end to end: small archives are built in memory or in a temporary folder,
 * opened as bundles, and their assets loaded by key and compared with what was packed. Decoding
 * waits for the first load, so opening a bundle and loading from it are checked as separate steps,
 * each with its own way to fail. Open bundles sit in one process-wide registry keyed by name,
 * which also serves references from one bundle to another, so every test depends on the fixture
 * emptying it. Failures are judged by a null result plus an exact number of captured error lines.
 * The async tests step a world by hand, since a request completes only in a later frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/assets/animation_clip.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/resources_folder.h"
#include "engine/assets/timeline_asset.h"
#include "engine/core/log.h"
#include "engine/engine_components.h"
#include "engine/platform/paths.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/routine.h"
#include "engine/scene/world.h"
#include "engine/support/asset_test_support.h"
#include "engine/templates/node_template.h"
#include "support/temp_folder.h"

using namespace engine;
using namespace asset_test;

namespace {

// Components must be registered before a prefab can name them. The cleanup matters because
// bundles, resources and the data folder are global: a bundle left open would block a later test
// that opens the same name from memory, and could satisfy references that should fail.
struct BundleTest : ::testing::Test {
    void SetUp() override { RegisterEngineComponents(); }
    void TearDown() override {
        AssetBundle::UnloadAll(true);
        ResourcesFolder::UnloadAll();
        Paths::SetDataFolder("");
    }
};

// One bundle holding an asset of every kind, under the keys the game uses.
Entries EveryKind() {
    // The entries depend on each other: the prefab names the material without its extension, and
    // the material names the sprite with it. Sizes, lengths and key times are repeated as expected
    // values in the tests below, so change both together. The explicit length 3 keeps the zero
    // byte inside the binary entry.
    return {
        {"AssetsPackages/Data/Json/1.json", R"({"level": 1})"},
        {"AssetsPackages/Data/Binary/LevelIdData.bytes", std::string("\x01\x00\xff", 3)},
        {"notes.txt", "hello"},
        {"table.csv", "a,b\n1,2\n"},
        {"Assets_puzzle/Sprites/dot.png", MakePng(3, 2)},
        {"Assets_puzzle/Models/Materials/Add/ZS_huangse.mat",
         R"({"shader": "standard", "color": [1, 0.8, 0.2, 1], "texture": "Assets_puzzle/Sprites/dot.png"})"},
        {"Assets_puzzle/Prefabs/Base/fang.prefab",
         R"({"name": "fang", "components": [{"type": "MeshRenderer",
             "fields": {"materials": ["Assets_puzzle/Models/Materials/Add/ZS_huangse"]}}]})"},
        {"Assets_puzzle/Wav/anniu.wav", MakeWav(1, 22050, 2205)},
        {"Assets_puzzle/Wav/bgm.mp3", MakeMp3(1, 22050, 22050)},
        {"Assets_puzzle/Wav/win.ogg", MakeOgg(2, 22050, 11025)},
        {"Fonts/game.ttf", MakeFont()},
        {"Anim/bounce.anim",
         R"({"loop": true, "curves": [{"path": "Model", "property": "localPosition.y",
             "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 2}]}]})"},
        {"Timeline/show.playable",
         R"({"tracks": [{"name": "Stand", "binding": "StandNode",
             "clips": [{"start": 0.5, "duration": 1.5, "kind": "animation", "params": {"clip": "x"}}]}]})"},
        {"readme.md", "not an asset"},
    };
}

// Loads each kind by key and checks its type, its name and that a second load returns the same
// object.
TEST_F(BundleTest, EveryKindLoadsUnderItsKey) {
    AssetBundle* bundle = AssetBundle::LoadFromMemory(MakeZip(EveryKind()), "everything");
    ASSERT_NE(bundle, nullptr);
    struct Case {
        const char* name;
        AssetType type;
    };
    // Materials, prefabs, animations and timelines drop their extension in the key; the other
    // kinds keep it. A new kind in EveryKind needs a row here, or the count check below fails.
    const Case cases[] = {
        {"AssetsPackages/Data/Json/1.json", AssetType::Text},
        {"AssetsPackages/Data/Binary/LevelIdData.bytes", AssetType::Text},
        {"notes.txt", AssetType::Text},
        {"table.csv", AssetType::Text},
        {"Assets_puzzle/Sprites/dot.png", AssetType::Sprite},
        {"Assets_puzzle/Models/Materials/Add/ZS_huangse", AssetType::Material},
        {"Assets_puzzle/Prefabs/Base/fang", AssetType::Template},
        {"Assets_puzzle/Wav/anniu.wav", AssetType::AudioClip},
        {"Assets_puzzle/Wav/bgm.mp3", AssetType::AudioClip},
        {"Assets_puzzle/Wav/win.ogg", AssetType::AudioClip},
        {"Fonts/game.ttf", AssetType::Font},
        {"Anim/bounce", AssetType::AnimationClip},
        {"Timeline/show", AssetType::Timeline},
    };
    ScopedLogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(bundle->Contains(c.name));
        Asset* asset = bundle->LoadAsset(c.name);
        // Must stop the test rather than go on, as the pointer is dereferenced next.
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->Type(), c.type);
        EXPECT_EQ(asset->Name(), c.name);
        EXPECT_EQ(bundle->LoadAsset(c.name), asset) << "decoded once, the same object afterwards";
    }
    EXPECT_EQ(log->Count(LogSeverity::Error), 0u);
    // 14 entries go in and 13 names come out, because an entry of an unknown kind is skipped
    // instead of listed.
    EXPECT_EQ(bundle->AssetNames().size(), std::size(cases)) << "readme.md is not an asset";
    EXPECT_FALSE(bundle->Contains("readme.md"));
    // The extension-less kinds may also be named by their full entry path.
    EXPECT_EQ(bundle->LoadAsset("Anim/bounce.anim"), bundle->LoadAsset("Anim/bounce"));
    EXPECT_FALSE(bundle->Contains("Assets_puzzle/Wav/anniu")) << "sounds keep their extension";
}

TEST_F(BundleTest, DecodedContentMatchesTheFiles) {
    AssetBundle* bundle = AssetBundle::LoadFromMemory(MakeZip(EveryKind()), "everything");
    ASSERT_NE(bundle, nullptr);

    auto* text = bundle->LoadAsset<TextAsset>("AssetsPackages/Data/Binary/LevelIdData.bytes");
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->Bytes().size(), 3u);
    // The last byte lies behind a zero byte and has its high bit set, so this fails if the content
    // is cut at the zero or read as signed characters.
    EXPECT_EQ(text->Bytes()[2], 0xff);

    auto* sprite = bundle->LoadAsset<Sprite>("Assets_puzzle/Sprites/dot.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->Width(), 3);
    EXPECT_EQ(sprite->Height(), 2);
    EXPECT_FLOAT_EQ(sprite->PixelsPerUnit(), 100.0f);
    // Green is 0 in the top row and 40 in the second, so a decoder that flips the rows fails on
    // both pixel checks.
    EXPECT_EQ(sprite->PixelAt(2, 1), glm::u8vec4(80, 40, 200, 255)) << "rows run from the top";
    EXPECT_EQ(sprite->PixelAt(0, 0), glm::u8vec4(0, 0, 200, 255));

    auto* material = bundle->LoadAsset<Material>("Assets_puzzle/Models/Materials/Add/ZS_huangse");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->Shader(), "standard");
    EXPECT_FLOAT_EQ(material->Color().g, 0.8f);
    // Compares pointers, not pixels: the material must share the sprite already loaded from this
    // bundle, not decode a second copy.
    EXPECT_EQ(material->MainTexture(), sprite) << "the texture key resolves to the bundle's sprite";

    auto* wav = bundle->LoadAsset<AudioClip>("Assets_puzzle/Wav/anniu.wav");
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(wav->Channels(), 1);
    EXPECT_EQ(wav->SampleRate(), 22050);
    EXPECT_EQ(wav->FrameCount(), 2205);
    // 2205 frames at 22050 per second give 0.1 seconds.
    EXPECT_NEAR(wav->Length(), 0.1f, 1e-4f);
    float peak = 0;
    // Takes the largest magnitude of either sign, so the check covers the scale of the samples and
    // not their exact shape.
    for (float s : wav->FloatSamples()) peak = std::max(peak, std::fabs(s));
    EXPECT_NEAR(peak, 0.5f, 0.01f) << "samples are floats in [-1, 1]";

    // Lossy codecs pad and delay; the length stays close to what was written.
    auto* mp3 = bundle->LoadAsset<AudioClip>("Assets_puzzle/Wav/bgm.mp3");
    ASSERT_NE(mp3, nullptr);
    EXPECT_EQ(mp3->Channels(), 1);
    EXPECT_NEAR(mp3->Length(), 1.0f, 0.1f);
    auto* ogg = bundle->LoadAsset<AudioClip>("Assets_puzzle/Wav/win.ogg");
    ASSERT_NE(ogg, nullptr);
    EXPECT_EQ(ogg->Channels(), 2);
    // 11025 frames at 22050 per second are 0.5 seconds. With two channels a frame holds one sample
    // for each, so counting single samples would double the length.
    EXPECT_NEAR(ogg->Length(), 0.5f, 0.05f);

    auto* font = bundle->LoadAsset<Font>("Fonts/game.ttf");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Bytes().size(), MakeFont().size());

    auto* clip = bundle->LoadAsset<AnimationClip>("Anim/bounce");
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->Loop());
    EXPECT_FLOAT_EQ(clip->Length(), 0.5f) << "length defaults to the last key";
    ASSERT_EQ(clip->Curves().size(), 1u);
    // 0.25 is halfway between the keys at 0 and 0.5, so the value is halfway between 0 and 2.
    EXPECT_FLOAT_EQ(clip->Curves()[0].Evaluate(0.25f), 1.0f);

    auto* timeline = bundle->LoadAsset<TimelineAsset>("Timeline/show");
    ASSERT_NE(timeline, nullptr);
    // The only clip starts at 0.5 and lasts 1.5, which ends it at 2.0.
    EXPECT_FLOAT_EQ(timeline->Duration(), 2.0f) << "duration defaults to the end of the last clip";
    const TimelineTrack* track = timeline->FindTrack("Stand");
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->binding, "StandNode");
    EXPECT_EQ(track->clips.at(0).params.at("clip"), "x");
}

// An asset of another type and a missing asset both give null, but with different messages.
// Counting by message text lets one capture serve both checks.
TEST_F(BundleTest, WrongTypeIsNullWithOneError) {
    AssetBundle* bundle = AssetBundle::LoadFromMemory(MakeZip({{"a.txt", "x"}}), "b");
    ScopedLogCapture log;
    EXPECT_EQ(bundle->LoadAsset<Sprite>("a.txt"), nullptr);
    EXPECT_EQ(log->Count(LogSeverity::Error, "is a TextAsset, not a Sprite"), 1u);
    EXPECT_EQ(bundle->LoadAsset("missing.txt"), nullptr);
    EXPECT_EQ(log->Count(LogSeverity::Error, "has no asset 'missing.txt'"), 1u);
}

// A PNG whose header claims a huge size: refused from the header, before any allocation for it.
std::string HugePng() {
    // Width and height follow the 8-byte signature and the chunk's 4-byte length and 4-byte type,
    // which puts them at bytes 16 and 20. The chunk checksum is not recomputed, so the expected
    // size error also requires the size check to come before any checksum complaint.
    std::string png = MakePng(1, 1);
    const unsigned char side[4] = {0x00, 0x00, 0x27, 0x10};  // 10000, big-endian, in IHDR
    std::memcpy(&png[16], side, 4);
    std::memcpy(&png[20], side, 4);
    return png;
}

// Each broken file must fail on load with a single error that names the bundle, the asset and the
// cause, and the failure must be remembered.
TEST_F(BundleTest, CorruptAssetsAreNullWithOneErrorNamingBundleAndAsset) {
    struct Case {
        const char* entry;
        std::string bytes;
        const char* name;
        const char* reason;
    };
    std::string truncatedPng = MakePng(8, 8);
    // Half the file still starts with a valid signature, so it gets past the "not a PNG" check and
    // fails in decoding instead.
    truncatedPng.resize(truncatedPng.size() / 2);
    std::string font = MakeFont();
    // A font starts with a 12-byte header followed by table records, each with a 4-byte tag and a
    // 4-byte checksum before the offset. Byte 20 is therefore the top byte of a big-endian offset,
    // and 0x7f there makes it at least 0x7f000000.
    font[12 + 8] = char(0x7f);  // first table's offset far past the end
    // The entry is the path in the archive, the name is the key it loads under, and the reason is
    // a piece of text the error must contain.
    const Case cases[] = {
        {"bad.mat", R"({"color": [1, 0, )", "bad", "bad JSON"},
        {"badcolor.mat", R"({"color": "red"})", "badcolor", "'color' must be"},
        {"notex.mat", R"({"texture": "nowhere.png"})", "notex", "nowhere.png"},
        {"bad.prefab", "[1, 2", "bad", "bad JSON"},
        {"unknown.prefab", R"({"name": "x", "components": [{"type": "NoSuchComponent"}]})", "unknown",
         "unknown component type 'NoSuchComponent'"},
        {"badref.prefab",
         R"({"name": "x", "components": [{"type": "MeshRenderer", "fields": {"materials": ["nope"]}}]})",
         "badref", "no asset 'nope'"},
        {"bad.png", "definitely not an image", "bad.png", "not a PNG"},
        {"half.png", truncatedPng, "half.png", "bad PNG"},
        {"huge.png", HugePng(), "huge.png", "exceeds 2048 x 2048"},
        {"bad.wav", "RIFF....WAVEjunk", "bad.wav", "bad audio"},
        {"bad.mp3", std::string(300, '\0'), "bad.mp3", "bad audio"},
        {"bad.ogg", "OggS but not really", "bad.ogg", "bad audio"},
        {"bad.ttf", "not a font at all", "bad.ttf", "bad font"},
        {"lying.ttf", font, "lying.ttf", "outside the file"},
        {"bad.anim", R"({"curves": [{"property": "colour.q", "keys": [{"time": 0, "value": 1}]}]})", "bad",
         "unknown property"},
        {"bad.playable", R"({"tracks": [{"name": "t", "clips": [{"start": -1, "kind": "a"}]}]})", "bad",
         "must not be negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Every bundle stays open until the fixture cleans up, so each case needs its own name.
        // This also means the keys meant to be missing, such as 'nope' and 'nowhere.png', must not
        // exist in any other case, because references search all open bundles.
        std::string bundleName = std::string("corrupt_") + c.entry;
        AssetBundle* bundle = AssetBundle::LoadFromMemory(MakeZip({{c.entry, c.bytes}}), bundleName);
        // Opening succeeds even though the content is broken, since only the later load decodes
        // it.
        ASSERT_NE(bundle, nullptr);
        ScopedLogCapture log;
        EXPECT_EQ(bundle->LoadAsset(c.name), nullptr);
        // Stops here on a wrong count, because the next line reads the first captured entry and
        // takes it to be that error.
        ASSERT_EQ(log->Count(LogSeverity::Error), 1u);
        const std::string& line = log->Entries().at(0).message;
        EXPECT_NE(line.find(bundleName), std::string::npos) << line;
        // The quotes matter: a bare "bad" would already match inside a bundle name such as
        // corrupt_bad.mat.
        EXPECT_NE(line.find(std::string("'") + c.name + "'"), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        // A known-bad asset stays null without repeating the error or decoding again.
        EXPECT_EQ(bundle->LoadAsset(c.name), nullptr);
        EXPECT_EQ(log->Count(LogSeverity::Error), 1u);
    }
}

// Patches a stored entry's declared uncompressed size, in both the local and the central header.
std::vector<uint8_t> WithDeclaredSize(std::vector<uint8_t> zip, uint32_t size) {
    auto put = [&](size_t at) {
        std::memcpy(&zip[at], &size, 4);
    };  // zip fields are little-endian, as is x86
    // Finds headers by scanning for their signatures rather than parsing the archive, so entry
    // data containing the same four bytes would be patched too. The copy through memcpy allows
    // headers at any alignment.
    for (size_t i = 0; i + 4 <= zip.size(); ++i) {
        uint32_t sig;
        std::memcpy(&sig, &zip[i], 4);
        // The uncompressed size lies 22 bytes into a local header and 24 bytes into a central one.
        // Both are changed so that the two records still agree with each other.
        if (sig == 0x04034b50u) put(i + 22);
        if (sig == 0x02014b50u) put(i + 24);
    }
    return zip;
}

TEST_F(BundleTest, OversizedEntryIsRefusedBeforeReading) {
    // The entry really holds 1000 bytes but claims 2147483647, so a reader that allocates by the
    // declared size would ask for about 2 GiB.
    std::vector<uint8_t> zip = WithDeclaredSize(MakeZip({{"big.txt", std::string(1000, 'a')}}), 0x7fffffffu);
    // Starts before the bundle is opened, because the refusal may come either at opening or at
    // loading.
    ScopedLogCapture log;
    AssetBundle* bundle = AssetBundle::LoadFromMemory(std::move(zip), "big");
    if (!bundle) {
        // libzip may already find the archive inconsistent; either way nothing large was allocated.
        EXPECT_EQ(log->Count(LogSeverity::Error), 1u);
        return;
    }
    EXPECT_EQ(bundle->LoadAsset("big.txt"), nullptr);
    EXPECT_EQ(log->Count(LogSeverity::Error, "exceeds the limit"), 1u);
}

TEST_F(BundleTest, UnsafeBundleNamesAreRefused) {
    const testsupport::TempFolder scratch("cubefill-assets-unsafe");
    const std::string folder = scratch.String();
    WriteZip(folder, "ok", {{"a.txt", "a"}});
    // With the data folder set one level below the archive, "../ok" points at the bundle just
    // written. The check therefore asks for the word "refused" and not just null, which a file
    // that was simply not found would give as well.
    Paths::SetDataFolder(folder + "/sub");
    for (const char* name : {"/etc/passwd", "../ok", "a/b", "a\\b", "..", "", "x..y"}) {
        SCOPED_TRACE(name);
        ScopedLogCapture log;
        EXPECT_EQ(AssetBundle::LoadFromFile(name), nullptr);
        EXPECT_EQ(AssetBundle::LoadFromFile(folder, name), nullptr);
        // One refusal from each of the two ways to load from a file.
        EXPECT_EQ(log->Count(LogSeverity::Error, "refused"), 2u);
    }
    EXPECT_TRUE(AssetBundle::AllLoaded().empty());
    Paths::SetDataFolder("");
}

TEST_F(BundleTest, OpensFromTheDataFolderOnceByName) {
    const testsupport::TempFolder scratch("cubefill-assets-datafolder");
    const std::string folder = scratch.String();
    WriteZip(folder, "ui", {{"a.txt", "first"}});
    Paths::SetDataFolder(folder);
    AssetBundle* bundle = AssetBundle::LoadFromFile("ui");
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->Name(), "ui");
    EXPECT_EQ(AssetBundle::LoadFromFile("ui"), bundle) << "an open name returns the open bundle";
    EXPECT_EQ(AssetBundle::Find("ui"), bundle);
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("a.txt")->Text(), "first");
    Paths::SetDataFolder("");

    // Four failed opens follow: an absent file, a file that is no archive, bytes that are no
    // archive, and a name already open. Each must log one error and leave nothing registered, so
    // "ui" is still the only open bundle at the end.
    ScopedLogCapture log;
    EXPECT_EQ(AssetBundle::LoadFromFile(folder, "missing"), nullptr);
    WriteFile(folder, "notzip", "plain text, no archive");
    EXPECT_EQ(AssetBundle::LoadFromFile(folder, "notzip"), nullptr);
    EXPECT_EQ(AssetBundle::LoadFromMemory({1, 2, 3, 4}, "junk"), nullptr);
    // Unlike a file load, which hands back the open bundle, a memory load under an open name gets
    // null.
    EXPECT_EQ(AssetBundle::LoadFromMemory(MakeZip({{"b.txt", "b"}}), "ui"), nullptr)
        << "memory bytes under an open name are refused";
    EXPECT_EQ(log->Count(LogSeverity::Error), 4u);
    EXPECT_EQ(AssetBundle::AllLoaded().size(), 1u);
}

TEST_F(BundleTest, AsyncLoadCompletesInALaterFrame) {
    World world;
    world.GetClock().UseSimulatedTime();
    AssetBundle* bundle = AssetBundle::LoadFromMemory(MakeZip(EveryKind()), "async");
    world.Step();
    // The second argument asks for a sprite.
    auto op = bundle->LoadAssetAsync("Assets_puzzle/Sprites/dot.png", true);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(op->GetAsset(), nullptr);
    EXPECT_EQ(bundle->LoadedAssetCount(), 0u) << "nothing is decoded in the requesting frame";
    world.Step();
    ASSERT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    ASSERT_NE(op->GetAsset<Sprite>(), nullptr);
    // The async and the plain load share one cache, so both return the same object.
    EXPECT_EQ(op->GetAsset(), bundle->LoadAsset("Assets_puzzle/Sprites/dot.png"));

    // As a sprite, a non-image completes with nothing.
    ScopedLogCapture log;
    auto text = bundle->LoadAssetAsync("notes.txt", true);
    world.Step();
    EXPECT_TRUE(text->IsDone());
    EXPECT_EQ(text->GetAsset(), nullptr);
    EXPECT_EQ(log->Count(LogSeverity::Error, "not a Sprite"), 1u);
}

// Exists only to start a routine, which needs a component to run on.
struct Waiter : Component {};

// The operation is taken by value so the suspended routine keeps it alive. The raw pointers are
// written after the wait, so what they point to must outlive the routine.
Routine AwaitLoad(std::shared_ptr<AssetLoadOperation> op, World* world, int64_t* doneFrame, Asset** asset) {
    co_await WaitFor(op);
    *doneFrame = world->GetClock().FrameCount();
    *asset = op->GetAsset();
}

TEST_F(BundleTest, RoutineWaitsForAnAsyncLoad) {
    World world;
    world.GetClock().UseSimulatedTime();
    AssetBundle* bundle = AssetBundle::LoadFromMemory(MakeZip(EveryKind()), "routine");
    Waiter* waiter = world.CreateNode("waiter")->AddComponent<Waiter>();
    world.Step();
    int64_t requested = world.GetClock().FrameCount(), doneFrame = -1;
    Asset* asset = nullptr;
    waiter->StartRoutine(AwaitLoad(bundle->LoadAssetAsync("Anim/bounce"), &world, &doneFrame, &asset));
    EXPECT_EQ(doneFrame, -1);
    // Runs one frame more than needed so that a late resume is seen as such: for a request in
    // frame 1 the routine must record frame 2, although the clock goes on to 3.
    world.RunFrames(2);
    EXPECT_EQ(doneFrame, requested + 1);
    EXPECT_EQ(asset, bundle->LoadAsset("Anim/bounce"));
}

// The operation outlives its bundle here. It must still finish, with no asset, or a routine
// waiting on it would hang.
TEST_F(BundleTest, AsyncLoadFromAnUnloadedBundleEndsEmpty) {
    World world;
    AssetBundle* bundle = AssetBundle::LoadFromMemory(MakeZip(EveryKind()), "gone");
    auto op = bundle->LoadAssetAsync("notes.txt");
    bundle->Unload(true);
    world.Step();
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(op->GetAsset(), nullptr);
}

TEST_F(BundleTest, UnloadWithObjectsDestroysEveryLoadedAsset) {
    AssetBundle* bundle = AssetBundle::LoadFromMemory(MakeZip(EveryKind()), "unload");
    // Loading the material also loads the sprite it uses as texture, so the next line fetches an
    // existing object and just two assets are alive.
    Ref<Asset> material = bundle->LoadAsset("Assets_puzzle/Models/Materials/Add/ZS_huangse");
    Ref<Asset> sprite = bundle->LoadAsset("Assets_puzzle/Sprites/dot.png");
    ASSERT_TRUE(material && sprite);
    // Taken after both loads, so the difference below counts only what the unload destroys.
    const size_t live = Object::LiveCount();
    bundle->Unload(true);
    EXPECT_FALSE(material);
    EXPECT_FALSE(sprite);
    EXPECT_EQ(Object::LiveCount(), live - 3) << "the two assets and the bundle";
    EXPECT_EQ(AssetBundle::Find("unload"), nullptr);
    // The name can be opened again afterwards, with fresh assets.
    AssetBundle* again = AssetBundle::LoadFromMemory(MakeZip(EveryKind()), "unload");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->LoadAsset("Assets_puzzle/Sprites/dot.png"), nullptr);
}

TEST_F(BundleTest, UnloadWithoutObjectsKeepsLoadedAssets) {
    AssetBundle* bundle = AssetBundle::LoadFromMemory(MakeZip(EveryKind()), "keep");
    auto* text = bundle->LoadAsset<TextAsset>("notes.txt");
    Ref<Asset> ref = text;
    // The bundle leaves the registry but its decoded text must not depend on it, so the content is
    // read again afterwards.
    bundle->Unload(false);
    EXPECT_EQ(AssetBundle::Find("keep"), nullptr);
    ASSERT_TRUE(ref);
    EXPECT_EQ(text->Text(), "hello");
}

TEST_F(BundleTest, ReferencesLookInTheOwnBundleFirst) {
    // Two bundles hold a material under the same key; each template binds its own bundle's.
    auto bundleWith = [](const char* colour) {
        return MakeZip({{"m.mat", std::string(R"({"color": )") + colour + "}"},
                        {"t.prefab", R"({"name": "t", "components": [{"type": "MeshRenderer",
                                        "fields": {"materials": ["m"]}}]})"}});
    };
    // Red is opened first on purpose. A plain search in opening order would give the blue template
    // red's material, so the check below passes only if the own bundle is searched first.
    AssetBundle* red = AssetBundle::LoadFromMemory(bundleWith("[1, 0, 0, 1]"), "red");
    AssetBundle* blue = AssetBundle::LoadFromMemory(bundleWith("[0, 0, 1, 1]"), "blue");
    ASSERT_TRUE(red && blue);
    auto* blueTemplate = blue->LoadAsset<NodeTemplate>("t");
    ASSERT_NE(blueTemplate, nullptr);
    World world;
    Node* node = blueTemplate->Instantiate(world);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetComponent<MeshRenderer>()->GetSharedMaterial(), blue->LoadAsset("m"));

    // A key only another bundle has is found there.
    AssetBundle* other = AssetBundle::LoadFromMemory(
        MakeZip({{"u.prefab", R"({"name": "u", "components": [{"type": "MeshRenderer",
                                 "fields": {"materials": ["m"]}}]})"}}),
        "other");
    Node* fromOther = other->LoadAsset<NodeTemplate>("u")->Instantiate(world);
    ASSERT_NE(fromOther, nullptr);
    EXPECT_EQ(fromOther->GetComponent<MeshRenderer>()->GetSharedMaterial(), red->LoadAsset("m"))
        << "open bundles are searched in the order they were opened";
}

// Both entries lose their extension and become 'x'. The clash is reported when the bundle is
// opened, so the capture has to start before that; the material comes first in the archive and
// wins, and the name is listed once.
TEST_F(BundleTest, DuplicateAssetNamesKeepTheFirstEntry) {
    ScopedLogCapture log;
    AssetBundle* bundle = AssetBundle::LoadFromMemory(
        MakeZip({{"x.mat", R"({"shader": "unlit"})"}, {"x.anim", "{}"}}), "dupes");
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(log->Count(LogSeverity::Error, "repeats the asset name 'x'"), 1u);
    ASSERT_NE(bundle->LoadAsset<Material>("x"), nullptr);
    EXPECT_EQ(bundle->AssetNames(), std::vector<std::string>{"x"});
}

}  // namespace
