// The loading screen: the bar fills in 2 s of frames and the first level is entered in the frame it
// is full.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/game_events.h"
#include "engine/ui/image.h"
#include "screens/board_panel.h"
#include "screens/loading_controller.h"
#include "screens/loading_panel.h"
#include "screens/notice_panel.h"
#include "screens_fixture.h"

using namespace cubefill;

namespace {

// Boots the game headless and steps it frame by frame to check that the progress event, the bar
// and the change of panels keep together. One test records the broadcast values up to the frame
// the level is entered. The other sets the controller's own fields to show that a restart begins
// from zero.
class LoadingTest : public ScreensTest {};

TEST_F(LoadingTest, ProgressReachesOneAtFrame120AndEntersTheLevelThen) {
    Boot();
    std::vector<float> values;
    Subscription progress = events::UpdateLoadingPrg.Listen([&](float v) { values.push_back(v); });
    LoadingPanel* panel = PanelOf<LoadingPanel>(LoadingPanel::PanelName);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(Shown(panel));

    // The bar moves in steps, a 24th of the way each, 12 a second, at the frame the progress reaches
    // one; from the waiting share on it shows the progress itself.
    std::set<float> fills;
    for (int frame = 1; frame <= 119; ++frame) {
        Frames(1);
        const float fill = panel->img_Prg->FillAmount();
        fills.insert(fill);
        ASSERT_EQ(values.size(), static_cast<size_t>(frame));
        const float progress = values.back();
        EXPECT_LE(fill, progress + 1e-6f) << "frame " << frame;
        EXPECT_GT(fill, progress - 1.0f / LoadingController::kBarSteps) << "frame " << frame;
    }
    EXPECT_EQ(fills.size(), static_cast<size_t>(LoadingController::kBarSteps + 1))
        << "empty, 23 steps, and the progress past the waiting share";
    EXPECT_LT(values.back(), 1.0f);
    EXPECT_NEAR(values[59], 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(panel->img_Prg->FillAmount(), values.back());
    EXPECT_NE(world.FindFirstActive<LoadingController>(), nullptr);
    EXPECT_FALSE(UIManager::Instance()->IsShown(BoardPanel::PanelName));

    Frames(1);
    ASSERT_EQ(values.size(), 120u);
    EXPECT_GE(values.back(), 1.0f);
    EXPECT_FLOAT_EQ(panel->img_Prg->FillAmount(), 1.0f);
    EXPECT_TRUE(UIManager::Instance()->IsShown(BoardPanel::PanelName));
    EXPECT_TRUE(UIManager::Instance()->IsShown(NoticePanel::PanelName));
    EXPECT_FALSE(UIManager::Instance()->IsShown(LoadingPanel::PanelName));
    EXPECT_FALSE(Shown(panel));
    EXPECT_EQ(world.FindFirstActive<LoadingController>(), nullptr);

    Frames(30);
    EXPECT_EQ(values.size(), 120u) << "the controller goes once the level is entered";
}

TEST_F(LoadingTest, OpenUpdatePrgStartsOver) {
    Boot();
    Frames(30);
    LoadingController* controller = world.FindFirstActive<LoadingController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_GT(controller->prgValue, 0.2f);
    // By now 30 frames of 1/120 have given about 0.25. Stopping the updates must not clear that
    // value, so the zero checked below can only come from OpenUpdatePrg.
    controller->isUpdate = false;
    Frames(10);
    EXPECT_GT(controller->prgValue, 0.2f);
    controller->OpenUpdatePrg();
    EXPECT_TRUE(controller->isUpdate);
    EXPECT_EQ(controller->prgValue, 0.0f);
}

}  // namespace
