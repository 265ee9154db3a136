/*
 * Judges a drop by whether the open blocks can still be given homes once the dropped one stands
 * where it was released. Judge gathers the open blocks, checks that the drop lies on their homes,
 * and hands the coloured grid and the pieces to PlacementSolver. If the drop is accepted and apply
 * is set, Rehome writes the new homes back. The order of the open list ties it together: the
 * pieces, the dropped block's index and result.homes all follow it.
 */
#include "board/fair_placement.h"

#include <algorithm>
#include <string>

#include "board/block_item.h"
#include "board/map_manager.h"
#include "engine/core/log.h"

namespace cubefill {

std::vector<BlockItem*> FairPlacement::OpenBlocks(const MapManager& board) {
    std::vector<BlockItem*> open;
    open.reserve(board.CurrentBlockItems.size() + board.fallBlocks.size());
    // A block flying home on a hint is as good as placed: its home must not move under it.
    for (BlockItem* item : board.CurrentBlockItems)
        if (!item->IsFixed() && !item->InHintFlight()) open.push_back(item);
    for (BlockItem* item : board.fallBlocks)
        if (!item->IsFixed()) open.push_back(item);
    return open;
}

PlacementSolver::Problem FairPlacement::ProblemOf(const MapManager& board,
                                                  const std::vector<BlockItem*>& open) {
    PlacementSolver::Problem problem;
    problem.width = board.MapWidth();
    problem.height = board.MapHeight();
    // 0 marks a cell without a material; real colours count from 1.
    problem.colour.assign(static_cast<size_t>(std::max(problem.width * problem.height, 0)), 0);
    // Colours are told apart by material name: two table values naming one material are one colour.
    std::vector<const std::string*> names;
    for (int x = 0; x < problem.width; ++x)
        for (int y = 0; y < problem.height; ++y) {
            // The list of names keeps the address of this string, so CellMaterialName must return
            // a reference that stays valid through both loops.
            const std::string& name = board.CellMaterialName(Point(x, y));
            if (name.empty()) continue;
            auto it =
                std::find_if(names.begin(), names.end(), [&](const std::string* n) { return *n == name; });
            if (it == names.end()) it = names.insert(names.end(), &name);
            // Cells are stored column by column: with height 5, cell (2, 3) is at index 13. The
            // first name met becomes colour 1, the next new one 2.
            problem.colour[static_cast<size_t>(x * problem.height + y)] =
                static_cast<int>(it - names.begin()) + 1;
        }
    problem.pieces.reserve(open.size());
    for (const BlockItem* item : open) problem.pieces.push_back({item->ThisBlock.value});
    return problem;
}

// With apply false nothing on the board changes, so the call can serve as a plain question. A
// block that is fixed or on a hint flight is not in the open list and is refused.
FairPlacement::Verdict FairPlacement::Judge(MapManager& board, BlockItem* item, const Point& firstCell,
                                            bool apply) {
    if (!item || item->ThisBlock.value.empty()) return Verdict::Refused;
    const std::vector<BlockItem*> open = OpenBlocks(board);
    const auto self = std::find(open.begin(), open.end(), item);
    if (self == open.end()) return Verdict::Refused;

    const Point& home = item->ThisBlock.value.front();
    // The whole block moves by its first cube's offset: home (2, 3) dropped at (4, 3) gives (2,
    // 0), so a cube homed at (2, 4) is tested at (4, 4).
    const Point shift(firstCell.X() - home.X(), firstCell.Y() - home.Y());
    // The open blocks' homes are exactly the cells still free; a cube elsewhere in the fillable region
    // lies over a block that is settling there.
    for (const Point& p : item->ThisBlock.value) {
        const Point q(p.X() + shift.X(), p.Y() + shift.Y());
        const bool free = std::any_of(open.begin(), open.end(), [&](const BlockItem* other) {
            const auto& cells = other->ThisBlock.value;
            return std::find(cells.begin(), cells.end(), q) != cells.end();
        });
        if (!free) return Verdict::Occupied;
    }

    const PlacementSolver::Problem problem = ProblemOf(board, open);
    const PlacementSolver::Result result =
        PlacementSolver::Decide(problem, static_cast<size_t>(self - open.begin()), shift);
    switch (result.verdict) {
        case PlacementSolver::Verdict::Refused:
            return Verdict::Refused;
        case PlacementSolver::Verdict::BudgetExhausted:
            engine::Log::Warning("placement search ran out of work after " + std::to_string(result.work) +
                                     " steps; the drop is judged by its home cells",
                                 "Placement");
            // No home has been changed at this point; the caller has to decide the drop itself.
            return Verdict::Fallback;
        case PlacementSolver::Verdict::Accepted:
            break;
    }
    // The dropped block is in this list too, so its own home and target can move along with the
    // others'.
    if (apply)
        for (size_t i = 0; i < open.size(); ++i)
            if (result.homes[i] != open[i]->ThisBlock.value) Rehome(open[i], result.homes[i]);
    return Verdict::Accepted;
}

// Both lists must start with the same cube's cell, since the target moves by the difference
// between their first cells. MapBlock keeps the first home, and the node itself is not moved here.
void FairPlacement::Rehome(BlockItem* item, const std::vector<Point>& cells) {
    if (!item || cells.empty() || item->ThisBlock.value.size() != cells.size()) return;
    const Point& was = item->ThisBlock.value.front();
    const float dx = static_cast<float>(cells.front().X() - was.X());
    const float dz = static_cast<float>(cells.front().Y() - was.Y());
    item->ThisBlock.value = cells;
    // A cell is one world unit and the map's y runs along world z: from (2, 3) to (4, 2) the
    // target moves by 2 in x and -1 in z.
    item->targetPos += Vector3(dx, 0.0f, dz);
}

}  // namespace cubefill
