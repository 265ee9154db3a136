// Offscreen pictures (540 x 960) of the loading screen and of the HUD on level 1 with its guide hand:
// the bar fills from the left, the buttons are drawn where their rectangles are, in their own colours.
// The PNGs are left in the build folder (screens-*.png) to be looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "screens/board_panel.h"
#include "screens/finished_panel.h"
#include "screens/loading_panel.h"
#include "screens_fixture.h"
#include "support/offscreen.h"

using namespace cubefill;

namespace {

using Rgb = test_support::Rgb8;

// Each test opens the view before booting the game, runs a set number of frames, takes one picture
// and samples single pixels from it. Colours are checked by loose thresholds or by the gap between
// two channels, so a small change of shade passes while a missing or wrongly coloured element
// fails.
class ScreensRenderTest : public ScreensTest {
  protected:
    // The same 540 x 960 that every test boots the game with, so a rectangle's screen point goes
    // to PixelAt without scaling.
    void Open() { view_.Open(world, 540, 960); }
    void TearDown() override {
        // The view was opened on the fixture's world, so it closes before the base class tears
        // down.
        view_.Close();
        ScreensTest::TearDown();
    }
    engine::Image8 Capture(const std::string& name) {
        engine::Image8 image = view_.Capture();
        // EXPECT rather than ASSERT: a picture that cannot be written fails the test, but the
        // pixel checks still run on the image in memory.
        EXPECT_TRUE(test_support::SavePng(
            image, std::filesystem::path(CUBEFILL_DATA_DIR).parent_path() / ("screens-" + name + ".png")));
        return image;
    }
    // The pixel at a screen point (bottom-left origin).
    static Rgb PixelAt(const engine::Image8& image, glm::vec2 screen) {
        return test_support::PixelBytes(image, screen);
    }
    // A point of a node's rectangle, by fractions of it.
    static glm::vec2 PointOf(const engine::Component* c, float fx = 0.5f, float fy = 0.5f) {
        auto* rect = engine::RectTransform::Of(c->GetNode());
        // Brings the rectangle and its parents up to date before the corners are read.
        rect->SyncChain();
        auto corners = rect->GetWorldCorners();
        // Corner 0 is the bottom left and corner 2 the top right. With corners (100, 200) and
        // (300, 260), fractions 0.25 and 0.8 give (150, 248).
        return {corners[0].x + (corners[2].x - corners[0].x) * fx,
                corners[0].y + (corners[2].y - corners[0].y) * fy};
    }

    test_support::OffscreenView view_;
};

TEST_F(ScreensRenderTest, LoadingScreenFillsItsBarFromTheLeft) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // A skip raised inside Open() leaves only that helper and is no fatal failure, so the test has
    // to return by itself.
    if (IsSkipped()) return;
    Boot(PlayerData{}, 540, 960);
    NoAds();
    Frames(60);  // half way
    engine::Image8 image = Capture("loading");
    LoadingPanel* panel = PanelOf<LoadingPanel>(LoadingPanel::PanelName);
    ASSERT_NE(panel, nullptr);
    // At half full the edge is near 0.5, so 0.25 and 0.8 lie well clear of it on either side.
    const Rgb filled = PixelAt(image, PointOf(panel->img_Prg.Get(), 0.25f));
    const Rgb empty = PixelAt(image, PointOf(panel->img_Prg.Get(), 0.8f));
    EXPECT_GT(filled.r, 200);
    EXPECT_LT(filled.b, 120) << "the filled part is orange";
    EXPECT_GT(empty.b, 220) << "the empty part shows the white track";
    const Rgb background = PixelAt(image, {20.0f, 20.0f});
    EXPECT_GT(background.b, background.r + 60) << "a blue background";
    // The bar sits above the banner strip and inside the screen.
    EXPECT_GT(PointOf(panel->img_Prg.Get(), 0.5f, 0.0f).y, 75.0f);
    EXPECT_GT(PointOf(panel->img_Prg.Get(), 0.0f).x, 0.0f);
    EXPECT_LT(PointOf(panel->img_Prg.Get(), 1.0f).x, 540.0f);
}

TEST_F(ScreensRenderTest, HudOfLevelOneWithItsGuideHand) {
    ASSERT_NO_FATAL_FAILURE(Open());
    if (IsSkipped()) return;
    Boot(PlayerData{}, 540, 960);
    NoAds();
    // The 130 frames are about 2.17 s, ten frames more than the 2 s needed.
    Frames(121 + 130);  // entered, started by itself after 1.5 s, the wave grown into the tray 0.5 s later
    BoardPanel* panel = PanelOf<BoardPanel>(BoardPanel::PanelName);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Shown(panel->img_Hand.Get())) << "level 1 shows the guide hand on its first wave";
    Frames(20);
    engine::Image8 image = Capture("board");

    const Rgb setting = PixelAt(image, PointOf(panel->btn_Setting.Get(), 0.5f, 0.8f));
    // A gap between channels also rules out white and grey: (200, 200, 200) gives 200 > 260, which
    // is false.
    EXPECT_GT(setting.b, setting.g + 60) << "the purple settings button";
    const Rgb retry = PixelAt(image, PointOf(panel->btn_Retry.Get(), 0.5f, 0.8f));
    EXPECT_GT(retry.r, retry.b + 100) << "the orange retry button";
    const Rgb skip = PixelAt(image, PointOf(panel->btn_Skip.Get(), 0.5f, 0.8f));
    EXPECT_GT(skip.g, skip.r + 60) << "the green skip button";
    const Rgb plate = PixelAt(image, PointOf(panel->txt_Introduction.Get(), 0.05f, 0.5f));
    // The sum can reach 765, so 600 means an average above 200 a channel.
    EXPECT_GT(plate.r + plate.g + plate.b, 600) << "the white name plate";
    // The hand's outline is dark somewhere in its rectangle.
    bool dark = false;
    // Scans one row at 60% of the height in steps of 2% of the width and stops at the first dark
    // pixel, since a single fixed point could miss a thin outline.
    for (float f = 0.1f; f < 0.9f && !dark; f += 0.02f) {
        const Rgb p = PixelAt(image, PointOf(panel->img_Hand.Get(), f, 0.6f));
        dark = p.r + p.g + p.b < 300;
    }
    EXPECT_TRUE(dark) << "the guide hand is drawn";
}

TEST_F(ScreensRenderTest, SettingsFoldOutOpenMidLevel) {
    ASSERT_NO_FATAL_FAILURE(Open());
    if (IsSkipped()) return;
    // This helper boots the game and turns the ads off itself, so neither is done here.
    BoardPanel* panel = PlayLevelWithoutAds(2, 540, 960);
    ASSERT_NE(panel, nullptr);
    panel->OnClickSettingBtn();
    // Half a second for the fold-out to open before the picture is taken.
    Frames(30);
    engine::Image8 image = Capture("settings");
    for (const engine::Button* b : {panel->btn_Sound.Get(), panel->btn_Vibration.Get()}) {
        const Rgb face = PixelAt(image, PointOf(b, 0.5f, 0.85f));
        EXPECT_GT(face.b, face.r + 60) << b->GetNode()->Name() << " is drawn in its blue";
    }
    const Rgb levels = PixelAt(image, PointOf(panel->btn_Levels.Get(), 0.5f, 0.85f));
    EXPECT_GT(levels.g, levels.r + 60) << "the green levels button";
}

TEST_F(ScreensRenderTest, LevelCompleteScreen) {
    ASSERT_NO_FATAL_FAILURE(Open());
    if (IsSkipped()) return;
    PlayerData player;
    player.levelId = 2;
    Boot(player, 540, 960);
    NoAds();
    // One frame past the 120 that fill the loading bar, so the level is entered before the panel
    // is opened directly, without playing it.
    Frames(121);
    UIManager::Instance()->ShowPanel(FinishedPanel::PanelName);
    FinishedPanel* panel = PanelOf<FinishedPanel>(FinishedPanel::PanelName);
    ASSERT_NE(panel, nullptr);
    // The next button comes in about 60 frames after the picture starts to fly; 90 leaves a
    // margin.
    Frames(90);
    engine::Image8 image = Capture("finished");
    const Rgb next = PixelAt(image, PointOf(panel->btn_Next.Get(), 0.5f, 0.8f));
    EXPECT_GT(next.r, next.b + 100) << "the orange next button";
    EXPECT_GT(PointOf(panel->btn_Next.Get(), 0.5f, 0.0f).y, 75.0f) << "above the banner strip";
    for (const engine::Button* b : {panel->btn_Left.Get(), panel->btn_Rigth.Get()}) {
        const Rgb face = PixelAt(image, PointOf(b, 0.5f, 0.85f));
        EXPECT_GT(face.b, face.r + 60) << b->GetNode()->Name();
    }
}

}  // namespace
