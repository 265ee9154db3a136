// The start-up's loading after the first frame: the first frame shows the loading screen alone, the
// rest loads a step a frame while the bar fills, and the level waits for loading that outlasts the bar.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/game_events.h"
#include "engine/scene/node.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "game/start_loading.h"
#include "screens/loading_controller.h"
#include "support/game_fixture.h"
#include "ui/ui_manager.h"

using namespace cubefill;

namespace {

// Tests the start-up steps twice over: first StartLoading by itself with small lambdas as its
// steps, then the same loading inside a booted game that is advanced by Frames(). The game tests
// read Root()->StartLoaded() for the loading, the LoadingController for the bar and UIManager for
// the panel on show. Boot() comes first in each of them, since the root, the bar and the panels
// are looked up in the running world.
constexpr const char* kBoardPanel = "Assets_puzzle/UGUI/Prefabs/BoardPanel";
constexpr const char* kLoadingPanel = "Assets_puzzle/UGUI/Prefabs/LoadingPanel";

TEST(StartLoadingSteps, RunOneAtATimeInOrderAndAFailingStepIsLoggedAndPassed) {
    engine::ScopedLogCapture log;
    StartLoading loading;
    std::vector<std::string> ran;
    loading.Add("a", [&] { ran.push_back("a"); });
    loading.Add("broken", [&] {
        ran.push_back("broken");
        throw std::runtime_error("no such asset");
    });
    loading.Add("c", [&] { ran.push_back("c"); });

    EXPECT_FLOAT_EQ(loading.Fraction(), 0.0f);
    // The whole list is compared after each call, so a step that ran early, twice or out of order
    // shows up at once.
    const std::vector<std::vector<std::string>> after = {{"a"}, {"a", "broken"}, {"a", "broken", "c"}};
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(loading.Done());
        EXPECT_TRUE(loading.RunNext());
        EXPECT_EQ(ran, after[i]);
        // The failed step counts as progress too: after "broken" the fraction is 2/3, not 1/3, so
        // one missing asset cannot keep the bar from filling.
        EXPECT_FLOAT_EQ(loading.Fraction(), static_cast<float>(i + 1) / 3.0f);
    }
    EXPECT_TRUE(loading.Done());
    EXPECT_FALSE(loading.RunNext());
    EXPECT_EQ(ran.size(), 3u) << "nothing runs twice";
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, "start-up step 'broken' failed: no such asset"));
}

TEST(StartLoadingSteps, NoStepsIsDoneAndRunAllRunsTheRest) {
    StartLoading none;
    EXPECT_TRUE(none.Done());
    // With no steps there is nothing to divide by, so an empty list has to read as full rather
    // than as 0/0.
    EXPECT_FLOAT_EQ(none.Fraction(), 1.0f);

    StartLoading loading;
    int count = 0;
    // All four steps share one name, so names need not be unique; they serve the log message.
    for (int i = 0; i < 4; ++i) loading.Add("step", [&] { ++count; });
    loading.RunNext();
    // RunNext has taken one step and RunAll takes the other three; a count of 4 proves that the
    // first is not run again.
    loading.RunAll();
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(loading.Done());
}

class StartLoadingTest : public GameFixture {
  protected:
    // Finds an active controller only, hence the null checks in the tests before it is used.
    LoadingController* Bar() const { return world.FindFirstActive<LoadingController>(); }
};

TEST_F(StartLoadingTest, TheFirstFrameShowsOnlyTheLoadingScreenAndLoadingEndsLongBeforeTheBar) {
    Boot();
    Frames(1);
    EXPECT_TRUE(UIManager::Instance()->IsShown(kLoadingPanel));
    EXPECT_EQ(world.Find("MapContainer"), nullptr) << "the level flow comes after the first frame";
    EXPECT_EQ(world.Find("ObjectPool/RecyclePoolTrs")->ChildCount(), 0u) << "the pools too";

    // The frame already shown is counted. The cap of 120 ends the loop if loading never finishes,
    // and the check after it then fails instead of the test hanging.
    int frames = 1;
    while (!Root()->StartLoaded() && frames < 120) {
        Frames(1);
        ++frames;
    }
    EXPECT_TRUE(Root()->StartLoaded());
    EXPECT_LT(frames, 30) << "a step a frame";
    EXPECT_NE(world.Find("MapContainer/BoothParent"), nullptr);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_FLOAT_EQ(Bar()->loaded, 1.0f);
    EXPECT_FALSE(UIManager::Instance()->IsShown(kBoardPanel)) << "the bar still takes its two seconds";
}

// A bar faster than the loading (two frames to full): it waits just short of full, and the level is
// entered, with its statistics in their usual order, in the frame the last step is done.
TEST_F(StartLoadingTest, TheLevelWaitsForLoadingThatOutlastsTheBar) {
    Boot();
    ASSERT_NE(Bar(), nullptr);
    // At 60 frames a second, 30 / 60 = 0.5 of the bar is filled per frame, which makes it full
    // after two.
    Bar()->speed = 30.0f;
    std::vector<float> values;
    Subscription progress = events::UpdateLoadingPrg.Listen([&](float v) { values.push_back(v); });
    Frames(3);
    ASSERT_FALSE(Root()->StartLoaded());
    EXPECT_FLOAT_EQ(values.back(), LoadingController::kWaitingShare);
    EXPECT_FALSE(UIManager::Instance()->IsShown(kBoardPanel));
    EXPECT_EQ(Stat("Level_Enter", 1), 0);

    int frames = 0;
    while (!Root()->StartLoaded() && frames < 60) {
        // Checked before each frame, so the board panel can first appear only in the very frame
        // that turns StartLoaded() true.
        EXPECT_FALSE(UIManager::Instance()->IsShown(kBoardPanel));
        Frames(1);
        ++frames;
    }
    ASSERT_TRUE(Root()->StartLoaded());
    EXPECT_TRUE(UIManager::Instance()->IsShown(kBoardPanel)) << "entered in the frame loading ends";
    EXPECT_FALSE(UIManager::Instance()->IsShown(kLoadingPanel));
    EXPECT_GE(values.back(), 1.0f);
    ASSERT_NE(Game(), nullptr);
    ASSERT_NE(Game()->levelModel, nullptr);
    EXPECT_EQ(Stat("Once_Enter", 1), 1);
    EXPECT_EQ(Stat("Level_Enter", 1), 1);
}

TEST_F(StartLoadingTest, EnteringTheLevelEarlyLoadsWhatIsLeftFirst) {
    Boot();
    Frames(1);
    ASSERT_FALSE(Root()->StartLoaded());
    // Called while steps are still open: the level needs what they load, so the call has to run
    // them all before it returns.
    Root()->EnterGameLevel();
    EXPECT_TRUE(Root()->StartLoaded());
    ASSERT_NE(Game(), nullptr);
    ASSERT_NE(Game()->levelModel, nullptr);
    EXPECT_EQ(Game()->levelModel->LevelId(), 1);
}

}  // namespace
