/*
 * Builds a small set of game content, runs the shipped-content check over it and looks at the
 * verdict. The shared fixture writes a catalogue, materials, thumbnails and two maps, then starts
 * the framework. One test expects a summary line from intact data. The parameterised tests pass in
 * edits that spoil one thing before the data is written and expect the reported problem to contain
 * a given text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "game/content_check.h"
#include "leveldata/level_manager.h"
#include "leveldata/test_maps.h"
#include "resources/binary_serialize_option.h"
#include "resources/resource_fixture.h"

using namespace cubefill;

namespace {

class ContentCheckTest : public ResourceFixture {
  protected:
    // Two good levels; `edit` may break the second one's map or the catalogue before the data is written.
    void Build(const std::function<void(MapData&)>& editMap = {},
               const std::function<void(LevelIdData&)>& editCatalogue = {}) {
        LevelIdData catalogue;
        for (int i = 0; i < 2; ++i) {
            std::string key = i == 0 ? "heart" : "cat";
            // Ids count from 0 while the second column counts from 1, so the rows are {0, 1,
            // heart} and {1, 2, cat}.
            catalogue.AllLevelIdList.push_back({i, i + 1, key});
            catalogue.AllLevelIdDetailsList.push_back({key, key, key, key, key, key});
            catalogue.AllLevelGroupList.push_back({key, 0});
            AddText("Assets_puzzle/UGUI/thumbnail/" + key + ".png", "ui", "png");
        }
        // Runs after both levels are in place, so an edit can reach either row, and before the
        // catalogue is turned into bytes. A later change would not be seen by the check.
        if (editCatalogue) editCatalogue(catalogue);
        AddAsset(LevelManager::LEVELIDDATAFILEPATH, "config", BinarySerializeOption::ToBinary(catalogue));
        AddText("AssetsPackages/Data/Json/MaterialData.json", "config",
                R"({"MatPath": {"colour1": "Materials/red.txt", "colour2": "Materials/blue.txt"}})");
        AddText("Materials/red.txt", "materials", "red");
        AddText("Materials/blue.txt", "materials", "blue");

        MapData heart = testmaps::FromPicture({"1.1", "111"});
        heart.AllblockData = {testmaps::OneCellBlocks(heart)};
        AddText("AssetsPackages/Data/Json/heart.json", "maps", heart.ToJson());
        MapData cat = testmaps::FromPicture({"12", "21"});
        cat.AllblockData = {testmaps::OneCellBlocks(cat)};
        // The only predefined wave lists two blocks taken from the cutting itself, which is what
        // the check demands of a wave.
        cat.WaveDatas = {{{cat.AllblockData[0][0], cat.AllblockData[0][1]}}};
        if (editMap) editMap(cat);
        AddText("AssetsPackages/Data/Json/cat.json", "maps", cat.ToJson());
        // Comes last, when the assets have all been added.
        StartFramework();
    }
};

}  // namespace

TEST_F(ContentCheckTest, GoodContentGivesTheSummary) {
    Build();
    ContentSummary summary;
    std::string problem;
    ASSERT_TRUE(CheckShippedContent(&summary, &problem)) << problem;
    // Both levels are in group 0, hence one group. The pictures are 3 x 2 and 2 x 2, so the sizes
    // run from 2 to 3.
    EXPECT_EQ(SummaryLine(summary), "content ok: levels=2 groups=1 sizes=2..3");
}

// An empty edit function means that this part of the data stays good; Build tests for it before
// calling. The expected text is only a part of the message, which leaves the rest of the wording
// free.
struct BrokenCase {
    const char* what;
    std::function<void(MapData&)> editMap;
    std::function<void(LevelIdData&)> editCatalogue;
    const char* expected;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.what;
}

// Each row breaks a single thing, so the reported problem can be traced to it. In id_gap, for
// instance, the ids become 0 and 5 where two levels need 0 and 1.
const BrokenCase kBrokenCases[] = {
    {"uncovered_cell", [](MapData& m) { m.AllblockData[0].pop_back(); }, {}, "level 2 'cat': picture cell"},
    {"foreign_wave_block",
     [](MapData& m) {
         // The stray block has two cells, while the cutting consists of one-cell blocks, so it
         // cannot equal any of them.
         Block stray;
         stray.AddPoint(Point(1, 0));
         stray.AddPoint(Point(0, 0));
         m.WaveDatas[0][0].push_back(stray);
     },
     {},
     "a wave lists a block that is not in the cutting"},
    {"unknown_colour", [](MapData& m) { m.MaterialName[1] = "mauve"; }, {}, "colour 'mauve'"},
    {"decimal_in_map", [](MapData& m) { m.OrginPoint = "(0.5, 0, 0)"; }, {}, "contains '.'"},
    {"id_gap", {}, [](LevelIdData& c) { c.AllLevelIdList[1].Id = 5; }, "ids are not exactly 0..1"},
    {"missing_group_row", {}, [](LevelIdData& c) { c.AllLevelGroupList.pop_back(); }, "has no group row"},
    {"missing_thumbnail",
     {},
     [](LevelIdData& c) { c.AllLevelIdDetailsList[0].PicName = "nothing"; },
     "no thumbnail"},
    {"missing_map",
     {},
     [](LevelIdData& c) { c.AllLevelIdDetailsList[1].FileName = "dog"; },
     "cannot load AssetsPackages/Data/Json/dog.json"},
};

// Takes Build from the content fixture and adds the parameter through WithParamInterface, because
// that fixture is not a parameterised one itself.
class BrokenContentTest : public ContentCheckTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenContentTest, IsNamedWithItsProblem) {
    Build(GetParam().editMap, GetParam().editCatalogue);
    std::string problem;
    EXPECT_FALSE(CheckShippedContent(nullptr, &problem));
    // Prints the actual problem on failure, since a wrong message says more than a failed search.
    EXPECT_NE(problem.find(GetParam().expected), std::string::npos) << problem;
}

// The label doubles as the test name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenContentTest, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.what); });
