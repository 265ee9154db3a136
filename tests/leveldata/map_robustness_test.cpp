// Damaged map files must end in a MapDataError, and a map that is accepted must be safe for everything
// the level model and the board do with it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "core/common_tools.h"
#include "leveldata/map_data.h"
#include "leveldata/shape_block_creator.h"
#include "test_maps.h"

using namespace cubefill;

namespace {

using json = nlohmann::json;

// Builds the undamaged text that both tests start from. Two blocks are made loose and one of them
// is listed in a wave, so one is left for the default waves and damage to DefaultWaveCount,
// IsFixed or WaveDatas can matter. The fixed seed keeps the cutting the same on every call.
std::string ValidMapText() {
    MapData m = testmaps::FromPicture({"12..3", "1.223", "11..3", "4.455", "44.55"});
    m.AllblockData = {ShapeBlockCreator::GetBlock(m, 2, 3, 5u)};
    m.AllblockData[0][1].IsFixed = false;
    m.AllblockData[0][2].IsFixed = false;
    m.WaveDatas = {{{m.AllblockData[0][1]}}};
    m.Count = static_cast<int>(m.AllblockData[0].size());
    return m.ToJson();
}

// The indexing the level model and the board do with a map, with checked access throughout.
void UseLikeTheGame(const MapData& m) {
    CommonTools::StringToVector3(m.OrginPoint);
    CommonTools::StringToVector3(m.Offset);
    // Centres the map on the 21 x 21 board: a width of 5 starts at 10 - 2 = 8 and fills 8 to 12,
    // and 21 starts at 0. A width of 22 would start at -1.
    const int startX = 10 - m.Width / 2;
    const int startY = 10 - m.Height / 2;
    std::vector<int> board(21 * 21, 0);
    for (int x = 0; x < m.Width; ++x) {
        for (int y = 0; y < m.Height; ++y) {
            const int v = m.CellValue(x, y);
            board.at(static_cast<std::size_t>((x + startX) * 21 + (y + startY))) = v;
            // Colours count from 1, so colour v uses name v - 1 and 0 needs no name.
            if (v != 0) m.MaterialName.at(static_cast<std::size_t>(v - 1));
        }
    }
    const auto& cutting = m.AllblockData.at(static_cast<std::size_t>(m.UseBlockIndex));
    std::size_t loose = 0;
    for (const Block& b : cutting) {
        b.value.at(0);
        // An empty or outside cell reads as 0, and 0 - 1 cast to size_t is a huge index, so at()
        // throws for it as well as for a colour without a name.
        for (const Point& p : b.value)
            m.MaterialName.at(static_cast<std::size_t>(m.CellValue(p.X(), p.Y()) - 1));
        loose += b.IsFixed ? 0 : 1;
    }
    std::size_t covered = 0;
    if (static_cast<std::size_t>(m.UseBlockIndex) < m.WaveDatas.size()) {
        for (const auto& wave : m.WaveDatas[static_cast<std::size_t>(m.UseBlockIndex)]) {
            for (const Block& b : wave) b.value.at(0);
            covered += wave.size();
        }
    }
    // Fixed blocks count only when there are no loose ones. With the base map this gives 2
    // playable and 1 covered, so DefaultWaveCount must be at least 1.
    const std::size_t playable = loose > 0 ? loose : cutting.size();
    if (playable > covered) {
        ASSERT_GE(m.DefaultWaveCount, 1);
    }
}

struct Outcome {
    int accepted = 0;
    int rejected = 0;
};

// Reads one text and, if it is accepted, uses the map and cuts it anew. A MapDataError is the
// expected refusal, while any other exception, such as out_of_range from at(), fails the test and
// prints the text that caused it. The more specific handler must come first, since MapDataError
// also derives from std::exception.
void Feed(const std::string& text, Outcome& outcome) {
    try {
        MapData m = MapData::FromJson(text);
        ++outcome.accepted;
        UseLikeTheGame(m);
        ShapeBlockCreator::GetBlock(m, 2, 4, 1u);
    } catch (const MapDataError&) {
        ++outcome.rejected;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected " << e.what() << " for: " << text;
    }
}

TEST(MapRobustnessTest, DamagedBytesAreRejectedOrSafe) {
    const std::string base = ValidMapText();
    // Mostly characters that mean something in JSON, including the letters of true, false and
    // null, so that a fair share of the edits still parses and reaches the deeper checks.
    const std::string alphabet = "{}[],:\"0123456789-.eE tnulfarsX";
    // A fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 rng(7);
    // Needs n of at least 1, because n - 1 would wrap around for 0. The edit loop therefore stops
    // once the text is empty.
    auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    Outcome outcome;
    for (int i = 0; i < 3000; ++i) {
        std::string text = base;
        const int edits = 1 + static_cast<int>(below(3));
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = below(text.size());
            switch (below(4)) {
                case 0:
                    text[at] = alphabet[below(alphabet.size())];
                    break;
                case 1:
                    text.erase(at, 1 + below(3));
                    break;
                case 2:
                    text.insert(at, 1, alphabet[below(alphabet.size())]);
                    break;
                default:
                    // Truncates the text, possibly to nothing, like a file that was only partly
                    // written.
                    text.resize(at);
                    break;
            }
        }
        Feed(text, outcome);
    }
    // Both outcomes must occur; otherwise the run would have tried only one of the two promises.
    EXPECT_GT(outcome.accepted, 0);
    EXPECT_GT(outcome.rejected, 0);
}

// Gathers a pointer to every value below the node, parents before children and without the root
// itself. The pointers hold only until the tree is changed.
void CollectNodes(json& node, std::vector<json*>& out) {
    if (node.is_object()) {
        for (auto& [key, value] : node.items()) {
            out.push_back(&value);
            CollectNodes(value, out);
        }
    } else if (node.is_array()) {
        for (json& value : node) {
            out.push_back(&value);
            CollectNodes(value, out);
        }
    }
}

TEST(MapRobustnessTest, OddValuesAnywhereAreRejectedOrSafe) {
    const json base = json::parse(ValidMapText());
    // Covers each JSON type and the values at the edges of the rules: 21 and 22 around the board
    // size, the first integers outside the int range, and a vector with a coordinate that is not
    // finite.
    const std::vector<json> odd{nullptr,
                                true,
                                "x",
                                -1,
                                0,
                                1,
                                21,
                                22,
                                2147483648u,
                                -2147483649LL,
                                1.5,
                                1e300,
                                json::array(),
                                json::object(),
                                json::array({json::array()}),
                                json{{"X", 1}},
                                "(1, 2, 3)",
                                "(nan, 0, 0)"};
    std::mt19937 rng(11);
    Outcome outcome;
    for (int i = 0; i < 2000; ++i) {
        // The copy must be made before collecting, since the pointers lead into this document.
        // Only one value is replaced per round, because overwriting an array or object destroys
        // the children that other pointers still name.
        json doc = base;
        std::vector<json*> nodes;
        CollectNodes(doc, nodes);
        json* target = nodes[std::uniform_int_distribution<std::size_t>(0, nodes.size() - 1)(rng)];
        *target = odd[std::uniform_int_distribution<std::size_t>(0, odd.size() - 1)(rng)];
        Feed(doc.dump(), outcome);
    }
    EXPECT_GT(outcome.accepted, 0);
    EXPECT_GT(outcome.rejected, 0);
}

}  // namespace
