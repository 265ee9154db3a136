/*
 * Cuts the non-zero cells of a map into blocks of connected cells, using random draws. The
 * GetBlock overloads narrow down to the one taking a RandomRange, which checks the arguments and
 * runs a Cutter once. The Cutter grows blocks until no free cell is left and then merges those
 * below the minimum size into neighbours. Both phases share a state and an owner per cell, and the
 * merge depends on the owners that growing records. The same map, limits and sequence of draws
 * give the same result, so the order of the draws matters.
 */
#include "leveldata/shape_block_creator.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>

#include "leveldata/point_list.h"

namespace cubefill {

namespace {

enum CellState : int { OUTSIDE = 0, FREE = 1, TAKEN = 2 };

class Cutter {
  public:
    // Keeps a reference to range, which must outlive the Cutter.
    Cutter(const MapData& data, int min, int max, const ShapeBlockCreator::RandomRange& range)
        : width_(data.Width), height_(data.Height), min_(min), max_(max), range_(range) {
        const auto cells = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
        state_.assign(cells, OUTSIDE);
        owner_.assign(cells, nullptr);
        // Rows from the top down, each row left to right: the order start cells are drawn from.
        for (int y = height_ - 1; y >= 0; --y) {
            for (int x = 0; x < width_; ++x) {
                if (data.CellValue(x, y) != 0) {
                    state_[Index(x, y)] = FREE;
                    remaining_.push_back(Point(x, y));
                } else {
                    state_[Index(x, y)] = OUTSIDE;
                }
            }
        }
    }

    std::vector<Block> Run() {
        while (!remaining_.empty()) GrowBlock();
        MergeSmallBlocks();
        std::vector<Block> out;
        out.reserve(blocks_.size());
        // Moves the cells out of storage_, so a Cutter can run only once. Blocks that were merged
        // away are no longer in blocks_ and are left out.
        for (Block* b : blocks_) out.push_back(std::move(*b));
        return out;
    }

  private:
    // Cells of the map have no negative coordinates, so no real cell can be mistaken for the
    // sentinel.
    static bool IsSentinel(const Point& p) { return p.ToString() == "(-1, -1)"; }

    std::size_t Index(int x, int y) const {
        // Cells are stored column by column: with a height of 4, cell (2, 1) has index 2 * 4 + 1 =
        // 9.
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(height_) + static_cast<std::size_t>(y);
    }
    int& State(const Point& p) { return state_[Index(p.X(), p.Y())]; }
    Block*& Owner(const Point& p) { return owner_[Index(p.X(), p.Y())]; }

    int Draw(int lo, int hi) {
        // An empty or reversed range gives lo without using up a draw. A range of one value, such
        // as [0, 1), still calls the generator.
        if (hi <= lo) return lo;
        int r = range_(lo, hi);
        if (r < lo || r >= hi)
            throw std::out_of_range("ShapeBlockCreator: random draw " + std::to_string(r) + " outside [" +
                                    std::to_string(lo) + ", " + std::to_string(hi) + ")");
        return r;
    }
    std::size_t DrawIndex(std::size_t size) {
        // A size of 0 would give index 0, so callers make sure that the list has elements.
        return static_cast<std::size_t>(Draw(0, static_cast<int>(size)));
    }

    // By value: p may be an element of remaining_, which the removal shifts.
    void Take(Block& block, Point p) {
        State(p) = TAKEN;
        remaining_.Remove(p);
        block.AddPoint(p);
    }

    // The four edge neighbours in the fixed order right, left, up, down, kept only if they are inside the
    // map and have the wanted state.
    template <typename Visit>
    void ForNeighbours(const Point& c, int wanted, Visit visit) {
        const Point around[4] = {
            {c.X() + 1, c.Y()}, {c.X() - 1, c.Y()}, {c.X(), c.Y() + 1}, {c.X(), c.Y() - 1}};
        for (const Point& n : around) {
            // Has to come before State, whose index would wrap around or land in another column
            // for a cell outside the map.
            if (n.X() < 0 || n.X() >= width_ || n.Y() < 0 || n.Y() >= height_) continue;
            if (State(n) == wanted) visit(n);
        }
    }

    void GrowBlock() {
        Block& block = storage_.emplace_back();
        Take(block, remaining_[DrawIndex(remaining_.size())]);
        // The number of cells to add to the start cell. With min 3 and max 5 the draw is 2, 3 or
        // 4, which aims at 3 to 5 cells. With min 0 it can be -1, and the block keeps its single
        // cell.
        int f = Draw(min_ - 1, max_);
        while (f > 0) {
            PointList<Point> trial(block.value.begin(), block.value.end());
            Point found(-1, -1);
            while (!trial.empty()) {
                const Point c = trial[DrawIndex(trial.size())];
                trial.Remove(c);
                std::vector<Point> candidates;
                ForNeighbours(c, FREE, [&](const Point& n) { candidates.push_back(n); });
                // A later cell with free neighbours replaces what an earlier one found; the search ends
                // early only while nothing has been found.
                if (!candidates.empty()) found = candidates[DrawIndex(candidates.size())];
                if (IsSentinel(found)) break;
            }
            if (IsSentinel(found)) break;
            Take(block, found);
            --f;
        }
        // Recorded once growth is over; the merge finds adjacent blocks through these pointers.
        for (const Point& p : block.value) Owner(p) = &block;
        blocks_.push_back(&block);
    }

    static void SortBySize(std::vector<Block*>& list) {
        // Stable, so blocks that compare equal keep their order and equal draws lead to equal
        // cuts.
        std::stable_sort(list.begin(), list.end(), BlockComparer());
    }

    void MergeSmallBlocks() {
        std::vector<const Block*> done;
        auto isDone = [&](const Block* b) { return std::find(done.begin(), done.end(), b) != done.end(); };
        // Every round either removes a block from blocks_ or adds one to done, so the loop ends.
        // With min 3 and adjacent blocks of 1, 2 and 4 cells, the 1 joins the 2, and the resulting
        // 3 and 4 stay.
        while (true) {
            SortBySize(blocks_);
            auto pick =
                std::find_if(blocks_.begin(), blocks_.end(), [&](const Block* b) { return !isDone(b); });
            if (pick == blocks_.end()) return;
            Block* b = *pick;
            // Stopping here relies on the sort putting smaller blocks first: once this one is
            // large enough, so are those after it.
            if (b->Count() >= min_) return;

            std::vector<Block*> neighbours;
            for (const Point& p : b->value) {
                ForNeighbours(p, TAKEN, [&](const Point& n) {
                    Block* other = Owner(n);
                    if (other != b &&
                        std::find(neighbours.begin(), neighbours.end(), other) == neighbours.end())
                        neighbours.push_back(other);
                });
            }
            if (neighbours.empty()) {
                // A block without neighbours has nothing to join, so it stays below min_ and is
                // passed over from now on.
                done.push_back(b);
                continue;
            }
            SortBySize(neighbours);
            Block* target = neighbours.front();
            // pick is still valid because only neighbours has been sorted since it was found. The
            // cells of b stay readable in storage_. The target may grow beyond max_, which is not
            // checked here.
            blocks_.erase(pick);
            for (const Point& p : b->value) {
                Owner(p) = target;
                target->AddPoint(p);
            }
        }
    }

    int width_;
    int height_;
    int min_;
    int max_;
    const ShapeBlockCreator::RandomRange& range_;
    std::vector<int> state_;
    std::vector<Block*> owner_;
    PointList<Point> remaining_;
    std::deque<Block> storage_;  // stable addresses for owner_; merged blocks simply stay here
    std::vector<Block*> blocks_;
};

void CheckArguments(const MapData& levelData, int min, int max) {
    if (min < 0) throw std::invalid_argument("ShapeBlockCreator.GetBlock: min must not be negative");
    // Equality is allowed: min 4 with max 3 makes Draw return 3 each time, aiming at 4 cells. The
    // test for a negative min comes first, so min - 1 cannot overflow.
    if (min - 1 > max) throw std::invalid_argument("ShapeBlockCreator.GetBlock: min - 1 must not exceed max");
    levelData.CheckGeometry();
}

}  // namespace

std::vector<Block> ShapeBlockCreator::GetBlock(const MapData& levelData, int min, int max,
                                               const RandomRange& range) {
    CheckArguments(levelData, min, max);
    return Cutter(levelData, min, max, range).Run();
}

std::vector<Block> ShapeBlockCreator::GetBlock(const MapData& levelData, int min, int max,
                                               std::mt19937& rng) {
    RandomRange range = [&rng](int lo, int hi) {
        // The distribution includes both ends while RandomRange excludes hi, hence hi - 1. Draw
        // calls this only with hi above lo, so the bounds are never reversed.
        return std::uniform_int_distribution<int>(lo, hi - 1)(rng);
    };
    return GetBlock(levelData, min, max, range);
}

std::vector<Block> ShapeBlockCreator::GetBlock(const MapData& levelData, int min, int max, uint32_t seed) {
    // A seed repeats its result with the same standard library; the distribution's algorithm is
    // left to the implementation, so another library may cut differently.
    std::mt19937 rng(seed);
    return GetBlock(levelData, min, max, rng);
}

std::vector<Block> ShapeBlockCreator::GetBlock(const MapData& levelData, int min, int max) {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    // The cast keeps the low 32 bits, the part of the tick count that changes fastest.
    return GetBlock(levelData, min, max, static_cast<uint32_t>(ticks));
}

}  // namespace cubefill
