// The bot's bounded look for another place for a block: the first place in scan order the solver
// accepts, asked within a cap on places and on search steps, and a place it finds is one the drop's own
// decision accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/placement_solver.h"
#include "game/autoplay_places.h"
#include "support/placement_picture.h"

using namespace cubefill;

namespace {

using Solver = PlacementSolver;

using test_support::Picture;

// A 6 x 6 square of one colour with two opposite corners cut off, tiled by dominoes and two single cells
// on cells of one parity (chessboard colouring: x + y even). A single moved to a cell of the other
// parity leaves the dominoes a region with one more even than odd cell, which no tiling fills; the search
// proves that only after a long hunt. A single moved to a cell of its own parity is taken.
Solver::Problem Probe() {
    std::vector<std::string> rows(6, "111111");
    rows[0][0] = '.';  // (0, 5)
    rows[5][5] = '.';  // (5, 0)
    std::vector<std::vector<Point>> pieces;
    pieces.push_back({{0, 0}});
    pieces.push_back({{5, 5}});
    // Rows 0 and 5 hold a single and two dominoes; rows 1..4 three dominoes each.
    pieces.push_back({{1, 0}, {2, 0}});
    pieces.push_back({{3, 0}, {4, 0}});
    pieces.push_back({{1, 5}, {2, 5}});
    pieces.push_back({{3, 5}, {4, 5}});
    for (int y = 1; y < 5; ++y)
        for (int x = 0; x < 6; x += 2) pieces.push_back({{x, y}, {x + 1, y}});
    return Picture(rows, pieces);
}

}  // namespace

// In scan order the single at (0, 0) is offered (1, 0) (refused after 2 steps), (2, 0) (taken after 18:
// the domino there moves over), (3, 0) (refused), (4, 0) (taken after 20), then the rows above (refused)
// and last (1, 5) (taken after 17) and the other single's cell (a swap, no search).
TEST(AutoplayPlacesTest, TheFirstPlaceTakenWithinTheLimitsIsChosen) {
    const Solver::Problem probe = Probe();
    struct Case {
        const char* what;
        AutoplayPlaceLimits limits;
        Point shift;
    };
    const std::vector<Case> cases = {
        {"generous limits: the first place taken", {64, 500, 2000}, {2, 0}},
        {"one place asked about: refused, so home", {1, 500, 2000}, {0, 0}},
        {"two places asked about", {2, 500, 2000}, {2, 0}},
        {"18 steps a place: the second place is taken", {64, 18, 2000}, {2, 0}},
        {"17 steps a place: the places needing more are passed over", {64, 17, 2000}, {1, 5}},
        {"19 steps in all: the second place runs out of them", {64, 500, 19}, {0, 0}},
        {"20 steps in all", {64, 500, 20}, {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AutoplayPlace place = FindOtherPlace(probe, 0, c.limits);
        EXPECT_EQ(place.shift, c.shift);
        EXPECT_LE(place.decisions, c.limits.decisions);
        EXPECT_LE(place.work, c.limits.work);
    }
}

TEST(AutoplayPlacesTest, EveryPlaceFoundIsOneTheDropAcceptsAndTheLookStaysWithinItsLimits) {
    const Solver::Problem probe = Probe();
    const std::vector<AutoplayPlaceLimits> limits = {
        {64, 500, 2000}, {3, 500, 2000}, {64, 10, 2000}, {64, 500, 30}};
    int found = 0;
    for (const AutoplayPlaceLimits& limit : limits)
        for (size_t moving = 0; moving < probe.pieces.size(); ++moving) {
            SCOPED_TRACE("piece " + std::to_string(moving) + ", at most " + std::to_string(limit.decisions) +
                         " places, " + std::to_string(limit.workPerPlace) + " steps a place, " +
                         std::to_string(limit.work) + " in all");
            const AutoplayPlace place = FindOtherPlace(probe, moving, limit);
            EXPECT_LE(place.decisions, limit.decisions);
            EXPECT_LE(place.work, limit.work);
            if (place.shift == Point(0, 0)) continue;
            ++found;
            EXPECT_EQ(Solver::Decide(probe, moving, place.shift).verdict, Solver::Verdict::Accepted);
        }
    EXPECT_GT(found, static_cast<int>(probe.pieces.size())) << "the probe offers other places";
}
