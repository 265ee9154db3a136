#include "board/placement_solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>

namespace cubefill {

namespace {

// The board is at most 21 x 21 cells: 441 bits.
constexpr int kMaxCells = 448;
constexpr int kWords = kMaxCells / 64;

class CellSet {
  public:
    bool Has(int i) const { return (words_[static_cast<size_t>(i >> 6)] >> (i & 63)) & 1u; }
    void Add(int i) { words_[static_cast<size_t>(i >> 6)] |= uint64_t{1} << (i & 63); }
    void Remove(int i) { words_[static_cast<size_t>(i >> 6)] &= ~(uint64_t{1} << (i & 63)); }
    int Lowest() const {
        for (int w = 0; w < kWords; ++w)
            if (words_[static_cast<size_t>(w)] != 0)
                return w * 64 + std::countr_zero(words_[static_cast<size_t>(w)]);
        return -1;
    }
    int Count() const {
        int n = 0;
        for (uint64_t w : words_) n += std::popcount(w);
        return n;
    }

  private:
    std::array<uint64_t, kWords> words_{};
};

// Blocks of the same shape and colours are interchangeable: the search places kinds, not blocks, so
// a picture with many identical blocks is not searched once per ordering of them.
struct Kind {
    std::vector<std::pair<int, int>>
        offsets;               // from the anchor (the lowest cell in scan order), anchor excluded
    std::vector<int> colours;  // of the offsets' cells
    int anchorColour = 0;
    int count = 0;
    std::vector<size_t> pieces;
};

class Search {
  public:
    Search(int width, int height, const std::vector<int>& colourAt, std::vector<Kind>& kinds,
           const std::vector<std::vector<int>>& kindsByColour, const std::vector<int>& ownerKind, long budget)
        : width_(width),
          height_(height),
          colourAt_(colourAt),
          kinds_(kinds),
          kindsByColour_(kindsByColour),
          ownerKind_(ownerKind),
          budget_(budget) {}

    bool Run(CellSet& free) {
        const int c = free.Lowest();
        if (c < 0) return true;
        const int colour = colourAt_[static_cast<size_t>(c)];
        // The block whose home starts here is tried first, so a search keeps the homes it can.
        const int preferred = ownerKind_[static_cast<size_t>(c)];
        if (preferred >= 0 && kinds_[static_cast<size_t>(preferred)].anchorColour == colour) {
            if (Try(free, c, preferred)) return true;
            if (exhausted) return false;
        }
        if (colour <= 0 || static_cast<size_t>(colour) >= kindsByColour_.size()) return false;
        for (int k : kindsByColour_[static_cast<size_t>(colour)]) {
            if (k == preferred) continue;
            if (Try(free, c, k)) return true;
            if (exhausted) return false;
        }
        return false;
    }

    long work = 0;
    bool exhausted = false;
    std::vector<std::pair<int, int>> placed;  // (kind, anchor cell)

  private:
    bool Try(CellSet& free, int anchor, int k) {
        Kind& kind = kinds_[static_cast<size_t>(k)];
        if (kind.count == 0) return false;
        if (++work > budget_) {
            exhausted = true;
            return false;
        }
        const int ax = anchor % width_;
        const int ay = anchor / width_;
        const size_t n = kind.offsets.size();
        for (size_t i = 0; i < n; ++i) {
            const int x = ax + kind.offsets[i].first;
            const int y = ay + kind.offsets[i].second;
            if (x < 0 || x >= width_ || y >= height_)
                return false;  // offsets never go below the anchor's row
            const int idx = y * width_ + x;
            if (!free.Has(idx) || colourAt_[static_cast<size_t>(idx)] != kind.colours[i]) return false;
        }
        const auto mark = [&](bool take) {
            for (size_t i = 0; i < n; ++i) {
                const int idx = (ay + kind.offsets[i].second) * width_ + ax + kind.offsets[i].first;
                take ? free.Remove(idx) : free.Add(idx);
            }
            take ? free.Remove(anchor) : free.Add(anchor);
        };
        mark(true);
        --kind.count;
        placed.emplace_back(k, anchor);
        if (Run(free)) return true;
        placed.pop_back();
        ++kind.count;
        mark(false);
        return false;
    }

    int width_;
    int height_;
    const std::vector<int>& colourAt_;
    std::vector<Kind>& kinds_;
    const std::vector<std::vector<int>>& kindsByColour_;
    const std::vector<int>& ownerKind_;
    long budget_;
};

// Scan order: row by row along y, x within a row; a block's anchor is its lowest cell in it.
int IndexOf(const Point& p, int width) {
    return p.Y() * width + p.X();
}

bool Inside(const Point& p, int width, int height) {
    return p.X() >= 0 && p.X() < width && p.Y() >= 0 && p.Y() < height;
}

// The free cells (the union of the pieces' homes) and the colour of every cell in scan order; false
// when the problem is not one the board can hold (too large, homes off the map or overlapping).
bool Prepare(const PlacementSolver::Problem& problem, CellSet& free, std::vector<int>& colourAt) {
    const int w = problem.width;
    const int h = problem.height;
    if (w <= 0 || h <= 0 || w * h > kMaxCells || problem.colour.size() != static_cast<size_t>(w * h))
        return false;
    colourAt.assign(static_cast<size_t>(w * h), 0);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            colourAt[static_cast<size_t>(y * w + x)] = problem.colour[static_cast<size_t>(x * h + y)];
    for (const PlacementSolver::Piece& piece : problem.pieces)
        for (const Point& p : piece.cells) {
            if (!Inside(p, w, h)) return false;
            const int i = IndexOf(p, w);
            if (free.Has(i) || colourAt[static_cast<size_t>(i)] <= 0) return false;
            free.Add(i);
        }
    return true;
}

std::vector<Point> Shifted(const std::vector<Point>& cells, const Point& shift) {
    std::vector<Point> out;
    out.reserve(cells.size());
    for (const Point& p : cells) out.emplace_back(p.X() + shift.X(), p.Y() + shift.Y());
    return out;
}

// Whether the piece's cubes, shifted, all land on free cells of their own colours.
bool Matches(const std::vector<Point>& cells, const Point& shift, int w, int h, const CellSet& free,
             const std::vector<int>& colourAt) {
    for (const Point& p : cells) {
        const Point q(p.X() + shift.X(), p.Y() + shift.Y());
        if (!Inside(q, w, h)) return false;
        const int i = IndexOf(q, w);
        if (!free.Has(i) || colourAt[static_cast<size_t>(i)] != colourAt[static_cast<size_t>(IndexOf(p, w))])
            return false;
    }
    return true;
}

bool SameCells(std::vector<Point> a, std::vector<Point> b, int width) {
    if (a.size() != b.size()) return false;
    const auto order = [width](const Point& p, const Point& q) {
        return IndexOf(p, width) < IndexOf(q, width);
    };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    return a == b;
}

}  // namespace

PlacementSolver::Result PlacementSolver::Decide(const Problem& problem, size_t moving, const Point& shift,
                                                long budget) {
    Result result;
    CellSet free;
    std::vector<int> colourAt;
    if (moving >= problem.pieces.size() || !Prepare(problem, free, colourAt)) {
        result.verdict = Verdict::BudgetExhausted;  // nothing to search in: the home rule judges
        return result;
    }
    const int w = problem.width;
    const int h = problem.height;
    const std::vector<Point>& own = problem.pieces[moving].cells;
    if (!Matches(own, shift, w, h, free, colourAt)) return result;  // Refused

    result.homes.reserve(problem.pieces.size());
    for (const Piece& piece : problem.pieces) result.homes.push_back(piece.cells);
    const std::vector<Point> drop = Shifted(own, shift);
    result.homes[moving] = drop;
    if (shift == Point(0, 0)) {
        result.verdict = Verdict::Accepted;
        return result;
    }

    // A drop exactly on another block's home: that block has the same shape and colours (the colours
    // are the cells'), so the two swap homes and nothing else changes.
    for (size_t j = 0; j < problem.pieces.size(); ++j) {
        if (j == moving || !SameCells(problem.pieces[j].cells, drop, w)) continue;
        result.homes[j] = Shifted(problem.pieces[j].cells, Point(-shift.X(), -shift.Y()));
        result.verdict = Verdict::Accepted;
        result.twinSwap = true;
        return result;
    }

    for (const Point& p : drop) free.Remove(IndexOf(p, w));

    // Group the other pieces into kinds.
    std::vector<Kind> kinds;
    std::vector<int> ownerKind(static_cast<size_t>(w * h), -1);
    int maxColour = 0;
    int area = 0;
    for (size_t i = 0; i < problem.pieces.size(); ++i) {
        if (i == moving) continue;
        std::vector<Point> cells = problem.pieces[i].cells;
        if (cells.empty()) continue;
        area += static_cast<int>(cells.size());
        std::sort(cells.begin(), cells.end(),
                  [w](const Point& a, const Point& b) { return IndexOf(a, w) < IndexOf(b, w); });
        Kind kind;
        const Point& anchor = cells.front();
        kind.anchorColour = colourAt[static_cast<size_t>(IndexOf(anchor, w))];
        for (size_t k = 1; k < cells.size(); ++k) {
            kind.offsets.emplace_back(cells[k].X() - anchor.X(), cells[k].Y() - anchor.Y());
            kind.colours.push_back(colourAt[static_cast<size_t>(IndexOf(cells[k], w))]);
        }
        maxColour = std::max(maxColour, kind.anchorColour);
        auto same = std::find_if(kinds.begin(), kinds.end(), [&](const Kind& other) {
            return other.anchorColour == kind.anchorColour && other.offsets == kind.offsets &&
                   other.colours == kind.colours;
        });
        if (same == kinds.end()) {
            kinds.push_back(std::move(kind));
            same = kinds.end() - 1;
        }
        same->count += 1;
        same->pieces.push_back(i);
        ownerKind[static_cast<size_t>(IndexOf(anchor, w))] = static_cast<int>(same - kinds.begin());
    }
    if (area != free.Count()) return result;  // the homes do not cover the rest: nothing can
    std::vector<std::vector<int>> kindsByColour(static_cast<size_t>(maxColour + 1));
    for (size_t k = 0; k < kinds.size(); ++k)
        kindsByColour[static_cast<size_t>(kinds[k].anchorColour)].push_back(static_cast<int>(k));

    Search search(w, h, colourAt, kinds, kindsByColour, ownerKind, budget);
    const bool solved = search.Run(free);
    result.work = search.work;
    if (search.exhausted) {
        result.verdict = Verdict::BudgetExhausted;
        result.homes.clear();
        return result;
    }
    if (!solved) {
        result.homes.clear();
        return result;
    }

    // Hand the kinds' places to their blocks: a block keeps its home when its kind was placed there,
    // the others take the places left, in order.
    std::vector<std::vector<int>> anchors(kinds.size());
    for (const auto& [k, anchor] : search.placed) anchors[static_cast<size_t>(k)].push_back(anchor);
    for (size_t k = 0; k < kinds.size(); ++k) {
        std::vector<int>& free_anchors = anchors[k];
        std::vector<size_t> moved;
        for (size_t i : kinds[k].pieces) {
            const std::vector<Point>& cells = problem.pieces[i].cells;
            const auto lowest = *std::min_element(
                cells.begin(), cells.end(),
                [w](const Point& a, const Point& b) { return IndexOf(a, w) < IndexOf(b, w); });
            auto at = std::find(free_anchors.begin(), free_anchors.end(), IndexOf(lowest, w));
            if (at != free_anchors.end())
                free_anchors.erase(at);
            else
                moved.push_back(i);
        }
        for (size_t m = 0; m < moved.size() && m < free_anchors.size(); ++m) {
            const size_t i = moved[m];
            const std::vector<Point>& cells = problem.pieces[i].cells;
            const auto lowest = *std::min_element(
                cells.begin(), cells.end(),
                [w](const Point& a, const Point& b) { return IndexOf(a, w) < IndexOf(b, w); });
            const int to = free_anchors[m];
            result.homes[i] = Shifted(cells, Point(to % w - lowest.X(), to / w - lowest.Y()));
        }
    }
    result.verdict = Verdict::Accepted;
    return result;
}

std::vector<Point> PlacementSolver::MatchingShifts(const Problem& problem, size_t moving) {
    std::vector<Point> shifts;
    CellSet free;
    std::vector<int> colourAt;
    if (moving >= problem.pieces.size() || !Prepare(problem, free, colourAt)) return shifts;
    const std::vector<Point>& own = problem.pieces[moving].cells;
    if (own.empty()) return shifts;
    const int w = problem.width;
    const int h = problem.height;
    const Point& first = own.front();
    const int colour = colourAt[static_cast<size_t>(IndexOf(first, w))];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            if (!free.Has(i) || colourAt[static_cast<size_t>(i)] != colour) continue;
            const Point shift(x - first.X(), y - first.Y());
            if (Matches(own, shift, w, h, free, colourAt)) shifts.push_back(shift);
        }
    return shifts;
}

}  // namespace cubefill
