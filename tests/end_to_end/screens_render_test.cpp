// The game's screens drawn offscreen at 540 x 960 from the real data, at the moments a player sees
// them: loading, the first level's guide hand, the settings fold-out mid-play, the sparks of a settled
// block and the confetti of a cleared wave, praise between waves, the level-complete screen, and the
// end of the catalogue: tapped through to its screen, the showcase turning by itself. Each picture
// is written to the screenshot folder, and each is checked for what must be visible: inside the screen, clear
// of the banner strip and (for the HUD) of the tray.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "ads/ad_overlay.h"
#include "ads/sdk_facade.h"
#include "board/block_item.h"
#include "board/map_manager.h"
#include "engine/camera/camera.h"
#include "engine/render/particles.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "leveldata/level_manager.h"
#include "screens/finished_panel.h"
#include "showcase/display_stand.h"
#include "support/game_fixture.h"
#include "support/offscreen.h"
#include "ui/ui_manager.h"

using namespace cubefill;

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

struct ScreenRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Overlaps(const ScreenRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool Inside(float w, float h) const {
        return x0 >= -0.5f && y0 >= -0.5f && x1 <= w + 0.5f && y1 <= h + 0.5f;
    }
};

std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
    return out << "(" << r.x0 << ", " << r.y0 << ") - (" << r.x1 << ", " << r.y1 << ")";
}

class ScreensRenderTest : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(view_.Open(world, kWidth, kHeight));
        if (IsSkipped()) return;
        std::filesystem::create_directories(CUBEFILL_SCREENSHOT_DIR);
    }
    void TearDown() override {
        view_.Close();
        GameFixture::TearDown();
    }

    void Start(int levelId) {
        PlayerData player;
        player.levelId = levelId;
        Boot(player, kWidth, kHeight);
        overlay_ = InstallAdPresenter(AdPresentation::Placeholder);
        ASSERT_NE(overlay_, nullptr);
    }

    engine::Node* Named(const std::string& name) const {
        for (engine::RectTransform* rect : world.FindAll<engine::RectTransform>())
            if (rect->GetNode()->Name() == name) return rect->GetNode();
        return nullptr;
    }
    static ScreenRect RectOf(engine::Node* node) {
        const auto c = node->GetComponent<engine::RectTransform>()->GetWorldCorners();
        ScreenRect r{c[0].x, c[0].y, c[0].x, c[0].y};
        for (const auto& p : c) {
            r.x0 = std::min(r.x0, p.x);
            r.y0 = std::min(r.y0, p.y);
            r.x1 = std::max(r.x1, p.x);
            r.y1 = std::max(r.y1, p.y);
        }
        return r;
    }
    // The tray as it shows on screen: every cube of the blocks waiting in it.
    ScreenRect TrayRect() const {
        ScreenRect r{1e9f, 1e9f, -1e9f, -1e9f};
        for (BlockItem* item : Board()->CurrentBlockItems) {
            if (item->IsFixed()) continue;
            for (size_t i = 0; i < item->GetNode()->ChildCount(); ++i) {
                const glm::vec3 centre = item->GetNode()->GetChild(i)->Position();
                for (float dx : {-0.5f, 0.5f})
                    for (float dz : {-0.5f, 0.5f}) {
                        const glm::vec2 p = ScreenOf(centre + glm::vec3(dx, 0.0f, dz));
                        r.x0 = std::min(r.x0, p.x);
                        r.y0 = std::min(r.y0, p.y);
                        r.x1 = std::max(r.x1, p.x);
                        r.y1 = std::max(r.y1, p.y);
                    }
            }
        }
        return r;
    }

    // The named element is shown, on screen, clear of the banner and (unless it may cover the tray) of
    // the tray.
    void ExpectVisible(const std::string& name, bool clearOfTray = true) {
        SCOPED_TRACE(name);
        engine::Node* node = Named(name);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->ActiveInHierarchy());
        const ScreenRect r = RectOf(node);
        EXPECT_GT(r.x1 - r.x0, 1.0f);
        EXPECT_GT(r.y1 - r.y0, 1.0f);
        EXPECT_TRUE(r.Inside(kWidth, kHeight)) << r;
        // The banner comes with the first level; where it shows, nothing may cover it.
        if (overlay_->BannerShown()) {
            EXPECT_FALSE(r.Overlaps(RectOf(overlay_->BannerNode()))) << r << " covers the banner";
        }
        if (clearOfTray && !Board()->CurrentBlockItems.empty()) {
            EXPECT_FALSE(r.Overlaps(TrayRect())) << r << " covers the tray " << TrayRect();
        }
    }

    // Writes the frame and checks it is a picture, not one flat colour.
    void Shoot(const std::string& file) {
        Frames(1);
        const std::string path = std::string(CUBEFILL_SCREENSHOT_DIR) + "/" + file;
        ASSERT_TRUE(view_.Renderer().SaveScreenshot(path));
        const engine::Image8 image = view_.Capture();
        ASSERT_EQ(image.width, kWidth);
        ASSERT_EQ(image.height, kHeight);
        std::set<uint32_t> colours;
        for (int y = 0; y < image.height; y += 16)
            for (int x = 0; x < image.width; x += 16) {
                const uint8_t* p = image.At(x, y);
                colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
            }
        EXPECT_GT(colours.size(), 8u) << path << " is nearly one colour";
    }

    int Unplaced() const {
        int n = 0;
        for (BlockItem* item : Board()->CurrentBlockItems)
            if (!item->IsFixed()) ++n;
        return n;
    }
    // Places every block of the current wave.
    void PlayWave() {
        for (int guard = 0; guard < 16 && Unplaced() > 0; ++guard) {
            PlaceOneBlock();
            Frames(2);
        }
        ASSERT_EQ(Unplaced(), 0);
    }

    void PlaceOneBlock() {
        ASSERT_TRUE(RunUntil(
            [&] {
                for (BlockItem* item : Board()->CurrentBlockItems)
                    if (!item->IsFixed() && item->isClick && item->GetNode()->LocalScale().x > 0.99f)
                        return true;
                return false;
            },
            5 * 60));
        for (BlockItem* item : Board()->CurrentBlockItems)
            if (!item->IsFixed() && item->isClick) {
                DragBlockHome(item);
                return;
            }
    }

    // Waits for the board panel's start button (a level other than the first of a run) and taps it.
    void TapStart() {
        ASSERT_TRUE(RunUntil(
            [&] {
                engine::Node* start = Named("btn_Start");
                return start && start->ActiveInHierarchy();
            },
            10 * 60));
        Frames(30);  // it pops in
        TapUI(Named("btn_Start"));
        ASSERT_TRUE(RunUntil([&] { return !Game()->isFirstStart; }, 60));
    }

    test_support::OffscreenView view_;
    AdOverlay* overlay_ = nullptr;
};

TEST_F(ScreensRenderTest, LoadingScreen) {
    Start(1);
    Frames(60);
    engine::Node* bar = Named("img_Prg");
    ASSERT_NE(bar, nullptr);
    const float fill = bar->GetComponent<engine::Image>()->FillAmount();
    EXPECT_GT(fill, 0.3f);
    EXPECT_LT(fill, 0.7f);
    ExpectVisible("Bar");
    ExpectVisible("Title");
    Shoot("loading.png");
}

// Before START the label pulses without end. Over a second of it a frame is drawn only when the label
// has grown or shrunk by a pixel, and then only the label's rectangle is composed again.
TEST_F(ScreensRenderTest, TheStartPulseDrawsOnlyItsLabelAndOnlyAPixelAtATime) {
    Start(5);
    ASSERT_TRUE(RunUntil(
        [&] {
            engine::Node* start = Named("btn_Start");
            return start && start->ActiveInHierarchy();
        },
        10 * 60));
    Frames(120);  // it pops in and the board settles
    engine::Node* label = Named("btn_Start")->GetComponentInChildren<engine::Text>(true)->GetNode();
    const float scale = label->LocalScale().x;
    ScreenRect r = RectOf(label);
    // The label at its largest (1.2), a pixel more on every side.
    const float grow = 1.2f / scale - 1.0f;
    const float w = r.x1 - r.x0, h = r.y1 - r.y0;
    r = {r.x0 - w * grow / 2 - 2, r.y0 - h * grow / 2 - 2, r.x1 + w * grow / 2 + 2, r.y1 + h * grow / 2 + 2};
    const size_t largest = static_cast<size_t>((r.x1 - r.x0) * (r.y1 - r.y0));

    engine::Renderer& renderer = view_.Renderer();
    const int64_t drawn = renderer.FramesDrawn(), held = renderer.FramesHeld();
    for (int i = 0; i < 60; ++i) {
        const int64_t before = renderer.FramesDrawn();
        Frames(1);
        if (renderer.FramesDrawn() == before) continue;
        EXPECT_TRUE(renderer.Stats().sceneReused) << "frame " << i;
        EXPECT_GT(renderer.Stats().composedPixels, 0u) << "frame " << i;
        EXPECT_LE(renderer.Stats().composedPixels, largest) << "frame " << i;
    }
    const int64_t framesDrawn = renderer.FramesDrawn() - drawn;
    EXPECT_GE(framesDrawn, 3);
    EXPECT_LE(framesDrawn, 30) << "at most every other frame of a second";
    EXPECT_EQ(renderer.FramesHeld() - held, 60 - framesDrawn) << "every frame changed the label";
}

TEST_F(ScreensRenderTest, FirstLevelWithTheGuideHand) {
    Start(1);
    ASSERT_TRUE(RunUntil(
        [&] {
            engine::Node* hand = Named("img_Hand");
            return hand && hand->ActiveInHierarchy();
        },
        10 * 60));
    Frames(20);
    ExpectVisible("img_Hand", false);
    ExpectVisible("txt_Introduction");
    ExpectVisible("btn_Hint");
    Shoot("level1_guide.png");
}

TEST_F(ScreensRenderTest, SettingsFoldOutOpenMidPlay) {
    Start(4);
    TapStart();
    PlaceOneBlock();
    Frames(30);
    TapUI(Named("btn_Setting"));
    Frames(45);
    for (const char* name : {"btn_Setting", "btn_Sound", "btn_Vibration", "btn_Levels", "btn_Symbols",
                             "btn_Retry", "btn_Hint", "btn_Skip"})
        ExpectVisible(name);
    Shoot("settings_open.png");
}

// Pixels that differ by more than a tenth in a channel, inside and outside a screen rectangle.
struct Changed {
    int inside = 0, outside = 0;
};
Changed Compare(const engine::Image8& a, const engine::Image8& b, const ScreenRect& r) {
    Changed c;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const test_support::Rgb p = test_support::PixelAt(a, x, y), q = test_support::PixelAt(b, x, y);
            if (std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) <= 0.1f) continue;
            const bool in = x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
            (in ? c.inside : c.outside) += 1;
        }
    return c;
}

// The effects are seen where they happen: the frame with them against the same world drawn again
// without their particles differs around the block (the wave) and hardly anywhere else.
TEST_F(ScreensRenderTest, SparksWhereABlockSettlesAndConfettiWhenTheWaveClears) {
    Start(2);
    TapStart();
    // The same world drawn again without the system's particles.
    auto clearedFrame = [&](engine::ParticleSystem* ps) {
        ps->Clear(false);
        view_.Renderer().Draw(world);
        return view_.Capture();
    };
    auto around = [&](const std::vector<BlockItem*>& blocks, float margin) {
        ScreenRect r{1e9f, 1e9f, -1e9f, -1e9f};
        for (BlockItem* item : blocks)
            for (size_t i = 0; i < item->GetNode()->ChildCount(); ++i) {
                const glm::vec2 p = ScreenOf(item->GetNode()->GetChild(i)->Position());
                r = {std::min(r.x0, p.x), std::min(r.y0, p.y), std::max(r.x1, p.x), std::max(r.y1, p.y)};
            }
        return ScreenRect{r.x0 - margin, r.y0 - margin, r.x1 + margin, r.y1 + margin};
    };
    const SettleEffects& effects = Board()->Effects();
    const std::vector<BlockItem*> wave = Board()->CurrentBlockItems;
    ASSERT_EQ(wave.size(), 2u);

    PlaceOneBlock();
    ASSERT_TRUE(RunUntil([&] { return effects.PopCount() == 1; }, 60));
    Frames(3);
    Shoot("settle_pop.png");
    const engine::Image8 sparks = view_.Capture();
    const float cell = glm::distance(ScreenOf(glm::vec3(0.0f)), ScreenOf(glm::vec3(1.0f, 0.0f, 0.0f)));
    const Changed pop = Compare(sparks, clearedFrame(effects.LastPop()), around({wave[0]}, 1.5f * cell));
    EXPECT_GT(pop.inside, 150) << "the sparks hardly show";
    EXPECT_LT(pop.outside, pop.inside / 10) << "the sparks show away from the block";

    ASSERT_TRUE(RunUntil([&] { return effects.PopSystems().front()->ParticleCount() == 0; }, 60));
    PlaceOneBlock();
    ASSERT_TRUE(RunUntil([&] { return effects.BurstCount() == 1; }, 60));
    Frames(13);
    Shoot("wave_burst.png");
    for (const auto& ref : effects.PopSystems()) ref->Clear(false);
    const engine::Image8 confetti = view_.Capture();
    const Changed burst = Compare(confetti, clearedFrame(effects.BurstSystem()), around(wave, 5.0f * cell));
    EXPECT_GT(burst.inside, 1000) << "the confetti hardly shows";
    EXPECT_LT(burst.outside, burst.inside / 10) << "confetti far from the wave";
}

// Levels 1 to 5 finished, 3 replayed: the list shows the finished ones checked, 3 framed, 6 open and
// the rest locked.
TEST_F(ScreensRenderTest, LevelListWithItsMarks) {
    Start(3);
    TapStart();
    Root()->GetPlayerData().levelOnceCompleteId = 5;
    TapUI(Named("btn_Setting"));
    Frames(45);
    TapUI(Named("btn_Levels"));
    Frames(10);
    for (const char* name : {"Level1", "Level3", "Level6", "Level7"}) ExpectVisible(name);
    Shoot("level_list.png");
}

TEST_F(ScreensRenderTest, PraiseBetweenWaves) {
    Start(2);
    TapStart();
    PlayWave();
    ASSERT_TRUE(RunUntil([&] { return Named("txt_Praise") != nullptr; }, 90));
    Frames(12);
    ExpectVisible("txt_Praise");
    EXPECT_FALSE(Named("txt_Praise")->GetComponent<engine::Text>()->text.empty());
    Shoot("praise.png");
}

TEST_F(ScreensRenderTest, LevelCompleteScreen) {
    Start(1);
    ASSERT_TRUE(RunUntil([&] { return Game() && !Game()->isFirstStart; }, 10 * 60));
    PlayWave();
    ASSERT_TRUE(RunUntil(
        [&] {
            engine::Node* next = Named("btn_Next");
            return next && next->ActiveInHierarchy();
        },
        15 * 60));
    Frames(30);
    ExpectVisible("btn_Next");
    ExpectVisible("CompleteTitle");
    Shoot("level_complete.png");
}

// The last level ended and a tap half a second later: the complete screen is up in the next picture,
// over the showcase; it then turns to another hall by itself, and the showcase's part of the screen
// shows something else (the hall's models and colours), while the title and the button stay.
TEST_F(ScreensRenderTest, TheEndOfTheCatalogueIsTappedToAndTurnsTheShowcase) {
    constexpr int kLastLevel = 160;  // the catalogue's size is known only once the game has booted
    Start(kLastLevel);
    // No interstitial before the fly-in: the screen itself is what is looked at.
    LocalAdNetworkConfig config = SDKFacade::Instance()->AdNetwork().Config();
    config.InterstitialsOn = false;
    SDKFacade::Instance()->AdNetwork().SetConfig(config);
    TapStart();
    ASSERT_EQ(LevelManager::Instance()->LevelCount(), kLastLevel) << "start this test on the last level";
    Frames(30);
    Game()->GameEnd();  // as the development key does: the tray's blocks stay where they are
    Frames(30);
    world.GetInput().QueuePointerDown({kWidth * 0.5f, kHeight * 0.5f});
    Frames(1);
    ASSERT_TRUE(UIManager::Instance()->IsShown(FinishedPanel::PanelName));
    world.GetInput().QueuePointerUp({kWidth * 0.5f, kHeight * 0.5f});
    Shoot("catalogue_end_tapped.png");
    ExpectVisible("CompleteTitle", false);
    EXPECT_EQ(Named("CompleteTitle")->GetComponent<engine::Text>()->text, FinishedPanel::kEveryPictureTitle);

    auto* panel = dynamic_cast<FinishedPanel*>(UIManager::Instance()->CachedPanel(FinishedPanel::PanelName));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(RunUntil([&] { return panel->btn_Next->GetNode()->ActiveInHierarchy(); }, 3 * 60));
    const int hall = DisplayStand::Instance()->currentIndex;
    Frames(30);
    Shoot("catalogue_end_hall_a.png");
    const engine::Image8 before = view_.Capture();
    ASSERT_TRUE(RunUntil([&] { return DisplayStand::Instance()->currentIndex != hall; }, 4 * 60));
    Frames(40);  // the slide is over
    Shoot("catalogue_end_hall_b.png");
    const engine::Image8 after = view_.Capture();
    ExpectVisible("btn_Next", false);
    // Between the title and the button: the showcase.
    const ScreenRect title = RectOf(Named("CompleteTitle")), next = RectOf(Named("btn_Next"));
    const Changed changed = Compare(before, after, {0.0f, next.y1, static_cast<float>(kWidth), title.y0});
    const float area = kWidth * (title.y0 - next.y1);
    EXPECT_GT(changed.inside, area * 0.05f) << "the showcase looks the same after turning";
}

}  // namespace
