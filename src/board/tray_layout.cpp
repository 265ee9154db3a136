/*
 * Turns blocks into item shapes and spaces items along a centred row. ShapeOfBlock measures
 * through MeasureItem, and the resulting lengths and lefts are what TrayRowPositions needs. No
 * state is kept.
 */
#include "board/tray_layout.h"

#include <algorithm>
#include <cmath>

namespace cubefill {

TrayItemShape ShapeOfBlock(const Block& block, const Vector3& mapOrigin) {
    TrayItemShape shape;
    Vector3 sum{0.0f};
    for (const Point& p : block.value) {
        const Vector3 world{mapOrigin.x + static_cast<float>(p.X()), mapOrigin.y,
                            mapOrigin.z + static_cast<float>(p.Y())};
        shape.cubes.push_back(world);
        sum += world;
    }
    // Counting at least 1 avoids dividing by zero: an empty block yields no cubes, length 1 and
    // left 0.
    const float n = static_cast<float>(std::max<size_t>(block.value.size(), 1));
    // Cubes at x 3 and 4 average 3.5, so the item sits at 3 and their offsets are 0 and 1.
    const Vector3 item{std::floor(sum.x / n), sum.y / n, std::floor(sum.z / n)};
    for (Vector3& cube : shape.cubes) cube -= item;
    MeasureItem(shape.cubes, &shape.length, &shape.left);
    return shape;
}

void MeasureItem(const std::vector<Vector3>& cubes, float* length, float* left) {
    float minX = 0.0f, maxX = 0.0f;
    for (const Vector3& p : cubes) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    *length = maxX - minX + 1.0f;
    *left = minX;
}

float TrayRowWidth(const std::vector<float>& lengths) {
    float total = 0.0f;
    for (float l : lengths) total += l;
    // An unsigned size() - 1 would wrap round for an empty row.
    if (!lengths.empty()) total += kTrayGap * static_cast<float>(lengths.size() - 1);
    return total;
}

std::vector<float> TrayRowPositions(const std::vector<float>& lengths, const std::vector<float>& lefts) {
    std::vector<float> xs;
    // Lengths {2, 1} with lefts 0 give width 4.25 and start -2.125, so the items land at -1.625
    // and 1.625.
    const float start = -TrayRowWidth(lengths) / 2.0f;
    float acc = 0.5f;
    for (size_t i = 0; i < lengths.size(); ++i) {
        // The item's leftmost cube centre lies at start + acc.
        xs.push_back(start + acc - (i < lefts.size() ? lefts[i] : 0.0f));
        acc += lengths[i] + kTrayGap;
    }
    return xs;
}

}  // namespace cubefill
