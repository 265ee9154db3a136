// Touch dragging through the engine's input queue: what a press picks, the hover offset, the guide
// contour, snapping, the two speeds, presses over the HUD and a focus change in the middle of a drag.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

#include "board/board_test_support.h"
#include "engine/camera/camera.h"
#include "engine/physics/ray.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "input/touch_manager.h"
#include "resources/resource_manager.h"

using namespace cubefill;

using namespace board_test;

namespace {

// Covers touch input in two layers. The rules TouchManager::Snap and GuideContourRule are called
// directly with tables of values, and whole drags are played in a started level. A drag test
// queues pointer events and then calls Frames(), because a queued event shows its effect only once
// a frame has run; after that it reads the TouchManager and the block. Presses are aimed by
// projecting a block or cell to the screen, so they follow the level's size and the screen's
// shape.
struct SnapCase {
    float in, out;
};

// 2.5 reads From2_5, -0.5 FromMinus0_5.
std::string SnapName(const SnapCase& c) {
    std::ostringstream value;
    value << c.in;
    std::string name = "From";
    // GoogleTest accepts only letters, digits and underscores in a parameter's name, so the sign
    // and the point are spelled out: -2.51 becomes FromMinus2_51.
    for (char ch : value.str())
        name += ch == '-' ? std::string("Minus") : std::string(1, ch == '.' ? '_' : ch);
    return name;
}
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// SnapCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const SnapCase& c, std::ostream* os) {
    *os << SnapName(c);
}

}  // namespace

class SnapTest : public ::testing::TestWithParam<SnapCase> {};

TEST_P(SnapTest, HalvesGoToTheEvenCell) {
    // Exact comparison is fine here: whole numbers of this size are exact in a float, and a result
    // of -0 for the input -0.5 still equals 0.
    EXPECT_EQ(TouchManager::Snap(GetParam().in, 1.0f), GetParam().out);
}

// 2.5 is the telling case: rounding halves away from zero would give 3, while the even neighbour
// is 2. 3.5 gives 4 under both rules. The last two values lie just beside a half and go to the
// nearest cell.
INSTANTIATE_TEST_SUITE_P(Values, SnapTest,
                         ::testing::Values(SnapCase{2.5f, 2.0f}, SnapCase{3.5f, 4.0f}, SnapCase{-0.5f, 0.0f},
                                           SnapCase{-1.5f, -2.0f}, SnapCase{0.49f, 0.0f},
                                           SnapCase{-2.51f, -3.0f}),
                         [](const testing::TestParamInfo<SnapCase>& info) { return SnapName(info.param); });

struct ContourCase {
    int level, wave, blocksLeft;
    bool shown;
};

// The three numbers together must differ in each row of the table, because GoogleTest does not
// allow two cases of one suite to share a name.
std::string ContourName(const ContourCase& c) {
    return "Level" + std::to_string(c.level) + "Wave" + std::to_string(c.wave) + "Left" +
           std::to_string(c.blocksLeft);
}
void PrintTo(const ContourCase& c, std::ostream* os) {
    *os << ContourName(c);
}

class ContourRuleTest : public ::testing::TestWithParam<ContourCase> {};

TEST_P(ContourRuleTest, OnlyTheFirstWaveOfTheFirstThreeLevels) {
    const ContourCase c = GetParam();
    EXPECT_EQ(TouchManager::GuideContourRule(c.level, c.wave, c.blocksLeft), c.shown);
}

// In wave 0, level 1 shows the contour with 1 or 3 blocks left, level 2 with 2 but not 1, and
// level 3 with 3 but neither 2 nor 4. A later wave or level 4 turns it off, even with a count that
// would otherwise do.
INSTANTIATE_TEST_SUITE_P(Cases, ContourRuleTest,
                         ::testing::Values(ContourCase{1, 0, 1, true}, ContourCase{1, 0, 3, true},
                                           ContourCase{1, 1, 3, false}, ContourCase{2, 0, 2, true},
                                           ContourCase{2, 0, 1, false}, ContourCase{2, 1, 2, false},
                                           ContourCase{3, 0, 3, true}, ContourCase{3, 0, 2, false},
                                           ContourCase{3, 0, 4, false}, ContourCase{4, 0, 3, false}),
                         [](const testing::TestParamInfo<ContourCase>& info) {
                             return ContourName(info.param);
                         });

class TouchDragTest : public BoardFixture {
  protected:
    TouchManager* Touch() { return TouchManager::Instance(); }
    // Goes by the node's position at the moment of the call, so a point taken before a drag does
    // not follow the block.
    glm::vec2 ScreenOfBlock(BlockItem* item) { return ScreenOf(item->GetNode()->Position()); }

    // A full-screen HUD image in front of the board.
    engine::Node* CoverScreenWithUI() {
        engine::Node* canvas = world.CreateNode("TestCanvas");
        canvas->AddComponent<engine::RectTransform>();
        // The high order puts this canvas in front of the ones the game brings along.
        canvas->AddComponent<engine::Canvas>()->sortOrder = 100;
        engine::Node* panel = world.CreateNode("img_Cover", canvas);
        auto* rect = panel->AddComponent<engine::RectTransform>();
        // Anchors at opposite corners with a size delta of zero stretch the image over its whole
        // parent, whatever the resolution.
        rect->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
        rect->SetSizeDelta({0.0f, 0.0f});
        panel->AddComponent<engine::Image>();
        // The canvas is returned rather than the image, so destroying the result takes the image
        // with it.
        return canvas;
    }
};

TEST_F(TouchDragTest, APressPicksATrayBlockAndItHoversAboveTheFinger) {
    StartLevel(12);  // 9 x 9: the camera stands at height 20
    BlockItem* item = WaveBlock(0);
    EventCount fold(events::OnFoldSettingEvent);
    EventCount closeGuide(events::CloseGuide);
    const glm::vec2 press = ScreenOfBlock(item);
    // Taken before the press, since the block starts to move and grow as soon as it is picked.
    const Vector3 startWorld = item->GetNode()->Position();
    ASSERT_FLOAT_EQ(MainCamera()->GetNode()->Position().y, 20.0f);
    world.GetInput().QueuePointerDown(press);
    Frames(1);
    ASSERT_EQ(Touch()->mDragTransform, item);
    EXPECT_TRUE(Touch()->mIsDrag);
    EXPECT_FALSE(item->isClick);
    EXPECT_TRUE(item->IsVerify);
    EXPECT_EQ(fold.count, 1);
    EXPECT_EQ(closeGuide.count, 1);
    EXPECT_EQ(Touch()->startPos, startWorld);

    // The hover target: the finger's point on the board pushed a cell and a half away plus the block's
    // own depth.
    const engine::Ray ray = MainCamera()->ScreenPointToRay(press);
    // The point where the ray meets the plane y = 0.1. From a camera at height 20 looking straight
    // down, the factor is (0.1 - 20) / -1 = 19.9.
    const Vector3 w = ray.origin + ray.direction * ((0.1f - ray.origin.y) / ray.direction.y);
    const Vector3 target = Touch()->targetPos;
    EXPECT_FLOAT_EQ(target.y, 0.1f);
    // Targets are rounded down to tenths, also below zero: 2.37 becomes 2.3 and -2.37 becomes
    // -2.4.
    EXPECT_NEAR(target.x, std::floor(w.x * 10.0f) / 10.0f, 1e-4);
    // The offset is added before rounding. With w.z = -4.25 and bottom = -1 the sum is -4.25 + 1.5
    // + 1 = -1.75, which gives -1.8.
    EXPECT_NEAR(target.z, std::floor((w.z + 1.5f - item->bottom) * 10.0f) / 10.0f, 1e-4);
    // It grows to world scale 1 in 0.1 s.
    Frames(6);
    // Six frames at 60 a second are the 0.1 s. The lossy scale includes the parents' scale, so
    // this is the size in the world, not the local value.
    EXPECT_NEAR(item->GetNode()->LossyScale().x, 1.0f, 1e-5);
}

struct ScreenCase {
    int level;
    int width, height;
};
void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << "level " << c.level << " at " << c.width << "x" << c.height;
}

// Takes the parameter from WithParamInterface because TouchDragTest already derives from
// testing::Test; TestWithParam would bring in a second Test base.
class DragUnderTheFingerTest : public TouchDragTest, public testing::WithParamInterface<ScreenCase> {};

// Wherever the board is small on screen (a 21 x 21 level) or large (9 x 9), on tall phones, tablets
// and wide screens: the dragged block sits about a cell and a half above the pointer, never more than
// two cells' height, and a nine-cell jump of the finger is caught up within 50 ms (3 frames).
TEST_P(DragUnderTheFingerTest, TheBlockStaysNearThePointerAndKeepsUp) {
    const ScreenCase c = GetParam();
    StartLevel(c.level, c.width, c.height);
    BlockItem* item = WaveBlock(0);
    ASSERT_NE(item, nullptr);
    engine::Node* node = item->GetNode();
    engine::InputState& input = world.GetInput();
    input.QueuePointerDown(ScreenOfBlock(item));
    Frames(1);
    ASSERT_EQ(Touch()->mDragTransform, item);
    // Below the picture, where the finger comes from the tray: the block is still in free flight.
    const MapData& map = Game()->mapData;
    // Eight rows below row 0 and four columns left of the middle, so the jump of nine further down
    // stays about centred: on a 21 wide map it goes from column 6 to 15, on a 9 wide one from 0 to
    // 9.
    const Point low(map.Width / 2 - 4, -8);
    const glm::vec2 at = ScreenOf(CellCentre(low));
    input.QueuePointerMove(at);
    Frames(10);
    // One cell's height in pixels at this very spot. Measuring in cells lets the same limits hold
    // for each screen and level size, and the assert below keeps the division sound.
    const float cell = ScreenOf(CellCentre(Point(low.X(), low.Y() + 1))).y - at.y;
    ASSERT_GT(cell, 0.0f);
    float nearest = 1e9f;  // screen y of the block's cubes nearest the pointer
    for (size_t i = 0; i < node->ChildCount(); ++i)
        nearest = std::min(nearest, ScreenOf(node->GetChild(i)->Position()).y);
    // The gap is measured from the block's lowest cube on screen, not from its centre, so a tall
    // block is held to the same limit as a flat one.
    const float above = (nearest - at.y) / cell;
    EXPECT_GT(above, 0.5f) << "clear of the fingertip";
    EXPECT_LE(above, 2.0f) << "at most two cells above the pointer";

    // A jump of nine cells sideways: there in 3 frames, not yet in 2.
    const glm::vec2 jump = ScreenOf(CellCentre(Point(low.X() + 9, low.Y())));
    // Only x changes; keeping the old y makes the jump purely sideways on the screen.
    input.QueuePointerMove({jump.x, at.y});
    Frames(1);  // the new target is set
    const Vector3 target = Touch()->targetPos;
    // Makes sure there is still a real distance to cover, otherwise the two checks that follow
    // would say nothing about speed.
    ASSERT_GT(glm::distance(node->Position(), target), 3.0f);
    Frames(1);
    EXPECT_GT(glm::distance(node->Position(), target), 1e-3f) << "one frame before";
    Frames(1);
    EXPECT_LT(glm::distance(node->Position(), target), 1e-3f) << "within 50 ms";
    input.QueuePointerUp({jump.x, at.y});
    Frames(1);
}

// Level 12 stands for large cells. Level 64 has small ones and is tried on four screen shapes,
// from a tall phone to a wide screen.
INSTANTIATE_TEST_SUITE_P(Screens, DragUnderTheFingerTest,
                         testing::Values(ScreenCase{12, 1080, 1920}, ScreenCase{64, 1080, 1920},
                                         ScreenCase{64, 1080, 2340}, ScreenCase{64, 1536, 2048},
                                         ScreenCase{64, 1920, 1080}));

TEST_F(TouchDragTest, OverThePictureTheBlockSnapsToWholeCells) {
    StartLevel(4);
    BlockItem* item = WaveBlock(0);
    engine::Node* node = item->GetNode();
    engine::InputState& input = world.GetInput();
    input.QueuePointerDown(ScreenOfBlock(item));
    Frames(1);
    ASSERT_EQ(Touch()->mDragTransform, item);

    // Free flight toward the board's centre.
    const glm::vec2 centre = ScreenOf(CellCentre(Point(3, 3)));
    bool sawOver = false;
    for (int i = 0; i < 90; ++i) {
        // Read before the frame runs, because the frame itself may change isInsert. In the frame
        // where it flips, the target was still set by free flight and need not be a whole number.
        const bool freeBefore = item->isInsert;  // what this frame's move step goes by
        // The first five moves each cover half of the way that is left, so 100 pixels shrink to
        // 50, 25, 12.5, 6.25 and 3.125; after that the pointer stays on the centre.
        input.QueuePointerMove(i < 5 ? input.PointerPosition() + (centre - input.PointerPosition()) * 0.5f
                                     : centre);
        Frames(1);
        if (!freeBefore) {
            sawOver = true;
            const Vector3 t = Touch()->targetPos;
            // Compared exactly on purpose: a snapped target is a whole number, while a free one in
            // tenths, such as 2.3, fails here.
            EXPECT_EQ(t.x, std::round(t.x));
            EXPECT_EQ(t.z, std::round(t.z));
            EXPECT_FLOAT_EQ(t.y, 0.1f);
        }
    }
    // Without this the test would pass even if the block never came over the picture and no target
    // was checked.
    EXPECT_TRUE(sawOver);
    // Resting on a snapped target: every cube over a cell centre.
    const Vector3 cube = node->GetChild(0)->Position();
    // The distance to cell (0, 0) must be a whole number of cells: 3.00001 passes, 2.5 does not.
    // The small tolerance allows for the block's glide to its target.
    EXPECT_NEAR(cube.x - CellCentre(Point(0, 0)).x, std::round(cube.x - CellCentre(Point(0, 0)).x), 1e-4);
    EXPECT_NEAR(cube.z - CellCentre(Point(0, 0)).z, std::round(cube.z - CellCentre(Point(0, 0)).z), 1e-4);
    input.QueuePointerUp(centre);
    Frames(1);
    EXPECT_FALSE(Touch()->mIsDrag);
    EXPECT_EQ(Touch()->mDragTransform, nullptr);
}

TEST_F(TouchDragTest, APressOverTheHudPicksNothingAndFoldsNothing) {
    StartLevel(4);
    BlockItem* item = WaveBlock(0);
    const Vector3 before = item->GetNode()->Position();
    engine::Node* hud = CoverScreenWithUI();
    EventCount fold(events::OnFoldSettingEvent);
    const glm::vec2 press = ScreenOfBlock(item);
    world.GetInput().QueuePointerDown(press);
    Frames(1);
    // A long move with the finger still down: a press that began on the HUD must not turn into a
    // drag later on.
    world.GetInput().QueuePointerMove(press + glm::vec2(0.0f, 300.0f));
    Frames(5);
    EXPECT_EQ(Touch()->mDragTransform, nullptr);
    EXPECT_FALSE(Touch()->mIsDrag);
    EXPECT_TRUE(item->isClick);
    EXPECT_EQ(fold.count, 0);
    EXPECT_EQ(item->GetNode()->Position(), before);
    world.GetInput().QueuePointerUp(press);
    Frames(1);
    // The extra frame after Destroy() lets the cover go before the next press is queued.
    hud->Destroy();
    Frames(1);
    // Without the HUD the same press picks the block.
    world.GetInput().QueuePointerDown(press);
    Frames(1);
    EXPECT_EQ(Touch()->mDragTransform, item);
    // The listener has been counting since before the first press, so 1 means that only this
    // second press folded the settings.
    EXPECT_EQ(fold.count, 1);
}

TEST_F(TouchDragTest, PlacedBlocksAndBlocksOnTheirWayBackCannotBePicked) {
    StartLevel(4);
    BlockItem* placed = WaveBlock(0);
    ASSERT_TRUE(SteerHome(placed));
    // After these 31 frames, about half a second, the block hangs under cubeParent, which is what
    // marks it as placed here.
    Frames(31);
    ASSERT_EQ(placed->GetNode()->Parent(), Board()->cubeParent);
    // Aims at one of the block's cubes, since the block's own position need not have a cube on it.
    world.GetInput().QueuePointerDown(ScreenOf(placed->GetNode()->GetChild(0)->Position()));
    Frames(1);
    EXPECT_EQ(Touch()->mDragTransform, nullptr);
    // The button has to come up before the next press can count as a new one.
    world.GetInput().QueuePointerUp(world.GetInput().PointerPosition());
    Frames(1);

    // A block let go off the picture is on its way back for 0.1 s and cannot be taken meanwhile.
    BlockItem* item = WaveBlock(0);
    const glm::vec2 tray = ScreenOfBlock(item);
    world.GetInput().QueuePointerDown(tray);
    Frames(1);
    world.GetInput().QueuePointerMove(tray + glm::vec2(200.0f, 0.0f));
    Frames(3);
    world.GetInput().QueuePointerUp(tray + glm::vec2(200.0f, 0.0f));
    Frames(1);
    // Confirms that the block is still on its way when the second press arrives; had it landed
    // already, the press could rightly pick it.
    ASSERT_FALSE(item->isClick);
    world.GetInput().QueuePointerDown(ScreenOfBlock(item));
    Frames(1);
    EXPECT_NE(Touch()->mDragTransform, item);
    world.GetInput().QueuePointerUp(world.GetInput().PointerPosition());
    // Ten frames are more than the six that 0.1 s takes, so the block is back and can be picked
    // again.
    Frames(10);
    EXPECT_TRUE(item->isClick);
}

TEST_F(TouchDragTest, OnLevelOneThePickedBlockShowsItsHomeCells) {
    StartLevel(1);
    MapManager* board = Board();
    BlockItem* item = WaveBlock(0);
    ASSERT_NE(item, nullptr);
    world.GetInput().QueuePointerDown(ScreenOfBlock(item));
    Frames(1);
    ASSERT_EQ(Touch()->mDragTransform, item);
    // One contour cube for each cell of the block, in the same order, which is why the loop can
    // compare them by index.
    ASSERT_EQ(board->contourLst.size(), item->ThisBlock.value.size());
    engine::Material* hint = ResourceManager::Instance()->LoadResource<engine::Material>(
        "Assets_puzzle/Models/Materials/Color/fang_tishi");
    ASSERT_NE(hint, nullptr);
    for (size_t i = 0; i < board->contourLst.size(); ++i) {
        engine::Node* cube = board->contourLst[i];
        EXPECT_EQ(cube->Parent(), board->cubeParent);
        EXPECT_LT(glm::distance(cube->Position(), CellCentre(item->ThisBlock.value[i], -0.1f)), 1e-5f);
        // Colour and shader are compared rather than the material itself, so a cube may carry its
        // own copy of the hint material.
        EXPECT_EQ(MaterialOf(cube)->Color(), hint->Color());
        EXPECT_EQ(MaterialOf(cube)->Shader(), "transparent");
    }
    world.GetInput().QueuePointerUp(world.GetInput().PointerPosition());
    Frames(1);
    // Letting go removes the contour even though the block was never moved.
    EXPECT_TRUE(board->contourLst.empty());
}

TEST_F(TouchDragTest, LaterLevelsShowNoContour) {
    StartLevel(4);
    world.GetInput().QueuePointerDown(ScreenOfBlock(WaveBlock(0)));
    Frames(1);
    // Proves that the press did pick a block, so the empty contour comes from the rule and not
    // from a press that missed.
    ASSERT_NE(Touch()->mDragTransform, nullptr);
    EXPECT_TRUE(Board()->contourLst.empty());
}

TEST_F(TouchDragTest, LosingFocusMidDragSendsTheBlockBackAtOnce) {
    StartLevel(4);
    BlockItem* item = WaveBlock(0);
    const Vector3 start = item->GetNode()->Position();
    engine::InputState& input = world.GetInput();
    const glm::vec2 press = ScreenOfBlock(item);
    input.QueuePointerDown(press);
    Frames(1);
    input.QueuePointerMove(press + glm::vec2(0.0f, 20.0f));  // still off the picture
    Frames(5);
    ASSERT_EQ(Touch()->mDragTransform, item);
    // isInsert still being true means the block is in free flight, so losing focus has to send it
    // back and not place it.
    ASSERT_TRUE(item->isInsert);
    // Cleared so that the counts below start with the loss of focus.
    log->Clear();

    world.SendApplicationFocus(false);
    EXPECT_EQ(Touch()->mDragTransform, nullptr);
    // The two parts of the drag state come apart here: the block is dropped at once, but mIsDrag
    // stays true until the pointer is up. The frames in between run with the flag set and no
    // block.
    EXPECT_TRUE(Touch()->mIsDrag) << "the drag flag waits for the button to come up";
    EXPECT_FALSE(item->IsVerify);
    // Finger still down: each held frame says there is nothing to drag.
    input.QueuePointerMove(press + glm::vec2(0.0f, 40.0f));
    Frames(3);
    EXPECT_EQ(log->Count(engine::LogSeverity::Error, "不存在拖拽物体, 请检查问题!!!"), 3u);
    Frames(10);
    EXPECT_EQ(item->GetNode()->Position(), start) << "it went back to where it was picked up";
    EXPECT_TRUE(item->isClick);
    input.QueuePointerUp(press);
    Frames(1);
    EXPECT_FALSE(Touch()->mIsDrag);
    // The 3 frames and the 10 after them logged one error each, which makes 13; the frame of the
    // release adds none.
    EXPECT_EQ(log->Count(engine::LogSeverity::Error, "不存在拖拽物体"), 13u);
}
