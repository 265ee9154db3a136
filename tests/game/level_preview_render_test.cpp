// The level preview rendered offscreen from the real game data: colours land on the right cells,
// blank cells show the background, the name label is drawn, and a resize keeps the picture's shape.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "engine/camera/camera.h"
#include "engine/engine_components.h"
#include "engine/platform/paths.h"
#include "engine/scene/world.h"
#include "game/level_preview.h"
#include "leveldata/level_manager.h"
#include "leveldata/level_model.h"
#include "leveldata/material_data.h"
#include "resources/framework_boot.h"
#include "resources/offline_data.h"
#include "resources/resource_fixture.h"
#include "resources/resource_manager.h"
#include "support/offscreen.h"

using namespace cubefill;

namespace {

class Root : public engine::Component {};

using test_support::PixelAt;
using test_support::Rgb;

float Distance(Rgb a, Rgb b) {
    return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b);
}

class PreviewRenderTest : public ::testing::Test {
  protected:
    void Open(int width, int height) {
        ASSERT_NO_FATAL_FAILURE(view_.Open(world_, width, height));
        if (IsSkipped()) return;
        world_.GetClock().UseSimulatedTime();
        engine::Paths::SetDataFolder(CUBEFILL_DATA_DIR);
        // Earlier tests in this process may have pointed the framework at their own data.
        ResetResourceSingletons();
        engine::RegisterEngineComponents();
        RegisterOfflineDataComponents();
        root_ = world_.CreateNode("GameRoot")->AddComponent<Root>();
        ASSERT_TRUE(InitResourceFramework(root_)) << "the built data is missing: " << CUBEFILL_DATA_DIR;
        root_->GetNode()->AddComponent<LevelManager>()->Init();
        preview_ = root_->GetNode()->AddComponent<LevelPreview>();
        preview_->browsing = false;
    }
    void TearDown() override {
        view_.Close();
        ResetResourceSingletons();
    }
    engine::Image8 Render(int level) {
        EXPECT_TRUE(preview_->Show(level));
        world_.RunFrames(2);
        return view_.Capture();
    }
    glm::vec4 MaterialColour(const std::string& key) {
        auto* m = ResourceManager::Instance()->LoadResource<engine::Material>(key);
        EXPECT_NE(m, nullptr) << key;
        return m ? m->Color() : glm::vec4(0.0f);
    }

    engine::World world_;
    test_support::OffscreenView view_;
    Root* root_ = nullptr;
    LevelPreview* preview_ = nullptr;
};

}  // namespace

TEST_F(PreviewRenderTest, ColoursLandOnTheirCellsAndBlankCellsShowTheBackground) {
    ASSERT_NO_FATAL_FAILURE(Open(540, 960));
    if (IsSkipped()) return;
    const int level = 5;  // a small picture with blank board around it
    engine::Image8 image = Render(level);
    LevelModel model;
    model.Init(level);
    const MapData& map = model.MapData();

    auto* table = ResourceManager::Instance()->LoadResource<engine::TextAsset>(
        "AssetsPackages/Data/Json/MaterialData.json");
    ASSERT_NE(table, nullptr);
    MaterialData materials = MaterialData::FromJson(table->Text());
    std::vector<Rgb> candidates;
    for (const std::string& name : map.MaterialName) {
        glm::vec4 c = MaterialColour(materials.GetPath(name));
        candidates.push_back({c.r, c.g, c.b});
    }
    glm::vec4 bg = MaterialColour("Assets_puzzle/Models/Materials/Bg/" + preview_->BackgroundName());
    candidates.push_back({bg.r, bg.g, bg.b});
    const size_t background = candidates.size() - 1;

    // Lighting scales every top face alike: measure it on a blank cell, then compare cells with it.
    engine::Camera* camera = engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    const Vector3 origin = model.OrginPoint() + model.OrginOffset();
    auto centre = [&](int gx, int gy, bool picture) {
        return camera->WorldToScreenPoint({origin.x + static_cast<float>(gx - model.StartX()),
                                           picture ? 0.65f : 0.5f,
                                           origin.z + static_cast<float>(gy - model.StartY())});
    };
    int blankX = model.StartX() - 1, blankY = model.StartY() + map.Height / 2;
    Rgb blank = PixelAt(image, centre(blankX, blankY, false));
    Rgb light{blank.r / std::max(bg.r, 0.05f), blank.g / std::max(bg.g, 0.05f),
              blank.b / std::max(bg.b, 0.05f)};

    int checked = 0;
    for (int gx = 0; gx < 21; ++gx) {
        for (int gy = 0; gy < 21; ++gy) {
            glm::vec3 screen = centre(gx, gy, model.RealMapArr()[gx][gy] != 0);
            // The labels cover the top of the screen.
            if (screen.x < 2 || screen.y < 2 || screen.x > image.width - 3 || screen.y > image.height - 200)
                continue;
            const int value = model.RealMapArr()[gx][gy];
            const size_t expected = value == 0 ? background : static_cast<size_t>(value - 1);
            Rgb seen = PixelAt(image, screen);
            size_t nearest = 0;
            float best = std::numeric_limits<float>::max();
            for (size_t i = 0; i < candidates.size(); ++i) {
                // Lit colours saturate at white, as the framebuffer does.
                Rgb lit{std::min(1.0f, candidates[i].r * light.r), std::min(1.0f, candidates[i].g * light.g),
                        std::min(1.0f, candidates[i].b * light.b)};
                float d = Distance(seen, lit);
                if (d < best) {
                    best = d;
                    nearest = i;
                }
            }
            // Colours that are alike in the palette may swap; what matters is picture versus board and
            // that each picture cell shows a colour of its own kind.
            if (expected == background || nearest == background)
                EXPECT_EQ(nearest, expected) << "cell " << gx << "," << gy;
            else
                EXPECT_LT(Distance(candidates[nearest], candidates[expected]), 0.2f)
                    << "cell " << gx << "," << gy;
            ++checked;
        }
    }
    EXPECT_GT(checked, map.Width * map.Height);
}

TEST_F(PreviewRenderTest, TheNameLabelIsDrawn) {
    ASSERT_NO_FATAL_FAILURE(Open(540, 960));
    if (IsSkipped()) return;
    engine::Image8 image = Render(1);
    // The label is dark text on the light sky at the top of the screen.
    int dark = 0;
    for (int y = 60; y < 170; ++y)
        for (int x = 100; x < 440; ++x) {
            const uint8_t* p = image.At(x, y);
            if (p[0] < 90 && p[1] < 90 && p[2] < 110) ++dark;
        }
    EXPECT_GT(dark, 400) << "the level name should be drawn near the top";
}

TEST_F(PreviewRenderTest, AResizeKeepsThePicturesShape) {
    ASSERT_NO_FATAL_FAILURE(Open(540, 960));
    if (IsSkipped()) return;
    auto pictureBox = [&](const engine::Image8& image) {
        // The picture cubes stand proud of the board; find the bounding box of the heart's red.
        int minX = image.width, maxX = -1, minY = image.height, maxY = -1;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* p = image.At(x, y);
                if (p[0] > 180 && p[1] < 110 && p[2] < 110) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
            }
        return std::pair<float, float>(static_cast<float>(maxX - minX), static_cast<float>(maxY - minY));
    };
    auto [w1, h1] = pictureBox(Render(1));
    ASSERT_GT(w1, 50);
    ASSERT_GT(h1, 30);
    world_.GetScreen().width = 720;
    world_.GetScreen().height = 1280;
    view_.Close();
    ASSERT_NO_FATAL_FAILURE(view_.Open(world_, 720, 1280));
    ASSERT_TRUE(view_.IsOpen()) << "the window opens again at the new size";
    auto [w2, h2] = pictureBox(Render(1));
    EXPECT_NEAR(w2 / h2, w1 / h1, 0.06f * (w1 / h1)) << "the picture keeps its proportions";
    EXPECT_NEAR(w2 / w1, 720.0f / 540.0f, 0.1f) << "and grows with the window";
}
