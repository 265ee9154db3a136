#pragma once

#include <vector>

#include "leveldata/point.h"

namespace cubefill {

// One draggable piece: a group of map cells, in file order.
class Block {
  public:
    // The block's cells ("value" in the map file).
    std::vector<Point> value;
    // Shown finished on the board rather than dealt ("IsFixed" in the map file).
    // While every block of a cutting is fixed, all of them are dealt; otherwise only the loose ones are.
    bool IsFixed = true;

    void AddPoint(const Point& p) { value.push_back(p); }
    // The cell list itself, not a copy.
    std::vector<Point>& GetAllPoint() { return value; }
    const std::vector<Point>& GetAllPoint() const { return value; }
    int Count() const { return static_cast<int>(value.size()); }
};

// Orders blocks by their number of cells, fewer first; an absent block (nullptr) comes first.
class BlockComparer {
  public:
    // Negative, 0 or positive.
    static int Compare(const Block* a, const Block* b);
    static int Compare(const Block& a, const Block& b) { return Compare(&a, &b); }

    // Strict weak order for the standard sorts.
    bool operator()(const Block* a, const Block* b) const { return Compare(a, b) < 0; }
    bool operator()(const Block& a, const Block& b) const { return Compare(a, b) < 0; }
};

}  // namespace cubefill
