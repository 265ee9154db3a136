// The game at every window shape, from tall phones to wide monitors, and across live size changes: levels
// 1 and 64 (a 21 x 21 picture) started through the HUD at seven shapes, then drawn offscreen; a resize
// in the middle of a drag and a rotation from portrait to landscape in the middle of a level. At each
// point the board's cells and every cube in the tray must be on screen and clear of the HUD's controls
// and of the banner, computed from where the main camera shows them and from the UI's rectangles, and
// the drop after a change must land through the input path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "ads/ad_overlay.h"
#include "board/block_item.h"
#include "board/map_manager.h"
#include "camera/camera_adaptation.h"
#include "core/game_events.h"
#include "engine/camera/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "screens/board_panel.h"
#include "screens/notice_panel.h"
#include "support/game_fixture.h"
#include "support/offscreen.h"

using namespace cubefill;

namespace {

struct Shape {
    const char* name;
    int width, height;
};

// Phones (9:19.5 small and large, 9:16), a 3:4 tablet, a 16:10 laptop, 16:9 and 21:9 monitors.
const Shape kShapes[] = {{"phone_360x780", 360, 780},        {"phone_540x960", 540, 960},
                         {"phone_1080x2340", 1080, 2340},    {"tablet_768x1024", 768, 1024},
                         {"laptop_1280x800", 1280, 800},     {"monitor_1920x1080", 1920, 1080},
                         {"ultrawide_2560x1080", 2560, 1080}};

struct Box {
    std::string name;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    void Add(glm::vec2 p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool Inside(float w, float h) const { return x0 >= 0.0f && y0 >= 0.0f && x1 <= w && y1 <= h; }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << b.name << " (" << b.x0 << ", " << b.y0 << ") - (" << b.x1 << ", " << b.y1 << ")";
}

// Distance of two colours' chromaticity: lighting scales a surface's colour, it keeps its hue.
float HueDistance(test_support::Rgb a, glm::vec4 b) {
    const float sa = a.r + a.g + a.b + 1e-3f, sb = b.r + b.g + b.b + 1e-3f;
    return std::hypot(a.r / sa - b.r / sb, a.g / sa - b.g / sb, a.b / sa - b.b / sb);
}

}  // namespace

class WindowShapesTest : public GameFixture {
  protected:
    void TearDown() override {
        view_.Close();
        GameFixture::TearDown();
    }

    void Resize(int width, int height) {
        world.GetScreen().width = width;
        world.GetScreen().height = height;
    }

    // Boots on the level at the screen size with the banner shown, and starts it as a player does: level
    // 1 starts by itself, any other first level of a run through the HUD's start button. Returns once the
    // first wave rests in the tray and the camera has settled.
    void Play(int levelId, int width, int height) {
        PlayerData player;
        player.levelId = levelId;
        Boot(player, width, height);
        overlay_ = InstallAdPresenter(AdPresentation::Placeholder);
        ASSERT_NE(overlay_, nullptr);
        ASSERT_TRUE(RunUntil([&] { return Game() && Game()->LevelLoaded(); }, 200));
        if (levelId != 1) {
            BoardPanel* panel = world.FindFirstActive<BoardPanel>();
            ASSERT_NE(panel, nullptr);
            engine::Node* start = panel->GetNode()->Find("btn_Start");
            ASSERT_NE(start, nullptr);
            ASSERT_TRUE(RunUntil([&] { return start->ActiveInHierarchy(); }, 120));
            Frames(40);  // it pops in
            TapUI(start);
        }
        ASSERT_TRUE(RunUntil([&] { return !Board()->CurrentBlockItems.empty(); }, 200));
        Frames(45);  // the tray's scale-in and the camera's move into the play position are over
        ASSERT_TRUE(overlay_->BannerShown());
    }

    // The screen rectangles of what the board and tray must keep clear of: every control of the HUD
    // that is shown (buttons, the progress bar, the level's name), the notice button and the banner.
    std::vector<Box> Obstacles() const {
        std::vector<Box> boxes;
        auto add = [&](engine::Node* node) {
            if (!node || !node->ActiveInHierarchy()) return;
            auto* rect = node->GetComponent<engine::RectTransform>();
            rect->SyncChain();
            Box b{node->Name()};
            for (const glm::vec3& c : rect->GetWorldCorners()) b.Add(glm::vec2(c));
            boxes.push_back(b);
        };
        for (engine::Node* panel : {PanelNode<BoardPanel>(), PanelNode<NoticePanel>()}) {
            if (!panel) continue;
            for (engine::Button* button : panel->GetComponentsInChildren<engine::Button>())
                add(button->GetNode());
            add(panel->Find("Progress"));
            add(panel->Find("Introduction"));
        }
        add(overlay_->BannerNode());
        return boxes;
    }

    // The picture's cells as the camera shows them: each cell's square on the floor and at the height
    // of a cube standing on it.
    std::vector<Box> BoardCells() const {
        std::vector<Box> cells;
        const MapData& map = Game()->mapData;
        for (int x = 0; x < map.Width; ++x)
            for (int y = 0; y < map.Height; ++y) {
                if (map.Table[static_cast<size_t>(x * map.Height + y)] == 0) continue;
                const Vector3 centre = Board()->CellPosition(Point(x, y), 0.0f);
                Box b{"cell " + std::to_string(x) + "," + std::to_string(y)};
                for (float dx : {-0.5f, 0.5f})
                    for (float dy : {0.0f, 1.0f})
                        for (float dz : {-0.5f, 0.5f}) b.Add(ScreenOf(centre + Vector3(dx, dy, dz)));
                cells.push_back(b);
            }
        return cells;
    }

    // Every cube of the blocks waiting in the tray (not the one held, if any), all eight corners.
    std::vector<Box> TrayCubes(const BlockItem* held = nullptr) const {
        std::vector<Box> cubes;
        for (BlockItem* item : Board()->CurrentBlockItems) {
            if (item->IsFixed() || item == held) continue;
            for (size_t i = 0; i < item->GetNode()->ChildCount(); ++i) {
                engine::Node* cube = item->GetNode()->GetChild(i);
                const glm::vec3 half = cube->LossyScale() * 0.5f;
                Box b{"tray cube " + std::to_string(i) + " of a block at " +
                      std::to_string(item->GetNode()->Position().x)};
                for (float sx : {-1.0f, 1.0f})
                    for (float sy : {-1.0f, 1.0f})
                        for (float sz : {-1.0f, 1.0f})
                            b.Add(ScreenOf(cube->Position() + glm::vec3(sx, sy, sz) * half));
                cubes.push_back(b);
            }
        }
        return cubes;
    }

    // The board and the whole tray inside the screen and clear of the HUD and the banner.
    void ExpectPlayableLayout(const std::string& when, const BlockItem* held = nullptr) {
        SCOPED_TRACE(when);
        const float w = static_cast<float>(world.GetScreen().width);
        const float h = static_cast<float>(world.GetScreen().height);
        const std::vector<Box> obstacles = Obstacles();
        ASSERT_GE(obstacles.size(), 6u) << "settings, retry, hint, skip, notice, progress, name, banner";
        std::vector<Box> shown = BoardCells();
        ASSERT_FALSE(shown.empty());
        const std::vector<Box> tray = TrayCubes(held);
        ASSERT_FALSE(tray.empty());
        shown.insert(shown.end(), tray.begin(), tray.end());
        int faults = 0;
        for (const Box& b : shown) {
            if (!b.Inside(w, h)) {
                ADD_FAILURE() << b << " is not inside the " << w << " x " << h << " screen";
                ++faults;
            }
            for (const Box& o : obstacles)
                if (b.Overlaps(o)) {
                    ADD_FAILURE() << b << " is under " << o;
                    ++faults;
                }
            if (faults > 8) return;  // enough to see what is wrong
        }
    }

    // Draws the frame offscreen at the screen's size, writes it, and checks what the player must see: each
    // tray cube's top in its own colour (not the background's), and the banner strip where its rectangle is.
    void ExpectDrawn(const std::string& file) {
        const int w = world.GetScreen().width, h = world.GetScreen().height;
        view_.Close();
        ASSERT_NO_FATAL_FAILURE(view_.Open(world, w, h));
        if (IsSkipped()) return;
        ASSERT_EQ(world.GetScreen().width, w);
        Frames(2);
        const engine::Image8 image = view_.Capture();
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        const std::filesystem::path png = std::filesystem::path(CUBEFILL_SCREENSHOT_DIR) / file;
        EXPECT_TRUE(test_support::SavePng(image, png));
        const glm::vec4 background = Board()->BackMat->Color();
        for (BlockItem* item : Board()->CurrentBlockItems) {
            if (item->IsFixed()) continue;
            for (size_t i = 0; i < item->GetNode()->ChildCount(); ++i) {
                engine::Node* cube = item->GetNode()->GetChild(i);
                const glm::vec3 top = MainCamera()->WorldToScreenPoint(
                    cube->Position() + glm::vec3(0.0f, cube->LossyScale().y * 0.5f, 0.0f));
                auto* renderer = cube->GetComponent<engine::MeshRenderer>();
                ASSERT_NE(renderer, nullptr);
                const glm::vec4 own = renderer->GetSharedMaterial(0)->Color();
                const test_support::Rgb seen = test_support::PixelAt(image, top);
                EXPECT_LT(HueDistance(seen, own), HueDistance(seen, background))
                    << "tray cube " << i << " at " << top.x << ", " << top.y << " in " << png;
            }
        }
        // The banner's paper white sits where the banner's rectangle says (a strip drawn at another
        // scale or place than it is hit-tested would show the scenery there).
        engine::Node* banner = overlay_->BannerNode();
        const auto corners = banner->GetComponent<engine::RectTransform>()->GetWorldCorners();
        const glm::vec2 inside{corners[0].x + 4.0f, (corners[0].y + corners[2].y) * 0.5f};
        const test_support::Rgb8 paper = test_support::PixelBytes(image, inside);
        EXPECT_GT(std::min({paper.r, paper.g, paper.b}), 200) << "banner at " << inside.x << ", " << inside.y;
        if (corners[0].x > 8.0f) {
            const test_support::Rgb8 beside =
                test_support::PixelBytes(image, glm::vec2(corners[0].x - 4.0f, inside.y));
            EXPECT_FALSE(beside.r > 200 && beside.g > 200 && beside.b > 200)
                << "the banner keeps to the play area";
        }
    }

    Vector3 HomeOf(const BlockItem* item) const {
        return Board()->CellPosition(item->ThisBlock.value.front(), 0.0f);
    }

    BlockItem* Waiting() const {
        for (BlockItem* item : Board()->CurrentBlockItems)
            if (!item->IsFixed() && item->isClick) return item;
        return nullptr;
    }

    template <class Panel>
    engine::Node* PanelNode() const {
        Panel* panel = world.FindFirstActive<Panel>();
        return panel ? panel->GetNode() : nullptr;
    }

    test_support::OffscreenView view_;
    AdOverlay* overlay_ = nullptr;
};

struct ShapeCase {
    int level;
    Shape shape;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << "level " << c.level << " " << c.shape.name;
}

class WindowShapeTest : public WindowShapesTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(WindowShapeTest, BoardAndTrayAreOnScreenClearOfTheHudAndBanner) {
    const ShapeCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Play(c.level, c.shape.width, c.shape.height));
    EXPECT_FLOAT_EQ(MainCamera()->fieldOfView,
                    CameraAdaptation::FieldOfViewFor(c.shape.width, c.shape.height));
    ExpectPlayableLayout("in play");
    // The HUD and the banner keep to the play area: the whole screen up to 9:16, a centred 9:16 column on
    // wider screens.
    const float area = std::min<float>(c.shape.width, c.shape.height * 9.0f / 16.0f);
    for (engine::Node* node : {PanelNode<BoardPanel>(), overlay_->BannerNode()}) {
        const auto corners = node->GetComponent<engine::RectTransform>()->GetWorldCorners();
        EXPECT_NEAR(corners[2].x - corners[0].x, area, 1.0f) << node->Name();
        EXPECT_NEAR(corners[0].x + corners[2].x, static_cast<float>(c.shape.width), 1.0f)
            << node->Name() << " centred";
    }
    ExpectDrawn("window-shape-level" + std::to_string(c.level) + "-" + c.shape.name + ".png");
}

std::vector<ShapeCase> AllShapeCases() {
    std::vector<ShapeCase> cases;
    for (int level : {1, 64})
        for (const Shape& s : kShapes) cases.push_back({level, s});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Shapes, WindowShapeTest, ::testing::ValuesIn(AllShapeCases()), [](const auto& info) {
    return "level" + std::to_string(info.param.level) + "_" + info.param.shape.name;
});

// The window made taller while a block is held: the camera refits in the first frame after, the block
// keeps following the finger and its drop on its home lands; then the window turns landscape and the
// rest of the level is played to its end.
TEST_F(WindowShapesTest, AResizeMidDragKeepsTheDropLandingAndTheLevelPlayable) {
    ASSERT_NO_FATAL_FAILURE(Play(1, 540, 960));
    BlockItem* item = Waiting();
    ASSERT_NE(item, nullptr);
    engine::InputState& input = world.GetInput();
    input.QueuePointerDown(ScreenOf(item->GetNode()->Position()));
    Frames(1);
    for (int i = 0; i < 8; ++i) {
        input.QueuePointerMove(input.PointerPosition() + glm::vec2(0.0f, 12.0f));
        Frames(1);
    }
    ASSERT_FALSE(item->IsFixed());

    Resize(540, 1300);
    Frames(1);
    EXPECT_FLOAT_EQ(MainCamera()->fieldOfView, CameraAdaptation::FieldOfViewFor(540, 1300));
    ExpectPlayableLayout("the frame after the resize, mid-drag", item);
    ASSERT_TRUE(SteerHeldBlockTo(item, HomeOf(item), 0));
    ASSERT_TRUE(RunUntil([&] { return item->IsFixed(); }, 60)) << "the drop after the resize landed";

    Resize(1920, 1080);
    Frames(1);
    ExpectPlayableLayout("the frame after turning landscape");
    const int levelAtStart = Root()->GetPlayerData().levelId;
    for (int guard = 0; guard < 20; ++guard) {
        BlockItem* next = nullptr;
        // The next block of this wave, or of the next one once it is dealt; none once the level is over.
        if (!RunUntil(
                [&] { return (next = Waiting()) != nullptr && next->GetNode()->LocalScale().x > 0.99f; },
                3 * 60))
            break;
        ASSERT_TRUE(DragBlockHome(next));
        ASSERT_TRUE(RunUntil([&] { return next->IsFixed(); }, 60));
    }
    EXPECT_TRUE(RunUntil([&] { return Stat("Level_Complete", levelAtStart) == 1; }, 10 * 60))
        << "level 1 was completed in landscape";
}

// A tall phone turned to landscape in the middle of the 21 x 21 level 64: the first frame after the
// rotation already shows the board and tray clear of the HUD, draws them, and a drop lands.
TEST_F(WindowShapesTest, RotatingPortraitToLandscapeMidLevelKeepsItPlayable) {
    ASSERT_NO_FATAL_FAILURE(Play(64, 1080, 2340));
    BlockItem* first = Waiting();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(DragBlockHome(first));
    ASSERT_TRUE(RunUntil([&] { return first->IsFixed(); }, 60));

    Resize(2340, 1080);
    Frames(1);
    EXPECT_FLOAT_EQ(MainCamera()->fieldOfView, 60.0f);
    ExpectPlayableLayout("the frame after the rotation");
    BlockItem* second = Waiting();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(DragBlockHome(second));
    EXPECT_TRUE(RunUntil([&] { return second->IsFixed(); }, 60)) << "the drop after the rotation landed";
    ExpectDrawn("window-shape-level64-rotated-2340x1080.png");
}

// The first level's guide hand, shown before the first drag, is laid out again when the window is made
// taller (a wider field of view shows the tray and board elsewhere): it runs from the tray block to the
// board as the camera shows them now.
TEST_F(WindowShapesTest, TheGuideHandFollowsAResize) {
    Vector3 from{0.0f}, to{0.0f};
    bool sent = false;
    Subscription guide = events::ShowGuide_1.Listen([&](const Vector3& p, const Vector3& q) {
        from = p;
        to = q;
        sent = true;
    });
    ASSERT_NO_FATAL_FAILURE(Play(1, 540, 960));
    ASSERT_TRUE(sent);
    engine::Node* hand = PanelNode<BoardPanel>()->Find("img_Hand");
    ASSERT_NE(hand, nullptr);
    ASSERT_TRUE(hand->ActiveInHierarchy());

    Resize(540, 1300);
    Frames(1);
    ASSERT_TRUE(hand->ActiveInHierarchy());
    // Under the screen-space canvas a node's world position is its screen point: the hand's tip must lie
    // on the path from the block to the board as the camera shows them at the new size.
    const glm::vec2 a = ScreenOf(from), b = ScreenOf(to);
    const glm::vec2 p(hand->Position());
    const float t = std::clamp(glm::dot(p - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
    EXPECT_LT(glm::length(p - (a + (b - a) * t)), 3.0f) << "hand at " << p.x << ", " << p.y << "; path "
                                                        << a.x << ", " << a.y << " to " << b.x << ", " << b.y;
}
