// What the compiler writes, read back through the game's own resource framework.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "content_fixture.h"
#include "engine/assets/asset_bundle.h"
#include "engine/physics/box_collider.h"
#include "engine/render/mesh_renderer.h"
#include "leveldata/level_id_data.h"
#include "leveldata/material_data.h"
#include "resources/asset_bundle_config.h"
#include "resources/binary_serialize_option.h"
#include "resources/config_manager.h"
#include "resources/crc32.h"
#include "resources/object_manager.h"
#include "resources/offline_data.h"
#include "resources/resource_manager.h"

using namespace cubefill;

namespace fs = std::filesystem;
using engine::Node;

namespace {

// Binary mode keeps the bytes as they are on disk, which the comparisons between builds depend on.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Reads the catalogue straight from its bundle, without starting the framework. A function that
// returns a value cannot use ASSERT, so each failure is recorded with EXPECT and an empty
// catalogue comes back.
AssetBundleConfig ReadCatalogue(const fs::path& dataDir) {
    engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(dataDir.string(), "assetbundleconfig");
    EXPECT_NE(bundle, nullptr);
    if (!bundle) return {};
    auto* text = bundle->LoadAsset<engine::TextAsset>("assetbundleconfig.bytes");
    EXPECT_NE(text, nullptr);
    std::string error;
    auto config =
        text ? BinarySerializeOption::FromBinary<AssetBundleConfig>(text->Bytes(), &error) : nullptr;
    // Unloading also drops the text asset, so this has to come after the parsing; the config is an
    // object of its own and survives.
    bundle->Unload(true);
    EXPECT_NE(config, nullptr) << error;
    return config ? *config : AssetBundleConfig{};
}

class CompilerOutputTest : public ContentFixture {};

// Compares the catalogue's keys with a written-out set, then opens each row's bundle to confirm
// that the asset is really inside.
TEST_F(CompilerOutputTest, TheCatalogueListsEveryAssetWithItsBundleAndAllItsDependencies) {
    ASSERT_EQ(Compile(), 0) << err_;
    const AssetBundleConfig config = ReadCatalogue(outDir);

    // Every authored and generated key, and nothing else.
    std::set<std::string> expected = {"Fixture/Sprites/dot.png",
                                      "Fixture/Materials/plain",
                                      "Fixture/Materials/textured",
                                      "Assets_puzzle/Models/Materials/Add/ZS_a",
                                      "Assets_puzzle/Models/Materials/Add/ZS_b",
                                      "Fixture/Prefabs/box",
                                      "AssetsPackages/Data/Json/one.json",
                                      "AssetsPackages/Data/Json/two.json",
                                      "AssetsPackages/Data/Json/MaterialData.json",
                                      "AssetsPackages/Data/Binary/LevelIdData.bytes",
                                      "Fixture/Text/hello.txt",
                                      "Assets_puzzle/UGUI/thumbnail/one_pic.png",
                                      "Assets_puzzle/UGUI/thumbnail/two_pic.png",
                                      "Fixture/Wav/click.wav"};
    // Nine generated backgrounds, A to I, join the fourteen keys above to make 23.
    for (char c = 'A'; c <= 'I'; ++c)
        expected.insert(std::string("Assets_puzzle/Models/Materials/Bg/beijing_") + c);
    std::set<std::string> listed;
    for (const ABBase& row : config.ABList) {
        listed.insert(row.Path);
        // The checksum is taken over the path, the same way the pool test computes it for its key.
        EXPECT_EQ(row.Crc, CRC32::GetCRC32(row.Path)) << row.Path;
        // Asset names are the keys: templates and materials lose their extension inside the bundle.
        EXPECT_EQ(row.AssetName, row.Path);
        engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(outDir.string(), row.ABName);
        ASSERT_NE(bundle, nullptr) << row.ABName;
        EXPECT_TRUE(bundle->Contains(row.AssetName)) << row.ABName << " lacks " << row.AssetName;
    }
    // Comparing whole sets catches both missing and surplus keys.
    EXPECT_EQ(listed, expected);

    // An unknown key gives an empty row, so a lookup that fails shows up as a failed comparison
    // below and not as a crash.
    auto rowOf = [&](const std::string& key) {
        for (const ABBase& row : config.ABList)
            if (row.Path == key) return row;
        return ABBase{};
    };
    EXPECT_EQ(rowOf("Fixture/Prefabs/box").ABName, "prefabs");
    // The game opens only the listed bundles, so the template's bundle lists the textures its material needs.
    EXPECT_EQ(rowOf("Fixture/Prefabs/box").ABDependance, (std::vector<std::string>{"materials", "textures"}));
    // The material's own list stops at the textures it uses directly.
    EXPECT_EQ(rowOf("Fixture/Materials/textured").ABDependance, std::vector<std::string>{"textures"});
    EXPECT_TRUE(rowOf("Fixture/Sprites/dot.png").ABDependance.empty());
    EXPECT_EQ(rowOf("Assets_puzzle/UGUI/thumbnail/one_pic.png").ABName, "ui");
}

// Checks the state recorded for a template first, then spoils a live copy and expects the pool to
// restore it from that record.
TEST_F(CompilerOutputTest, ATemplateComesFromThePoolsWithItsRecordedStateAndIsResetOnReuse) {
    ASSERT_EQ(Compile(), 0) << err_;
    ASSERT_TRUE(StartFramework(outDir));
    ObjectManager* objects = ObjectManager::Instance();

    Node* box = objects->InstantiateObject("Fixture/Prefabs/box");
    ASSERT_NE(box, nullptr);
    OfflineData* offline = objects->FindOfflineData(box);
    ASSERT_NE(offline, nullptr);
    // The recorded lists run in parallel: index 0 is the root, 1 the lid and 2 the hidden node in
    // every one of them.
    ASSERT_EQ(offline->m_AllNode.size(), 3u);  // root, lid, hidden
    EXPECT_EQ(offline->m_AllNode[0].Get(), box);
    EXPECT_EQ(offline->m_AllNode[1].Get(), box->Find("lid"));
    // The root has two children, the other nodes have none.
    EXPECT_EQ(offline->m_AllNodeChildCount, (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(offline->m_AllNodeActive, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(offline->m_Scale[0], glm::vec3(1, 2, 1));
    EXPECT_EQ(offline->m_Pos[1], glm::vec3(0, 0.5f, 0));
    EXPECT_EQ(offline->m_Scale[1], glm::vec3(0.5f));
    // The angle comes back in radians, and the tolerance absorbs the rounding of the quaternion.
    EXPECT_NEAR(glm::degrees(glm::angle(offline->m_Rotate[1])), 90.0f, 1e-3f);
    EXPECT_EQ(offline->m_Collider.Get(), box->GetComponent<engine::BoxCollider>());
    EXPECT_EQ(offline->m_MeshRenderer.Get(), box->GetComponent<engine::MeshRenderer>());

    // The material's texture lives in a bundle two steps away; the catalogue's dependencies bring it.
    engine::Material* material = box->GetComponent<engine::MeshRenderer>()->GetSharedMaterial();
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->MainTexture(), nullptr);
    EXPECT_EQ(material->MainTexture()->Width(), 2);

    Node* lid = box->Find("lid");
    // Position, scale and active flag are all changed before the release, so that each has
    // something to be restored from.
    lid->SetLocalPosition({3, 3, 3});
    lid->SetLocalScale(glm::vec3(2.0f));
    box->Find("hidden")->SetActive(true);
    objects->ReleaseResource(box);
    Node* again = objects->InstantiateObject("Fixture/Prefabs/box");
    // The same pointer shows that the node was reused; otherwise the checks below would also pass
    // on a new copy.
    EXPECT_EQ(again, box);
    EXPECT_EQ(lid->LocalPosition(), glm::vec3(0, 0.5f, 0));
    EXPECT_EQ(lid->LocalScale(), glm::vec3(0.5f));
    EXPECT_FALSE(box->Find("hidden")->ActiveSelf());
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
}

// Loads one asset of each kind through the managers the game uses, so both the key and the stored
// format are tested.
TEST_F(CompilerOutputTest, GeneratedDataAssetsLoadAsTheGameReadsThem) {
    ASSERT_EQ(Compile(), 0) << err_;
    ASSERT_TRUE(StartFramework(outDir));
    ResourceManager* resources = ResourceManager::Instance();

    // The material table names the palette's materials, whose colours are the palette's.
    auto* tableText =
        resources->LoadResource<engine::TextAsset>("AssetsPackages/Data/Json/MaterialData.json");
    ASSERT_NE(tableText, nullptr);
    MaterialData table = MaterialData::FromJson(tableText->Text());
    EXPECT_EQ(table.MatPath.size(), 2u);
    // An ASSERT, because the returned path is the key for the next load.
    ASSERT_EQ(table.GetPath("ZS_a"), "Assets_puzzle/Models/Materials/Add/ZS_a");
    auto* red = resources->LoadResource<engine::Material>(table.GetPath("ZS_a"));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->Color(), glm::vec4(1, 0, 0, 1));
    auto* background =
        resources->LoadResource<engine::Material>("Assets_puzzle/Models/Materials/Bg/beijing_I");
    ASSERT_NE(background, nullptr);
    // 0x90 is 144, and 144 / 255 is about 0.565; colours are stored as floats, hence the
    // tolerance.
    EXPECT_NEAR(background->Color().r, 0x90 / 255.0f, 1e-6f);

    // The level catalogue, with the quoted name and only the catalogue columns.
    LevelIdData* levels =
        ConfigManager::Instance()->LoadData<LevelIdData>("AssetsPackages/Data/Binary/LevelIdData.bytes");
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ(levels->AllLevelIdList.size(), 2u);
    // The Id counts from 0 and is not the RealId: Id 1 is the second row, whose RealId is 2.
    EXPECT_EQ(levels->FindLevelIdById(1).RealId, 2);
    const LevelIDDetailsBase& two = levels->FindLevelIdDetailsByID(1);
    // The comma is inside a quoted field, so it must not split the name into two columns.
    EXPECT_EQ(two.Name, "Two, the second");
    EXPECT_EQ(two.FileName, "two");
    EXPECT_EQ(two.PrefabName, "two_model");
    EXPECT_EQ(two.PicName, "two_pic");
    // Level two gives "two" here although its PrefabName is "two_model", so these names do not
    // come from that column.
    EXPECT_EQ(levels->GetAllBoothPrefabName(), (std::vector<std::vector<std::string>>{{"one"}, {"two"}}));

    // Thumbnail of map one: 2 x 1 cells of 8 pixels, ZS_a then ZS_b.
    auto* thumb = resources->LoadResource<engine::Sprite>("Assets_puzzle/UGUI/thumbnail/one_pic.png");
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->Width(), 16);
    EXPECT_EQ(thumb->Height(), 8);
    // x 3 lies in the first cell (0 to 7) and x 12 in the second (8 to 15).
    EXPECT_EQ(thumb->PixelAt(3, 4), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(thumb->PixelAt(12, 4), glm::u8vec4(0, 255, 0, 255));

    auto* click = resources->LoadResource<engine::AudioClip>("Fixture/Wav/click.wav");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->FrameCount(), 441);
    auto* hello = resources->LoadResource<engine::TextAsset>("Fixture/Text/hello.txt");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->Text(), "hello");
    // Builtin files are copied as they are, outside the bundles, so this one is read directly from
    // the folder.
    EXPECT_EQ(ReadAll(outDir / "builtin/Data/settings.json"), R"J({"ConfigInfo": []})J");
}

TEST_F(CompilerOutputTest, ThumbnailsPutTheTopRowOfTheMapAtTheTopAndLeaveEmptyCellsClear) {
    // 1 x 2: (0, 0) empty, (0, 1) ZS_a. Map y runs away from the player: row 1 is the picture's top.
    Write("maps/two.json",
          R"J({"OrginPoint":"(0, 0, 0)","Offset":"(0, 0, 0)","Count":1,"Width":1,"Height":2,)J"
          R"J("MaterialName":["ZS_a"],"Table":[0,1],)J"
          R"J("AllblockData":[[{"value":[{"X":0,"Y":1}],"IsFixed":true}]],"UseBlockIndex":0})J");
    ASSERT_EQ(Compile(), 0) << err_;
    ASSERT_TRUE(StartFramework(outDir));
    auto* thumb =
        ResourceManager::Instance()->LoadResource<engine::Sprite>("Assets_puzzle/UGUI/thumbnail/two_pic.png");
    ASSERT_NE(thumb, nullptr);
    // Two rows of 8 pixels each.
    ASSERT_EQ(thumb->Height(), 16);
    // Picture rows count from the top: y 4 is in the upper cell, map row 1, and y 12 in the lower
    // one, map row 0. For the empty cell only the alpha matters.
    EXPECT_EQ(thumb->PixelAt(4, 4), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(thumb->PixelAt(4, 12).a, 0);
}

// Builds twice into separate folders to compare bytes, then rebuilds the first folder unchanged
// and again after one edit.
TEST_F(CompilerOutputTest, TheSameContentGivesTheSameBytesAndARebuildTouchesOnlyWhatChanged) {
    ASSERT_EQ(Compile(), 0) << err_;
    ASSERT_EQ(Compile(root / "data2"), 0) << err_;
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(outDir))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), outDir).string());
    // Guards the loop below, which would pass without checking anything if the list were empty.
    ASSERT_GE(files.size(), 8u);
    for (const std::string& file : files)
        EXPECT_EQ(ReadAll(outDir / file), ReadAll(root / "data2" / file))
            << file << " differs between builds";

    const auto prefabsTime = fs::last_write_time(outDir / "prefabs");
    ASSERT_EQ(Compile(), 0) << err_;
    // The leading space keeps a count such as 10 from matching.
    EXPECT_NE(out_.find(" 0 files updated"), std::string::npos) << out_;
    // An unchanged bundle must not even be rewritten with equal bytes, which its time stamp would
    // reveal.
    EXPECT_EQ(fs::last_write_time(outDir / "prefabs"), prefabsTime);

    Write("text/hello.txt", "hello again");
    const std::string audioBefore = ReadAll(outDir / "audio");
    ASSERT_EQ(Compile(), 0) << err_;
    // The new text changes neither keys nor dependencies, so the catalogue stays the same and only
    // the bundle with the text is written.
    EXPECT_NE(out_.find(" 1 files updated"), std::string::npos) << out_;
    EXPECT_EQ(ReadAll(outDir / "audio"), audioBefore);
}

TEST_F(CompilerOutputTest, WhatTheContentNoLongerHasLeavesTheDataFolder) {
    ASSERT_EQ(Compile(), 0) << err_;
    ASSERT_TRUE(fs::exists(outDir / "audio"));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // next build.
    std::ofstream(outDir / "notes.txt") << "not the compiler's";
    EditManifest([](nlohmann::json& m) {
        auto& bundles = m["bundles"];
        // Relies on audio being the last bundle in the fixture's manifest.
        bundles.erase(bundles.end() - 1);  // audio
    });
    Remove("builtin/Data/settings.json");
    Write("builtin/other.json", "{}");
    ASSERT_EQ(Compile(), 0) << err_;
    // The two are the audio bundle and settings.json; the folder that becomes empty goes too but
    // is not counted.
    EXPECT_NE(out_.find(", 2 removed"), std::string::npos) << out_;
    EXPECT_FALSE(fs::exists(outDir / "audio"));
    EXPECT_FALSE(fs::exists(outDir / "builtin/Data"));
    EXPECT_TRUE(fs::exists(outDir / "builtin/other.json"));
    EXPECT_TRUE(fs::exists(outDir / "notes.txt"));  // files it did not write are left alone
}

// A missing palette is no error: the build succeeds, notes what it left out and still writes the
// assets that need no colours.
TEST_F(CompilerOutputTest, WithoutAPaletteTheColourStepsAreSkippedWithANote) {
    Remove("palette.json");
    ASSERT_EQ(Compile(), 0) << err_;
    EXPECT_NE(out_.find("palette.json not found"), std::string::npos) << out_;
    EXPECT_NE(out_.find("no level thumbnails"), std::string::npos) << out_;
    std::set<std::string> listed;
    for (const ABBase& row : ReadCatalogue(outDir).ABList) listed.insert(row.Path);
    EXPECT_FALSE(listed.count("AssetsPackages/Data/Json/MaterialData.json"));
    EXPECT_FALSE(listed.count("Assets_puzzle/Models/Materials/Add/ZS_a"));
    EXPECT_FALSE(listed.count("Assets_puzzle/UGUI/thumbnail/one_pic.png"));
    // The level catalogue does not depend on colours, so it is still there.
    EXPECT_TRUE(listed.count("AssetsPackages/Data/Binary/LevelIdData.bytes"));
}

TEST_F(CompilerOutputTest, AnOptionalMapFolderThatIsNotThereYetSkipsTheLevelSteps) {
    // Relies on the map folder being the first asset entry of the data bundle. Without the flag a
    // missing folder stops the build.
    EditManifest([&](nlohmann::json& m) { Bundle(m, "data")["assets"][0]["optional"] = true; });
    fs::remove_all(contentDir / "maps");
    ASSERT_EQ(Compile(), 0) << err_;
    EXPECT_NE(out_.find("does not exist yet"), std::string::npos) << out_;
    std::set<std::string> listed;
    for (const ABBase& row : ReadCatalogue(outDir).ABList) listed.insert(row.Path);
    EXPECT_FALSE(listed.count("AssetsPackages/Data/Binary/LevelIdData.bytes"));
    // Bundles that have nothing to do with maps are built as usual.
    EXPECT_TRUE(listed.count("Fixture/Prefabs/box"));
}

}  // namespace
