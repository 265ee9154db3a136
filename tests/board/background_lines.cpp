/*
 * Looks for the longest thin line across and down an RGBA picture, ignoring whatever a convex
 * outline covers. The caller builds the outline with Hull, and LongestLines asks Contains once per
 * pixel centre to turn it into a covered span for each row. For each direction it then marks
 * pixels that stand out from both sides and flood-fills the marks into connected lines, keeping
 * the longest. Pixel rows count from the top and outline points from the bottom, so rows are
 * flipped before each test.
 */
#include "background_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace background_lines {

namespace {

constexpr int kDiffers = 18;

int Difference(const uint8_t* a, const uint8_t* b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Positive when b lies to the left of the direction from o to a (y up), negative to the right,
// zero when the three are in line.
float Cross(glm::vec2 o, glm::vec2 a, glm::vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

// Only sides of mixed sign reject a point, so corners may run either way round, and a point on an
// edge counts as inside.
bool Outline::Contains(glm::vec2 p) const {
    if (corners.size() < 3) return false;
    bool below = false, above = false;
    for (size_t i = 0; i < corners.size(); ++i) {
        const float side = Cross(corners[i], corners[(i + 1) % corners.size()], p);
        below |= side < 0.0f;
        above |= side > 0.0f;
    }
    return !(below && above);
}

// Monotone chain: the lower side is built from left to right, then the upper side back again,
// which gives the corners counter-clockwise with y up.
Outline Hull(std::vector<glm::vec2> points) {
    std::sort(points.begin(), points.end(),
              [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (points.size() < 3) return {points};
    std::vector<glm::vec2> hull(points.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) --k;
        hull[k++] = points[i];
    }
    // The start of t keeps the finished lower side from being popped; i begins at the last point
    // but one, since the last already ends that side.
    for (size_t i = points.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) --k;
        hull[k++] = points[i];
    }
    // The upper side ends on the very first point again, so the repeat is dropped.
    hull.resize(k - 1);
    return {hull};
}

std::array<Line, 2> LongestLines(const engine::Image8& image, const Outline& board, int maxGap) {
    const int w = image.width, h = image.height;
    std::array<Line, 2> longest;
    // With no room for maxGap pixels on both sides nothing can be tested, and both lengths stay 0.
    if (w <= 2 * maxGap || h <= 2 * maxGap) return longest;
    // Rows counted from the top, as the picture keeps them; the outline counts from the bottom. The
    // outline is convex, so it covers one span of each row: [inFrom, inTo).
    std::vector<int> inFrom(static_cast<size_t>(h), 0), inTo(static_cast<size_t>(h), 0);
    for (int row = 0; row < h; ++row) {
        // The centre of the pixel, counted from the bottom: in a picture 160 high, row 0 becomes
        // 159.5.
        const float y = static_cast<float>(h - 1 - row) + 0.5f;
        int x = 0;
        while (x < w && !board.Contains({static_cast<float>(x) + 0.5f, y})) ++x;
        int end = x;
        while (end < w && board.Contains({static_cast<float>(end) + 0.5f, y})) ++end;
        // A row the outline misses gets w for both ends, an empty span that hides nothing.
        inFrom[static_cast<size_t>(row)] = x;
        inTo[static_cast<size_t>(row)] = end;
    }
    const uint8_t* pixels = image.rgba.data();
    const auto at = [&](int x, int row) {
        return pixels + (static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    };
    std::vector<uint8_t> line(static_cast<size_t>(w) * static_cast<size_t>(h));
    std::vector<int> stack;
    for (int dir = 0; dir < 2; ++dir) {
        const bool horizontal = dir == 0;
        std::fill(line.begin(), line.end(), 0);
        // The margin of maxGap keeps every sample at row or x plus or minus gap inside the
        // picture.
        for (int row = maxGap; row + maxGap < h; ++row)
            for (int x = maxGap; x + maxGap < w; ++x) {
                if (x >= inFrom[static_cast<size_t>(row)] && x < inTo[static_cast<size_t>(row)]) continue;
                const uint8_t* c = at(x, row);
                for (int gap = 1; gap <= maxGap; ++gap) {
                    const uint8_t* a = horizontal ? at(x, row - gap) : at(x - gap, row);
                    const uint8_t* b = horizontal ? at(x, row + gap) : at(x + gap, row);
                    const int da = Difference(c, a);
                    if (da < kDiffers) continue;
                    const int db = Difference(c, b);
                    if (db >= kDiffers && Difference(a, b) * 2 < std::min(da, db)) {
                        line[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(x)] = 1;
                        break;
                    }
                }
            }
        for (int start = 0; start < w * h; ++start) {
            if (!line[static_cast<size_t>(start)]) continue;
            int lo = w + h, hi = -1;
            stack.assign(1, start);
            // Marks are cleared as pixels are pushed, so none enters the stack twice.
            line[static_cast<size_t>(start)] = 0;
            while (!stack.empty()) {
                const int p = stack.back();
                stack.pop_back();
                const int x = p % w, row = p / w;
                lo = std::min(lo, horizontal ? x : row);
                hi = std::max(hi, horizontal ? x : row);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = row + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        const size_t n =
                            static_cast<size_t>(ny) * static_cast<size_t>(w) + static_cast<size_t>(nx);
                        if (!line[n]) continue;
                        line[n] = 0;
                        stack.push_back(static_cast<int>(n));
                    }
            }
            Line& best = longest[static_cast<size_t>(dir)];
            // The length is the extent along the direction, not a pixel count. On a tie the line
            // met first stays, and its first pixel in row order is reported.
            if (hi - lo + 1 > best.length) best = {hi - lo + 1, start % w, start / w, horizontal};
        }
    }
    return longest;
}

}  // namespace background_lines
