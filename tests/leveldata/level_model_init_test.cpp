/*
 * Checks what LevelModel::Init reads from the level data and what it announces through
 * SetDefultLevelPrg. The fixture fills the resources with a catalogue of two levels, a complete
 * map for "heart" and a broken one for "cat", then starts the framework and a LevelManager. Each
 * test subscribes before calling Init, or it would miss the announcement.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/event_center.h"
#include "core/game_events.h"
#include "leveldata/level_manager.h"
#include "leveldata/level_model.h"
#include "leveldata/test_maps.h"
#include "resources/binary_serialize_option.h"
#include "resources/resource_fixture.h"

using namespace cubefill;

namespace {

class LevelModelInitTest : public ResourceFixture {
  protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        // Listeners are held globally, so they are cleared before and after each test to keep one
        // test from hearing another.
        EventCenter::ClearForTesting();
        LevelIdData catalogue;
        catalogue.AllLevelIdList = {{0, 1, "heart"}, {1, 2, "cat"}};
        catalogue.AllLevelIdDetailsList = {{"heart", "Heart", "heart", "heart", "heart", "heart"},
                                           {"cat", "Cat", "cat", "cat", "cat", "cat"}};
        catalogue.AllLevelGroupList = {{"heart", 0}, {"cat", 0}};
        AddAsset(LevelManager::LEVELIDDATAFILEPATH, "config", BinarySerializeOption::ToBinary(catalogue));
        MapData heart = testmaps::FromPicture({"#.#", "###", ".#."});
        // The picture has 2 + 3 + 1 = 6 filled cells, hence six blocks of one cell each.
        heart.AllblockData = {testmaps::OneCellBlocks(heart)};
        AddText("AssetsPackages/Data/Json/heart.json", "maps", heart.ToJson());
        // Valid JSON with nothing but a width, so loading fails on the map's content and not on
        // its syntax.
        AddText("AssetsPackages/Data/Json/cat.json", "maps", "{\"Width\": 3}");
        StartFramework();
        world.CreateNode("GameRoot")->AddComponent<LevelManager>()->Init();
    }
    void TearDown() override {
        EventCenter::ClearForTesting();
        ResourceFixture::TearDown();
    }
};

}  // namespace

TEST_F(LevelModelInitTest, AnnouncesTheWaveCountOncePerInit) {
    std::vector<std::pair<int, int>> announced;
    Subscription token = events::SetDefultLevelPrg.Listen([&](int id, int waves) {
        announced.push_back({id, waves});
    });
    LevelModel model;
    model.Init(3);  // wraps to the first row
    EXPECT_EQ(model.Name(), "heart");
    // Row and id are separate: with two rows, 3 comes round to the first one, yet the model keeps
    // the id it was asked for.
    EXPECT_EQ(model.LevelId(), 3);
    EXPECT_EQ(model.WaveCount(), 2) << "six one-cell blocks, three a wave";
    EXPECT_EQ(model.StartX(), 9);
    EXPECT_EQ(announced, (std::vector<std::pair<int, int>>{{3, 2}}));
}

TEST_F(LevelModelInitTest, AMalformedMapReachesTheCallerAndAnnouncesNothing) {
    int calls = 0;
    Subscription token = events::SetDefultLevelPrg.Listen([&](int, int) { ++calls; });
    LevelModel model;
    EXPECT_THROW(model.Init(2), MapDataError);
    // The error has to come before the announcement, so that no listener hears of a level that did
    // not load.
    EXPECT_EQ(calls, 0);
}
