#pragma once

#include <vector>

#include "core/common_tools.h"
#include "leveldata/block.h"

namespace cubefill {

// The arithmetic of the tray row, shared by the board (which moves real block items) and the content
// tools (which check and cut waves without building a board).

// The gap between two neighbouring blocks in the tray, in cells.
inline constexpr float kTrayGap = 1.25f;

// The shape of one block item: its cubes' local positions (cell order) and its width along x.
struct TrayItemShape {
    std::vector<Vector3> cubes;
    float length = 1.0f;  // width in cells, the item's origin included
    float left = 0.0f;    // local x of the leftmost cube, never above 0
};

// The item the board makes for `block` of a map whose first cell centre lies at `mapOrigin`: the item
// sits at the floor of its cubes' mean position and its cubes keep their offsets from it.
TrayItemShape ShapeOfBlock(const Block& block, const Vector3& mapOrigin);

// Width and leftmost cube of an item whose cubes have these local positions; the ranges start at 0 so
// they always include the item's own origin.
void MeasureItem(const std::vector<Vector3>& cubes, float* length, float* left);

// The local x of each item in the tray row, given the items' lengths and lefts: a row centred on the
// tray's origin, neighbours kTrayGap apart.
std::vector<float> TrayRowPositions(const std::vector<float>& lengths, const std::vector<float>& lefts);

// The row's full width: the items' lengths and the gaps between them.
float TrayRowWidth(const std::vector<float>& lengths);

}  // namespace cubefill
