/*
 * Describes each symbol as a signed distance function and turns it into pixels on request.
 * Primitives such as Circle and Polygon return closures, and Union, Outline, Cut and Within
 * combine them into new ones. Table holds the finished shapes, and an entry's position there is
 * the symbol number that SymbolOf returns and Draw and ShapeName take. Draw samples the chosen
 * closure once per pixel and derives both the white shape and its dark rim from that single
 * distance.
 */
#include "board/colour_symbols.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace cubefill::colour_symbols {

namespace {

// A shape as a signed distance in pixels (negative inside), x to the right and y down from the
// picture's top-left corner.
using Shape = std::function<float(float x, float y)>;

constexpr float kC = kSize / 2.0f;  // the centre
// Shapes must leave this much room to the picture's edge or their rim is cut off: the diamond's
// corner at 59 puts the rim's end at 63 of 64.
constexpr float kRim = 4.0f;        // the dark rim's width outside the shape

Shape Circle(float cx, float cy, float r) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

// hw and hh are half sizes. The first term is the distance outside, the second the negative depth
// inside. For Box(32, 32, 22, 22) the point (60, 32) gives qx 6 and qy -22, so 6; the centre gives
// -22.
Shape Box(float cx, float cy, float hw, float hh) {
    return [=](float x, float y) {
        const float qx = std::abs(x - cx) - hw, qy = std::abs(y - cy) - hh;
        return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f);
    };
}

// Distance to the nearest point of the line from a to b, less r, which makes a bar with round
// ends. The two ends must differ, or h divides by zero.
Shape Segment(float ax, float ay, float bx, float by, float r) {
    return [=](float x, float y) {
        const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
        const float h = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        return std::hypot(px - dx * h, py - dy * h) - r;
    };
}

// The size of the distance comes from the nearest edge, the sign from counting the edges crossed
// by a ray to the right: an odd count is inside. Corners may run either way round, but two equal
// neighbours would divide by zero.
Shape Polygon(std::vector<std::pair<float, float>> v) {
    return [v = std::move(v)](float x, float y) {
        float d = std::numeric_limits<float>::max();
        bool inside = false;
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
            const float ex = v[j].first - v[i].first, ey = v[j].second - v[i].second;
            const float wx = x - v[i].first, wy = y - v[i].second;
            const float h = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
            d = std::min(d, std::hypot(wx - ex * h, wy - ey * h));
            // One end of the edge is tested with >= and the other with <, so a ray through a
            // shared corner is not counted twice.
            const bool a = y >= v[i].second, b = y<v[j].second, c = ex * wy> ey * wx;
            if ((a && b && c) || (!a && !b && !c)) inside = !inside;
        }
        return inside ? -d : d;
    };
}

// Regular polygon (or star, with an inner radius) round the centre, a corner straight up.
Shape Regular(int corners, float r, float inner = 0.0f, float cy = kC) {
    std::vector<std::pair<float, float>> v;
    // A star alternates outer and inner corners, so 5 points make 10 corners, 36 degrees apart,
    // with the even ones on the outer radius.
    const int n = inner > 0.0f ? corners * 2 : corners;
    for (int i = 0; i < n; ++i) {
        // y grows downward, so starting at minus a quarter turn puts the first corner at the top.
        const float a = -1.5707963f + 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        const float rr = inner > 0.0f && i % 2 == 1 ? inner : r;
        v.push_back({kC + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    return Polygon(std::move(v));
}

Shape Union(std::vector<Shape> parts) {
    return [parts = std::move(parts)](float x, float y) {
        float d = std::numeric_limits<float>::max();
        for (const Shape& s : parts) d = std::min(d, s(x, y));
        return d;
    };
}

// Turns a shape into a band centred on its edge, half the width to each side: the ring's radius 17
// and width 9 cover radii 12.5 to 21.5.
Shape Outline(Shape s, float width) {
    return [s = std::move(s), width](float x, float y) { return std::abs(s(x, y)) - width / 2.0f; };
}

// Negating b swaps its inside and outside, so the larger value is negative only where a point is
// in a and not in b.
Shape Cut(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

// Keeps what lies in both shapes: the half disc is a circle centred at y 42 limited to the box
// from y 18 to 42. Outside a corner the larger value can fall short of the true distance, so the
// rim reaches a little further there.
Shape Within(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](float x, float y) { return std::max(a(x, y), b(x, y)); };
}

struct Entry {
    const char* colour;
    const char* shape;
    Shape draw;
};

// One entry per colour of content/palette.json; the shapes are told apart by outline (round, square,
// pointed), by being filled or hollow, and by how many parts they have, so that neighbouring colours
// (red and green, orange and yellow, blue and purple) never share a kind of shape.
const std::vector<Entry>& Table() {
    // Built on the first call and kept, so references into it stay valid. Moving an entry
    // renumbers the symbols after it.
    static const std::vector<Entry> table = {
        {"ZS_hong", "disc", Circle(kC, kC, 18)},
        {"ZS_shenhong", "ring", Outline(Circle(kC, kC, 17), 9)},
        {"ZS_fen", "two dots", Union({Circle(18, kC, 9), Circle(46, kC, 9)})},
        {"ZS_meihong", "triangle down", Polygon({{8, 12}, {56, 12}, {32, 54}})},
        {"ZS_cheng", "triangle up", Polygon({{32, 10}, {56, 52}, {8, 52}})},
        {"ZS_qiancheng", "hollow triangle", Outline(Polygon({{32, 14}, {51, 48}, {13, 48}}), 8)},
        {"ZS_huang", "star", Regular(5, 27, 11, 34)},
        {"ZS_jin", "diamond", Polygon({{32, 5}, {59, 32}, {32, 59}, {5, 32}})},
        {"ZS_danhuang", "hollow diamond", Outline(Polygon({{32, 10}, {52, 32}, {32, 54}, {12, 32}}), 8)},
        {"ZS_qianlv", "plus", Union({Box(kC, kC, 24, 6), Box(kC, kC, 6, 24)})},
        {"ZS_lv", "square", Box(kC, kC, 22, 22)},
        {"ZS_shenlv", "hollow square", Outline(Box(kC, kC, 17, 17), 8)},
        {"ZS_qing", "cross", Union({Segment(12, 12, 52, 52, 6), Segment(52, 12, 12, 52, 6)})},
        {"ZS_tianlan", "bar across", Box(kC, kC, 25, 7)},
        {"ZS_lan", "bar down", Box(kC, kC, 7, 25)},
        {"ZS_shenlan", "two bars across", Union({Box(kC, 19, 24, 6), Box(kC, 45, 24, 6)})},
        {"ZS_qianzi", "two bars down", Union({Box(19, kC, 6, 24), Box(45, kC, 6, 24)})},
        {"ZS_zi", "hexagon", Regular(6, 24)},
        {"ZS_fuse", "three dots", Union({Circle(32, 15, 8), Circle(16, 45, 8), Circle(48, 45, 8)})},
        {"ZS_fuse_2", "four dots",
         Union({Circle(18, 18, 8), Circle(46, 18, 8), Circle(18, 46, 8), Circle(46, 46, 8)})},
        {"ZS_tuo", "slash", Segment(14, 50, 50, 14, 7)},
        {"ZS_zong", "chevron up", Union({Segment(14, 44, 32, 22, 6), Segment(32, 22, 50, 44, 6)})},
        {"ZS_shenzong", "chevron down", Union({Segment(14, 20, 32, 42, 6), Segment(32, 42, 50, 20, 6)})},
        {"ZS_mi", "dot", Circle(kC, kC, 12)},
        {"ZS_bai", "T", Union({Box(kC, 14, 24, 6), Box(kC, 36, 6, 20)})},
        {"ZS_qianhui", "half disc", Within(Circle(kC, 42, 24), Box(kC, 30, 26, 12))},
        {"ZS_hui", "crescent", Cut(Circle(kC, kC, 22), Circle(44, 24, 17))},
        {"ZS_shenhui", "triangle right", Polygon({{12, 8}, {54, 32}, {12, 56}})},
        {"ZS_hei", "target", Union({Outline(Circle(kC, kC, 20), 6), Circle(kC, kC, 7)})},
    };
    return table;
}

}  // namespace

// The name must match exactly; the -1 for an unknown colour is also out of range for Draw and
// ShapeName, which answer it with an empty picture and "none".
int SymbolOf(const std::string& colour) {
    const auto& table = Table();
    for (size_t i = 0; i < table.size(); ++i)
        if (colour == table[i].colour) return static_cast<int>(i);
    return -1;
}

int Count() {
    return static_cast<int>(Table().size());
}

const char* ShapeName(int symbol) {
    if (symbol < 0 || symbol >= Count()) return "none";
    return Table()[static_cast<size_t>(symbol)].shape;
}

std::vector<std::string> Colours() {
    std::vector<std::string> names;
    for (const Entry& e : Table()) names.emplace_back(e.colour);
    return names;
}

std::vector<uint8_t> Draw(int symbol) {
    if (symbol < 0 || symbol >= Count()) return {};
    const Shape& shape = Table()[static_cast<size_t>(symbol)].draw;
    constexpr std::array<float, 3> kDark{0.12f, 0.12f, 0.16f};  // the floor markers' ring colour
    std::vector<uint8_t> pixels(static_cast<size_t>(kSize * kSize * 4));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Coverage from the distance at the pixel's centre, over a one-pixel ramp.
            const float d = shape(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            // Full from half a pixel inside the edge, zero from half a pixel outside it, and 0.5
            // right on it.
            const float fill = std::clamp(0.5f - d, 0.0f, 1.0f);
            // The same ramp moved out by kRim, so it covers shape and rim together and is never
            // below fill.
            const float all = std::clamp(0.5f - (d - kRim), 0.0f, 1.0f);
            uint8_t* p = &pixels[static_cast<size_t>((y * kSize + x) * 4)];
            for (int c = 0; c < 3; ++c) {
                // White weighted by fill and dark by the rest, divided by the coverage because
                // alpha is stored separately. At d = 0 fill is 0.5 and all is 1, so red is 0.56,
                // stored as 143 with alpha 255. Pixels without coverage skip the division by zero
                // and stay black.
                const float v =
                    all > 0.0f ? (fill + kDark[static_cast<size_t>(c)] * (all - fill)) / all : 0.0f;
                p[c] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            }
            p[3] = static_cast<uint8_t>(std::lround(all * 255.0f));
        }
    return pixels;
}

}  // namespace cubefill::colour_symbols
