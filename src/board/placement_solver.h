#pragma once

#include <cstddef>
#include <vector>

#include "leveldata/point.h"

namespace cubefill {

// Decides whether a block may be dropped on other cells of the picture than its home: the cells must
// be free picture cells whose colours match the block's cubes one by one (the block keeps its shape and
// orientation, it only moves), and the blocks not placed yet must still be able to fill the rest of the
// picture exactly. The second part is an exact-cover search over the free cells, bounded by a work
// budget; it knows nothing of the board's nodes, only cells and colours, so the board, the bot and the
// benchmark ask the same question.
class PlacementSolver {
  public:
    // A block not placed yet: its current home cells, in the block's own cell order.
    struct Piece {
        std::vector<Point> cells;
    };
    struct Problem {
        int width = 0;
        int height = 0;
        // Colour of map cell (x, y) at x * height + y; 0 is no picture cell. Blocks' cubes have the
        // colours of their home cells, so a piece's colours are read off its current home.
        std::vector<int> colour;
        // Every block not placed yet (in the tray, or in waves still to come). Their homes cover the
        // free cells exactly.
        std::vector<Piece> pieces;
    };
    enum class Verdict {
        Accepted,         // homes holds a new home for every piece
        Refused,          // the cells do not match, or the rest could not be filled
        BudgetExhausted,  // the search stopped before it knew; judge by the home cells alone
    };
    struct Result {
        Verdict verdict = Verdict::Refused;
        // With Accepted: the new home of every piece, in the order of Problem::pieces (the moving piece's
        // is the drop's cells).
        std::vector<std::vector<Point>> homes;
        // Search steps spent (0 when no search was needed).
        long work = 0;
        // The drop landed on an identical block's home and the two swapped without a search.
        bool twinSwap = false;
    };

    // Work the search may spend on one decision; shipped levels need a small part of it.
    static constexpr long kDefaultBudget = 200000;

    // May piece `moving` sit on its cells shifted by `shift` (map cells)?
    static Result Decide(const Problem& problem, size_t moving, const Point& shift,
                         long budget = kDefaultBudget);

    // Every shift of piece `moving` that puts its cubes on free picture cells of their own colours (its
    // home, shift (0, 0), included). What a player could try; the bot and the benchmark walk these.
    static std::vector<Point> MatchingShifts(const Problem& problem, size_t moving);
};

}  // namespace cubefill
