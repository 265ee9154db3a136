// The parts below the game (board, camera fitting, touch input, screens, showcase) reach the level flow
// and the start-up component through LevelFlow and GameHost: the running GameManager and GameRoot, with
// the state those keep.
#include <gtest/gtest.h>

#include "board/map_manager.h"
#include "engine/platform/haptics.h"
#include "flow/game_host.h"
#include "flow/level_flow.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "support/game_fixture.h"

using namespace cubefill;

namespace {

class LowerPartsReachTest : public GameFixture {};

TEST_F(LowerPartsReachTest, TheInterfacesAreTheRunningLevelFlowAndRoot) {
    BootToLevel(1);
    ASSERT_NE(Game(), nullptr);
    EXPECT_EQ(LevelFlow::Instance(), static_cast<LevelFlow*>(Game()));
    EXPECT_EQ(GameHost::Instance(), static_cast<GameHost*>(Root()));
    EXPECT_EQ(GameHost::Find(), static_cast<GameHost*>(Root()));
    EXPECT_EQ(&GameHost::Instance()->GetPlayerData(), &Root()->GetPlayerData());
    // Pooled pieces parked under it outlive a scene load.
    EXPECT_EQ(GameHost::Instance()->KeptNode(), Root()->GetNode());
    EXPECT_TRUE(Root()->GetNode()->KeptAcrossLoads());
}

TEST_F(LowerPartsReachTest, TheLevelFlowsStateIsTheGameManagersOwn) {
    BootToLevel(1);
    GameManager* game = Game();
    LevelFlow* flow = LevelFlow::Instance();
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->Level(), game->levelModel.get());
    EXPECT_EQ(flow->Board(), game->mMapManager.get());
    EXPECT_EQ(flow->Tray(), game->mDragCube);
    // The first level waits for its start.
    EXPECT_TRUE(flow->IsFirstStart());

    flow->GameStart();
    EXPECT_FALSE(game->isFirstStart);
    EXPECT_FALSE(flow->IsFirstStart());
    EXPECT_EQ(flow->WaveIndex(), 0);
    EXPECT_EQ(flow->BlockCount(), static_cast<int>(game->mMapManager->CurrentBlockItems.size()));
    EXPECT_EQ(flow->BlockCount(), 3) << "the first level deals three blocks";

    flow->SetBlockCount(7);
    EXPECT_EQ(game->blockCount, 7);
}

// Before the start-up has made them, the interfaces reach nothing: Instance says so once, Find says
// nothing, and neither makes a node.
TEST_F(LowerPartsReachTest, BeforeTheStartUpTheInterfacesReachNothingAndMakeNothing) {
    EXPECT_EQ(LevelFlow::Find(), nullptr);
    EXPECT_EQ(GameHost::Find(), nullptr);
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
    EXPECT_EQ(LevelFlow::Instance(), nullptr);
    EXPECT_EQ(LevelFlow::Instance(), nullptr);
    EXPECT_EQ(GameHost::Instance(), nullptr);
    EXPECT_EQ(log->Count(engine::LogSeverity::Error, "no GameManager to reach"), 1u);
    EXPECT_EQ(log->Count(engine::LogSeverity::Error, "no GameRoot to reach"), 1u);
    EXPECT_EQ(world.RootCount(), 0u);
}

TEST_F(LowerPartsReachTest, FeedbackWithoutARunningRootNeitherPlaysNorMakesARoot) {
    // The world runs, but nothing has started the game in it.
    engine::Haptics::ResetCount();
    EXPECT_EQ(GameHost::Find(), nullptr);
    GameHost::Haptic();
    EXPECT_EQ(engine::Haptics::RequestCount(), 0);
    EXPECT_EQ(GameRoot::FindIn(world), nullptr);
}

}  // namespace
