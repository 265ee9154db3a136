// The level flow's rules as a player meets them: the first level starting itself with its guide, the
// between-wave interstitials of later levels, retry, the once-only first-stage statistic, and the save
// that comes before the next level loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "ads/ad_mediation_svc.h"
#include "ads/events_db.h"
#include "ads/sdk_facade.h"
#include "board/block_item.h"
#include "board/map_manager.h"
#include "core/game_events.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "leveldata/level_model.h"
#include "save/player_data.h"
#include "support/game_fixture.h"

using namespace cubefill;

namespace {

class LevelFlowTest : public GameFixture {
  protected:
    // Every way the flow can ask for a between-wave interstitial leaves one of these two behind (a gate
    // in its cool-down answers silently, so tests open it first).
    int StageAsks(int levelId) const {
        return Stat("Inter_Stage_Try", levelId) + Stat("Inter_Stage_FillFail", levelId);
    }

    BlockItem* TrayBlock() const {
        for (BlockItem* item : Board()->CurrentBlockItems)
            if (!item->IsFixed() && item->isClick && item->GetNode()->ActiveInHierarchy() &&
                item->GetNode()->LocalScale().x > 0.99f)
                return item;
        return nullptr;
    }

    // Waits until an interstitial could be shown: the gate out of its cool-down and an ad loaded.
    void OpenAdGate() {
        SDKFacade* facade = SDKFacade::Instance();
        ASSERT_TRUE(RunUntil(
            [&] {
                AdMediationSvc* ads = facade->GetAdMediationSvc();
                return ads && ads->GetISCanPlayInserAds() &&
                       facade->AdNetwork().IsInterstitialReady(facade->InterstitialAdUnitId());
            },
            90 * 60));
    }

    int Unplaced() const {
        int n = 0;
        for (BlockItem* item : Board()->CurrentBlockItems)
            if (!item->IsFixed()) ++n;
        return n;
    }

    // Drags every block of the current wave home and waits until the last one has settled; with
    // openGate the last drag waits for the ad gate first.
    void PlayWave(bool openGate) {
        ASSERT_GT(Unplaced(), 0) << "no wave in the tray";
        for (int guard = 0; guard < 64 && Unplaced() > 0; ++guard) {
            ASSERT_TRUE(RunUntil([&] { return TrayBlock() != nullptr; }, 5 * 60)) << "no block to pick up";
            if (openGate && Unplaced() == 1) OpenAdGate();
            DragBlockHome(TrayBlock());
            Frames(2);
        }
        ASSERT_EQ(Unplaced(), 0) << "the wave could not be placed";
        ASSERT_TRUE(RunUntil([&] { return Board()->CurrentBlockItems.empty(); }, 5 * 60));
    }

    // Waits out the between-wave step (0.75 s) and a few frames more.
    void BetweenWaves() { Frames(60); }

    // Waits until the next wave's blocks are in the tray.
    bool NextWaveDealt() {
        return RunUntil([&] { return !Board()->CurrentBlockItems.empty(); }, 30 * 60);
    }
};

TEST_F(LevelFlowTest, FirstLevelOfAFirstRunStartsItself1Point5SecondsAfterPreStartWithTheGuide) {
    double preStart = -1;
    double guideAt = -1;
    Vector3 guidePos{0.0f}, guideOffset{0.0f};
    Subscription pre = events::PreStartGame.Listen([&] { preStart = world.GetClock().GameTime(); });
    Subscription guide = events::ShowGuide_1.Listen([&](const Vector3& p, const Vector3& o) {
        guideAt = world.GetClock().GameTime();
        guidePos = p;
        guideOffset = o;
    });
    Boot();
    ASSERT_TRUE(RunUntil([&] { return preStart >= 0; }, 10 * 60));
    EXPECT_TRUE(Game()->isFirstStart);

    // Not yet, just before 1.5 s: nothing was dealt and no start was counted.
    ASSERT_TRUE(RunUntil([&] { return world.GetClock().GameTime() >= preStart + 1.4; }));
    EXPECT_TRUE(Game()->isFirstStart);
    EXPECT_TRUE(Board()->CurrentBlockItems.empty());
    EXPECT_EQ(Stat("Level_Start", 1), 0);

    ASSERT_TRUE(RunUntil([&] { return !Game()->isFirstStart; }, 60));
    EXPECT_NEAR(world.GetClock().GameTime() - preStart, 1.5, 2.5 / 60.0);
    EXPECT_EQ(Stat("Level_Start", 1), 1);

    ASSERT_EQ(Board()->CurrentBlockItems.size(), 3u) << "level 1's first wave is meant to have 3 blocks";
    // The guide follows once the wave has grown into the tray (0.5 s), from the second block to its home.
    const double started = world.GetClock().GameTime();
    ASSERT_TRUE(RunUntil([&] { return guideAt >= 0; }, 60));
    EXPECT_NEAR(guideAt - started, 0.5, 2.5 / 60.0);
    BlockItem* second = Board()->CurrentBlockItems[1];
    const Point& home = second->ThisBlock.value.front();
    EXPECT_NEAR(guidePos.z, second->GetNode()->GetChild(0)->Position().z, 1.5f) << "from the tray";
    EXPECT_NEAR(guideOffset.x, Board()->CellPosition(home, 0.0f).x, 1.5f) << "to its home cells";
    EXPECT_NEAR(guideOffset.z, Board()->CellPosition(home, 0.0f).z, 1.5f);
}

// From level 11 on, every wave but the last is followed by a "Stage" interstitial request; after the last
// one the wave index equals the wave count and the empty wave ends the level without one.
TEST_F(LevelFlowTest, LevelTwelveAsksForAStageInterstitialAfterEveryWaveButTheLast) {
    BootToLevel(12);
    ASSERT_TRUE(Game()->LevelLoaded());
    const int waves = Game()->levelModel->WaveCount();
    ASSERT_GE(waves, 3) << "level 12 is meant to have at least three waves";
    Game()->GameStart();

    for (int wave = 0; wave < waves; ++wave) {
        SCOPED_TRACE("wave " + std::to_string(wave) + " of " + std::to_string(waves));
        EXPECT_EQ(Game()->index, wave);
        PlayWave(true);
        BetweenWaves();
        EXPECT_EQ(StageAsks(12), std::min(wave + 1, waves - 1));
        if (wave + 1 < waves) {
            ASSERT_TRUE(NextWaveDealt());
        }
    }
    ASSERT_TRUE(RunUntil([&] { return Stat("Level_Complete", 12) == 1; }, 10 * 60));
    EXPECT_EQ(StageAsks(12), waves - 1);
    EXPECT_EQ(Stat("Inter_Stage_Try", 12), waves - 1) << "the gate was open at every request";
}

TEST_F(LevelFlowTest, LevelFiveNeverAsksForABetweenWaveInterstitial) {
    BootToLevel(5);
    ASSERT_TRUE(Game()->LevelLoaded());
    const int waves = Game()->levelModel->WaveCount();
    ASSERT_GE(waves, 2) << "a one-wave level would prove nothing";
    Game()->GameStart();
    for (int wave = 0; wave < waves; ++wave) {
        PlayWave(true);
        BetweenWaves();
        if (wave + 1 < waves) {
            ASSERT_TRUE(NextWaveDealt());
        }
    }
    ASSERT_TRUE(RunUntil([&] { return Stat("Level_Complete", 5) == 1; }, 10 * 60));
    EXPECT_EQ(StageAsks(5), 0);
}

struct RetryCase {
    int levelId;
    bool asksForAd;
};

std::string RetryName(const RetryCase& c) {
    return "Level" + std::to_string(c.levelId) + (c.asksForAd ? "AfterAnAd" : "AtOnce");
}
void PrintTo(const RetryCase& c, std::ostream* os) {
    *os << RetryName(c);
}

class RetryTest : public LevelFlowTest, public ::testing::WithParamInterface<RetryCase> {};

// Level 2 reloads at once; from level 3 on an open ad gate shows an interstitial first.
TEST_P(RetryTest, RetryReloadsAtOnceOrAfterTheInterstitial) {
    const RetryCase c = GetParam();
    BootToLevel(c.levelId);
    Game()->GameStart();
    ASSERT_TRUE(RunUntil([&] { return TrayBlock() != nullptr; }));
    DragBlockHome(TrayBlock());
    Frames(40);
    OpenAdGate();

    const int enters = Stat("Level_Enter", c.levelId);
    Game()->RetryLevel();
    EXPECT_EQ(Stat("Level_Retry", c.levelId), 1);
    EXPECT_EQ(Stat("Inter_RetryBtn_Try", c.levelId), c.asksForAd ? 1 : 0);
    EXPECT_EQ(Stat("Inter_RetryBtn_FillFail", c.levelId), 0);
    EXPECT_EQ(Stat("Level_Enter", c.levelId), c.asksForAd ? enters : enters + 1);
    if (!c.asksForAd) {
        // A fresh board: the first wave again, nothing placed yet.
        EXPECT_EQ(Game()->index, 0);
        for (BlockItem* item : Board()->CurrentBlockItems) EXPECT_FALSE(item->IsFixed());
    } else {
        // The ad's end reloads the level.
        EXPECT_TRUE(RunUntil([&] { return Stat("Level_Enter", c.levelId) == enters + 1; }, 30 * 60));
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, RetryTest, ::testing::Values(RetryCase{2, false}, RetryCase{3, true}),
                         [](const testing::TestParamInfo<RetryCase>& info) { return RetryName(info.param); });

TEST_F(LevelFlowTest, FirstStageEndOfLevelOneIsCountedOncePerInstall) {
    Boot();
    ASSERT_TRUE(RunUntil([&] { return Game() && !Game()->isFirstStart; }, 10 * 60));
    PlayWave(false);
    ASSERT_TRUE(RunUntil([&] { return Stat("Level_OneStageEnd", 1) > 0; }, 60));
    EXPECT_EQ(Stat("Level_OneStageEnd", 1), 1);
    EXPECT_EQ(Root()->GetPlayerData().levelOnceStageFinish, 1);
    EXPECT_EQ(LoadPlayerData().levelOnceStageFinish, 1) << "saved at once";

    // The same first wave again after a retry (before the finished picture leaves the board): not
    // counted twice.
    Game()->RetryLevel();
    PlayWave(false);
    BetweenWaves();
    EXPECT_EQ(Stat("Level_OneStageEnd", 1), 1);
    EXPECT_EQ(Stat("Level_Complete", 1), 2);
}

TEST_F(LevelFlowTest, FirstStageEndIsNotCountedOnAnInstallThatHasSeenIt) {
    PlayerData seen;
    seen.levelOnceStageFinish = 1;
    Boot(seen);
    ASSERT_TRUE(RunUntil([&] { return Game() && !Game()->isFirstStart; }, 10 * 60));
    PlayWave(false);
    BetweenWaves();
    EXPECT_EQ(Stat("Level_OneStageEnd", 1), 0);
}

TEST_F(LevelFlowTest, NextLevelSavesTheNewLevelBeforeLoadingIt) {
    BootToLevel(4);
    std::vector<int> storedAtLoad;
    Subscription pre = events::PreStartGame.Listen([&] { storedAtLoad.push_back(LoadPlayerData().levelId); });
    Game()->NextLevel();
    ASSERT_EQ(storedAtLoad.size(), 1u);
    EXPECT_EQ(storedAtLoad[0], 5);
    EXPECT_EQ(Root()->GetPlayerData().levelId, 5);
    ASSERT_TRUE(Game()->LevelLoaded());
    EXPECT_EQ(Game()->levelModel->LevelId(), 5);
}

}  // namespace
