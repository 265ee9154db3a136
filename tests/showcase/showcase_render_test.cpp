// The showcase drawn offscreen at 540 x 960 from the real game: the middle of the transition, the
// moment after the fly-in with its burst, and a page of unlocked (coloured) and locked models. The
// pictures are written to <build>/screenshots/showcase_*.png for people to look at; the checks catch
// real faults (nothing drawn, locked models in colour, lit models plain, no burst).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board/map_manager.h"
#include "engine/camera/camera.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/mesh_library.h"
#include "engine/render/render_queue.h"
#include "game/game_manager.h"
#include "showcase_test_support.h"
#include "support/offscreen.h"
#include "ui/ui_manager.h"

using namespace cubefill;

namespace {

using test_support::PixelAt;
using test_support::Rgb;

// The colour with its brightness taken out, so a lit and a shaded face of one material compare equal.
Rgb Chroma(Rgb c) {
    const float m = std::max({c.r, c.g, c.b, 1e-3f});
    return {c.r / m, c.g / m, c.b / m};
}

float Distance(Rgb a, Rgb b) {
    return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b);
}

class ShowcaseRenderTest : public ShowcaseFixture {
  protected:
    void OpenWindow() {
        ASSERT_NO_FATAL_FAILURE(view_.Open(world, 540, 960));
        world.GetClock().UseSimulatedTime(1.0 / 60.0);
    }
    void TearDown() override {
        view_.Close();
        ShowcaseFixture::TearDown();
    }
    engine::Image8 Capture(const std::string& name) {
        world.RequestRedraw();
        Frames(1);
        engine::Image8 image = view_.Capture();
        EXPECT_TRUE(test_support::SavePng(image, std::filesystem::path(CUBEFILL_DATA_DIR).parent_path() /
                                                     "screenshots" / ("showcase_" + name + ".png")));
        return image;
    }
    // Share of the pixels in a model's screen box whose colour is neither the wall's nor `plain`.
    double ColouredShare(const engine::Image8& image, engine::Node* model, Rgb wall, Rgb plain) {
        engine::Camera* camera = engine::Camera::Main();
        // The model's box on screen: its world bounds' corners.
        engine::MeshRenderer* r = RendererOf(model);
        auto mesh = engine::MeshLibrary::Get(r->Mesh());
        const engine::Bounds b =
            engine::Bounds::Transformed(mesh->boundsMin, mesh->boundsMax, model->LocalToWorld());
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 corner((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y,
                                   (i & 4) ? b.max.z : b.min.z);
            const glm::vec3 s = camera->WorldToScreenPoint(corner);
            lo = glm::min(lo, glm::vec2(s));
            hi = glm::max(hi, glm::vec2(s));
        }
        int coloured = 0, total = 0;
        for (int y = static_cast<int>(lo.y) + 1; y < static_cast<int>(hi.y); ++y)
            for (int x = static_cast<int>(lo.x) + 1; x < static_cast<int>(hi.x); ++x) {
                const Rgb c = Chroma(PixelAt(image, x, y));
                ++total;
                if (Distance(c, wall) > 0.12f && Distance(c, plain) > 0.12f) ++coloured;
            }
        return total ? static_cast<double>(coloured) / total : 0.0;
    }

    test_support::OffscreenView view_;
};

TEST_F(ShowcaseRenderTest, TransitionFlyInAndAPageOfLockedAndUnlockedModels) {
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    if (IsSkipped()) return;
    PlayerData player;
    player.levelId = 1;
    player.UnlockLevelNames = {"mushroom", "cherry", "letter_a", "star"};
    Boot(player, 540, 960);
    Frames(121);
    GameManager* game = Game();
    DisplayStand* stand = Stand();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(stand, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !game->isFirstStart; }));
    Seconds(1.0);
    game->mMapManager->PlaceAllBlock();
    Seconds(1.0);
    const engine::Image8 board = Capture("0_board");

    // The level is complete: 0.5 s later the in-level panel closes and the transition starts.
    ASSERT_TRUE(RunUntil([&] { return game->mainCameraGo->Parent() == stand->cameraParentTrans; }, 120));
    Seconds(1.3);
    const engine::Image8 middle = Capture("1_transition_middle");
    // The level-complete panel is up (4 s after completion); it asks for the fly-in.
    Seconds(3.0);
    game->Fly();
    Seconds(0.95);
    const engine::Image8 flyIn = Capture("2_after_fly_in");
    Seconds(5.0);
    Capture("3_page_with_panel");
    // The page without the level-complete panel over it, for the colour checks.
    UIManager::Instance()->ClosePanel("Assets_puzzle/UGUI/Prefabs/FinishedPanel");
    Frames(2);
    const engine::Image8 page = Capture("4_page");

    // Something moved on screen between the board, the middle of the transition and the page.
    auto differentPixels = [](const engine::Image8& a, const engine::Image8& b) {
        size_t n = 0;
        for (size_t i = 0; i + 3 < a.rgba.size(); i += 4)
            if (std::abs(a.rgba[i] - b.rgba[i]) + std::abs(a.rgba[i + 1] - b.rgba[i + 1]) +
                    std::abs(a.rgba[i + 2] - b.rgba[i + 2]) >
                60)
                ++n;
        return static_cast<double>(n) / (a.rgba.size() / 4);
    };
    EXPECT_GT(differentPixels(board, middle), 0.2);
    EXPECT_GT(differentPixels(middle, page), 0.2);

    // The burst: bright warm pixels around the finished model right after the fly-in, gone 5 s later.
    engine::Camera* camera = engine::Camera::Main();
    const glm::vec3 at = camera->WorldToScreenPoint(stand->GetPos(game->levelModel->Name()));
    auto bright = [&](const engine::Image8& image) {
        int n = 0;
        for (int y = static_cast<int>(at.y) - 40; y < static_cast<int>(at.y) + 40; ++y)
            for (int x = static_cast<int>(at.x) - 40; x < static_cast<int>(at.x) + 40; ++x) {
                const Rgb c = PixelAt(image, x, y);
                if (c.r > 0.95f && c.g > 0.75f) ++n;
            }
        return n;
    };
    EXPECT_GT(bright(flyIn), 3 * bright(page) + 20);

    // On the page: unlocked models (and the one just finished) in colour, the others plain.
    const glm::vec4 plain4 = stand->DefaultMat->Color();
    const Rgb plain = Chroma({plain4.r, plain4.g, plain4.b});
    const glm::vec3 wallAt =
        camera->WorldToScreenPoint(stand->currentZshh->Find("Booth")->TransformPoint({-4, 3, 0}));
    const Rgb wall = Chroma(PixelAt(page, static_cast<int>(wallAt.x), static_cast<int>(wallAt.y)));
    for (size_t k = 0; k < stand->zsList.size(); ++k) {
        engine::Node* model = stand->zsList[k];
        const std::string& name = stand->mapNames[k];
        const bool lit = name == game->levelModel->Name() ||
                         std::find(player.UnlockLevelNames.begin(), player.UnlockLevelNames.end(), name) !=
                             player.UnlockLevelNames.end();
        const double share = ColouredShare(page, model, wall, plain);
        SCOPED_TRACE(name + " coloured share " + std::to_string(share));
        if (lit)
            EXPECT_GT(share, 0.1);
        else
            EXPECT_LT(share, 0.05);
    }

    // A full page of 30 models: the models cost one draw call each at most (every model is one mesh
    // of one part). The figure is the camera passes' mesh draws of the whole frame, hall included.
    stand->UpdateBooth(FirstNames(30), 0, false);
    Frames(1);
    const engine::Image8 full = Capture("5_full_page");
    const engine::RenderStats stats = view_.Renderer().Stats();
    std::printf(
        "full page of 30 models: %d mesh draw calls, %d draw calls in all (%d shadow), %zu instances\n",
        stats.meshDrawCalls, stats.drawCalls, stats.shadowDrawCalls, stats.instances);
    EXPECT_LE(stats.meshDrawCalls, 30 + 4);  // 30 models, the hall's wall, floor and sign, the board's ground
}

}  // namespace
