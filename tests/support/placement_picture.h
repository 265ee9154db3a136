#pragma once

// Small placement problems for the solver's tests, written as pictures.

#include <string>
#include <utility>
#include <vector>

#include "board/placement_solver.h"

namespace test_support {

// A picture from rows of digits (the top row first, '.' no cell), cut into pieces given as cell lists.
inline cubefill::PlacementSolver::Problem Picture(const std::vector<std::string>& rows,
                                                  std::vector<std::vector<cubefill::Point>> pieces) {
    cubefill::PlacementSolver::Problem p;
    p.height = static_cast<int>(rows.size());
    p.width = static_cast<int>(rows.front().size());
    p.colour.assign(static_cast<size_t>(p.width * p.height), 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const char c = rows[static_cast<size_t>(p.height - 1 - y)][static_cast<size_t>(x)];
            if (c != '.') p.colour[static_cast<size_t>(x * p.height + y)] = c - '0';
        }
    for (auto& cells : pieces) p.pieces.push_back({std::move(cells)});
    return p;
}

}  // namespace test_support
