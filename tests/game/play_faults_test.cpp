// What a player can do with the HUD buttons and the finger in the awkward moments of a level: grab a
// block the hint is flying home, skip while the last blocks settle, retry during a shake or just after a
// skip, pick a block while the tray scales it in, pay for a reward across the pause between two waves,
// and tap hint or skip while the tray is empty. Every one is driven through the input queue and the
// buttons' pointer events, on the real game with ads that load at once and close by themselves.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ads/ad_mediation_svc.h"
#include "ads/sdk_facade.h"
#include "board/block_item.h"
#include "board/board_test_support.h"
#include "board/map_manager.h"
#include "core/game_events.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "input/touch_manager.h"
#include "leveldata/level_model.h"
#include "screens/board_panel.h"
#include "screens/finished_panel.h"
#include "support/game_fixture.h"
#include "ui/ui_manager.h"

using namespace cubefill;

namespace {

class PlayFaultsTest : public GameFixture {
  protected:
    // Boots on `levelId` with `tipCount` free hints, rewarded ads that load at once and pay after
    // `rewardSeconds`, interstitials on or off, and presses the start button once it has come in.
    void Play(int levelId, int tipCount, double rewardSeconds = 0.0, bool interstitials = false) {
        PlayerData player;
        player.levelId = levelId;
        player.TipCount = tipCount;
        Boot(player);
        LocalAdNetworkConfig config = SDKFacade::Instance()->AdNetwork().Config();
        config.LoadLatencySeconds = 0;
        config.InitLatencySeconds = 0;
        config.RewardedCountdownSeconds = rewardSeconds;
        config.InterstitialSeconds = 0.5;
        config.InterstitialsOn = interstitials;
        SDKFacade::Instance()->AdNetwork().SetConfig(config);
        Frames(121 + 65);
        panel = dynamic_cast<BoardPanel*>(UIManager::Instance()->CachedPanel(BoardPanel::PanelName));
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->btn_Start->GetNode()->ActiveInHierarchy());
        TapUI(panel->btn_Start->GetNode());
        Frames(40);  // the tray has scaled in, the camera has settled, the buttons have popped in
        ASSERT_FALSE(Board()->CurrentBlockItems.empty());
    }

    void TapHint() { TapUI(panel->btn_Hint->GetNode()); }
    void TapSkip() { TapUI(panel->btn_Skip->GetNode()); }
    void TapRetry() { TapUI(panel->btn_Retry->GetNode()); }

    int Unplaced() const {
        int n = 0;
        for (BlockItem* item : Board()->CurrentBlockItems)
            if (!item->IsFixed()) ++n;
        return n;
    }

    // A block resting in the tray at full size, ready to be picked up.
    BlockItem* TrayBlock() const {
        for (BlockItem* item : Board()->CurrentBlockItems)
            if (!item->IsFixed() && item->isClick && item->GetNode()->LocalScale().x > 0.99f) return item;
        return nullptr;
    }

    // Drags wave blocks home until `left` of them are not placed.
    void PlaceUntil(int left) {
        for (int guard = 0; guard < 64 && Unplaced() > left; ++guard) {
            ASSERT_TRUE(RunUntil([&] { return TrayBlock() != nullptr; }, 5 * 60));
            ASSERT_TRUE(DragBlockHome(TrayBlock()));
        }
        ASSERT_EQ(Unplaced(), left);
    }

    Vector3 CellCentre(const Point& p, float h = 0.0f) const { return Board()->CellPosition(p, h); }

    // Every cube of a settled block lies on its own cell, on the board.
    void ExpectOnItsCells(BlockItem* item) const {
        engine::Node* node = item->GetNode();
        ASSERT_EQ(node->ChildCount(), item->ThisBlock.value.size());
        for (size_t i = 0; i < node->ChildCount(); ++i) {
            const Vector3 p = node->GetChild(i)->Position();
            const Vector3 want = CellCentre(item->ThisBlock.value[i]);
            EXPECT_NEAR(p.x, want.x, 1e-3f) << "cube " << i;
            EXPECT_NEAR(p.y, 0.0f, 1e-3f) << "cube " << i;
            EXPECT_NEAR(p.z, want.z, 1e-3f) << "cube " << i;
        }
    }

    BoardPanel* panel = nullptr;
};

// The hint's block flies home in 0.5 s; a press on it meanwhile picks nothing, and it settles on its
// cells with only its own floor markers gone.
TEST_F(PlayFaultsTest, ABlockInHintFlightCannotBeGrabbed) {
    Play(4, 1);
    std::vector<Vector3> before;
    for (BlockItem* item : Board()->CurrentBlockItems) before.push_back(item->GetNode()->Position());
    TapHint();
    Frames(8);
    BlockItem* flyer = nullptr;
    for (size_t i = 0; i < before.size(); ++i)
        if (Board()->CurrentBlockItems[i]->GetNode()->Position() != before[i])
            flyer = Board()->CurrentBlockItems[i];
    ASSERT_NE(flyer, nullptr) << "no block took off";

    engine::InputState& input = world.GetInput();
    const glm::vec2 press = ScreenOf(flyer->GetNode()->GetChild(0)->Position());
    input.QueuePointerDown(press);
    Frames(1);
    EXPECT_NE(TouchManager::Instance()->mDragTransform, flyer);
    for (int i = 0; i < 20; ++i) {
        input.QueuePointerMove(press + glm::vec2(0.0f, -10.0f * static_cast<float>(i)));
        Frames(1);
    }
    input.QueuePointerUp(input.PointerPosition());
    Frames(40);

    EXPECT_TRUE(flyer->IsFixed());
    EXPECT_EQ(flyer->GetNode()->Parent(), Board()->cubeParent);
    ExpectOnItsCells(flyer);
    for (BlockItem* other : Board()->CurrentBlockItems)
        for (const Point& cell : other->ThisBlock.value)
            EXPECT_TRUE(Board()->floorDict.count(cell)) << "a block still in the tray lost its floor marker";
}

// The hint flies the wave's last block home and the skip is bought while it settles: the level ends
// once, with every block placed.
TEST_F(PlayFaultsTest, SkipWhileTheLastBlocksSettleCompletesTheLevelOnce) {
    Play(4, 1);
    ASSERT_FALSE(Board()->fallBlocks.empty()) << "a level of one wave would prove nothing";
    PlaceUntil(1);
    ASSERT_TRUE(RunUntil([&] { return TrayBlock() != nullptr; }, 60));
    TapHint();
    TapSkip();
    ASSERT_EQ(Stat("Reward_LevelSkip_Try", 4), 1) << "the skip was refused";
    ASSERT_TRUE(RunUntil([&] { return Stat("Level_Complete", 4) > 0; }, 10 * 60));
    Frames(6 * 60);
    EXPECT_EQ(Stat("Level_Skip", 4), 1);
    EXPECT_EQ(Stat("Level_Complete", 4), 1);
    EXPECT_TRUE(UIManager::Instance()->IsShown(FinishedPanel::PanelName));
    EXPECT_TRUE(Board()->fallBlocks.empty());
    EXPECT_TRUE(Board()->CurrentBlockItems.empty());
}

// A retry during a wrong drop's shake pools the shaking block; the next level takes it from the pool
// unrotated, so its cubes are built on their cells and it is placed exactly.
TEST_F(PlayFaultsTest, ABlockPooledMidShakeComesBackUnrotated) {
    Play(4, 0);
    BlockItem* item = TrayBlock();
    ASSERT_NE(item, nullptr);
    const auto shift = board_test::WrongShift(*Board(), item);
    ASSERT_TRUE(shift.has_value());
    const Point first = item->ThisBlock.value.front();
    DragBlockTo(item, CellCentre(Point(first.X() + shift->X(), first.Y() + shift->Y())));
    Frames(10);
    ASSERT_NE(item->GetNode()->LocalRotation(), glm::quat(1, 0, 0, 0)) << "not shaking";
    TapRetry();
    ASSERT_EQ(Stat("Level_Retry", 4), 1);

    std::vector<BlockItem*> all = Board()->fallBlocks;
    all.insert(all.end(), Board()->CurrentBlockItems.begin(), Board()->CurrentBlockItems.end());
    for (BlockItem* b : all) {
        const glm::quat q = b->GetNode()->LocalRotation();
        EXPECT_NEAR(std::abs(q.w), 1.0f, 1e-6f) << "a block came out of the pool rotated";
    }
    // The blocks still to be dealt wait, hidden, on their cells at full size.
    for (BlockItem* b : Board()->fallBlocks) {
        EXPECT_EQ(b->GetNode()->LocalScale(), Vector3(1.0f));
        for (size_t i = 0; i < b->ThisBlock.value.size(); ++i) {
            const Vector3 p = b->GetNode()->GetChild(i)->Position();
            EXPECT_NEAR(glm::distance(p, CellCentre(b->ThisBlock.value[i], p.y)), 0.0f, 1e-3f);
        }
    }
    Frames(40);
    const std::vector<BlockItem*> wave = Board()->CurrentBlockItems;
    PlaceUntil(0);
    Frames(31);
    for (BlockItem* b : wave) ExpectOnItsCells(b);
}

// The tray scales a new wave in over 0.5 s; a block picked meanwhile grows to full size in the hand.
TEST_F(PlayFaultsTest, ABlockPickedWhileTheTrayScalesItInHasItsFullSize) {
    Play(4, 0);
    PlaceUntil(0);
    ASSERT_TRUE(RunUntil([&] { return Board()->CurrentBlockItems.empty(); }, 120));
    ASSERT_TRUE(RunUntil([&] { return !Board()->CurrentBlockItems.empty(); }, 120));
    Frames(10);
    BlockItem* item = Board()->CurrentBlockItems.front();
    ASSERT_LT(item->GetNode()->LocalScale().x, 0.9f) << "the scale-in is over already";
    engine::InputState& input = world.GetInput();
    const glm::vec2 press = ScreenOf(item->GetNode()->Position());
    input.QueuePointerDown(press);
    Frames(1);
    ASSERT_EQ(TouchManager::Instance()->mDragTransform, item);
    for (int i = 0; i < 40; ++i) {
        input.QueuePointerMove(press + glm::vec2(0.0f, 8.0f * static_cast<float>(i)));
        Frames(1);
    }
    EXPECT_NEAR(item->GetNode()->LossyScale().x, 1.0f, 1e-3f);
    input.QueuePointerUp(input.PointerPosition());
    Frames(1);
}

// On a level with between-wave interstitials, a rewarded hint bought with the wave's last block still
// to place pays after the wave is over and the next one is dealt: the hint flies a block of the new
// wave, which is dealt once.
TEST_F(PlayFaultsTest, ARewardedHintPaidAcrossTheGapBetweenWavesGivesTheHint) {
    Play(12, 0, 4.0, true);
    const int waves = Game()->levelModel->WaveCount();
    ASSERT_GE(waves, 3);
    // Wave 1's deals, and how many blocks it brought (the wave is read before the event, dealt after).
    int dealt = 0;
    size_t wave1 = 0;
    Subscription dealtWave1 = events::UpdateLevelPrg.Listen([&](int index) {
        if (index != 1) return;
        ++dealt;
        wave1 = Board()->CurrentBlockItems.size();
    });
    SDKFacade* facade = SDKFacade::Instance();
    ASSERT_TRUE(RunUntil(
        [&] {
            AdMediationSvc* ads = facade->GetAdMediationSvc();
            return ads && ads->GetISCanPlayInserAds() &&
                   facade->AdNetwork().IsInterstitialReady(facade->InterstitialAdUnitId()) &&
                   facade->AdNetwork().IsRewardedAdReady(facade->RewardedAdUnitId());
        },
        90 * 60));
    PlaceUntil(1);
    ASSERT_TRUE(RunUntil([&] { return TrayBlock() != nullptr; }, 60));
    TapHint();
    ASSERT_EQ(Stat("Reward_LevelTips_Try", 12), 1);
    PlaceUntil(0);
    // The ad is closed under the name it was bought under (not the interstitial's asked for meanwhile).
    ASSERT_TRUE(RunUntil([&] { return Stat("Reward_LevelTips_Close", 12) == 1; }, 10 * 60));
    Frames(70);

    EXPECT_EQ(Stat("Level_Tips", 12), 1);
    EXPECT_EQ(Game()->index, 1);
    EXPECT_EQ(dealt, 1) << "wave 1 was dealt more than once";
    EXPECT_LE(Board()->CurrentBlockItems.size(), wave1);
    EXPECT_EQ(Unplaced() + 1, static_cast<int>(wave1)) << "the hint placed no block of the new wave";
}

// A retry shortly after an earned skip: the skip's delayed step belongs to the level that was left, and
// the retried level stays in play.
TEST_F(PlayFaultsTest, RetryJustAfterAnEarnedSkipKeepsTheRetriedLevelInPlay) {
    Play(4, 0);
    TapSkip();
    ASSERT_TRUE(RunUntil([&] { return Stat("Level_Skip", 4) == 1; }, 60));
    Frames(10);
    TapRetry();
    ASSERT_EQ(Stat("Level_Retry", 4), 1);
    Frames(3 * 60);
    EXPECT_EQ(Stat("Level_Complete", 4), 0);
    EXPECT_FALSE(Board()->fallBlocks.empty());
    EXPECT_EQ(Unplaced(), static_cast<int>(Board()->CurrentBlockItems.size()));
}

// Between two waves the tray is empty: hint and skip are locked (nothing is spent) and come back with
// the next wave, where a hint works.
TEST_F(PlayFaultsTest, HintAndSkipAreLockedWhileTheTrayIsEmpty) {
    Play(4, 2);
    PlaceUntil(0);
    ASSERT_TRUE(RunUntil([&] { return Board()->CurrentBlockItems.empty(); }, 120));
    Frames(1);  // the HUD looks at the tray once a frame
    EXPECT_FALSE(panel->btn_Hint->interactable);
    EXPECT_FALSE(panel->btn_Skip->interactable);
    TapHint();
    TapSkip();
    EXPECT_EQ(Root()->GetPlayerData().TipCount, 2);
    EXPECT_EQ(LoadPlayerData().TipCount, 2);
    EXPECT_EQ(Stat("Level_Tips", 4), 0);
    EXPECT_EQ(Stat("Reward_LevelSkip_Try", 4), 0);

    ASSERT_TRUE(RunUntil([&] { return !Board()->CurrentBlockItems.empty(); }, 120));
    Frames(1);
    EXPECT_TRUE(panel->btn_Hint->interactable);
    EXPECT_TRUE(panel->btn_Skip->interactable);
    const int open = Unplaced();
    TapHint();
    EXPECT_EQ(Root()->GetPlayerData().TipCount, 1);
    EXPECT_EQ(Stat("Level_Tips", 4), 1);
    Frames(62);
    EXPECT_EQ(Unplaced(), open - 1);
}

}  // namespace
