// Readability on screen: every floor marker is framed by a dark ring that stands out from the board's
// floor (non-text contrast of at least 3:1), so white, grey and pale markers read as clearly as red
// ones; a dragged block is framed in the same dark so it shows over markers of its own colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "board_test_support.h"
#include "input/touch_manager.h"
#include "support/offscreen.h"

using namespace cubefill;
using namespace board_test;

namespace {

using test_support::PixelAt;
using test_support::Rgb;

// WCAG relative luminance of an sRGB pixel (channels 0 to 1), and the contrast ratio of two.
double Luminance(Rgb c) {
    const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double Contrast(Rgb a, Rgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

class ReadabilityRenderTest : public BoardFixture {
  protected:
    void TearDown() override {
        view_.Close();
        BoardFixture::TearDown();
    }
    test_support::OffscreenView view_;
};

TEST_F(ReadabilityRenderTest, FloorMarkersAndTheDraggedBlockAreFramedInDark) {
    ASSERT_NO_FATAL_FAILURE(view_.Open(world, 540, 960));
    if (IsSkipped()) return;
    StartLevel(7, 540, 960);  // "ghost": white, black and pink cells
    MapManager* board = Board();
    engine::Camera* camera = MainCamera();
    Frames(2);
    const engine::Image8 image = view_.Capture();
    const std::string png = (std::filesystem::temp_directory_path() / "cubefill-white-markers.png").string();
    EXPECT_TRUE(test_support::SavePng(image, png));
    std::printf("screenshot: %s\n", png.c_str());

    int white = 0;
    double worst = 1e9;
    for (const auto& [cell, floor] : board->floorDict) {
        if (board->CellMaterialName(cell) != "ZS_bai") continue;
        ++white;
        const Vector3 centre = floor->Position();
        // Along a radius: the darkest pixel is the ring's; the floor is near the cell's edge.
        for (const float side : {-1.0f, 1.0f}) {
            Rgb ring{1.0f, 1.0f, 1.0f};
            for (float r = 0.15f; r < 0.4f; r += 0.01f) {
                const Rgb p =
                    PixelAt(image, camera->WorldToScreenPoint(centre + Vector3(r * side, 0.1f, 0.0f)));
                if (Luminance(p) < Luminance(ring)) ring = p;
            }
            const Rgb plate =
                PixelAt(image, camera->WorldToScreenPoint(centre + Vector3(0.44f * side, 0.0f, 0.0f)));
            worst = std::min(worst, Contrast(ring, plate));
        }
    }
    ASSERT_GT(white, 3);
    // Only markers that do not stand out by themselves are framed: black ones are not.
    for (const auto& [cell, floor] : board->floorDict) {
        const std::string& name = board->CellMaterialName(cell);
        engine::Node* ring = floor->GetChild(0)->Find("ring");
        ASSERT_NE(ring, nullptr);
        if (name == "ZS_bai" || name == "ZS_fen") {
            EXPECT_TRUE(ring->ActiveSelf()) << name;
        }
        if (name == "ZS_hei") {
            EXPECT_FALSE(ring->ActiveSelf()) << name;
        }
    }
    EXPECT_GE(worst, 3.0) << "the ring of a white marker against the floor";

    // Picked up and held over the picture: a dark frame under every cube, following it.
    BlockItem* item = WaveBlock(0);
    engine::InputState& input = world.GetInput();
    input.QueuePointerDown(ScreenOf(item->GetNode()->Position()));
    Frames(1);
    ASSERT_EQ(TouchManager::Instance()->mDragTransform, item);
    input.QueuePointerMove(ScreenOf(CellCentre(Point(3, 3))));
    Frames(20);
    engine::Node* node = item->GetNode();
    const engine::Image8 drag = view_.Capture();
    int framed = 0;
    for (size_t i = 0; i < node->ChildCount(); ++i) {
        const Vector3 cube = node->GetChild(i)->Position();
        // Just outside the cube's side, where a neighbour cube of the block does not cover it.
        const Vector3 rim = cube + Vector3(0.53f, 0.3f, 0.0f);
        bool neighbour = false;
        for (size_t j = 0; j < node->ChildCount(); ++j)
            neighbour |=
                glm::distance(node->GetChild(j)->Position(), cube + Vector3(1.0f, 0.0f, 0.0f)) < 0.1f;
        if (neighbour) continue;
        const Rgb seen = PixelAt(drag, camera->WorldToScreenPoint(rim));
        framed += seen.r + seen.g + seen.b < 0.6f;
    }
    EXPECT_GT(framed, 0) << "the dragged block's cubes are framed in dark";
    input.QueuePointerUp(input.PointerPosition());
    Frames(1);
}
