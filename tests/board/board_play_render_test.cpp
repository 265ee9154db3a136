// A level in play rendered offscreen: fillers sunk and floor markers showing, a wave in the tray below
// the board, one block mid-drag with its guide contour. The tray's blocks must be on screen on a 9:16
// and on a tall phone, and the dragged block must be drawn above the board.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "board_test_support.h"
#include "input/touch_manager.h"
#include "support/offscreen.h"

using namespace cubefill;

using namespace board_test;

namespace {

using test_support::PixelAt;
using test_support::Rgb;

// Distance of the colours' chromaticity: lighting scales a surface's colour, it keeps its hue.
float HueDistance(Rgb a, glm::vec4 b) {
    const float sa = a.r + a.g + a.b + 1e-3f, sb = b.r + b.g + b.b + 1e-3f;
    return std::hypot(a.r / sa - b.r / sb, a.g / sa - b.g / sb, a.b / sa - b.b / sb);
}

struct ScreenSize {
    int width, height;
};

std::string ScreenName(const ScreenSize& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}
void PrintTo(const ScreenSize& s, std::ostream* os) {
    *os << ScreenName(s);
}

}  // namespace

class BoardPlayRenderTest : public BoardFixture, public ::testing::WithParamInterface<ScreenSize> {
  protected:
    void TearDown() override {
        view_.Close();
        BoardFixture::TearDown();
    }

    test_support::OffscreenView view_;
};

TEST_P(BoardPlayRenderTest, TheTrayIsOnScreenAndTheDraggedBlockAboveTheBoard) {
    const ScreenSize size = GetParam();
    ASSERT_NO_FATAL_FAILURE(view_.Open(world, size.width, size.height));
    if (IsSkipped()) return;
    // Level 2: listed waves of two blocks, the guide contour shows while both are in the tray.
    StartLevel(2, size.width, size.height);
    MapManager* board = Board();
    ASSERT_EQ(board->CurrentBlockItems.size(), 2u);
    ASSERT_EQ(board->fillParent->Position().y, -1.0f) << "fillers sunk";
    BlockItem* dragged = WaveBlock(0);
    BlockItem* waiting = WaveBlock(1);

    // Pick the block up and hold it two cells beside its home, over the picture; do not let go.
    engine::InputState& input = world.GetInput();
    input.QueuePointerDown(ScreenOf(dragged->GetNode()->Position()));
    Frames(1);
    ASSERT_EQ(TouchManager::Instance()->mDragTransform, dragged);
    const Point home = dragged->ThisBlock.value.front();
    const Vector3 goal = CellCentre(Point(home.X() + 1, home.Y() + 1));
    for (int i = 0; i < 90; ++i) {
        const glm::vec3 cube = dragged->GetNode()->GetChild(0)->Position();
        const glm::vec2 error = ScreenOf({goal.x, cube.y, goal.z}) - ScreenOf(cube);
        input.QueuePointerMove(input.PointerPosition() + error * 0.5f);
        Frames(1);
    }
    ASSERT_EQ(TouchManager::Instance()->mDragTransform, dragged);
    ASSERT_EQ(board->contourLst.size(), dragged->ThisBlock.value.size());
    Frames(2);
    const engine::Image8 image = view_.Capture();
    ASSERT_EQ(image.width, size.width);
    const std::string png =
        (std::filesystem::temp_directory_path() /
         ("cubefill-board-play-" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".png"))
            .string();
    EXPECT_TRUE(test_support::SavePng(image, png));
    std::printf("screenshot: %s\n", png.c_str());

    engine::Camera* camera = MainCamera();
    const glm::vec4 bg = board->BackMat->Color();
    // The tray's block: every cube's top inside the screen and drawn in its colour.
    for (size_t i = 0; i < waiting->GetNode()->ChildCount(); ++i) {
        engine::Node* cube = waiting->GetNode()->GetChild(i);
        const float half = cube->LossyScale().y * 0.5f;
        const glm::vec3 top = camera->WorldToScreenPoint(cube->Position() + Vector3(0.0f, half, 0.0f));
        ASSERT_GT(top.x, 0.0f);
        ASSERT_LT(top.x, static_cast<float>(size.width));
        ASSERT_GT(top.y, 0.0f);
        ASSERT_LT(top.y, static_cast<float>(size.height));
        const Rgb seen = PixelAt(image, top);
        EXPECT_LT(HueDistance(seen, MaterialOf(cube)->Color()), HueDistance(seen, bg)) << "tray cube " << i;
    }
    // The dragged block hovers over the board: its cubes' tops show its colour, not the board's.
    for (size_t i = 0; i < dragged->GetNode()->ChildCount(); ++i) {
        engine::Node* cube = dragged->GetNode()->GetChild(i);
        const glm::vec3 top = camera->WorldToScreenPoint(cube->Position() + Vector3(0.0f, 0.5f, 0.0f));
        const Rgb seen = PixelAt(image, top);
        const glm::vec4 own = MaterialOf(cube)->Color();
        EXPECT_LT(HueDistance(seen, own), HueDistance(seen, bg)) << "dragged cube " << i;
        EXPECT_GT(cube->Position().y, 0.05f);
    }
    // A floor marker away from the dragged block shows its cell's colour where the filler used to be.
    int markers = 0;
    for (const auto& [cell, floor] : board->floorDict) {
        if (Contains(dragged->ThisBlock.value, cell) || Contains(waiting->ThisBlock.value, cell)) continue;
        const glm::vec3 stud = camera->WorldToScreenPoint(floor->Position() + Vector3(0.0f, 0.3f, 0.0f));
        const Rgb seen = PixelAt(image, stud);
        const glm::vec4 own = MaterialOf(floor->GetChild(0))->Color();
        if (HueDistance(seen, own) < HueDistance(seen, bg)) ++markers;
    }
    EXPECT_GT(markers, 0);
    input.QueuePointerUp(input.PointerPosition());
    Frames(1);
}

INSTANTIATE_TEST_SUITE_P(Screens, BoardPlayRenderTest,
                         ::testing::Values(ScreenSize{540, 960}, ScreenSize{1080, 2340}),
                         [](const auto& info) { return ScreenName(info.param); });
