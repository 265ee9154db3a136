#pragma once

#include <vector>

#include "board/placement_solver.h"
#include "leveldata/point.h"

namespace cubefill {

class BlockItem;
class MapManager;

// The board's side of fair placement: a block dropped on free picture cells of its own colours that are
// not its home is placed there when the blocks not placed yet can still fill the rest of the picture.
// The place becomes its home and the other blocks' homes follow the solution found, so the hint, the
// skip, the guide contour and the bot go on aiming at homes that fill the picture.
class FairPlacement {
  public:
    enum class Verdict {
        Accepted,  // placed here; homes moved as needed
        Occupied,  // a cube lies over a cell another block is settling on: the block goes back quietly
        Refused,   // wrong colours, or the rest could not be filled: a wrong drop
        Fallback,  // the search ran out of work: judged by the home cells alone, so a wrong drop
    };

    // The blocks not placed yet: the current wave's blocks that are neither settling nor flying home on
    // a hint, then the waves to come.
    static std::vector<BlockItem*> OpenBlocks(const MapManager& board);
    // The question for the solver: the level's cell colours and the open blocks' homes, in that order.
    static PlacementSolver::Problem ProblemOf(const MapManager& board, const std::vector<BlockItem*>& open);

    // Judges a drop of `item` with its first cube over map cell `firstCell`; on Accepted the homes are
    // already moved. `apply` false only asks (the bot looks for places this way).
    static Verdict Judge(MapManager& board, BlockItem* item, const Point& firstCell, bool apply = true);

    // Moves a block's home to `cells` (its cells in its own order): its cells and its home position.
    static void Rehome(BlockItem* item, const std::vector<Point>& cells);
};

}  // namespace cubefill
