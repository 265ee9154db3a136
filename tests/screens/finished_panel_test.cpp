// The level-complete screen on levels 1, 6 and 12: when the picture flies, when the next button and the
// review prompt show, and what an allowed interstitial holds back.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/text.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "leveldata/level_manager.h"
#include "screens/board_panel.h"
#include "screens/finished_panel.h"
#include "screens_fixture.h"
#include "showcase/display_stand.h"

using namespace cubefill;

namespace {

class FinishedPanelTest : public ScreensTest {
  protected:
    // Boots on the level, optionally without ads, and opens the level-complete screen.
    FinishedPanel* Finish(int levelId, bool ads, bool waitForAdGate = false) {
        // This helper returns a pointer, so it cannot use ASSERT macros itself. The wait that
        // needs one sits in OpenAdGate, and each test checks the pointer for null.
        PlayerData player;
        player.levelId = levelId;
        Boot(player);
        if (!ads) NoAds();
        Frames(121);
        // The gate has to be open before the panel is shown, because the panel decides on the
        // interstitial as it opens.
        if (waitForAdGate) OpenAdGate();
        UIManager::Instance()->ShowPanel(FinishedPanel::PanelName);
        return PanelOf<FinishedPanel>(FinishedPanel::PanelName);
    }

    // Interstitials are not allowed right after boot, so this runs frames until the facade permits
    // one, for at most 5400 frames or 90 s.
    void OpenAdGate() {
        SDKFacade* facade = SDKFacade::Instance();
        ASSERT_TRUE(RunUntil(
            [&] { return facade->IsCanPlayInserAD(Root()->GetPlayerData().levelId, "CompleteInserEvent"); },
            90 * 60));
    }
};

TEST_F(FinishedPanelTest, LevelOneFliesAtOnceWithoutAnInterstitial) {
    FinishedPanel* panel = Finish(1, true);
    ASSERT_NE(panel, nullptr);
    // Stage 1 means that the picture is already flying; an interstitial would have kept it at 0.
    // Ads are left on here, so the zero statistic shows that none was tried.
    EXPECT_EQ(panel->stage, 1);
    EXPECT_EQ(Stat("Inter_CompleteInserEvent_Try", 1), 0);
    EXPECT_FALSE(Shown(panel->btn_Next.Get()));
    Frames(65);
    EXPECT_TRUE(Shown(panel->btn_Next.Get()));
    // Runs past the half second after the next button, when a review prompt would have appeared.
    Frames(60);
    EXPECT_EQ(Root()->AppReviewNode(), nullptr);
}

TEST_F(FinishedPanelTest, LevelSixAsksForAReviewHalfASecondAfterTheNextButton) {
    FinishedPanel* panel = Finish(6, false);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->stage, 1);
    EXPECT_FALSE(Shown(panel->btn_Next.Get()));
    EXPECT_FALSE(Shown(panel->btn_Tap.Get()));
    // The button is due about one second after the screen opens, so it is checked at frame 55 and
    // again at 65. The prompt follows half a second later: absent at frame 65, there by frame 95.
    Frames(55);
    EXPECT_FALSE(Shown(panel->btn_Next.Get()));
    Frames(10);
    EXPECT_TRUE(Shown(panel->btn_Next.Get()));
    EXPECT_EQ(Root()->AppReviewNode(), nullptr);
    Frames(30);
    EXPECT_NE(Root()->AppReviewNode(), nullptr);
}

TEST_F(FinishedPanelTest, TheTitleNamesTheLevelDone) {
    FinishedPanel* panel = Finish(12, false);
    ASSERT_NE(panel, nullptr);
    engine::Node* title = panel->GetNode()->Find("CompleteTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->ActiveInHierarchy());
    EXPECT_EQ(title->GetComponent<engine::Text>()->text, "LEVEL 12 COMPLETE!");
}

TEST_F(FinishedPanelTest, LevelTwelveAsksForNoReview) {
    FinishedPanel* panel = Finish(12, false);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->stage, 1);
    Frames(200);
    EXPECT_TRUE(Shown(panel->btn_Next.Get()));
    EXPECT_EQ(Root()->AppReviewNode(), nullptr);
}

TEST_F(FinishedPanelTest, AnAllowedInterstitialHoldsTheFlyInBack) {
    FinishedPanel* panel = Finish(12, true, true);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Stat("Inter_CompleteInserEvent_Try", 12), 1);
    EXPECT_EQ(Stat("Inter_Total_Try", 12), 1);
    EXPECT_EQ(panel->stage, 0);
    Frames(30);
    EXPECT_EQ(panel->stage, 0);
    EXPECT_FALSE(Shown(panel->btn_Next.Get()));
    // The ad closes (by itself, with no presenter) and runs the "Complete" action.
    ASSERT_TRUE(RunUntil([&] { return panel->stage == 1; }, 10 * 60));
    // The wait for the next button counts from the fly-in, not from the opening of the screen, so
    // it takes the usual second after the ad.
    Frames(65);
    EXPECT_TRUE(Shown(panel->btn_Next.Get()));
}

TEST_F(FinishedPanelTest, NextClosesTheScreenAndLoadsTheNextLevelSaved) {
    FinishedPanel* panel = Finish(6, false);
    ASSERT_NE(panel, nullptr);
    // The board may be either closed or just inactive under this screen. The lookup runs only if
    // the board counts as shown, so a missing panel is not dereferenced.
    EXPECT_FALSE(UIManager::Instance()->IsShown(BoardPanel::PanelName) &&
                 PanelOf<BoardPanel>(BoardPanel::PanelName)->GetNode()->ActiveInHierarchy());
    Frames(65);
    TapUI(panel->btn_Next->GetNode());
    // The press is counted for the level just finished, 6, although the player data has already
    // moved on to 7.
    EXPECT_EQ(Stat("Level_Next", 6), 1);
    EXPECT_FALSE(UIManager::Instance()->IsShown(FinishedPanel::PanelName));
    EXPECT_EQ(Root()->GetPlayerData().levelId, 7);
    EXPECT_EQ(LoadPlayerData().levelId, 7);
    EXPECT_TRUE(PanelOf<BoardPanel>(BoardPanel::PanelName)->GetNode()->ActiveInHierarchy());
}

// After the catalogue's last level the screen says every picture is finished and its button plays
// again from the first hall, keeping what the player has finished and unlocked; the level before the
// last leads on as usual.
TEST_F(FinishedPanelTest, TheLastLevelEndsTheCatalogueAndReplaysFromTheFirstHall) {
    Boot(PlayerData{});
    NoAds();
    Frames(121);
    FinishedPanel* before = nullptr;
    const int n = LevelManager::Instance()->LevelCount();
    ASSERT_GT(n, 1);
    auto title = [](FinishedPanel* p) {
        return p->GetNode()->Find("CompleteTitle")->GetComponent<engine::Text>()->text;
    };
    auto label = [](FinishedPanel* p) {
        return p->btn_Next->GetNode()->GetComponentInChildren<engine::Text>(true)->text;
    };
    // The level before the last.
    Root()->GetPlayerData().levelId = n - 1;
    UIManager::Instance()->ShowPanel(FinishedPanel::PanelName);
    before = PanelOf<FinishedPanel>(FinishedPanel::PanelName);
    ASSERT_NE(before, nullptr);
    EXPECT_FALSE(before->FinishedEveryPicture());
    EXPECT_EQ(title(before), "LEVEL " + std::to_string(n - 1) + " COMPLETE!");
    EXPECT_EQ(label(before), FinishedPanel::kNextLabel);
    Frames(65);
    TapUI(before->btn_Next->GetNode());
    ASSERT_EQ(Root()->GetPlayerData().levelId, n);

    // The last level: finished with some progress and models to keep.
    PlayerData& data = Root()->GetPlayerData();
    data.levelOnceCompleteId = n;
    data.UnlockLevelNames = {"heart", "fox"};
    UIManager::Instance()->ShowPanel(FinishedPanel::PanelName);
    FinishedPanel* panel = PanelOf<FinishedPanel>(FinishedPanel::PanelName);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->FinishedEveryPicture());
    EXPECT_EQ(title(panel), FinishedPanel::kEveryPictureTitle);
    EXPECT_EQ(label(panel), FinishedPanel::kReplayLabel);
    Frames(65);
    ASSERT_TRUE(Shown(panel->btn_Next.Get()));
    TapUI(panel->btn_Next->GetNode());
    EXPECT_FALSE(UIManager::Instance()->IsShown(FinishedPanel::PanelName));
    EXPECT_EQ(Root()->GetPlayerData().levelId, 1) << "level 1 again, not level " << n + 1;
    EXPECT_EQ(Game()->levelModel->LevelId(), 1);
    const PlayerData saved = LoadPlayerData();
    EXPECT_EQ(saved.levelId, 1);
    EXPECT_EQ(saved.levelOnceCompleteId, n) << "the finished levels are kept";
    // The unlocked models are kept (and the last level's joined them with its fly-in).
    for (const char* name : {"heart", "fox"})
        EXPECT_NE(std::find(saved.UnlockLevelNames.begin(), saved.UnlockLevelNames.end(), name),
                  saved.UnlockLevelNames.end())
            << name;
    // The first level of the second round is an ordinary one: its screen leads on to level 2.
    UIManager::Instance()->ShowPanel(FinishedPanel::PanelName);
    EXPECT_EQ(title(PanelOf<FinishedPanel>(FinishedPanel::PanelName)), "LEVEL 1 COMPLETE!");
}

// The end-of-catalogue screen shows the whole showcase: from a second after the fly-in (when PLAY AGAIN
// shows) it turns a hall every 2.5 s, at the frame that falls due and not one before, through every
// hall and round again; a tap on a page arrow hands the pages to the player. An ordinary level's
// screen keeps its hall.
class ShowcaseTourTest : public FinishedPanelTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ShowcaseTourTest, TheEndOfTheCatalogueTurnsThroughEveryHallUntilThePlayerTurnsAPage) {
    const bool last = GetParam();
    Boot(PlayerData{});
    NoAds();
    Frames(121);
    const int n = LevelManager::Instance()->LevelCount();
    const int halls = static_cast<int>(LevelManager::Instance()->GetAllBoothPrefabName().size());
    ASSERT_GT(halls, 2);
    Root()->GetPlayerData().levelId = last ? n : n - 1;
    UIManager::Instance()->ShowPanel(FinishedPanel::PanelName);
    FinishedPanel* panel = PanelOf<FinishedPanel>(FinishedPanel::PanelName);
    ASSERT_NE(panel, nullptr);
    DisplayStand* stand = DisplayStand::Instance();
    auto now = [&] { return world.GetClock().GameTime(); };
    ASSERT_TRUE(RunUntil([&] { return Shown(panel->btn_Next.Get()); }, 120));
    const double shownAt = now();
    const int first = stand->currentIndex;
    if (!last) {
        Frames(static_cast<int>(3 * FinishedPanel::kTourSeconds * 60));
        EXPECT_EQ(stand->currentIndex, first) << "an ordinary level's showcase turned by itself";
        EXPECT_FALSE(panel->Touring());
        return;
    }
    EXPECT_TRUE(panel->Touring());
    std::vector<int> seen{first};
    double due = shownAt;
    for (int turn = 1; turn <= halls; ++turn) {
        SCOPED_TRACE(turn);
        due += FinishedPanel::kTourSeconds;
        const int before = stand->currentIndex;
        ASSERT_TRUE(RunUntil([&] { return stand->currentIndex != before; }, 4 * 60));
        EXPECT_GE(now() - due, -1e-6) << "turned a frame early or more";
        EXPECT_LT(now() - due, 1.0 / 60.0 + 1e-6) << "turned a frame late or more";
        EXPECT_EQ(stand->currentIndex, (before + 1) % halls) << "not the next hall";
        seen.push_back(stand->currentIndex);
        due = now();
    }
    EXPECT_EQ(seen.back(), first) << "round every hall and back to the last one";
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(static_cast<int>(seen.size()), halls) << "a hall was left out";

    // The player turns a page: one hall back, and the tour stops.
    Frames(40);  // the last turn's slide is over
    const int before = stand->currentIndex;
    TapUI(panel->btn_Left->GetNode());
    EXPECT_EQ(stand->currentIndex, (before + halls - 1) % halls);
    EXPECT_FALSE(panel->Touring());
    Frames(static_cast<int>(2 * FinishedPanel::kTourSeconds * 60));
    EXPECT_EQ(stand->currentIndex, (before + halls - 1) % halls) << "the tour went on";
}

INSTANTIATE_TEST_SUITE_P(LastAndBeforeLast, ShowcaseTourTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "LastLevel" : "LevelBeforeTheLast"; });

// NEXT LEVEL tapped as soon as it shows on a review level: the review prompt belongs to the
// level-complete screen and does not open over the next level, then or later.
class ReviewLevelTest : public FinishedPanelTest, public ::testing::WithParamInterface<int> {};

TEST_P(ReviewLevelTest, NextTappedBeforeTheReviewPromptLeavesItClosed) {
    const int levelId = GetParam();
    FinishedPanel* panel = Finish(levelId, false);
    ASSERT_NE(panel, nullptr);
    Frames(61);
    ASSERT_TRUE(Shown(panel->btn_Next.Get()));
    TapUI(panel->btn_Next->GetNode());
    ASSERT_EQ(Root()->GetPlayerData().levelId, levelId + 1);
    Frames(120);
    EXPECT_EQ(Root()->AppReviewNode(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Levels3_6_9, ReviewLevelTest, ::testing::Values(3, 6, 9));

}  // namespace
