/*
 * Exercises the level model on maps built in memory, without a framework or files. Some tests pass
 * a map to CountWaves, which also sorts the blocks into playable and fixed ones. Others pass it to
 * AnalyseMapData and compare the derived board position, background position and cell arrays. The
 * last test feeds both of them malformed maps and expects a particular exception type.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "leveldata/level_model.h"
#include "leveldata/test_maps.h"

using namespace cubefill;

namespace {

// Makes one block of n cells in a row, from x = 0 to n - 1 at height y.
Block Cells(int n, bool fixed = true, int y = 0) {
    Block b;
    b.IsFixed = fixed;
    for (int i = 0; i < n; ++i) b.AddPoint(Point(i, y));
    return b;
}

// The picture stays three cells whatever blocks are passed in, so they need not cover it; the wave
// tests depend on the blocks alone.
MapData WithBlocks(std::vector<Block> blocks) {
    MapData map = testmaps::FromPicture({"###"});
    map.AllblockData = {std::move(blocks)};
    return map;
}

}  // namespace

// Predefined waves come first and the remaining blocks are split by the default count, rounded up.
// Ten blocks with a wave of 4 leave 6, so 1 + 2 = 3 waves; eleven leave 7, so 1 + 3 = 4. When the
// predefined waves use up the blocks, no wave is added.
TEST(LevelModelTest, WaveCounts) {
    struct Case {
        const char* what;
        int playable;
        std::vector<int> predefinedWaves;
        int defaultWaveCount;
        int expected;
    } cases[] = {
        {"one predefined wave of 4, ten blocks", 10, {4}, 3, 3},
        {"one predefined wave of 4, eleven blocks", 11, {4}, 3, 4},
        {"no predefined waves, seven blocks", 7, {}, 3, 3},
        {"predefined waves cover everything", 6, {2, 4}, 3, 2},
        {"exact multiple", 9, {}, 3, 3},
        {"one block a wave", 4, {}, 1, 4},
    };
    for (const auto& c : cases) {
        std::vector<Block> blocks;
        for (int i = 0; i < c.playable; ++i) blocks.push_back(Cells(1, true, i));
        MapData map = WithBlocks(blocks);
        map.DefaultWaveCount = c.defaultWaveCount;
        if (!c.predefinedWaves.empty()) {
            std::vector<std::vector<Block>> waves;
            // The blocks in these waves are empty, since only the size of each wave enters the
            // count.
            for (int size : c.predefinedWaves) waves.push_back(std::vector<Block>(static_cast<size_t>(size)));
            map.WaveDatas = {waves};
        }
        LevelModel model;
        EXPECT_EQ(model.CountWaves(map), c.expected) << c.what;
    }
}

TEST(LevelModelTest, FixedBlocksAreShownOnlyWhenSomeBlockIsLoose) {
    LevelModel model;
    // With no loose block the fixed ones become the playable ones, and none is left to be shown as
    // fixed.
    MapData allFixed = WithBlocks({Cells(1), Cells(1), Cells(1), Cells(1)});
    EXPECT_EQ(model.CountWaves(allFixed), 2);
    EXPECT_EQ(model.PlayableBlocks().size(), 4u);
    EXPECT_TRUE(model.FixedBlocks().empty());

    MapData oneLoose = WithBlocks({Cells(1), Cells(2, false), Cells(1)});
    // The same model is used again, so the lists must be rebuilt and not added to: one playable
    // block is expected, not five.
    EXPECT_EQ(model.CountWaves(oneLoose), 1);
    ASSERT_EQ(model.PlayableBlocks().size(), 1u);
    EXPECT_EQ(model.PlayableBlocks()[0].Count(), 2);
    EXPECT_EQ(model.FixedBlocks().size(), 2u);
}

// The start is (21 - size) / 2 in whole numbers, so a height of 4 gives 17 / 2 = 8. The background
// sits at half the size, also rounded down, with a further 0.5 taken off z: 7 x 4 gives x = 3 and
// z = 2 - 0.5 = 1.5.
TEST(LevelModelTest, PlacesTheMapInTheMiddleOfTheBoard) {
    struct Case {
        int width, height, startX, startY;
        float bgX, bgZ;
    } cases[] = {{7, 4, 7, 8, 3.0f, 1.5f},
                 {8, 8, 6, 6, 4.0f, 3.5f},
                 {21, 21, 0, 0, 10.0f, 9.5f},
                 {1, 1, 10, 10, 0, -0.5f}};
    for (const auto& c : cases) {
        MapData map;
        map.OrginPoint = "(0, 0, 0)";
        map.Offset = "(0, 0, 0)";
        map.Width = c.width;
        map.Height = c.height;
        map.Table.assign(static_cast<size_t>(c.width * c.height), 1);
        LevelModel model;
        model.AnalyseMapData(map);
        EXPECT_EQ(model.StartX(), c.startX) << c.width;
        EXPECT_EQ(model.StartY(), c.startY) << c.height;
        EXPECT_EQ(model.BGPosition(), Vector3(c.bgX, 1, c.bgZ));
        // The sum over the board shows that no cell was lost or written twice, and the two corners
        // show where the rectangle lies. For 7 x 4 that is 28 ones between [7][8] and [13][11].
        int filled = 0;
        for (int x = 0; x < 21; ++x)
            for (int y = 0; y < 21; ++y) filled += model.RealMapArr()[x][y];
        EXPECT_EQ(filled, c.width * c.height);
        EXPECT_EQ(model.RealMapArr()[c.startX][c.startY], 1);
        EXPECT_EQ(model.RealMapArr()[c.startX + c.width - 1][c.startY + c.height - 1], 1);
    }
}

TEST(LevelModelTest, CopiesTheTableColumnByColumnAndShortTablesLeaveZeros) {
    MapData map;
    map.OrginPoint = "(1000, 0, -2000)";
    map.Offset = "(500, 0, 500)";
    map.Width = 2;
    map.Height = 3;
    map.Table = {1, 2, 3, 4};
    LevelModel model;
    model.AnalyseMapData(map);
    // The first index is the column: the first three values fill column 0, the fourth starts
    // column 1, and the two places the table does not reach stay 0.
    EXPECT_EQ(model.MapArr(), (std::vector<std::vector<int>>{{1, 2, 3}, {4, 0, 0}}));
    // Positions in the map are given in thousandths, so 1000 becomes 1 and -2000 becomes -2.
    EXPECT_EQ(model.OrginPoint(), Vector3(1, 0, -2));
    // Adds origin, offset and half the size in whole numbers: x = 1 + 0.5 + 1 = 2.5 and z = -2 +
    // 0.5 + 1 - 0.5 = -1.
    EXPECT_EQ(model.BGPosition(), Vector3(1 + 0.5f + 1, 1, -2 + 0.5f + 1 - 0.5f));
}

TEST(LevelModelTest, MalformedMapsFailWithAnError) {
    LevelModel model;
    MapData tooLong = testmaps::FromPicture({"##"});
    // Makes three values for a 2 x 1 picture. A table that is too short is padded with zeros, but
    // one that is too long is an error.
    tooLong.Table.push_back(1);
    EXPECT_THROW(model.AnalyseMapData(tooLong), std::invalid_argument);
    // One cell wider than the board of 21.
    MapData tooWide = testmaps::FromPicture({std::string(22, '#')});
    EXPECT_THROW(model.AnalyseMapData(tooWide), std::out_of_range);
    MapData badVector = testmaps::FromPicture({"#"});
    badVector.Offset = "(1, 2)";
    EXPECT_THROW(model.AnalyseMapData(badVector), std::invalid_argument);
    MapData noCutting = testmaps::FromPicture({"#"});
    EXPECT_THROW(model.CountWaves(noCutting), std::out_of_range);
    MapData zeroWave = WithBlocks({Cells(1)});
    // A wave size of 0 would mean dividing the remaining block by zero, so it has to be refused
    // first.
    zeroWave.DefaultWaveCount = 0;
    EXPECT_THROW(model.CountWaves(zeroWave), std::invalid_argument);
}
