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
    uint64_t key = 0;  // of the offsets and colours: kinds are told apart by it first
    int count = 0;
    std::vector<size_t> pieces;
};

// Exact cover with counted kinds (Knuth's algorithm X): every place a kind fits in the free cells is a
// row; a cell with no living row left ends the branch at once, and the search branches on the cell
// with the fewest rows. So a drop that leaves a gap nothing fits is refused without touching the rest of
// the picture, however large.
class Search {
  public:
    Search(int width, int height, const std::vector<int>& colourAt, std::vector<Kind>& kinds,
           const CellSet& free, const std::vector<int>& ownerKind, long budget)
        : kinds_(kinds), budget_(budget) {
        const int cells = width * height;
        count_.assign(static_cast<size_t>(cells), 0);
        free_.assign(static_cast<size_t>(cells), 0);
        for (int i = 0; i < cells; ++i)
            if (free.Has(i)) {
                free_[static_cast<size_t>(i)] = 1;
                freeList_.push_back(i);
            }
        // The free cells by colour: a kind's anchor can only be a cell of its anchor's colour.
        int colours = 0;
        for (int c : freeList_) colours = std::max(colours, colourAt[static_cast<size_t>(c)] + 1);
        std::vector<int> colourStart(static_cast<size_t>(colours) + 1, 0);
        for (int c : freeList_) ++colourStart[static_cast<size_t>(colourAt[static_cast<size_t>(c)]) + 1];
        for (int i = 0; i < colours; ++i)
            colourStart[static_cast<size_t>(i) + 1] += colourStart[static_cast<size_t>(i)];
        std::vector<int> byColour(freeList_.size());
        {
            std::vector<int> at(colourStart.begin(), colourStart.end() - 1);
            for (int c : freeList_)
                byColour[static_cast<size_t>(at[static_cast<size_t>(colourAt[static_cast<size_t>(c)])]++)] =
                    c;
        }
        // Rows come out kind by kind, so a kind's rows are one range.
        kindRows_.assign(kinds.size() + 1, 0);
        for (size_t k = 0; k < kinds.size(); ++k) {
            kindRows_[k] = static_cast<int>(rows_.size());
            const Kind& kind = kinds[k];
            if (kind.anchorColour < 0 || kind.anchorColour >= colours) continue;
            for (int i = colourStart[static_cast<size_t>(kind.anchorColour)];
                 i < colourStart[static_cast<size_t>(kind.anchorColour) + 1]; ++i) {
                const int anchor = byColour[static_cast<size_t>(i)];
                const int ax = anchor % width, ay = anchor / width;
                const size_t start = cellsOf_.size();
                cellsOf_.push_back(anchor);
                bool fits = true;
                for (size_t i = 0; i < kind.offsets.size() && fits; ++i) {
                    const int x = ax + kind.offsets[i].first, y = ay + kind.offsets[i].second;
                    const int idx = y * width + x;
                    fits = x >= 0 && x < width && y >= 0 && y < height && free.Has(idx) &&
                           colourAt[static_cast<size_t>(idx)] == kind.colours[i];
                    if (fits) cellsOf_.push_back(idx);
                }
                if (!fits) {
                    cellsOf_.resize(start);
                    continue;
                }
                rows_.push_back({static_cast<int>(k), anchor, start, cellsOf_.size(),
                                 ownerKind[static_cast<size_t>(anchor)] == static_cast<int>(k)});
                for (size_t c = start; c < cellsOf_.size(); ++c) ++count_[static_cast<size_t>(cellsOf_[c])];
            }
        }
        kindRows_[kinds.size()] = static_cast<int>(rows_.size());
        // The rows of every cell, one flat list; a kind's own home rows first, so the search keeps the
        // homes it can.
        cellStart_.assign(static_cast<size_t>(cells) + 1, 0);
        for (int i = 0; i < cells; ++i)
            cellStart_[static_cast<size_t>(i) + 1] =
                cellStart_[static_cast<size_t>(i)] + count_[static_cast<size_t>(i)];
        byCell_.assign(static_cast<size_t>(cellStart_.back()), 0);
        std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
        for (const bool home : {true, false})
            for (size_t row = 0; row < rows_.size(); ++row) {
                const Row& r = rows_[row];
                if (r.home != home) continue;
                for (size_t c = r.begin; c < r.end; ++c)
                    byCell_[static_cast<size_t>(fill[static_cast<size_t>(cellsOf_[c])]++)] =
                        static_cast<int>(row);
            }
        alive_.assign(rows_.size(), 1);
    }

    bool Run() {
        // The free cell with the fewest living rows.
        int best = -1, fewest = 1 << 30;
        for (int c : freeList_) {
            if (!free_[static_cast<size_t>(c)]) continue;
            const int n = count_[static_cast<size_t>(c)];
            if (n < fewest) {
                fewest = n;
                best = c;
                if (n <= 1) break;
            }
        }
        if (best < 0) return true;  // every cell covered
        if (fewest == 0) return false;
        for (int i = cellStart_[static_cast<size_t>(best)]; i < cellStart_[static_cast<size_t>(best) + 1];
             ++i) {
            const int row = byCell_[static_cast<size_t>(i)];
            if (!alive_[static_cast<size_t>(row)]) continue;
            if (++work > budget_) {
                exhausted = true;
                return false;
            }
            const size_t mark = trail_.size();
            Take(row);
            placed.emplace_back(rows_[static_cast<size_t>(row)].kind, rows_[static_cast<size_t>(row)].anchor);
            if (Run()) return true;
            placed.pop_back();
            Undo(row, mark);
            if (exhausted) return false;
        }
        return false;
    }

    long work = 0;
    bool exhausted = false;
    std::vector<std::pair<int, int>> placed;  // (kind, anchor cell)

  private:
    struct Row {
        int kind;
        int anchor;
        size_t begin, end;  // its cells in cellsOf_
        bool home;
    };

    void Kill(int row) {
        alive_[static_cast<size_t>(row)] = 0;
        const Row& r = rows_[static_cast<size_t>(row)];
        for (size_t c = r.begin; c < r.end; ++c) --count_[static_cast<size_t>(cellsOf_[c])];
        trail_.push_back(row);
    }

    void Take(int row) {
        const Row& r = rows_[static_cast<size_t>(row)];
        for (size_t c = r.begin; c < r.end; ++c) {
            const int cell = cellsOf_[c];
            free_[static_cast<size_t>(cell)] = 0;
            for (int i = cellStart_[static_cast<size_t>(cell)]; i < cellStart_[static_cast<size_t>(cell) + 1];
                 ++i)
                if (alive_[static_cast<size_t>(byCell_[static_cast<size_t>(i)])])
                    Kill(byCell_[static_cast<size_t>(i)]);
        }
        Kind& kind = kinds_[static_cast<size_t>(r.kind)];
        if (--kind.count == 0)
            for (int other = kindRows_[static_cast<size_t>(r.kind)];
                 other < kindRows_[static_cast<size_t>(r.kind) + 1]; ++other)
                if (alive_[static_cast<size_t>(other)]) Kill(other);
    }

    void Undo(int row, size_t mark) {
        while (trail_.size() > mark) {
            const int back = trail_.back();
            trail_.pop_back();
            alive_[static_cast<size_t>(back)] = 1;
            const Row& r = rows_[static_cast<size_t>(back)];
            for (size_t c = r.begin; c < r.end; ++c) ++count_[static_cast<size_t>(cellsOf_[c])];
        }
        const Row& r = rows_[static_cast<size_t>(row)];
        for (size_t c = r.begin; c < r.end; ++c) free_[static_cast<size_t>(cellsOf_[c])] = 1;
        ++kinds_[static_cast<size_t>(r.kind)].count;
    }

    std::vector<Kind>& kinds_;
    long budget_;
    std::vector<Row> rows_;
    std::vector<int> cellsOf_;
    std::vector<int> cellStart_;  // cell i's rows are byCell_[cellStart_[i] .. cellStart_[i + 1])
    std::vector<int> byCell_;
    std::vector<int> kindRows_;  // kind k's rows are kindRows_[k] .. kindRows_[k + 1]
    std::vector<int> count_;
    std::vector<char> free_;
    std::vector<char> alive_;
    std::vector<int> freeList_;
    std::vector<int> trail_;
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

// Whether a piece's home is exactly the dropped-on cells (no cell repeats within a home).
bool OnCells(const std::vector<Point>& cells, const CellSet& drop, size_t dropSize, int width) {
    if (cells.size() != dropSize) return false;
    for (const Point& p : cells)
        if (!drop.Has(IndexOf(p, width))) return false;
    return true;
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
    CellSet dropSet;
    for (const Point& p : drop) dropSet.Add(IndexOf(p, w));
    for (size_t j = 0; j < problem.pieces.size(); ++j) {
        if (j == moving || !OnCells(problem.pieces[j].cells, dropSet, drop.size(), w)) continue;
        result.homes[j] = Shifted(problem.pieces[j].cells, Point(-shift.X(), -shift.Y()));
        result.verdict = Verdict::Accepted;
        result.twinSwap = true;
        return result;
    }

    for (const Point& p : drop) free.Remove(IndexOf(p, w));

    // Group the other pieces into kinds.
    std::vector<Kind> kinds;
    std::vector<int> ownerKind(static_cast<size_t>(w * h), -1);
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
        for (size_t k = 0; k < kind.offsets.size(); ++k)
            kind.key = kind.key * 1000003u +
                       static_cast<uint64_t>((kind.offsets[k].first + 64) * 256 +
                                             (kind.offsets[k].second + 64) * 65536 + kind.colours[k]);
        kind.key = kind.key * 31u + static_cast<uint64_t>(kind.anchorColour);
        auto same = std::find_if(kinds.begin(), kinds.end(), [&](const Kind& other) {
            return other.key == kind.key && other.anchorColour == kind.anchorColour &&
                   other.offsets == kind.offsets && other.colours == kind.colours;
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
    Search search(w, h, colourAt, kinds, free, ownerKind, budget);
    const bool solved = search.Run();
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
