// The background line finder on small drawn pictures: thin lines, thick soft bands and slanted lines
// are found at their length; edges between two areas, gradients, short marks and whatever lies inside
// the board's outline are not lines.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "background_lines.h"

using background_lines::Outline;

namespace {

constexpr int kW = 200, kH = 160;

// A flat lavender picture with `paint` drawn over it (x, y from the top left).
engine::Image8 Picture(const std::function<void(int x, int y, uint8_t* rgb)>& paint) {
    engine::Image8 image;
    image.width = kW;
    image.height = kH;
    image.rgba.resize(static_cast<size_t>(kW * kH * 4));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &image.rgba[static_cast<size_t>((y * kW + x) * 4)];
            p[0] = 189, p[1] = 191, p[2] = 239, p[3] = 255;
            paint(x, y, p);
        }
    return image;
}

void Shade(uint8_t* p, int by) {
    for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(std::max(0, p[i] - by));
}

struct Case {
    const char* name;
    std::function<void(int, int, uint8_t*)> paint;
    int across, down;  // the longest lines expected (at least this long when > 0, else under 10)
};

const Outline kNoBoard{};
// The board's outline: the middle of the picture (bottom-left origin).
const Outline kBoard{{{60.0f, 40.0f}, {140.0f, 40.0f}, {140.0f, 120.0f}, {60.0f, 120.0f}}};

}  // namespace

class BackgroundLinesTest : public ::testing::TestWithParam<Case> {};

TEST_P(BackgroundLinesTest, FindsLinesAndOnlyLines) {
    const Case& c = GetParam();
    const auto lines = background_lines::LongestLines(Picture(c.paint), kBoard, 4);
    if (c.across > 0)
        EXPECT_GE(lines[0].length, c.across);
    else
        EXPECT_LT(lines[0].length, 10);
    if (c.down > 0)
        EXPECT_GE(lines[1].length, c.down);
    else
        EXPECT_LT(lines[1].length, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BackgroundLinesTest,
    ::testing::Values(
        Case{"Flat", [](int, int, uint8_t*) {}, 0, 0},
        // A one-pixel line across the whole picture, faint (20 darker in each channel).
        Case{"ThinFaintLineAcross",
             [](int, int y, uint8_t* p) {
                 if (y == 20) Shade(p, 20);
             },
             180, 0},
        // A soft band five pixels thick, darkest at its foot, as the wall's shadow drew it.
        Case{"SoftBandAcross",
             [](int, int y, uint8_t* p) {
                 if (y >= 10 && y < 15) Shade(p, 10 + (y - 10) * 15);
             },
             180, 0},
        Case{"LineDown",
             [](int x, int, uint8_t* p) {
                 if (x == 15) Shade(p, 40);
             },
             0, 140},
        // A slanted line, one pixel to the side every 30 rows, as a side of the board in perspective.
        Case{"SlantedLineDown",
             [](int x, int y, uint8_t* p) {
                 if (x == 10 + y / 30) Shade(p, 40);
             },
             0, 140},
        // The edge between two areas and a gradient are no lines.
        Case{"EdgeBetweenAreas",
             [](int, int y, uint8_t* p) {
                 if (y > 30) Shade(p, 60);
             },
             0, 0},
        Case{"Gradient", [](int, int y, uint8_t* p) { Shade(p, y / 2); }, 0, 0},
        // A short mark is no line.
        Case{"ShortMark",
             [](int x, int y, uint8_t* p) {
                 if (y == 20 && x > 30 && x < 37) Shade(p, 60);
             },
             0, 0},
        // Inside the board's outline nothing counts: a line there is the board's own.
        Case{"LineOnTheBoard",
             [](int x, int y, uint8_t* p) {
                 if (y == 80 && x > 62 && x < 138) Shade(p, 60);
             },
             0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BackgroundLinesHull, OutlinesTheBoardsCorners) {
    const Outline hull = background_lines::Hull({{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}, {2, 3}});
    EXPECT_EQ(hull.corners.size(), 4u);
    EXPECT_TRUE(hull.Contains({5, 5}));
    EXPECT_TRUE(hull.Contains({1, 9}));
    EXPECT_FALSE(hull.Contains({11, 5}));
    EXPECT_FALSE(hull.Contains({5, -1}));
    EXPECT_FALSE(kNoBoard.Contains({5, 5}));
}
