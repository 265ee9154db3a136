/*
 * Feeds a small map through MapData::Check, one edit at a time, and pins down which edits are
 * refused and with what words. A case pairs an edit with either a fragment of the expected error
 * text or nullptr for acceptance, and one parameterised body runs both tables. The accepted table
 * matters as much as the rejected one, since it fixes the limits of what Check may complain about.
 * Two plain tests at the end tie the same rules to reading JSON and to the narrower CheckGeometry.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "leveldata/map_data.h"
#include "test_maps.h"

using namespace cubefill;

namespace {

Block MakeBlock(std::vector<Point> cells, bool fixed) {
    Block b;
    b.value = std::move(cells);
    b.IsFixed = fixed;
    return b;
}

// 3 x 2 picture, (2, 1) empty. Cutting: A fixed, B and C loose; one listed wave holds B, so C is left
// for the default waves.
MapData BaseMap() {
    // The last string is the row y = 0, so the colours are (0,0)=1, (1,0)=1, (2,0)=2, (0,1)=1,
    // (1,1)=2. Stored column by column this makes Table {1, 1, 1, 2, 2, 0}, and the cases below
    // index into that.
    MapData m = testmaps::FromPicture({"12.", "112"});
    Block a = MakeBlock({{0, 0}, {1, 0}, {0, 1}}, true);
    Block b = MakeBlock({{1, 1}}, false);
    Block c = MakeBlock({{2, 0}}, false);
    m.AllblockData = {{a, b, c}};
    // The nesting is cutting, wave, block. The wave holds its own copy of B, so editing B in
    // AllblockData leaves the wave untouched and the other way round.
    m.WaveDatas = {{{b}}};
    return m;
}

struct CheckCase {
    const char* name;
    std::function<void(MapData&)> edit;
    const char* message;  // part of the error text; nullptr: the map is accepted
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class MapDataCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(MapDataCheckTest, RejectsWhatWouldBreakTheBoardAndNothingElse) {
    const CheckCase& c = GetParam();
    // Every case starts from a fresh map, so an edit cannot leak into the next case.
    MapData m = BaseMap();
    c.edit(m);
    if (c.message == nullptr) {
        EXPECT_NO_THROW(m.Check());
        return;
    }
    try {
        m.Check();
        // Reached only when Check returns. The try block is used instead of EXPECT_THROW because
        // the message has to be examined as well as the type; an exception of another type escapes
        // and fails the test.
        ADD_FAILURE() << "accepted";
    } catch (const MapDataError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

// Each edit breaks one rule of an otherwise valid map, so the fragment shows which rule fired.
// Colour values count from 1: a cell of 3 needs three names in MaterialName, and the base map has
// two. Table[1] is the cell (0, 1).
INSTANTIATE_TEST_SUITE_P(
    Rejected, MapDataCheckTest,
    ::testing::Values(
        CheckCase{"NegativeWidth", [](MapData& m) { m.Width = -1; },
                  "Width and Height must not be negative, got -1 x 2"},
        CheckCase{"NegativeHeight", [](MapData& m) { m.Height = -3; }, "must not be negative"},
        CheckCase{"TooWide", [](MapData& m) { m.Width = 22; }, "22 x 2 does not fit the 21 x 21 board"},
        CheckCase{"TooHigh", [](MapData& m) { m.Height = 22; }, "does not fit the 21 x 21 board"},
        CheckCase{"TableTooLong", [](MapData& m) { m.Table.push_back(0); },
                  "Table has 7 values, more than Width x Height = 6"},
        CheckCase{"CellWithoutColour", [](MapData& m) { m.Table[1] = 3; },
                  "MapData.Table[1] is 3 but MaterialName has 2 colour(s)"},
        CheckCase{"NoColoursAtAll", [](MapData& m) { m.MaterialName.clear(); },
                  "but MaterialName has 0 colour(s)"},
        CheckCase{"NegativeCell", [](MapData& m) { m.Table[5] = -1; }, "MapData.Table[5] is -1"},
        CheckCase{"EmptyOrigin", [](MapData& m) { m.OrginPoint.clear(); },
                  "MapData.OrginPoint is not a vector of three numbers"},
        CheckCase{"ShortOffset", [](MapData& m) { m.Offset = "(1500, 0)"; },
                  "MapData.Offset is not a vector"},
        CheckCase{"WordsInOffset", [](MapData& m) { m.Offset = "(a, b, c)"; },
                  "MapData.Offset is not a vector"},
        CheckCase{"NanOrigin", [](MapData& m) { m.OrginPoint = "(nan, 0, 0)"; },
                  "MapData.OrginPoint has a coordinate that is not finite"},
        CheckCase{"InfiniteOffset", [](MapData& m) { m.Offset = "(0, 0, inf)"; }, "not finite"},
        CheckCase{"CuttingBeyondList", [](MapData& m) { m.UseBlockIndex = 1; },
                  "UseBlockIndex 1 names no cutting; AllblockData has 1"},
        CheckCase{"NegativeCutting", [](MapData& m) { m.UseBlockIndex = -1; },
                  "UseBlockIndex -1 names no cutting"},
        CheckCase{"NoCuttings", [](MapData& m) { m.AllblockData.clear(); }, "AllblockData has 0"},
        CheckCase{"EmptyBlock", [](MapData& m) { m.AllblockData[0][1].value.clear(); },
                  "MapData.AllblockData[0][1] has no cells"},
        CheckCase{"CellRightOfMap",
                  [](MapData& m) {
                      // Valid x values are 0 to 2 for a width of 3, so this is the first column
                      // past the right edge.
                      m.AllblockData[0][2].AddPoint({3, 0});
                  },
                  "AllblockData[0][2] has the cell (3, 0) outside the 3 x 2 map"},
        CheckCase{"CellBelowMap",
                  [](MapData& m) {
                      m.AllblockData[0][2].AddPoint({2, -1});
                  },
                  "(2, -1) outside"},
        CheckCase{"CellAboveMap",
                  [](MapData& m) {
                      m.AllblockData[0][0].AddPoint({0, 2});
                  },
                  "(0, 2) outside"},
        CheckCase{"CellOffThePicture",
                  [](MapData& m) {
                      // The cell lies inside the 3 x 2 rectangle but its colour is 0, so a bounds
                      // test alone would let it through.
                      m.AllblockData[0][1].AddPoint({2, 1});
                  },
                  "(2, 1), which is not a picture cell"},
        CheckCase{"CellPastAShortTable", [](MapData& m) { m.Table.resize(4); },
                  "AllblockData[0][2] has the cell (2, 0), which is not a picture cell"},
        CheckCase{"SharedCell",
                  [](MapData& m) {
                      // (1, 0) belongs to block A. The later block in the cutting is the one named
                      // in the error.
                      m.AllblockData[0][2].AddPoint({1, 0});
                  },
                  "AllblockData[0][2] has the cell (1, 0), which is already taken"},
        CheckCase{"CellTwiceInABlock",
                  [](MapData& m) {
                      // Block B already holds (1, 1), so a repeat within one block counts as taken
                      // just like a cell shared by two blocks.
                      m.AllblockData[0][1].AddPoint({1, 1});
                  },
                  "already taken"},
        CheckCase{"EmptyWaveBlock", [](MapData& m) { m.WaveDatas[0][0][0].value.clear(); },
                  "MapData.WaveDatas[0][0][0] has no cells"},
        CheckCase{"NoBlocksPerWave", [](MapData& m) { m.DefaultWaveCount = 0; },
                  "DefaultWaveCount is 0 but 1 block(s) are left for the default waves"},
        CheckCase{"NegativeBlocksPerWave", [](MapData& m) { m.DefaultWaveCount = -2; },
                  "DefaultWaveCount is -2"},
        CheckCase{"AllFixedNoWaves",
                  [](MapData& m) {
                      // With no loose block left, the fixed ones are counted for the waves too: 3
                      // blocks minus 0 listed leaves 3, and they cannot be dealt out 0 at a time.
                      for (Block& b : m.AllblockData[0]) b.IsFixed = true;
                      m.WaveDatas.clear();
                      m.DefaultWaveCount = 0;
                  },
                  "but 3 block(s) are left"}),
    [](const auto& info) { return std::string(info.param.name); });

// Shortening Table to 5 values drops only index 5, the empty cell (2, 1). The rejected case that
// cuts it to 4 also loses index 4, which is block C's cell (2, 0).
INSTANTIATE_TEST_SUITE_P(
    Accepted, MapDataCheckTest,
    ::testing::Values(
        CheckCase{"TheBaseMap", [](MapData&) {}, nullptr},
        CheckCase{"ShortTableOfEmptyCells", [](MapData& m) { m.Table.resize(5); }, nullptr},
        CheckCase{"NegativeOrigin", [](MapData& m) { m.OrginPoint = "(-1500, 250, -0)"; }, nullptr},
        CheckCase{"WavesCoverEveryLooseBlock",
                  [](MapData& m) {
                      // B was listed already and C is added, so 2 loose blocks minus 2 listed
                      // leaves 0 and a DefaultWaveCount of 0 is never used.
                      m.WaveDatas[0].push_back({m.AllblockData[0][2]});
                      m.DefaultWaveCount = 0;
                  },
                  nullptr},
        CheckCase{"NoWavesForTheChosenCutting",
                  [](MapData& m) {
                      // The second cutting has no entry in WaveDatas, which has size 1. That means
                      // no listed waves, not an error.
                      m.AllblockData.push_back(m.AllblockData[0]);
                      m.UseBlockIndex = 1;
                  },
                  nullptr},
        // The board skips a listed block it cannot find; only its first cell must exist.
        CheckCase{"WaveBlockOfNoCutting",
                  [](MapData& m) {
                      m.WaveDatas[0][0][0].value = {{20, 20}};
                  },
                  nullptr},
        CheckCase{"OtherCuttingsAreNotBuilt",
                  [](MapData& m) {
                      // Cutting 1 has a block without cells and one with a repeated cell outside
                      // the map, but UseBlockIndex is still 0, so neither it nor its waves are
                      // examined.
                      m.AllblockData.push_back({Block(), MakeBlock({{7, 7}, {7, 7}}, true)});
                      m.WaveDatas.push_back({{Block()}});
                  },
                  nullptr},
        CheckCase{"UncoveredPictureCell", [](MapData& m) { m.AllblockData[0].pop_back(); }, nullptr},
        CheckCase{"FullBoard",
                  [](MapData& m) {
                      // 21 rows of 21 cells is the largest size the board takes; one more in
                      // either direction is refused above.
                      m = testmaps::FromPicture(std::vector<std::string>(21, std::string(21, '3')));
                      m.AllblockData = {testmaps::OneCellBlocks(m)};
                  },
                  nullptr},
        CheckCase{"EmptyMap",
                  [](MapData& m) {
                      m = MapData();
                      // A default map has to be given both vectors, because an empty string is
                      // refused, and one cutting, even an empty one, for UseBlockIndex 0 to name.
                      m.OrginPoint = m.Offset = "(0, 0, 0)";
                      m.AllblockData = {{}};
                  },
                  nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MapDataCheckTest, ReadingAMapFileChecksIt) {
    const std::string text = BaseMap().ToJson();
    std::string tooLong = text;
    // Puts one more value in front, giving 7 for a 3 x 2 map. The types stay right, so only the
    // content check can object. The search relies on ToJson writing no space after the colon.
    tooLong.replace(tooLong.find("\"Table\":["), 9, "\"Table\":[0,");
    EXPECT_NO_THROW(MapData::FromJson(text));
    EXPECT_NO_THROW(MapData::FromJsonUnchecked(tooLong));
    EXPECT_THROW(MapData::FromJson(tooLong), MapDataError);
}

TEST(MapDataCheckTest, CheckGeometryLooksOnlyAtSizeAndTable) {
    MapData m = BaseMap();
    // Check refuses an empty origin and a map without cuttings, so passing here shows that
    // CheckGeometry looks at neither.
    m.OrginPoint.clear();
    m.AllblockData.clear();
    EXPECT_NO_THROW(m.CheckGeometry());
    m.Table.push_back(1);
    EXPECT_THROW(m.CheckGeometry(), MapDataError);
}

}  // namespace
