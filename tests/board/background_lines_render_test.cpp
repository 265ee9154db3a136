// Every shipped level's still frame, rendered offscreen on a tall phone and a very tall one: the
// background around the board shows no line or frame. The ground and the plinth under the board used
// to receive shadows, so the raised wall of blank cubes (and the picture's cubes on the board's edge)
// drew a thin dark frame along the board's left and top sides, and on small pictures, whose camera
// comes down close, its top side crossed the whole screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "background_lines.h"
#include "board_test_support.h"
#include "engine/camera/camera.h"
#include "leveldata/level_manager.h"
#include "support/offscreen.h"

using namespace cubefill;
using namespace board_test;

namespace {

using background_lines::Line;
using background_lines::Outline;

struct Shape {
    int width, height;
};
constexpr Shape kShapes[] = {{540, 960}, {1080, 2340}};
constexpr int kShardLevels = 16;
constexpr int kShards = 10;

}  // namespace

class BackgroundLinesRenderTest : public BoardFixture,
                                  public ::testing::WithParamInterface<std::tuple<int, int>> {
  protected:
    void TearDown() override {
        view_.Close();
        BoardFixture::TearDown();
    }

    // The screen outline of the board: the top of its 21 x 21 cells and the wall's sides down to the
    // plinth, as far as the camera shows them.
    Outline BoardOutline() const {
        MapManager* board = Board();
        const Vector3 corner = board->StartPos;
        const float top = corner.y + 0.5f, foot = corner.y - 1.0f;
        std::vector<glm::vec2> points;
        for (float h : {top, foot})
            for (float dx : {0.0f, float(MapManager::BOARD)})
                for (float dz : {0.0f, float(MapManager::BOARD)}) {
                    const glm::vec3 world =
                        board->blankParent->TransformPoint({corner.x + dx, h, corner.z + dz});
                    points.push_back(ScreenOf(world));
                }
        return background_lines::Hull(points);
    }

    // Draws the level as it stands with the background, the board and nothing else: the HUD and the
    // tray are hidden for that frame.
    engine::Image8 StillFrame() {
        engine::Node* canvas = Root()->GetNode()->Find("UICanvas");
        engine::Node* hidden[] = {canvas, Board()->blockParent, Board()->groupParent};
        std::vector<engine::Node*> shown;
        for (engine::Node* n : hidden)
            if (n && n->ActiveSelf()) {
                n->SetActive(false);
                shown.push_back(n);
            }
        view_.Renderer().Draw(world);
        engine::Image8 image = view_.Capture();
        for (engine::Node* n : shown) n->SetActive(true);
        return image;
    }

    test_support::OffscreenView view_;
};

TEST_P(BackgroundLinesRenderTest, NoLineOrFrameCrossesTheBackground) {
    const auto [shapeIndex, shard] = GetParam();
    const Shape shape = kShapes[shapeIndex];
    ASSERT_NO_FATAL_FAILURE(view_.Open(world, shape.width, shape.height));
    if (IsSkipped()) return;
    // Only the frames captured are drawn: the renderer stays off the world's frame loop.
    world.RemoveSystem(&view_.Renderer());
    StartLevel(1, shape.width, shape.height);
    const int levels = LevelManager::Instance()->LevelCount();
    ASSERT_LE(levels, kShards * kShardLevels) << "more levels than the shards cover: raise kShards";
    const int first = shard * kShardLevels + 1;
    const int last = std::min(levels, first + kShardLevels - 1);
    if (first > levels) GTEST_SKIP() << "the catalogue ends before this shard";

    // A line a fifth of the screen's width long, or two thirds of that from top to bottom.
    const int longH = shape.width / 5, longV = shape.width * 2 / 15;
    const int maxGap = std::max(3, shape.width / 108);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "cubefill-background-lines";
    for (int levelId = first; levelId <= last; ++levelId) {
        SCOPED_TRACE("level " + std::to_string(levelId));
        GameRoot::Instance()->GetPlayerData().levelId = levelId;
        Game()->LoadGame();
        ASSERT_TRUE(Game()->LevelLoaded());
        Frames(45);  // the camera has fitted the board and stands still
        const engine::Image8 image = StillFrame();
        ASSERT_EQ(image.width, shape.width);
        const auto lines = background_lines::LongestLines(image, BoardOutline(), maxGap);
        const bool bad = lines[0].length >= longH || lines[1].length >= longV;
        if (bad || std::getenv("CUBEFILL_KEEP_SHOTS")) {
            const std::filesystem::path png =
                folder / ("level-" + std::to_string(levelId) + "-" + std::to_string(shape.width) + "x" +
                          std::to_string(shape.height) + ".png");
            EXPECT_TRUE(test_support::SavePng(image, png));
            std::printf("screenshot: %s (lines %d across, %d down)\n", png.string().c_str(), lines[0].length,
                        lines[1].length);
        }
        for (const Line& line : lines)
            EXPECT_LT(line.length, line.horizontal ? longH : longV)
                << (line.horizontal ? "a line across" : "a line down") << " the background, " << line.length
                << " px long, through (" << line.x << ", " << line.y << ") from the top left, at "
                << shape.width << " x " << shape.height;
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, BackgroundLinesRenderTest,
                         ::testing::Combine(::testing::Range(0, 2), ::testing::Range(0, kShards)),
                         [](const auto& info) {
                             const Shape s = kShapes[std::get<0>(info.param)];
                             return std::to_string(s.width) + "x" + std::to_string(s.height) + "_Levels" +
                                    std::to_string(std::get<1>(info.param) * kShardLevels + 1);
                         });
