#pragma once

#include <cstddef>

#include "board/placement_solver.h"
#include "leveldata/point.h"

namespace cubefill {

// How hard the bot looks for another place for a block before dropping it home. A picture of mostly
// one colour offers a block a hundred matching places, most of which the rest of the picture cannot
// take; proving each of those refusals costs a search, so an unbounded look costs minutes on such a
// level. The look is bounded in places asked about and in search steps, so a level costs the bot about
// what any other does.
struct AutoplayPlaceLimits {
    // Places asked about for one block, in scan order.
    int decisions = 64;
    // Search steps one place may take. The search is deterministic: a place accepted within this many
    // steps is accepted by the drop's own decision, which may spend more.
    long workPerPlace = 500;
    // Search steps all the places of one block may take together.
    long work = 2000;
};

// The outcome of a look: the shift of the place found ((0, 0) when none was, and the block goes home)
// and what the look cost.
struct AutoplayPlace {
    Point shift{0, 0};
    int decisions = 0;
    long work = 0;
};

// The first place of piece `moving` other than its home that the solver accepts within the limits.
AutoplayPlace FindOtherPlace(const PlacementSolver::Problem& problem, size_t moving,
                             const AutoplayPlaceLimits& limits = {});

}  // namespace cubefill
