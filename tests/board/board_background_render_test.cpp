// The wall of blank cubes around the board and the board's floor, rendered offscreen: no single pixel
// may stand out from a flat patch around it. Sides shared by neighbouring cubes or plates used to meet
// the tops at their common rims nearly edge-on and let single dark pixels ("sparkles") through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board_test_support.h"
#include "support/offscreen.h"

using namespace cubefill;
using namespace board_test;

namespace {

using test_support::PixelBytes;
using test_support::Rgb8;

int Difference(Rgb8 a, Rgb8 b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Pixels unlike each of their 8 neighbours while those are nearly alike: a lone dot on a flat patch.
// Edges, dots of the floor markers and text all have neighbours on both sides of them.
std::vector<std::string> LoneDots(const engine::Image8& image) {
    constexpr int kStandsOut = 40;  // summed channel difference to every neighbour
    constexpr int kFlat = 12;       // largest spread of any channel among the neighbours
    std::vector<std::string> found;
    for (int y = 1; y + 1 < image.height; ++y)
        for (int x = 1; x + 1 < image.width; ++x) {
            const Rgb8 centre = PixelBytes(image, x, y);
            Rgb8 lo{255, 255, 255}, hi{0, 0, 0};
            bool lone = true;
            for (int dy = -1; dy <= 1 && lone; ++dy)
                for (int dx = -1; dx <= 1 && lone; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    const Rgb8 n = PixelBytes(image, x + dx, y + dy);
                    lone = Difference(centre, n) >= kStandsOut;
                    lo = {std::min(lo.r, n.r), std::min(lo.g, n.g), std::min(lo.b, n.b)};
                    hi = {std::max(hi.r, n.r), std::max(hi.g, n.g), std::max(hi.b, n.b)};
                }
            if (lone && std::max({hi.r - lo.r, hi.g - lo.g, hi.b - lo.b}) <= kFlat)
                found.push_back("(" + std::to_string(x) + ", " + std::to_string(image.height - 1 - y) + ")");
        }
    return found;
}

}  // namespace

class BoardBackgroundRenderTest : public BoardFixture, public ::testing::WithParamInterface<int> {
  protected:
    void TearDown() override {
        view_.Close();
        BoardFixture::TearDown();
    }

    test_support::OffscreenView view_;
};

TEST_P(BoardBackgroundRenderTest, TheWallAndFloorShowNoLoneDots) {
    const int level = GetParam();
    ASSERT_NO_FATAL_FAILURE(view_.Open(world, 540, 960));
    if (IsSkipped()) return;
    StartLevel(level, 540, 960);
    ASSERT_GT(Board()->blankParent->ChildCount(), 0u);
    Frames(2);
    const engine::Image8 image = view_.Capture();
    ASSERT_EQ(image.width, 540);
    const std::string png = (std::filesystem::temp_directory_path() /
                             ("cubefill-board-background-" + std::to_string(level) + ".png"))
                                .string();
    EXPECT_TRUE(test_support::SavePng(image, png));
    std::printf("screenshot: %s\n", png.c_str());

    const std::vector<std::string> dots = LoneDots(image);
    std::string where;
    for (size_t i = 0; i < dots.size() && i < 10; ++i) where += " " + dots[i];
    EXPECT_TRUE(dots.empty()) << dots.size() << " lone pixel(s), first at (x, y from the top):" << where;
}

// Levels whose frames showed the dots, on the default background of level 1 and on random ones.
INSTANTIATE_TEST_SUITE_P(Levels, BoardBackgroundRenderTest, ::testing::Values(1, 30, 59),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });
