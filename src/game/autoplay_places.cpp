/*
 * Looks for a place other than home that the solver accepts for one block, trying shifts in turn
 * until one is accepted or the budget runs out.
 */
#include "game/autoplay_places.h"

#include <algorithm>

namespace cubefill {

AutoplayPlace FindOtherPlace(const PlacementSolver::Problem& problem, size_t moving,
                             const AutoplayPlaceLimits& limits) {
    AutoplayPlace place;
    for (const Point& shift : PlacementSolver::MatchingShifts(problem, moving)) {
        if (shift == Point(0, 0)) continue;
        const long left = limits.work - place.work;
        if (place.decisions >= limits.decisions || left <= 0) break;
        // With the default limits, four places that each use up their 500 steps spend the 2000,
        // and the look ends.
        const PlacementSolver::Result result =
            PlacementSolver::Decide(problem, moving, shift, std::min(limits.workPerPlace, left));
        ++place.decisions;
        // A search that ran out spent its whole allowance (one step past it).
        place.work += std::min(result.work, std::min(limits.workPerPlace, left));
        if (result.verdict == PlacementSolver::Verdict::Accepted) {
            place.shift = shift;
            return place;
        }
    }
    return place;
}

}  // namespace cubefill
