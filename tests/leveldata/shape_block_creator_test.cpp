/*
 * Checks how a picture is cut into blocks of edge-connected cells within size bounds. One group of
 * tests runs many seeds over several shapes and hands each result to a validator that works out
 * the islands of the picture on its own. Another group replaces the random source with scripted
 * draws, so that the exact cells, their order and the number of draws are fixed. The remaining
 * tests cover repeatability by seed, maps without picture cells, and rejected arguments. Changing
 * the order or the ranges of draws in the creator breaks the scripted tests even when the cuts
 * stay valid.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "leveldata/shape_block_creator.h"
#include "test_maps.h"

using namespace cubefill;

namespace {

using Cells = std::vector<Point>;

// Reduces blocks to their cell lists so that whole cuts compare with ==; the order of blocks and
// of cells within a block both count.
std::vector<Cells> CellsOf(const std::vector<Block>& blocks) {
    std::vector<Cells> out;
    for (const Block& b : blocks) out.push_back(b.value);
    return out;
}

// Distance 1 along the axes: diagonal neighbours give 2 and a cell with itself gives 0, so neither
// is adjacent.
bool Adjacent(const Point& a, const Point& b) {
    return std::abs(a.X() - b.X()) + std::abs(a.Y() - b.Y()) == 1;
}

// Flood fill over the given cells; true when all of them are reached from the first.
bool EdgeConnected(const Cells& cells) {
    // An empty block is reported as not connected, so IsValidCut turns it down before it reads the
    // block's front cell.
    if (cells.empty()) return false;
    std::vector<bool> reached(cells.size(), false);
    std::vector<std::size_t> stack{0};
    // Cells are marked when pushed, not when popped, so each index enters the stack at most once.
    reached[0] = true;
    while (!stack.empty()) {
        std::size_t i = stack.back();
        stack.pop_back();
        for (std::size_t j = 0; j < cells.size(); ++j) {
            if (!reached[j] && Adjacent(cells[i], cells[j])) {
                reached[j] = true;
                stack.push_back(j);
            }
        }
    }
    return std::find(reached.begin(), reached.end(), false) == reached.end();
}

// Island number of every picture cell (edge-connected components of the picture).
std::unordered_map<Point, int> Islands(const MapData& m) {
    // Maps each picture cell to its island number, so the size of the map is the number of picture
    // cells, not of islands. At the border the fill asks for cells such as x = -1 or x = Width and
    // relies on CellValue giving 0 there.
    std::unordered_map<Point, int> island;
    int next = 0;
    for (int x = 0; x < m.Width; ++x) {
        for (int y = 0; y < m.Height; ++y) {
            if (m.CellValue(x, y) == 0 || island.count(Point(x, y))) continue;
            std::vector<Point> stack{Point(x, y)};
            // The start cell is numbered before the fill begins, otherwise a neighbour would find
            // it unnumbered and push it again.
            island[Point(x, y)] = next;
            while (!stack.empty()) {
                Point p = stack.back();
                stack.pop_back();
                const Point around[4] = {
                    {p.X() + 1, p.Y()}, {p.X() - 1, p.Y()}, {p.X(), p.Y() + 1}, {p.X(), p.Y() - 1}};
                for (const Point& n : around) {
                    if (m.CellValue(n.X(), n.Y()) != 0 && !island.count(n)) {
                        island[n] = next;
                        stack.push_back(n);
                    }
                }
            }
            // One number per completed fill, so islands are numbered from 0 in column order.
            ++next;
        }
    }
    return island;
}

// What every cut promises: each picture cell in exactly one block, blocks edge-connected and sorted by
// size, a block below min only when it is a whole island, and no block above max when nothing merges.
::testing::AssertionResult IsValidCut(const MapData& m, const std::vector<Block>& blocks, int min, int max) {
    // The expected islands come from the map alone, so an error in the cut cannot hide itself
    // here.
    const auto island = Islands(m);
    std::unordered_map<int, int> islandSize;
    for (const auto& [cell, id] : island) ++islandSize[id];
    std::unordered_set<Point> seen;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        const std::string where = "block " + std::to_string(i) + " of " + std::to_string(blocks.size());
        if (!b.IsFixed) return ::testing::AssertionFailure() << where << " is loose";
        if (!EdgeConnected(b.value))
            return ::testing::AssertionFailure() << where << " is not edge-connected";
        for (const Point& p : b.value) {
            if (!island.count(p))
                return ::testing::AssertionFailure() << where << " holds " << p << ", not a picture cell";
            // insert reports false when the cell was already there, which catches a cell shared by
            // two blocks as well as one repeated inside a block.
            if (!seen.insert(p).second) return ::testing::AssertionFailure() << p << " is in two blocks";
        }
        if (i > 0 && blocks[i - 1].Count() > b.Count())
            return ::testing::AssertionFailure() << where << " is smaller than the one before it";
        // The front cell stands for the whole block, because connectedness was checked above and
        // so all its cells lie on one island. The at() call finds its key, as each cell was just
        // looked up in the map.
        if (b.Count() < min && b.Count() != islandSize[island.at(b.value.front())])
            return ::testing::AssertionFailure() << where << " has " << b.Count() << " cells, fewer than "
                                                 << min << ", and is not a whole island";
        // With min at 1 or less no block is too small, so nothing merges and max holds strictly.
        // With a larger min, a merge may exceed it: the strip cut with min 3 and max 3 further
        // down ends as one block of 4.
        if (min <= 1 && b.Count() > max)
            return ::testing::AssertionFailure()
                   << where << " has " << b.Count() << " cells, more than " << max;
    }
    // Each seen cell is known to be a picture cell, so equal sizes mean the two sets are the same.
    if (seen.size() != island.size())
        return ::testing::AssertionFailure()
               << seen.size() << " of " << island.size() << " picture cells covered";
    return ::testing::AssertionSuccess();
}

// A named picture; the name becomes part of the test name, so it must keep to letters, digits and
// underscores.
struct Shape {
    const char* name;
    std::vector<std::string> rows;
};

// Tests pick shapes by position: 0 is the full board, 2 the one with holes, 4 the one with gaps.
// Inserting or reordering entries changes what those tests and the index ranges below cover. The
// function-local static is built on first use, so it is ready whenever the test names are
// generated.
const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes{
        {"FullBoard", std::vector<std::string>(21, std::string(21, '#'))},
        {"LShape", {"1....", "1....", "2....", "2....", "12345"}},
        {"Holes", {"#######", "#.#.#.#", "#######", "#.###.#", "#######"}},
        {"SingleCell", {"#"}},
        {"Gaps", {"#.##..#", "#.....#", "..###..", "#......", "##.#.##"}},
        {"Checker", {"#.#.#", ".#.#.", "#.#.#"}},
        {"Pair", {"##"}},
    };
    return shapes;
}

// The parameter is an index into Shapes() paired with the min and max block size.
class ShapeCutTest : public ::testing::TestWithParam<std::tuple<std::size_t, std::pair<int, int>>> {};

TEST_P(ShapeCutTest, EveryCutCoversThePictureWithConnectedBlocks) {
    const Shape& shape = Shapes()[std::get<0>(GetParam())];
    const auto [min, max] = std::get<1>(GetParam());
    const MapData m = testmaps::FromPicture(shape.rows);
    // Seeds are fixed, so a failure can be repeated from the seed in its message.
    for (uint32_t seed = 0; seed < 200; ++seed) {
        auto blocks = ShapeBlockCreator::GetBlock(m, min, max, seed);
        ASSERT_TRUE(IsValidCut(m, blocks, min, max)) << shape.name << " seed " << seed;
    }
}

// Gives names such as LShape_3_5. Parameter names must be unique within a suite, and a negative
// bound would put a forbidden minus sign into them.
std::string CutName(const ::testing::TestParamInfo<ShapeCutTest::ParamType>& info) {
    const auto bounds = std::get<1>(info.param);
    return std::string(Shapes()[std::get<0>(info.param)].name) + "_" + std::to_string(bounds.first) + "_" +
           std::to_string(bounds.second);
}

// Index 0 is the full board, the costly one: fewer bounds there.
INSTANTIATE_TEST_SUITE_P(
    SmallShapes, ShapeCutTest,
    ::testing::Combine(::testing::Range<std::size_t>(1, 7),
                       ::testing::Values(std::pair{1, 1}, std::pair{1, 4}, std::pair{2, 4}, std::pair{3, 5},
                                         std::pair{4, 4}, std::pair{3, 2}, std::pair{0, 3})),
    CutName);
// Three pairs of bounds at 200 seeds each make 600 cuts of 21 * 21 = 441 cells.
INSTANTIATE_TEST_SUITE_P(FullBoard, ShapeCutTest,
                         ::testing::Combine(::testing::Values<std::size_t>(0),
                                            ::testing::Values(std::pair{1, 4}, std::pair{3, 5},
                                                              std::pair{3, 2})),
                         CutName);

TEST(ShapeBlockCreatorTest, OneCellBlocksNeedNoMerging) {
    const MapData m = testmaps::FromPicture(Shapes()[2].rows);
    for (uint32_t seed = 0; seed < 50; ++seed) {
        auto blocks = ShapeBlockCreator::GetBlock(m, 1, 1, seed);
        // Islands has one entry per picture cell, so this expects one block for each of the 30
        // cells of the picture.
        ASSERT_EQ(blocks.size(), Islands(m).size());
        for (const Block& b : blocks) ASSERT_EQ(b.Count(), 1);
    }
}

// Whichever cell is drawn first, its only neighbour is the other one, so no seed can leave two
// single blocks.
TEST(ShapeBlockCreatorTest, APairWithMinAndMaxTwoIsAlwaysOneBlock) {
    const MapData m = testmaps::FromPicture({"##"});
    for (uint32_t seed = 0; seed < 200; ++seed) {
        auto blocks = ShapeBlockCreator::GetBlock(m, 2, 2, seed);
        ASSERT_EQ(blocks.size(), 1u) << "seed " << seed;
        ASSERT_EQ(blocks[0].Count(), 2);
    }
}

TEST(ShapeBlockCreatorTest, AnIsolatedCellStaysAOneCellBlock) {
    const MapData m = testmaps::FromPicture({"#.###"});
    for (uint32_t seed = 0; seed < 50; ++seed) {
        auto blocks = ShapeBlockCreator::GetBlock(m, 3, 3, seed);
        ASSERT_EQ(blocks.size(), 2u) << "seed " << seed;
        // Blocks are sorted by size, so the lone cell at column 0 comes before the block of three.
        EXPECT_EQ(blocks[0].value, (Cells{{0, 0}}));
        std::vector<int> columns;
        for (const Point& p : blocks[1].value) columns.push_back(p.X());
        // The order of cells depends on the draws, only the set of columns is fixed, hence the
        // sort.
        std::sort(columns.begin(), columns.end());
        EXPECT_EQ(columns, (std::vector<int>{2, 3, 4}));
    }
}

TEST(ShapeBlockCreatorTest, AMapWithoutPictureCellsGivesNoBlocks) {
    EXPECT_TRUE(ShapeBlockCreator::GetBlock(testmaps::FromPicture({"...", "..."}), 2, 4, 1u).empty());
    // A default-constructed map must pass the map checks too and simply yield nothing.
    EXPECT_TRUE(ShapeBlockCreator::GetBlock(MapData(), 2, 4, 1u).empty());
    MapData shortTable = testmaps::FromPicture({"###"});
    shortTable.Table.clear();  // missing values are empty cells
    EXPECT_TRUE(ShapeBlockCreator::GetBlock(shortTable, 2, 4, 1u).empty());
}

TEST(ShapeBlockCreatorTest, EveryNonZeroValueIsAPictureCell) {
    MapData m = testmaps::FromPicture({".."});
    // The table is indexed x * Height + y; with Height 1 the value -1 belongs to (0, 0) and the 0
    // to (1, 0).
    m.Table = {-1, 0};
    EXPECT_EQ(CellsOf(ShapeBlockCreator::GetBlock(m, 1, 1, 3u)), (std::vector<Cells>{{{0, 0}}}));
}

TEST(ShapeBlockCreatorTest, ASeedGivesTheSameCutEveryTime) {
    const MapData m = testmaps::FromPicture(Shapes()[0].rows);
    const auto first = CellsOf(ShapeBlockCreator::GetBlock(m, 2, 5, 42u));
    EXPECT_EQ(CellsOf(ShapeBlockCreator::GetBlock(m, 2, 5, 42u)), first);
    // A generator seeded by the caller with 42 must give the same cut as the overload taking the
    // seed 42.
    std::mt19937 rng(42u);
    EXPECT_EQ(CellsOf(ShapeBlockCreator::GetBlock(m, 2, 5, rng)), first);
    // A shared generator moves on, so the next cut differs.
    EXPECT_NE(CellsOf(ShapeBlockCreator::GetBlock(m, 2, 5, rng)), first);
    EXPECT_NE(CellsOf(ShapeBlockCreator::GetBlock(m, 2, 5, 43u)), first);
}

TEST(ShapeBlockCreatorTest, TheClockSeededCutIsValid) {
    const MapData m = testmaps::FromPicture(Shapes()[4].rows);
    // Without a seed the result cannot be predicted, so only the general rules are checked.
    EXPECT_TRUE(IsValidCut(m, ShapeBlockCreator::GetBlock(m, 2, 4), 2, 4));
}

TEST(ShapeBlockCreatorTest, RejectsBadArgumentsAndMaps) {
    const MapData m = testmaps::FromPicture({"###"});
    // Here min - 1 = 3 is above max = 2, which leaves no target size to draw.
    EXPECT_THROW(ShapeBlockCreator::GetBlock(m, 4, 2, 1u), std::invalid_argument);
    EXPECT_THROW(ShapeBlockCreator::GetBlock(m, -1, 2, 1u), std::invalid_argument);
    EXPECT_NO_THROW(ShapeBlockCreator::GetBlock(m, 3, 2, 1u));  // min - 1 == max: every target is min

    // One column more than the 21 of the full board, which the tests above accept.
    MapData wide = testmaps::FromPicture({std::string(22, '#')});
    EXPECT_THROW(ShapeBlockCreator::GetBlock(wide, 1, 2, 1u), MapDataError);
    MapData longTable = m;
    // Four values for three cells is an error, although a table that is too short is read as empty
    // cells.
    longTable.Table.push_back(1);
    EXPECT_THROW(ShapeBlockCreator::GetBlock(longTable, 1, 2, 1u), MapDataError);
    MapData negative = m;
    negative.Height = -1;
    EXPECT_THROW(ShapeBlockCreator::GetBlock(negative, 1, 2, 1u), MapDataError);

    // The upper bound of a draw is exclusive, so a source returning hi breaks its contract and
    // must be reported rather than used as an index.
    ShapeBlockCreator::RandomRange outOfRange = [](int, int hi) { return hi; };
    EXPECT_THROW(ShapeBlockCreator::GetBlock(m, 1, 2, outOfRange), std::out_of_range);
}

// Scripted draws: each call must ask for the expected range and gets the scripted value.
class Script {
  public:
    // The range the creator is expected to ask for, lo included and hi excluded, and the value it
    // gets back.
    struct Draw {
        int lo, hi, value;
    };
    explicit Script(std::vector<Draw> draws) : draws_(draws.begin(), draws.end()) {}

    ShapeBlockCreator::RandomRange Range() {
        // The lambda holds a pointer to this Script, so the object must outlive the call that uses
        // it. Keeping the state here also means that copies of the function share one queue.
        return [this](int lo, int hi) {
            ++calls_;
            if (draws_.empty()) {
                ADD_FAILURE() << "draw " << calls_ << " [" << lo << ", " << hi << ") is not in the script";
                // lo is a legal answer, so the cut can run to its end while the failure is
                // recorded.
                return lo;
            }
            Draw d = draws_.front();
            draws_.pop_front();
            EXPECT_EQ(lo, d.lo) << "draw " << calls_;
            EXPECT_EQ(hi, d.hi) << "draw " << calls_;
            return d.value;
        };
    }
    // Expected to be 0 after a cut; anything else means the creator made fewer draws than
    // scripted.
    std::size_t Left() const { return draws_.size(); }

  private:
    std::deque<Draw> draws_;
    int calls_ = 0;
};

TEST(ShapeBlockCreatorScriptTest, StartCellsAreDrawnFromTheTopRowDown) {
    // Remaining cells in set-up order: (0, 1), (1, 1), (0, 0), (1, 0). Always drawing index 0 takes them
    // in that order; target sizes are drawn from [0, 1).
    Script script({{0, 4, 0}, {0, 1, 0}, {0, 3, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}});
    auto blocks = ShapeBlockCreator::GetBlock(testmaps::FromPicture({"##", "##"}), 1, 1, script.Range());
    // All blocks have one cell, and blocks of equal size stay in the order they were made. The
    // eight draws are four pairs of start cell and target size.
    EXPECT_EQ(CellsOf(blocks), (std::vector<Cells>{{{0, 1}}, {{1, 1}}, {{0, 0}}, {{1, 0}}}));
    EXPECT_EQ(script.Left(), 0u);
}

TEST(ShapeBlockCreatorScriptTest, ABlockStopsWhenTheFirstCellTriedIsEnclosed) {
    // 4 x 1 strip, targets of 3 cells. The first block takes (0, 0) and (1, 0), then tries (0, 0) first:
    // it has no free neighbour, so the block stops at 2 cells although (2, 0) is free. The second block
    // stops the same way at (2, 0), (3, 0). Both are below min; the first merges into the second.
    Script script({{0, 4, 0},
                   {2, 3, 2},
                   {0, 1, 0},
                   {0, 1, 0},
                   {0, 2, 0},  // block (0,0) (1,0)
                   {0, 2, 0},
                   {2, 3, 2},
                   {0, 1, 0},
                   {0, 1, 0},
                   {0, 2, 1}});  // block (2,0) (3,0)
    auto blocks = ShapeBlockCreator::GetBlock(testmaps::FromPicture({"####"}), 3, 3, script.Range());
    // The absorbing block keeps its own cells first and the merged ones are appended. The result
    // has 4 cells although max is 3, since merging does not respect max.
    EXPECT_EQ(CellsOf(blocks), (std::vector<Cells>{{{2, 0}, {3, 0}, {0, 0}, {1, 0}}}));
    EXPECT_EQ(script.Left(), 0u);
}

// The size draw counts the cells beyond the start cell: [1, 5) is [min - 1, max), and drawing 4
// makes C five cells long. Later steps also try enclosed cells such as (4, 0), but only after (3,
// 0), which still has (2, 0) free. An enclosed cell ends a block only when it is the first one
// tried, so C keeps growing.
TEST(ShapeBlockCreatorScriptTest,
     TheLastTriedCellWithAFreeNeighbourDecidesAndSmallBlocksJoinTheSmallestNeighbour) {
    // 8 x 1 strip, min 2, max 5 (extra cells drawn from [1, 5)).
    Script script({
        {0, 8, 0},
        {1, 5, 1},
        {0, 1, 0},
        {0, 1, 0},  // A = (0,0) (1,0)
        {0, 6, 1},
        {1, 5, 4},  // C starts at (3,0), 4 more cells
        {0, 1, 0},
        {0, 2, 0},  // (3,0) offers (4,0), (2,0): take (4,0)
        // (3,0) offers (2,0), then (4,0) offers (5,0), which replaces it.
        {0, 2, 0},
        {0, 1, 0},
        {0, 1, 0},
        {0, 1, 0},
        {0, 3, 0},
        {0, 1, 0},
        {0, 2, 0},
        {0, 1, 0},
        {0, 1, 0},  // (2,0) replaced by (6,0)
        {0, 4, 0},
        {0, 1, 0},
        {0, 3, 0},
        {0, 2, 0},
        {0, 1, 0},
        {0, 1, 0},  // (2,0) replaced by (7,0)
        {0, 1, 0},
        {1, 5, 1},
        {0, 1, 0},  // B = (2,0), enclosed
    });
    auto blocks = ShapeBlockCreator::GetBlock(testmaps::FromPicture({"########"}), 2, 5, script.Range());
    // B touches C first and A second; it joins A, the smaller one.
    EXPECT_EQ(CellsOf(blocks),
              (std::vector<Cells>{{{0, 0}, {1, 0}, {2, 0}}, {{3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}}));
    EXPECT_EQ(script.Left(), 0u);
}

}  // namespace
