/*
 * Pins down the small value types of the level data: a grid point, a list that removes by value, a
 * block of points and the ordering of blocks. Point text and hashes run as parameterized cases,
 * each row holding the coordinates and both expected results. Block tests build their input with a
 * helper that makes blocks of a chosen size, since the comparer looks only at the number of cells.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "leveldata/block.h"
#include "leveldata/point.h"
#include "leveldata/point_list.h"

using namespace cubefill;

namespace {

// One row of the point table: the input coordinates, then the text and the signed 32-bit hash
// expected for them.
struct PointCase {
    int x, y;
    const char* text;
    int hash;
};

// (-1, 20) reads XMinus1Y20.
std::string PointName(const PointCase& c) {
    // gtest names may not hold a minus sign, hence the word. Widening to long long before negating
    // keeps INT_MIN from overflowing.
    auto number = [](int v) {
        return v < 0 ? "Minus" + std::to_string(-static_cast<long long>(v)) : std::to_string(v);
    };
    return "X" + number(c.x) + "Y" + number(c.y);
}
// gtest finds this by argument-dependent lookup and prints the readable name instead of the raw
// bytes of the struct.
void PrintTo(const PointCase& c, std::ostream* os) {
    *os << PointName(c);
}

class PointFormTest : public ::testing::TestWithParam<PointCase> {};

// The hash is x * 1000 + y in wrapping 32-bit arithmetic: (-5, 20) gives -5000 + 20 = -4980.
TEST_P(PointFormTest, TextAndHashFollowTheCoordinates) {
    const PointCase& c = GetParam();
    Point p(c.x, c.y);
    EXPECT_EQ(p.ToString(), c.text);
    EXPECT_EQ(p.GetHashCode(), c.hash);
    // Going through uint32_t keeps a negative hash from being sign-extended into a 64-bit size_t:
    // -1001 must become 4294966295.
    EXPECT_EQ(std::hash<Point>()(p), static_cast<std::size_t>(static_cast<uint32_t>(c.hash)));
    EXPECT_EQ(p.GetValue(), (std::array<int, 2>{c.x, c.y}));
}

// The last rows wrap around in 32 bits; computed by hand (INT_MAX * 1000 = -1000 mod 2^32).
INSTANTIATE_TEST_SUITE_P(Points, PointFormTest,
                         ::testing::Values(PointCase{3, 7, "(3, 7)", 3007}, PointCase{0, 0, "(0, 0)", 0},
                                           PointCase{-1, -1, "(-1, -1)", -1001},
                                           PointCase{20, 13, "(20, 13)", 20013},
                                           PointCase{-5, 20, "(-5, 20)", -4980},
                                           PointCase{INT_MAX, 0, "(2147483647, 0)", -1000},
                                           PointCase{INT_MAX, 7, "(2147483647, 7)", -993}),
                         [](const testing::TestParamInfo<PointCase>& info) { return PointName(info.param); });

TEST(PointTest, EqualityComparesBothCoordinates) {
    Point p(3, 7);
    EXPECT_TRUE(p == Point(3, 7));
    EXPECT_TRUE(p.Equals(Point(3, 7)));
    EXPECT_FALSE(p != Point(3, 7));
    EXPECT_TRUE(p != Point(7, 3));
    EXPECT_FALSE(p.Equals(Point(7, 3)));
    EXPECT_FALSE(p == Point(3, 8));
    EXPECT_FALSE(p == Point(4, 7));
}

TEST(PointTest, DefaultCopyAndProperties) {
    EXPECT_EQ(Point(), Point(0, 0));
    Point p(3, 7);
    Point copy(p);
    // Changing the copy must leave the source point alone, which the next check on p confirms.
    copy.SetX(9);
    copy.SetY(-2);
    EXPECT_EQ(p, Point(3, 7));
    EXPECT_EQ(copy.X(), 9);
    EXPECT_EQ(copy.Y(), -2);
}

TEST(PointTest, WorksAsAHashedKey) {
    std::unordered_set<Point> cells{{3, 7}, {7, 3}, {3, 7}, {0, 3007}};
    EXPECT_EQ(cells.size(), 3u);  // (0, 3007) shares the hash of (3, 7) but is a different key
    EXPECT_EQ(cells.count(Point(3, 7)), 1u);
    EXPECT_EQ(cells.count(Point(7, 7)), 0u);
}

TEST(PointListTest, RemoveTakesOnlyTheFirstEqualElement) {
    PointList<Point> list{{1, 1}, {3, 7}, {2, 2}, {3, 7}};
    list.Remove(Point(3, 7));
    EXPECT_EQ(list, (PointList<Point>{{1, 1}, {2, 2}, {3, 7}}));
    // The first call left the later (3, 7) in place at the end; a second call is needed to take it
    // out.
    list.Remove(Point(3, 7));
    EXPECT_EQ(list, (PointList<Point>{{1, 1}, {2, 2}}));
}

TEST(PointListTest, RemoveOfAMissingItemChangesNothing) {
    PointList<Point> list{{1, 1}, {2, 2}};
    list.Remove(Point(1, 2));
    EXPECT_EQ(list, (PointList<Point>{{1, 1}, {2, 2}}));
    PointList<Point> empty;
    // Removing from an empty list must be harmless as well.
    empty.Remove(Point(0, 0));
    EXPECT_TRUE(empty.empty());
}

// Cells run along row 0 from (0, 0) to (n - 1, 0); n = 0 gives a block without cells.
Block BlockOfSize(int n) {
    Block b;
    for (int i = 0; i < n; ++i) b.AddPoint(Point(i, 0));
    return b;
}

TEST(BlockTest, DefaultsAndPointAccess) {
    Block b;
    EXPECT_TRUE(b.IsFixed);
    EXPECT_EQ(b.Count(), 0);
    b.AddPoint(Point(2, 5));
    b.AddPoint(Point(2, 6));
    EXPECT_EQ(b.Count(), 2);
    // GetAllPoint hands out the block's own list.
    b.GetAllPoint().push_back(Point(3, 6));
    EXPECT_EQ(b.Count(), 3);
    EXPECT_EQ(b.value, (std::vector<Point>{{2, 5}, {2, 6}, {3, 6}}));
}

TEST(BlockComparerTest, SortsBlocksByCellCountFewestFirst) {
    std::vector<Block> blocks{BlockOfSize(4), BlockOfSize(1), BlockOfSize(3)};
    // The comparer object serves as a strict less-than for std::sort, here on Block values and
    // further down on pointers that may be null.
    std::sort(blocks.begin(), blocks.end(), BlockComparer());
    std::vector<int> sizes;
    for (const Block& b : blocks) sizes.push_back(b.Count());
    EXPECT_EQ(sizes, (std::vector<int>{1, 3, 4}));
}

TEST(BlockComparerTest, AbsentBlocksComeFirst) {
    Block empty = BlockOfSize(0);
    Block two = BlockOfSize(2);
    Block otherTwo = BlockOfSize(2);
    EXPECT_EQ(BlockComparer::Compare(nullptr, nullptr), 0);
    EXPECT_LT(BlockComparer::Compare(nullptr, &empty), 0);
    EXPECT_GT(BlockComparer::Compare(&empty, nullptr), 0);
    EXPECT_LT(BlockComparer::Compare(empty, two), 0);
    EXPECT_GT(BlockComparer::Compare(two, empty), 0);
    // Two different blocks of equal size compare as 0, so the order says nothing about which cells
    // they hold.
    EXPECT_EQ(BlockComparer::Compare(two, otherTwo), 0);

    std::vector<const Block*> list{&two, nullptr, &empty};
    std::sort(list.begin(), list.end(), BlockComparer());
    // Compares addresses, so it proves which block landed where: null first, then the block with
    // no cells, then the one with two.
    EXPECT_EQ(list, (std::vector<const Block*>{nullptr, &empty, &two}));
}

}  // namespace
