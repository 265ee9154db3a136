/*
 * Checks how levels are looked up in the catalogue and how their maps are loaded. The first tests
 * work on the bare catalogue data: duplicates, grouping and the binary form. The others write a
 * catalogue and map files, start the framework and ask a level manager for names and maps by level
 * number, while a recording booth notes which pages it was told to show.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "leveldata/booth_view.h"
#include "leveldata/level_id_data.h"
#include "leveldata/level_manager.h"
#include "leveldata/test_maps.h"
#include "resources/binary_serialize_option.h"
#include "resources/resource_fixture.h"

using namespace cubefill;

namespace {

// Makes one level per entry, with the entry as its group number. Most columns get a prefix of
// their own, such as "map2" and "pic2", so a lookup that reads the wrong column shows up in the
// result.
LevelIdData Catalogue(const std::vector<int>& groups) {
    LevelIdData data;
    for (size_t i = 0; i < groups.size(); ++i) {
        std::string key = "level" + std::to_string(i);
        data.AllLevelIdList.push_back({static_cast<int>(i), static_cast<int>(i) + 1, key});
        data.AllLevelIdDetailsList.push_back({key, "Level " + std::to_string(i), "map" + std::to_string(i),
                                              "model" + std::to_string(i), key, "pic" + std::to_string(i)});
        data.AllLevelGroupList.push_back({key, groups[i]});
    }
    return data;
}

// Makes a picture of one row, so Width equals the number of cells and tells a test which map it
// was given.
std::string MapJson(int cells) {
    std::string row(static_cast<size_t>(cells), '#');
    MapData map = testmaps::FromPicture({row});
    map.AllblockData = {testmaps::OneCellBlocks(map)};
    return map.ToJson();
}

// Keeps the names and index of each update in the order of the calls, and fails the running test
// if an update asks for creation.
struct RecordingBooth : BoothView {
    void UpdateBooth(const std::vector<std::string>& names, int index, bool bCreate) override {
        calls.push_back({names, index});
        EXPECT_FALSE(bCreate);
    }
    std::vector<std::pair<std::vector<std::string>, int>> calls;
};

}  // namespace

TEST(LevelIdDataTest, InitSkipsDuplicateIdsAndGroupsKeepTheirOrder) {
    engine::ScopedLogCapture log;
    LevelIdData data = Catalogue({0, 0, 1, 0, 2});
    data.AllLevelIdList.push_back({1, 9, "duplicate"});
    data.AllLevelIdDetailsList.push_back({"level0", "other", "", "", "", ""});
    data.Init();
    // One error comes from the repeated id 1 and the other from the repeated name "level0".
    EXPECT_EQ(log->Count(engine::LogSeverity::Error, "重复ID!"), 2u);
    EXPECT_EQ(data.FindLevelIdById(1).CnName, "level1") << "the first row wins";
    EXPECT_EQ(data.FindLevelIdDetailsByName("level0").Name, "Level 0");
    EXPECT_EQ(data.FindLevelIdDetailsByID(2).FileName, "map2");
    // Starts at a value that is no group index, so the 0 expected below proves that the call has
    // set it.
    int index = -1;
    // Group 0 is not contiguous in the catalogue: level2 lies between its members and must be left
    // out without upsetting their order.
    EXPECT_EQ(data.FindCurrNames("level3", index), (std::vector<std::string>{"level0", "level1", "level3"}));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(data.GetAllBoothPrefabName(), (std::vector<std::vector<std::string>>{
                                                {"level0", "level1", "level3"}, {"level2"}, {"level4"}}));
    EXPECT_THROW(data.FindLevelIdById(99), std::out_of_range);
    EXPECT_THROW(data.FindLevelIdDetailsByName("nope"), std::out_of_range);
}

TEST(LevelIdDataTest, SurvivesTheBinaryRoundTrip) {
    LevelIdData data = Catalogue({0, 1});
    std::string bytes = BinarySerializeOption::ToBinary(data);
    std::string error;
    auto back = BinarySerializeOption::FromBinary<LevelIdData>(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &error);
    // Has to stop the test here, because the lines below go through the pointer.
    ASSERT_NE(back, nullptr) << error;
    ASSERT_EQ(back->AllLevelIdDetailsList.size(), 2u);
    EXPECT_EQ(back->AllLevelIdDetailsList[1].PicName, "pic1");
    EXPECT_EQ(back->AllLevelGroupList[1].Index, 1);
}

class LevelManagerTest : public ResourceFixture {
  protected:
    void Start(const LevelIdData& data, int maps) {
        AddAsset(LevelManager::LEVELIDDATAFILEPATH, "config", BinarySerializeOption::ToBinary(data));
        // Map i is i + 1 cells wide, so level number n should give a map of width n as long as the
        // number does not wrap. Only the first `maps` files are written, which lets a test leave
        // some out or supply its own.
        for (int i = 0; i < maps; ++i)
            AddText("AssetsPackages/Data/Json/map" + std::to_string(i) + ".json", "maps", MapJson(i + 1));
        StartFramework();
        manager = world.CreateNode("GameRoot")->AddComponent<LevelManager>();
        // The booth is attached before Init so that no page update can be missed.
        manager->SetBoothView(&booth);
        manager->Init();
    }
    void TearDown() override {
        // Detaches the booth before the base teardown, so the manager no longer refers to a member
        // of the fixture. The pointer is still null if Start was never called.
        if (manager) manager->SetBoothView(nullptr);
        ResourceFixture::TearDown();
    }
    LevelManager* manager = nullptr;
    RecordingBooth booth;
};

// A level number n selects row (n - 1) % 60: 60 gives row 59, 61 and 121 give row 0, and 62 gives
// row 1.
TEST_F(LevelManagerTest, LevelNumbersWrapAroundTheCatalogue) {
    Start(Catalogue(std::vector<int>(60, 0)), 0);
    EXPECT_EQ(manager->LevelCount(), 60);
    struct Case {
        int levelId;
        const char* name;
    } cases[] = {{1, "level0"}, {60, "level59"}, {61, "level0"}, {121, "level0"}, {62, "level1"}};
    for (const auto& c : cases) EXPECT_EQ(manager->GetLevelName(c.levelId), c.name) << c.levelId;
    EXPECT_EQ(manager->GetLevelShowName(2), "Level 1");
    EXPECT_EQ(manager->GetLevelPicName(3), "pic2");
    EXPECT_EQ(manager->GetLevelDisplayFileName(4), "model3");
    EXPECT_EQ(manager->GetLevelFileName("level5"), "map5");
    EXPECT_EQ(manager->GetBoothName("level5"), "model5");
}

TEST_F(LevelManagerTest, MapsLoadAGroupAtATimeAndShowItsPage) {
    Start(Catalogue({0, 0, 1, 1, 1}), 5);
    const MapData& first = manager->GetMapData(1);
    EXPECT_EQ(first.Width, 1);
    EXPECT_EQ(manager->mapDatas.size(), 2u);
    EXPECT_EQ(manager->index, 0);
    manager->GetMapData(2);  // same group: nothing reloads
    EXPECT_EQ(manager->mapDatas.size(), 2u);
    // Level 4 is row 3 in group 1, so the manager has to replace the two loaded maps with the
    // three of that group. Its file map3 is 4 cells wide.
    EXPECT_EQ(manager->GetMapData(4).Width, 4);
    EXPECT_EQ(manager->index, 1);
    EXPECT_EQ(manager->mapDatas.size(), 3u);
    EXPECT_FALSE(manager->mapDatas.count("level0"));
    // Matches the three GetMapData calls made so far.
    ASSERT_EQ(booth.calls.size(), 3u);
    EXPECT_EQ(booth.calls[0].first, (std::vector<std::string>{"level0", "level1"}));
    EXPECT_EQ(booth.calls[2].first, (std::vector<std::string>{"level2", "level3", "level4"}));
    EXPECT_EQ(booth.calls[2].second, 1);
}

TEST_F(LevelManagerTest, BrokenOrDecimalMapsAreReportedWithoutLosingTheGroup) {
    AddText("AssetsPackages/Data/Json/map1.json", "maps", "{ not json");
    AddText("AssetsPackages/Data/Json/map2.json", "maps",
            "{\"OrginPoint\":\"(0,0,0)\",\"Offset\":\"(0,0,0)\",\"Width\":1,\"Height\":1,\"Count\":1.5,"
            "\"MaterialName\":[\"a\"],\"Table\":[1],\"AllblockData\":[[{\"value\":[{\"X\":0,\"Y\":0}]}]]}");
    // Only map0 is written here, so the two files added above are not replaced. Levels 1 to 4 thus
    // meet a good map, broken JSON, a decimal number and a missing file.
    Start(Catalogue({0, 0, 0, 0}), 1);  // map3 is missing altogether
    EXPECT_EQ(manager->GetMapData(1).Width, 1);
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, "文件有问题AssetsPackages/Data/Json/map2.json"));
    // Broken JSON and a missing file end in the same exception, and only when that level is asked
    // for; loading level 1 from the same group has already succeeded.
    EXPECT_THROW(manager->GetMapData(2), MapDataError);
    EXPECT_THROW(manager->GetMapData(4), MapDataError);
    EXPECT_EQ(manager->GetMapData(1).Width, 1) << "the good map of the group stays";
}

TEST_F(LevelManagerTest, AnEmptyCatalogueFailsInsteadOfDividingByZero) {
    Start(LevelIdData{}, 0);
    EXPECT_EQ(manager->LevelCount(), 0);
    // With no rows there is nothing to wrap the level number around, so the lookup must throw
    // before it takes a remainder by zero.
    EXPECT_THROW(manager->GetLevelName(1), std::runtime_error);
}
