// Fair placement: a block dropped on free picture cells of its own colours that are not its home is
// placed there when the blocks left can still fill the rest of the picture; the homes follow. The
// solver on small pictures first, then drops driven through the engine's input queue on level 3 ("A":
// two identical light-blue 1 x 2 blocks in its first wave, a four-cell block with a second fitting
// place in its second).
#include <gtest/gtest.h>

#include <algorithm>

#include "board/fair_placement.h"
#include "board/placement_solver.h"
#include "board_test_support.h"
#include "input/touch_manager.h"
#include "support/placement_picture.h"

using namespace cubefill;
using namespace board_test;

namespace {

using Solver = PlacementSolver;

using test_support::Picture;

}  // namespace

TEST(PlacementSolverTest, DecidesDropsByColoursAndWhetherTheRestCanBeFilled) {
    // One row of four cells of one colour, then a fifth of another: a domino, two singles, a single.
    const Solver::Problem strip = Picture({"11112"}, {{{0, 0}, {1, 0}}, {{2, 0}}, {{3, 0}}, {{4, 0}}});
    struct Case {
        const char* what;
        size_t moving;
        Point shift;
        Solver::Verdict verdict;
        std::vector<std::vector<Point>> homes;  // with Accepted
        bool twin;
    };
    const std::vector<Case> cases = {
        {"its own home",
         1,
         {0, 0},
         Solver::Verdict::Accepted,
         {{{0, 0}, {1, 0}}, {{2, 0}}, {{3, 0}}, {{4, 0}}},
         false},
        {"an identical block's home: the two swap",
         1,
         {1, 0},
         Solver::Verdict::Accepted,
         {{{0, 0}, {1, 0}}, {{3, 0}}, {{2, 0}}, {{4, 0}}},
         true},
        {"the domino's end: the domino moves over",
         1,
         {-2, 0},
         Solver::Verdict::Accepted,
         {{{1, 0}, {2, 0}}, {{0, 0}}, {{3, 0}}, {{4, 0}}},
         false},
        {"another colour", 1, {2, 0}, Solver::Verdict::Refused, {}, false},
        {"off the picture", 2, {2, 0}, Solver::Verdict::Refused, {}, false},
        {"domino one cell on: the singles take its cells",
         0,
         {1, 0},
         Solver::Verdict::Accepted,
         {{{1, 0}, {2, 0}}, {{0, 0}}, {{3, 0}}, {{4, 0}}},
         false},
    };
    // Three cells and a fourth of another colour: a single moved next to the domino leaves it no room.
    const Solver::Problem shorter = Picture({"1112"}, {{{0, 0}, {1, 0}}, {{2, 0}}, {{3, 0}}});
    EXPECT_EQ(Solver::Decide(shorter, 1, {-1, 0}).verdict, Solver::Verdict::Refused);
    EXPECT_EQ(Solver::Decide(shorter, 1, {0, 0}).verdict, Solver::Verdict::Accepted);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Solver::Result r = Solver::Decide(strip, c.moving, c.shift);
        EXPECT_EQ(r.verdict, c.verdict);
        EXPECT_EQ(r.twinSwap, c.twin);
        if (c.verdict == Solver::Verdict::Accepted) {
            ASSERT_EQ(r.homes.size(), c.homes.size());
            for (size_t i = 0; i < c.homes.size(); ++i) EXPECT_EQ(r.homes[i], c.homes[i]) << "piece " << i;
        }
    }
}

TEST(PlacementSolverTest, RunningOutOfWorkIsNeitherYesNorNo) {
    // A 2 x 2 square of one colour: a domino below, two singles above. A single dropped below moves
    // the domino up, which takes a search.
    const Solver::Problem square = Picture({"11", "11"}, {{{0, 0}, {1, 0}}, {{0, 1}}, {{1, 1}}});
    const Solver::Result solved = Solver::Decide(square, 1, {0, -1});
    EXPECT_EQ(solved.verdict, Solver::Verdict::Accepted);
    EXPECT_EQ(solved.homes, (std::vector<std::vector<Point>>{{{0, 1}, {1, 1}}, {{0, 0}}, {{1, 0}}}));
    EXPECT_GT(solved.work, 0);
    const Solver::Result starved = Solver::Decide(square, 1, {0, -1}, solved.work - 1);
    EXPECT_EQ(starved.verdict, Solver::Verdict::BudgetExhausted);
    EXPECT_TRUE(starved.homes.empty());
    // A problem the board cannot hold (overlapping homes) is left to the home rule too.
    const Solver::Problem overlapping = Picture({"11"}, {{{0, 0}, {1, 0}}, {{1, 0}}});
    EXPECT_EQ(Solver::Decide(overlapping, 1, {-1, 0}).verdict, Solver::Verdict::BudgetExhausted);
}

TEST(PlacementSolverTest, MatchingShiftsAreEveryPlaceOfTheBlocksColours) {
    const Solver::Problem strip = Picture({"11112"}, {{{0, 0}, {1, 0}}, {{2, 0}}, {{3, 0}}, {{4, 0}}});
    EXPECT_EQ(Solver::MatchingShifts(strip, 0), (std::vector<Point>{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(Solver::MatchingShifts(strip, 3), (std::vector<Point>{{0, 0}}));
}

// Level 3 through the input path.
class FairPlacementTest : public BoardFixture {
  protected:
    void Start(bool strict) {
        PlayerData player;
        player.strictPlacement = strict;
        StartLevel(3, 1080, 1920, &player);
        ASSERT_EQ(Board()->CurrentBlockItems.size(), 2u);
    }
    // The wave block whose cells as the map cut them start at `first`.
    BlockItem* Block(const Point& first) const {
        for (BlockItem* item : Board()->CurrentBlockItems)
            if (item->MapBlock.value.front() == first) return item;
        return nullptr;
    }
    int Errors() const { return GameRoot::Instance()->GetPlayerData().ErrorCount; }
    // Drags the block so its cells land shifted by `shift` from its current home.
    void DropShifted(BlockItem* item, const Point& shift) {
        const Point& home = item->ThisBlock.value.front();
        ASSERT_TRUE(DragFirstCubeTo(item, Point(home.X() + shift.X(), home.Y() + shift.Y())));
    }
    // Plays every dealt block home until the level is complete.
    void PlayRestHome() {
        GameRoot* root = GameRoot::Instance();
        for (int guard = 0; guard < 20 && root->GetPlayerData().levelOnceCompleteId < 3; ++guard) {
            RunUntil(
                [&] {
                    return !Board()->CurrentBlockItems.empty() ||
                           root->GetPlayerData().levelOnceCompleteId >= 3;
                },
                240);
            Frames(31);
            const std::vector<BlockItem*> wave = Board()->CurrentBlockItems;
            for (BlockItem* item : wave)
                if (!item->IsFixed()) {
                    ASSERT_TRUE(SteerHome(item));
                    ASSERT_TRUE(item->IsFixed()) << "a block dropped on its home was not placed";
                }
            Frames(31);
        }
        EXPECT_GE(root->GetPlayerData().levelOnceCompleteId, 3) << "the level completes";
    }
};

class FairPlacementTwinTest : public FairPlacementTest, public testing::WithParamInterface<int> {};

TEST_P(FairPlacementTwinTest, EachTwinIsPlacedOnTheOthersHome) {
    // The two light-blue 1 x 2 blocks, (0,0)-(1,0) and (1,1)-(0,1): their cells run in opposite orders.
    const Point firsts[2] = {{0, 0}, {1, 1}};
    const int which = GetParam();
    Start(false);
    BlockItem* moving = Block(firsts[which]);
    BlockItem* twin = Block(firsts[1 - which]);
    ASSERT_NE(moving, nullptr);
    ASSERT_NE(twin, nullptr);
    const std::vector<Point> movingHome = moving->ThisBlock.value;
    const Vector3 twinTarget = twin->targetPos;
    // The moving block's first cube on the twin's row.
    const Point firstCubeCell(movingHome.front().X(), twin->ThisBlock.value.front().Y());
    ASSERT_TRUE(DragFirstCubeTo(moving, firstCubeCell));
    EXPECT_TRUE(moving->IsFixed()) << "placed on its twin's cells";
    EXPECT_EQ(Errors(), 0);
    EXPECT_EQ(moving->ThisBlock.value.front(), firstCubeCell);
    EXPECT_NEAR(glm::distance(moving->targetPos, twinTarget), 0.0f, 1e-4f);
    std::vector<Point> a = twin->ThisBlock.value, b = movingHome;
    const auto order = [](const Point& p, const Point& q) { return p.GetHashCode() < q.GetHashCode(); };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    EXPECT_EQ(a, b) << "the twin's home is the moving block's old one";
    Frames(31);
    // The twin goes to the cells left, and the level goes on to its end.
    ASSERT_TRUE(SteerHome(twin));
    EXPECT_TRUE(twin->IsFixed());
    PlayRestHome();
    EXPECT_EQ(Errors(), 0);
}
INSTANTIATE_TEST_SUITE_P(BothTwins, FairPlacementTwinTest, testing::Values(0, 1));

struct DropCase {
    const char* what;
    bool strict;
    Point firstCubeCell;  // of the bottom twin, (0,0)-(1,0), home (0,0)
    bool placed;
    int errors;
};
std::ostream& operator<<(std::ostream& out, const DropCase& c) {
    return out << c.what;
}

class FairPlacementDropTest : public FairPlacementTest, public testing::WithParamInterface<DropCase> {};

TEST_P(FairPlacementDropTest, DropOfTheBottomTwin) {
    const DropCase& c = GetParam();
    Start(c.strict);
    BlockItem* item = Block({0, 0});
    ASSERT_NE(item, nullptr);
    const Vector3 tray = item->GetNode()->Position();
    EventCount guide(events::ShowGuide_2);
    ASSERT_TRUE(DragFirstCubeTo(item, c.firstCubeCell));
    EXPECT_EQ(item->IsFixed(), c.placed);
    EXPECT_EQ(Errors(), c.errors);
    EXPECT_EQ(Stat("Level_Error", 3), c.errors);
    if (!c.placed) {
        EXPECT_EQ(item->ThisBlock.value.front(), Point(0, 0)) << "a refused drop moves no home";
        Frames(40);
        EXPECT_TRUE(item->isClick);
        EXPECT_NEAR(glm::distance(item->GetNode()->Position(), tray), 0.0f, 1e-3f) << "back in the tray";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Level3, FairPlacementDropTest,
    testing::Values(DropCase{"home", false, {0, 0}, true, 0},
                    // (0,2)-(1,2) match its colour, but the blocks left cannot fill the gap below them.
                    DropCase{"matching cells that leave the rest unsolvable", false, {0, 2}, false, 1},
                    DropCase{"strict: home", true, {0, 0}, true, 0},
                    DropCase{"strict: its twin's home", true, {0, 1}, false, 1},
                    DropCase{"strict: unsolvable rest", true, {0, 2}, false, 1}));

TEST_F(FairPlacementTest, ABlockPlacedOnOtherMatchingCellsMovesTheHomesAndTheLevelStillCompletes) {
    Start(false);
    // Wave 0 home, then wave 1: the four-cell block (4,0),(3,0),(3,1),(4,1) fits three rows up as well.
    for (BlockItem* item : std::vector<BlockItem*>(Board()->CurrentBlockItems)) ASSERT_TRUE(SteerHome(item));
    ASSERT_TRUE(RunUntil([&] { return Block({4, 0}) != nullptr; }, 240));
    Frames(31);
    BlockItem* item = Block({4, 0});
    const size_t open = FairPlacement::OpenBlocks(*Board()).size();
    std::vector<std::vector<Point>> before;
    for (BlockItem* b : FairPlacement::OpenBlocks(*Board())) before.push_back(b->ThisBlock.value);
    DropShifted(item, {0, 3});
    EXPECT_TRUE(item->IsFixed());
    EXPECT_EQ(item->ThisBlock.value, (std::vector<Point>{{4, 3}, {3, 3}, {3, 4}, {4, 4}}));
    EXPECT_NEAR(glm::distance(item->targetPos, item->GetNode()->Position() - Vector3(0, 0.1f, 0)), 0.0f,
                1e-3f);
    EXPECT_EQ(Errors(), 0);
    // The blocks left cover the cells left exactly: some of them moved.
    const std::vector<BlockItem*> rest = FairPlacement::OpenBlocks(*Board());
    EXPECT_EQ(rest.size(), open - 1);
    std::vector<Point> covered;
    int moved = 0;
    for (BlockItem* b : rest) {
        covered.insert(covered.end(), b->ThisBlock.value.begin(), b->ThisBlock.value.end());
        moved += b->ThisBlock.value != b->MapBlock.value;
        for (const Point& p : b->ThisBlock.value)
            EXPECT_EQ(Board()->CellMaterialName(p),
                      Board()->CellMaterialName(
                          b->MapBlock.value[static_cast<size_t>(&p - b->ThisBlock.value.data())]));
    }
    EXPECT_GT(moved, 0);
    for (const Point& p : item->ThisBlock.value) EXPECT_FALSE(Contains(covered, p));
    std::sort(covered.begin(), covered.end(),
              [](const Point& a, const Point& b) { return a.GetHashCode() < b.GetHashCode(); });
    EXPECT_EQ(std::adjacent_find(covered.begin(), covered.end()), covered.end()) << "no cell twice";
    Frames(31);
    PlayRestHome();
    EXPECT_EQ(Errors(), 0);
}
