// Camera fitting: the field of view on tall screens, the camera and tray for each level's size on the
// first level since launch and later ones, the play-position move, the rectangle fit and the dev key.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "board/board_test_support.h"
#include "board/drag_cube.h"
#include "camera/camera_adaptation.h"
#include "core/dev_mode.h"
#include "engine/camera/camera.h"

using namespace cubefill;

namespace {

// One screen size in pixels and the field of view in degrees that it should get.
struct ScreenCase {
    int width, height;
    float fov;
};

// The text serves both as the printed parameter and as the test's name suffix, so it must stay
// unique per case and use just letters, digits and underscores, as in "1080x2340".
std::string ScreenName(const ScreenCase& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}
// GoogleTest finds this overload through the type's namespace; without it a failing case would be
// printed as raw bytes.
void PrintTo(const ScreenCase& s, std::ostream* os) {
    *os << ScreenName(s);
}

// Looks the tray up afresh at each call, so the game manager and its drag cube must already exist:
// call it after a level has been loaded.
engine::Node* Tray() {
    return GameManager::Instance()->mDragCube->GetNode();
}

}  // namespace

class FieldOfViewTest : public BoardFixture, public ::testing::WithParamInterface<ScreenCase> {};

// Checks the calculation on its own first, then boots a game at the same size and checks that one
// frame is enough for the main camera to carry the result.
TEST_P(FieldOfViewTest, WidenedOnlyOnScreensTallerThanNineBySixteen) {
    const ScreenCase c = GetParam();
    EXPECT_FLOAT_EQ(CameraAdaptation::FieldOfViewFor(c.width, c.height), c.fov);
    Boot(PlayerData{}, c.width, c.height);
    Frames(1);
    EXPECT_FLOAT_EQ(MainCamera()->fieldOfView, c.fov);
    auto* fitting = MainCamera()->GetNode()->GetComponent<CameraAdaptation>();
    // The start position is the same for each screen in the table: the screen's shape changes the
    // angle, not the place.
    EXPECT_EQ(fitting->mInitPosition, Vector3(0.0f, 20.0f, -2.5f));
}

// At 9:16 the height is 16/9 of the width and the angle stays at 60. 1080 x 2340 is 2.1667 times
// as tall as wide, which is 1.21875 times 16/9, so 60 becomes 73.125. 1536 x 2048 is wider than
// 9:16 and keeps 60.
INSTANTIATE_TEST_SUITE_P(Screens, FieldOfViewTest,
                         ::testing::Values(ScreenCase{1080, 1920, 60.0f}, ScreenCase{720, 1280, 60.0f},
                                           ScreenCase{1080, 2340, 73.125f}, ScreenCase{1536, 2048, 60.0f}),
                         [](const auto& info) { return ScreenName(info.param); });

// A resize or a rotation mid-level: the field of view follows in the first frame that sees the new size.
TEST_F(BoardFixture, FieldOfViewRefitsInTheFrameAfterEverySizeChange) {
    StartLevel(2, 1080, 1920);
    engine::Camera* camera = MainCamera();
    ASSERT_FLOAT_EQ(camera->fieldOfView, 60.0f);
    const struct {
        int width, height;
        float fov;
    } steps[] = {{1080, 2340, 73.125f},
                 {540, 1300, CameraAdaptation::FieldOfViewFor(540, 1300)},
                 {2340, 1080, 60.0f},
                 {360, 780, 73.125f}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.width << "x" << step.height);
        world.GetScreen().width = step.width;
        world.GetScreen().height = step.height;
        Frames(1);
        EXPECT_FLOAT_EQ(camera->fieldOfView, step.fov);
    }
}

// One level and the resting pose expected for it. The tray's z is not listed, because the test
// derives it from cameraY and cameraZ; name becomes the test's suffix and must be unique.
struct FitCase {
    const char* name;
    int levelId;
    bool firstSinceLaunch;
    float cameraY, cameraZ;
    float trayScale;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

class CameraFitTest : public BoardFixture, public ::testing::WithParamInterface<FitCase> {};

// Shipped levels: 12 is 9 x 9, 59 is 21 x 21, 18 is 12 x 8.
TEST_P(CameraFitTest, CameraAndTrayFollowTheLevelSize) {
    const FitCase c = GetParam();
    // A fresh boot with the saved level id makes this level the first since launch. The other
    // branch uses level 2 up as the first one, then changes the id and loads again, so the same
    // level is fitted as a later one.
    if (c.firstSinceLaunch) {
        PlayerData player;
        player.levelId = c.levelId;
        Boot(player);
        Frames(121);
        // Loads the level by hand if the boot has not done so by now.
        if (!Game()->LevelLoaded()) Game()->LoadGame();
    } else {
        StartLevel(2);
        GameRoot::Instance()->GetPlayerData().levelId = c.levelId;
        Game()->LoadGame();
    }
    ASSERT_TRUE(Game()->LevelLoaded());
    ASSERT_EQ(Game()->levelModel->LevelId(), c.levelId);
    Frames(31);  // the 0.5 s moves are over
    engine::Node* camera = MainCamera()->GetNode();
    EXPECT_FLOAT_EQ(camera->Position().x, 0.0f);
    EXPECT_FLOAT_EQ(camera->Position().y, c.cameraY);
    EXPECT_FLOAT_EQ(camera->Position().z, c.cameraZ);
    EXPECT_EQ(camera->GetComponent<CameraAdaptation>()->mInitPosition, Vector3(0.0f, c.cameraY, c.cameraZ));
    // The tray keeps a fixed proportion to the camera's height: for 9 x 9 on a later level, -4.0 -
    // 20 / 4.85 = -8.1237.
    EXPECT_NEAR(Tray()->Position().z, c.cameraZ + c.cameraY / -4.85f, 1e-4);
    EXPECT_FLOAT_EQ(Tray()->Position().y, 1.0f);
    EXPECT_NEAR(Tray()->LocalScale().x, c.trayScale, 1e-5);
}

// Height and tray scale grow evenly with the width in these cases: each cell above 9 adds 1.25 to
// the height and 0.0375 to the scale, so 12 wide gives 23.75 and 0.8125, and 21 wide gives 35 and
// 1.15.
INSTANTIATE_TEST_SUITE_P(
    Levels, CameraFitTest,
    ::testing::Values(FitCase{"nine_first", 12, true, 20.0f, -2.5f, 0.7f},
                      FitCase{"nine_later", 12, false, 20.0f, -4.0f, 0.7f},
                      FitCase{"twentyone_later", 59, false, 35.0f, -7.083f, 1.15f},
                      // Height from the width (23.75), z from the height: -2.3125 rounds half to even.
                      FitCase{"twelve_by_eight_first", 18, true, 23.75f, -2.312f, 0.8125f},
                      FitCase{"twelve_by_eight_later", 18, false, 23.75f, -4.021f, 0.8125f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardFixture, TheFirstLevelsStartMovesCameraAndTrayIntoThePlayPosition) {
    PlayerData player;
    player.levelId = 12;  // 9 x 9
    Boot(player);
    Frames(121);
    if (!Game()->LevelLoaded()) Game()->LoadGame();
    Frames(31);
    ASSERT_TRUE(Game()->isFirstStart);
    engine::Node* camera = MainCamera()->GetNode();
    ASSERT_EQ(camera->Position(), Vector3(0.0f, 20.0f, -2.5f));
    // The move takes 0.5 s, and its first frame only starts it, so at 60 frames a second it is
    // still short of -4.0 after 30 frames and exact after 31.
    Game()->GameStart();  // wave 0 is loaded on the first level since launch
    Frames(30);
    EXPECT_GT(camera->Position().z, -4.0f);
    Frames(1);
    EXPECT_EQ(camera->Position(), Vector3(0.0f, 20.0f, -4.0f));
    EXPECT_NEAR(Tray()->Position().z, -4.0f - 4.1237f, 1e-4);
    EXPECT_NEAR(Tray()->LocalScale().x, 0.7f, 1e-6);

    // The next wave of a level that is no longer the first leaves the camera alone.
    MapManager* board = Board();
    // Walks a copy, because placing blocks empties CurrentBlockItems.
    for (BlockItem* item : std::vector<BlockItem*>(board->CurrentBlockItems)) ASSERT_TRUE(SteerHome(item));
    Frames(31);
    ASSERT_TRUE(board->CurrentBlockItems.empty());
    // (Level 12 may show a between-wave advertisement first; deal the next wave directly.)
    board->ReadWaveFallBlock(3, false);
    board->LoadWaveFallBlock(1);
    Frames(31);
    ASSERT_FALSE(board->CurrentBlockItems.empty());
    EXPECT_EQ(camera->Position(), Vector3(0.0f, 20.0f, -4.0f));
}

TEST_F(BoardFixture, ARectangleFitAndTheWayBack) {
    StartLevel(12);
    auto* fitting = MainCamera()->GetNode()->GetComponent<CameraAdaptation>();
    engine::Node* camera = MainCamera()->GetNode();
    const Vector3 init = fitting->mInitPosition;

    // Before a rectangle is stored the start values describe none: fitting them does not move.
    ASSERT_FALSE(fitting->isToEnd);
    const Vector3 before = camera->Position();
    fitting->MovePos();
    Frames(31);
    EXPECT_EQ(camera->Position(), before);

    // Storing the rectangle also starts the move, with no call to MovePos. The tray lands at -8 -
    // 40 / 5 = -16, a divisor of 5 where the level fit has 4.85.
    fitting->SetValue(-5.0f, 5.0f, 5.0f, -5.0f);
    EXPECT_FALSE(fitting->isToEnd);
    Frames(31);
    EXPECT_EQ(camera->Position(), Vector3(0.0f, 40.0f, -8.0f));
    EXPECT_EQ(Tray()->Position(), Vector3(0.0f, 1.0f, -16.0f));
    EXPECT_NEAR(Tray()->LocalScale().x, 1.2f, 1e-6);

    fitting->Reset();
    EXPECT_TRUE(fitting->isToEnd);
    Frames(31);
    EXPECT_EQ(camera->Position(), init - Vector3(0.0f, 0.0f, 2.0f)) << "later levels sit 2 nearer";
    // The way back ends at tray scale 1, not at the 0.7 of the level fit for a 9 x 9 board.
    EXPECT_NEAR(Tray()->LocalScale().x, 1.0f, 1e-6);
    EXPECT_NEAR(Tray()->Position().z, init.z - 2.0f + init.y / -5.0f, 1e-5);
}

TEST_F(BoardFixture, TheDevelopmentKeyTogglesOnlyWithDevKeysOn) {
    StartLevel(12);
    auto* fitting = MainCamera()->GetNode()->GetComponent<CameraAdaptation>();
    SetDevKeysEnabled(false);
    // A queued key is handled in the next frame, so each press needs a frame before the flag is
    // checked.
    world.GetInput().QueueKey(engine::Key::M);
    Frames(1);
    EXPECT_FALSE(fitting->isToEnd);

    SetDevKeysEnabled(true);
    world.GetInput().QueueKey(engine::Key::M);
    Frames(1);
    EXPECT_TRUE(fitting->isToEnd);
    world.GetInput().QueueKey(engine::Key::M);
    Frames(1);
    EXPECT_FALSE(fitting->isToEnd);
    // The switch outlives the test's fixture, so it is put back for the tests that follow.
    SetDevKeysEnabled(false);
}
