// Dropping a block, driven through the engine's input queue at screen points of the main camera: a drop
// on its own cells places it, one on free cells of the picture that are not its own is an error with a
// shake, and one partly off the picture or over filled cells goes back silently.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ads/events_db.h"
#include "board_test_support.h"
#include "engine/physics/box_collider.h"
#include "input/touch_manager.h"

using namespace cubefill;

using namespace board_test;

namespace {

// Level 4 ("cherry", 7 x 7): random waves of three blocks, every block draggable.
constexpr int kLevel = 4;

// The wrong-cell marks on a cube: its children beside the colour-blind aid's symbol.
size_t Marks(const engine::Node* cube) {
    size_t n = 0;
    for (size_t i = 0; i < cube->ChildCount(); ++i)
        n += cube->GetChild(i)->Name() != ColourSymbolDress::kChild;
    return n;
}

}  // namespace

// Starts the level with a player whose ErrorCount is initialErrors, so a derived fixture can begin
// with earlier errors on the count.
class BlockDropTest : public BoardFixture {
  protected:
    void SetUp() override {
        BoardFixture::SetUp();
        PlayerData player;
        player.ErrorCount = initialErrors;
        StartLevel(kLevel, 1080, 1920, &player);
        // One test places a block and then drags a second one over it, so a single block would not
        // do.
        ASSERT_GE(Board()->CurrentBlockItems.size(), 2u);
    }
    // Read in SetUp; a change made after that no longer reaches the player passed to StartLevel.
    int initialErrors = 0;
};

TEST_F(BlockDropTest, ADropOnItsOwnCellsPlacesTheBlockAndSwapsInSquareCubes) {
    MapManager* board = Board();
    BlockItem* item = WaveBlock(0);
    // The wave size, block count, cells and target are noted before the drag, as the checks below
    // compare against the state before the placement.
    const size_t waveSize = board->CurrentBlockItems.size();
    const int count = Game()->blockCount;
    const std::vector<Point> cells = item->ThisBlock.value;
    const Vector3 home = item->targetPos;

    DragBlockHome(item);  // ends with the release frame, in which the placement starts
    EXPECT_TRUE(item->IsFixed());
    EXPECT_FALSE(item->isClick);
    // The count drops in the release frame itself, while the block stays in the wave until it has
    // settled.
    EXPECT_EQ(Game()->blockCount, count - 1);
    // The touch manager lets go at once, yet isClick stays false until the settling ends.
    EXPECT_FALSE(TouchManager::Instance()->mIsDrag);
    EXPECT_EQ(TouchManager::Instance()->mDragTransform, nullptr);
    EXPECT_NEAR(item->GetNode()->LossyScale().x, 1.0f, 1e-5);

    // Half-way the cubes are at their biggest; after 0.5 s the block has settled.
    Frames(15);
    // The 0.5 s of settling takes 30 frames: 15 bring it to the peak here, 14 more leave it
    // unfinished, and one more completes it.
    EXPECT_NEAR(item->GetNode()->GetChild(0)->LocalScale().x, 1.2f, 1e-4);
    Frames(14);
    EXPECT_EQ(board->CurrentBlockItems.size(), waveSize) << "still settling";
    Frames(1);
    // Settled, the block moves from the wave to the end of fixedBlocks, and its node hangs under
    // cubeParent.
    EXPECT_EQ(board->CurrentBlockItems.size(), waveSize - 1);
    EXPECT_TRUE(item->isClick);
    engine::Node* node = item->GetNode();
    EXPECT_EQ(node->Parent(), board->cubeParent);
    EXPECT_EQ(board->fixedBlocks.back(), item);
    // Only x and z come from the target noted earlier; the block must rest at height 0.
    EXPECT_NEAR(glm::distance(node->Position(), Vector3(home.x, 0.0f, home.z)), 0.0f, 1e-4);
    // The loop pairs child i with cell i, so the counts must agree before it indexes both.
    ASSERT_EQ(node->ChildCount(), cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        engine::Node* cube = node->GetChild(i);
        EXPECT_EQ(cube->GetComponent<engine::MeshRenderer>()->Mesh(), "cube");
        EXPECT_EQ(cube->LocalScale(), Vector3(1.0f));
        const Vector3 p = cube->Position();
        EXPECT_NEAR(p.x, CellCentre(cells[i]).x, 1e-4);
        EXPECT_NEAR(p.y, 0.0f, 1e-4);
        EXPECT_NEAR(p.z, CellCentre(cells[i]).z, 1e-4);
        EXPECT_EQ(MaterialOf(cube)->Color(), board->GetMaterial(board->CellMaterialName(cells[i]))->Color());
        EXPECT_FALSE(board->floorDict.count(cells[i])) << "its floor marker went back";
        EXPECT_TRUE(Contains(board->fangzhiLst, cells[i]));
    }
    EXPECT_TRUE(GameRoot::Instance()->GetPlayerData().IsAttributionOnceStart);
}

TEST_F(BlockDropTest, ADropBesideItsCellsOnFreeCellsIsAnErrorWithAShake) {
    BlockItem* item = WaveBlock(0);
    // The shift is optional: without a wrong but free place for this block the test cannot go on,
    // and it must not be dereferenced.
    const auto shift = WrongShift(item);
    ASSERT_TRUE(shift.has_value());
    const Point first = item->ThisBlock.value.front();
    const Vector3 start = item->GetNode()->Position();
    // Counting starts before the drop, so that a guide event raised during the release would be
    // seen.
    EventCount guide(events::ShowGuide_2);

    // Only the first cube is aimed, at its own cell plus the shift; the other cubes keep their
    // places relative to it.
    DragFirstCubeTo(item, Point(first.X() + shift->X(), first.Y() + shift->Y()));
    EXPECT_FALSE(item->IsFixed());
    EXPECT_FALSE(item->IsTrue);
    // Both counters at zero tell this drop from the silent ones: cnt1 is above zero off the
    // picture, and cnt2 over filled cells.
    EXPECT_EQ(item->cnt1 + item->cnt2, 0);
    EXPECT_EQ(GameRoot::Instance()->GetPlayerData().ErrorCount, 1);
    EXPECT_EQ(guide.count, 0);
    EXPECT_FALSE(item->isClick);

    // 0.5 s of shake, then 0.1 s back to where it was picked up.
    Frames(20);
    EXPECT_NE(item->GetNode()->LocalRotation(), glm::quat(1, 0, 0, 0)) << "shaking";
    Frames(15);
    // After 35 frames the block is still locked; the 36th ends the 0.5 s + 0.1 s, or 30 + 6
    // frames.
    EXPECT_FALSE(item->isClick);
    Frames(1);
    EXPECT_TRUE(item->isClick);
    // Compared exactly, not within a tolerance: the return must end on the very position noted
    // before the drag.
    EXPECT_EQ(item->GetNode()->Position(), start);
    EXPECT_EQ(item->GetNode()->LocalRotation(), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(item->GetNode()->LocalScale(), Vector3(1.0f));
    EXPECT_EQ(item->GetNode()->Parent(), Board()->groupParent);
    // Saved at once, and reported.
    EXPECT_EQ(LoadPlayerData().ErrorCount, 1);
    // Events are read back from the "stats" store and counted, so a second report of the same drop
    // would fail as well.
    size_t reported = 0;
    for (const EventRecord& e : EventsDb::Shared().ReadAll("stats"))
        if (e.Name == "NLevel_Error") {
            ++reported;
            EXPECT_NE(e.Parameters.find("00004"), std::string::npos) << e.Parameters;
        }
    EXPECT_EQ(reported, 1u);
}

TEST_F(BlockDropTest, ADropOffThePictureGoesBackSilentlyInATenthOfASecond) {
    BlockItem* item = WaveBlock(0);
    const Vector3 start = item->GetNode()->Position();
    // Map cell (-3, -3) lies on the blank board outside the 7 x 7 picture.
    DragFirstCubeTo(item, Point(-3, -3));
    EXPECT_FALSE(item->IsFixed());
    // Being off the picture is what makes the drop silent, so ErrorCount stays 0 although the
    // block was not placed.
    EXPECT_GT(item->cnt1, 0);
    EXPECT_EQ(GameRoot::Instance()->GetPlayerData().ErrorCount, 0);
    // A tenth of a second is 6 frames: after 5 the block is still locked, and the next one frees
    // it with no shake before.
    Frames(5);
    EXPECT_FALSE(item->isClick);
    Frames(1);
    EXPECT_TRUE(item->isClick);
    EXPECT_EQ(item->GetNode()->Position(), start);
    EXPECT_EQ(item->GetNode()->LocalScale(), Vector3(1.0f));
}

TEST_F(BlockDropTest, CubesOverFilledCellsAreMarkedAndTheDropReturnsSilently) {
    MapManager* board = Board();
    BlockItem* placed = WaveBlock(0);
    DragBlockHome(placed);
    // One frame more than the 30 of settling, so the placed block has left the wave and
    // WaveBlock(0) gives another one.
    Frames(31);
    ASSERT_TRUE(placed->IsFixed());

    // Another block dragged so that its first cube lies over the placed block's first cell.
    BlockItem* item = WaveBlock(0);
    ASSERT_NE(item, placed);
    const Point target = placed->ThisBlock.value.front();
    engine::InputState& input = world.GetInput();
    // Queued input takes effect in the next frame, so each pointer event is followed by Frames.
    input.QueuePointerDown(ScreenOf(item->GetNode()->Position()));
    Frames(1);
    ASSERT_EQ(TouchManager::Instance()->mDragTransform, item);
    for (int i = 0; i < 60; ++i) {
        const glm::vec3 cube = item->GetNode()->GetChild(0)->Position();
        // The target is taken at the cube's current height, because the same cell at another
        // height would land elsewhere on the screen.
        const glm::vec2 error =
            ScreenOf({CellCentre(target).x, cube.y, CellCentre(target).z}) - ScreenOf(cube);
        // Half the remaining screen error is added each frame, measured from where the cube really
        // is, so the loop closes in without knowing how far the block sits from the finger.
        input.QueuePointerMove(world.GetInput().PointerPosition() + error * 0.5f);
        Frames(1);
    }
    EXPECT_GE(item->cnt2, 1);
    EXPECT_FALSE(item->isInsert);
    EXPECT_EQ(Marks(item->GetNode()->GetChild(0)), 1u) << "a wrong-cell mark on the first cube";
    // The pool is measured while the marks are in use; after the release it must have grown by
    // cnt2, one mark for each cube over a filled cell.
    const size_t marks = Pooled("Assets_puzzle/Prefabs/Base/fang_XX");
    input.QueuePointerUp(world.GetInput().PointerPosition());
    Frames(1);
    EXPECT_FALSE(item->IsFixed());
    EXPECT_EQ(GameRoot::Instance()->GetPlayerData().ErrorCount, 0);
    for (size_t i = 0; i < item->GetNode()->ChildCount(); ++i)
        EXPECT_EQ(Marks(item->GetNode()->GetChild(i)), 0u) << "marks go back at once";
    EXPECT_EQ(Pooled("Assets_puzzle/Prefabs/Base/fang_XX"), marks + static_cast<size_t>(item->cnt2));
    EXPECT_TRUE(board->contourLst.empty());
}

// before is the ErrorCount the player starts with; guide tells whether the next wrong drop must
// raise ShowGuide_2.
struct ErrorCase {
    int before;
    bool guide;
};

// Names the case by the count it reaches: before = 1 gives "becomes2".
std::string ErrorCaseName(const ErrorCase& c) {
    return "becomes" + std::to_string(c.before + 1);
}
// GoogleTest finds this by its name and prints the case readably in failure messages.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << ErrorCaseName(c);
}

class WrongDropCountTest : public BlockDropTest, public ::testing::WithParamInterface<ErrorCase> {
  protected:
    void SetUp() override {
        // Must come before the base SetUp, which copies the value into the player and starts the
        // level.
        initialErrors = GetParam().before;
        BlockDropTest::SetUp();
    }
};

// The count carries over from the player's earlier errors, so one wrong drop here is enough to
// reach the second.
TEST_P(WrongDropCountTest, TheSecondErrorEverRaisesTheGuide) {
    BlockItem* item = WaveBlock(0);
    const auto shift = WrongShift(item);
    ASSERT_TRUE(shift.has_value());
    EventCount guide(events::ShowGuide_2);
    const Point first = item->ThisBlock.value.front();
    DragFirstCubeTo(item, Point(first.X() + shift->X(), first.Y() + shift->Y()));
    EXPECT_EQ(GameRoot::Instance()->GetPlayerData().ErrorCount, GetParam().before + 1);
    EXPECT_EQ(guide.count, GetParam().guide ? 1 : 0);
}

// The cases stand on both sides of the trigger: going to 1 and to 3 stays quiet, and only the step
// from 1 to 2 raises the guide.
INSTANTIATE_TEST_SUITE_P(Counts, WrongDropCountTest,
                         ::testing::Values(ErrorCase{0, false}, ErrorCase{1, true}, ErrorCase{2, false}),
                         [](const auto& info) { return ErrorCaseName(info.param); });

TEST_F(BlockDropTest, AColliderHalfACellWiderThanTheCubesOnEverySide) {
    for (BlockItem* item : Board()->CurrentBlockItems) {
        auto* box = item->GetNode()->GetComponent<engine::BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isTrigger);
        // The ranges start at 0, so the block's own origin counts as part of its extent.
        float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
        for (size_t i = 0; i < item->GetNode()->ChildCount(); ++i) {
            const Vector3 p = item->GetNode()->GetChild(i)->LocalPosition();
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
        }
        // Positions are cube centres: three cubes in a row span 2, cover 3 and get a box 4 wide,
        // half a cell over at each end. The item's length for them is 3, without that margin.
        EXPECT_FLOAT_EQ(box->size.x, maxX - minX + 2.0f);
        EXPECT_FLOAT_EQ(box->size.z, maxZ - minZ + 2.0f);
        EXPECT_FLOAT_EQ(box->size.y, 1.0f);
        EXPECT_FLOAT_EQ(box->center.x, (minX + maxX) * 0.5f);
        EXPECT_FLOAT_EQ(box->center.z, (minZ + maxZ) * 0.5f);
        EXPECT_FLOAT_EQ(item->length, maxX - minX + 1.0f);
        EXPECT_FLOAT_EQ(item->left, minX);
        EXPECT_FLOAT_EQ(item->bottom, minZ);
    }
}

TEST_F(BlockDropTest, ABoardRebuiltUnderADragCountsNoErrorOnRelease) {
    BlockItem* item = WaveBlock(0);
    const auto shift = WrongShift(item);
    ASSERT_TRUE(shift.has_value());
    engine::InputState& input = world.GetInput();
    input.QueuePointerDown(ScreenOf(item->GetNode()->Position()));
    Frames(1);
    ASSERT_EQ(TouchManager::Instance()->mDragTransform, item);
    // Held over free cells that are not its own: a release here would be a wrong drop.
    const Point first = item->ThisBlock.value.front();
    // Held at the same kind of place as in the wrong-drop test, so that without the reload this
    // release would add an error.
    const Vector3 goal = CellCentre(Point(first.X() + shift->X(), first.Y() + shift->Y()));
    for (int i = 0; i < 90; ++i) {
        const glm::vec3 cube = item->GetNode()->GetChild(0)->Position();
        input.QueuePointerMove(input.PointerPosition() +
                               (ScreenOf({goal.x, cube.y, goal.z}) - ScreenOf(cube)) * 0.5f);
        Frames(1);
    }
    // Proves the setup: no cube is off the picture or over a filled cell, the state in which a
    // release counts as an error.
    ASSERT_EQ(item->cnt1 + item->cnt2, 0);
    // Reloads between press and release, so the release reaches a board on which the drag never
    // began.
    Game()->LoadGame();  // a retry while the finger is down
    input.QueuePointerUp(input.PointerPosition());
    Frames(1);
    EXPECT_EQ(GameRoot::Instance()->GetPlayerData().ErrorCount, 0);
    // The drag state must be cleared as well, or the next touch would start with a block from the
    // old board.
    EXPECT_EQ(TouchManager::Instance()->mDragTransform, nullptr);
    EXPECT_FALSE(TouchManager::Instance()->mIsDrag);
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
    EXPECT_FALSE(Board()->CurrentBlockItems.empty()) << "the new level's wave is dealt";
    // The item was given out again for a block of the new board; the release must not judge it.
    EXPECT_TRUE(Board()->fixedBlocks.empty());
    for (BlockItem* b : Board()->fallBlocks) EXPECT_FALSE(b->IsFixed());
    for (BlockItem* b : Board()->CurrentBlockItems) EXPECT_FALSE(b->IsFixed());
    // Longer than the 30 frames a placement needs to settle, so one started by the release would
    // show up in fixedBlocks by now.
    Frames(40);
    EXPECT_TRUE(Board()->fixedBlocks.empty());
}
