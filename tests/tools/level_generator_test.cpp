/*
 * Turns pictures drawn as text and hand-made catalogue rows into level maps and checks the result:
 * cell order, cutting into blocks, waves, fixed blocks and refusals. The usual path is
 * ParsePicture for the text, SettingsFromRow for the row, and BuildLevelMap for the two together.
 * The expectations on blocks and waves rest on counts, sizes and membership, so they do not depend
 * on the shape of a particular block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "game/tray_fit.h"
#include "level_builder.h"
#include "picture.h"

namespace {

// Sixteen cells in a 5 x 5 grid. The legend's order sets the cell values, r becoming 1 and p
// becoming 2, and the remark after the key has to be dropped by the parser.
const char* kHeart = R"(name: Heart
key: heart   # the key is the file name of the map
legend: r=ZS_hong p=ZS_fen
grid:
.r.r.
rrprr
rrrrr
.rrr.
..r..
)";

CsvRow Row(int id, const std::string& min, const std::string& max, const std::string& waves = "",
           const std::string& fixed = "0") {
    return {{"Id", std::to_string(id)}, {"MinBlock", min},      {"MaxBlock", max}, {"DefaultWaveCount", "3"},
            {"Waves", waves},           {"FixedBlocks", fixed}, {"#line", "2"}};
}

}  // namespace

TEST(LevelGeneratorTest, PicturesBecomeCentredMapsWithTheTopRowFarthest) {
    Picture p = ParsePicture("heart.txt", kHeart);
    EXPECT_EQ(p.key, "heart");
    MapData map = BuildLevelMap(p, SettingsFromRow(Row(5, "2", "4")));
    EXPECT_EQ(map.Width, 5);
    EXPECT_EQ(map.Height, 5);
    EXPECT_EQ(map.MaterialName, (std::vector<std::string>{"ZS_hong", "ZS_fen"}));
    EXPECT_EQ(map.CellValue(2, 4), 0) << "the top row's gap is at the far edge";
    EXPECT_EQ(map.CellValue(2, 0), 1) << "the tip is the nearest row";
    EXPECT_EQ(map.CellValue(2, 3), 2);
    // Five cells are centred on the third, so the first lies two cells before it: -2000 at a
    // thousand to the cell.
    EXPECT_EQ(map.OrginPoint, "(-2000, 0, -2000)");
    EXPECT_EQ(map.ToJson().find('.'), std::string::npos);
    EXPECT_NO_THROW(MapData::FromJson(map.ToJson()));
}

// By size alone, 16 cells in blocks of 4 to 7 could make three or four blocks; id 0 is what
// demands exactly three.
TEST(LevelGeneratorTest, TheFirstLevelDealsExactlyThreeBlocksAndCutsAreRepeatable) {
    Picture p = ParsePicture("heart.txt", kHeart);
    MapData a = BuildLevelMap(p, SettingsFromRow(Row(0, "4", "7")));
    MapData b = BuildLevelMap(p, SettingsFromRow(Row(0, "4", "7")));
    ASSERT_EQ(a.AllblockData.size(), 1u);
    EXPECT_EQ(a.AllblockData[0].size(), 3u);
    EXPECT_EQ(a.ToJson(), b.ToJson());
}

// The row asks for waves of two blocks and then one, plus two fixed blocks. Sixteen cells in
// blocks of at most three make at least six blocks, enough for the five named.
TEST(LevelGeneratorTest, WavesAndFixedBlocksNameBlocksOfTheCutting) {
    Picture p = ParsePicture("heart.txt", kHeart);
    MapData map = BuildLevelMap(p, SettingsFromRow(Row(9, "2", "3", "2;1", "2")));
    const auto& blocks = map.AllblockData[0];
    int fixed = 0;
    for (const Block& b : blocks) fixed += b.IsFixed ? 1 : 0;
    EXPECT_EQ(fixed, 2);
    ASSERT_EQ(map.WaveDatas.size(), 1u);
    ASSERT_EQ(map.WaveDatas[0].size(), 2u);
    EXPECT_EQ(map.WaveDatas[0][0].size(), 2u);
    EXPECT_EQ(map.WaveDatas[0][1].size(), 1u);
    std::vector<std::vector<Point>> listed;
    for (const auto& wave : map.WaveDatas[0])
        for (const Block& w : wave) {
            EXPECT_EQ(std::count(listed.begin(), listed.end(), w.value), 0) << "a block is dealt once";
            listed.push_back(w.value);
            bool found = false;
            for (const Block& b : blocks) found = found || (b.value == w.value && !b.IsFixed);
            EXPECT_TRUE(found) << "waves deal playable blocks of the cutting";
        }
}

TEST(LevelGeneratorTest, BadPicturesAndSettingsAreNamed) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"name: X\nkey: x\nlegend: r=ZS_hong\ngrid:\nrr\nr\n", "grid rows differ in width"},
        {"name: X\nkey: x\nlegend: r=ZS_hong\ngrid:\nrq\n", "'q' is not in the legend"},
        {"name: X\nlegend: r=ZS_hong\ngrid:\nr\n", "no key"},
        {"name: X\nkey: x\nlegend: r=ZS_hong\ngrid:\nrrrrrrrrrrrrrrrrrrrrrr\n", "at most 21 x 21"},
    };
    for (const auto& c : cases) {
        try {
            ParsePicture("bad.txt", c.text);
            ADD_FAILURE() << "accepted: " << c.expected;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    // A smallest size above the largest, then a size that is no number.
    EXPECT_THROW(SettingsFromRow(Row(3, "5", "2")), std::runtime_error);
    EXPECT_THROW(SettingsFromRow(Row(3, "x", "2")), std::runtime_error);
    Picture tiny = ParsePicture("t.txt", "name: T\nkey: t\nlegend: r=ZS_hong\ngrid:\nrr\n");
    EXPECT_THROW(BuildLevelMap(tiny, SettingsFromRow(Row(0, "1", "1"))), std::runtime_error)
        << "two cells cannot make the first level's three blocks";
}

// The band has 63 cells, so blocks of exactly 7 make nine of them, dealt three to a wave by
// default.
TEST(LevelGeneratorTest, WavesTooWideForTheTrayAreListedSmallerUntilTheyFit) {
    std::string text = "name: Band\nkey: band\nlegend: r=ZS_hong\ngrid:\n";
    for (int row = 0; row < 3; ++row) text += std::string(21, 'r') + "\n";
    Picture p = ParsePicture("band.txt", text);
    // Three blocks of 7 x 3 side by side are wider than the tray can show.
    MapData map = BuildLevelMap(p, SettingsFromRow(Row(9, "7", "7")));
    EXPECT_EQ(CheckTrayFit(map), "");
    ASSERT_EQ(map.WaveDatas.size(), 1u) << "every wave is listed";
    size_t dealt = 0, smallest = 99;
    for (const auto& wave : map.WaveDatas[0]) {
        EXPECT_LE(wave.size(), 3u);
        EXPECT_EQ(TrayOverflowOnCheckScreens(map, wave), 0.0f);
        smallest = std::min(smallest, wave.size());
        dealt += wave.size();
    }
    EXPECT_LT(smallest, 3u) << "some wave was cut down";
    EXPECT_EQ(dealt, map.AllblockData[0].size()) << "the listed waves deal every block";
}

// The row names no waves and the heart's blocks fit the tray, so nothing is listed; in the band
// above, the width forced the listing.
TEST(LevelGeneratorTest, WavesThatFitKeepTheirRandomDealing) {
    Picture p = ParsePicture("heart.txt", kHeart);
    MapData map = BuildLevelMap(p, SettingsFromRow(Row(5, "2", "4")));
    EXPECT_TRUE(map.WaveDatas.empty());
}
