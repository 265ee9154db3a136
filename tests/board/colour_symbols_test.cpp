// The colour-blind aid's symbols: one per palette colour, each drawn as a white shape framed in dark,
// and every two of them still told apart when shrunk to the size they have on the smallest cells (a
// 21-cell board on a 540-pixel-wide phone: about 14 pixels across a cube's top).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "board/colour_symbols.h"

using namespace cubefill;

namespace {

// The shape's inside (white), shrunk to n x n by averaging: 1 where more than half of a patch is inside.
std::vector<int> Shrunk(const std::vector<uint8_t>& rgba, int n) {
    const int size = colour_symbols::kSize;
    std::vector<int> cells(static_cast<size_t>(n * n), 0);
    for (int cy = 0; cy < n; ++cy)
        for (int cx = 0; cx < n; ++cx) {
            float inside = 0.0f, count = 0.0f;
            for (int y = cy * size / n; y < (cy + 1) * size / n; ++y)
                for (int x = cx * size / n; x < (cx + 1) * size / n; ++x) {
                    const uint8_t* p = &rgba[static_cast<size_t>((y * size + x) * 4)];
                    inside += p[3] / 255.0f * (p[0] / 255.0f);  // white and opaque
                    count += 1.0f;
                }
            cells[static_cast<size_t>(cy * n + cx)] = inside > count / 2.0f;
        }
    return cells;
}

int Differing(const std::vector<int>& a, const std::vector<int>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

}  // namespace

TEST(ColourSymbols, EveryPaletteColourHasItsOwnSymbol) {
    const std::vector<std::string> colours = colour_symbols::Colours();
    EXPECT_EQ(static_cast<int>(colours.size()), colour_symbols::Count());
    std::set<std::string> names(colours.begin(), colours.end()), shapes;
    EXPECT_EQ(names.size(), colours.size());
    for (int i = 0; i < colour_symbols::Count(); ++i) {
        EXPECT_EQ(colour_symbols::SymbolOf(colours[static_cast<size_t>(i)]), i);
        shapes.insert(colour_symbols::ShapeName(i));
    }
    EXPECT_EQ(shapes.size(), colours.size()) << "no two colours share a shape";
    EXPECT_EQ(colour_symbols::SymbolOf("ZS_unknown"), -1);
    EXPECT_TRUE(colour_symbols::Draw(-1).empty());
    EXPECT_TRUE(colour_symbols::Draw(colour_symbols::Count()).empty());
}

TEST(ColourSymbols, EachIsAWhiteShapeFramedInDarkOnTransparent) {
    for (int i = 0; i < colour_symbols::Count(); ++i) {
        SCOPED_TRACE(colour_symbols::ShapeName(i));
        const std::vector<uint8_t> rgba = colour_symbols::Draw(i);
        ASSERT_EQ(rgba.size(), static_cast<size_t>(colour_symbols::kSize * colour_symbols::kSize * 4));
        int white = 0, dark = 0, clear = 0;
        for (size_t p = 0; p < rgba.size(); p += 4) {
            if (rgba[p + 3] < 8) ++clear;
            if (rgba[p + 3] > 247 && rgba[p] > 247) ++white;
            if (rgba[p + 3] > 247 && rgba[p] < 40) ++dark;
        }
        const int area = colour_symbols::kSize * colour_symbols::kSize;
        EXPECT_GT(white, area / 12) << "a shape big enough to read";
        EXPECT_GT(dark, area / 20) << "a dark rim round it";
        EXPECT_GT(clear, area / 4) << "the cell shows round it";
        // Nothing touches the picture's edge, so no symbol is cut off.
        for (int k = 0; k < colour_symbols::kSize; ++k)
            for (int edge : {0, colour_symbols::kSize - 1}) {
                EXPECT_EQ(rgba[static_cast<size_t>((k * colour_symbols::kSize + edge) * 4 + 3)], 0);
                EXPECT_EQ(rgba[static_cast<size_t>((edge * colour_symbols::kSize + k) * 4 + 3)], 0);
            }
    }
}

TEST(ColourSymbols, EveryTwoDifferAtTheSmallestCellSize) {
    constexpr int kShrunk = 14;   // pixels across a cube's top on the smallest cells
    constexpr int kAtLeast = 12;  // of its 196 pixels, differing between any two symbols
    std::vector<std::vector<int>> shrunk;
    for (int i = 0; i < colour_symbols::Count(); ++i)
        shrunk.push_back(Shrunk(colour_symbols::Draw(i), kShrunk));
    int closest = kShrunk * kShrunk;
    for (size_t a = 0; a < shrunk.size(); ++a)
        for (size_t b = a + 1; b < shrunk.size(); ++b) {
            const int d = Differing(shrunk[a], shrunk[b]);
            closest = std::min(closest, d);
            EXPECT_GE(d, kAtLeast) << colour_symbols::ShapeName(static_cast<int>(a)) << " and "
                                   << colour_symbols::ShapeName(static_cast<int>(b));
        }
    std::printf("closest two symbols differ in %d of %d pixels\n", closest, kShrunk * kShrunk);
}
