// Waves: the tray's layout, random and listed waves, the end of a wave and of a level, the hint and the
// skip.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/drag_cube.h"
#include "board_test_support.h"
#include "input/touch_manager.h"

using namespace cubefill;

using namespace board_test;

namespace {

// A row map: blocks are horizontal runs of the given lengths, one cell apart, on row 0.
MapData RowMap(const std::vector<int>& lengths, int defaultWaveCount = 3) {
    std::vector<Point> cells;
    std::vector<std::vector<int>> blocks;
    int x = 0;
    for (int len : lengths) {
        blocks.emplace_back();
        for (int i = 0; i < len; ++i) {
            blocks.back().push_back(static_cast<int>(cells.size()));
            cells.emplace_back(x++, 0);
        }
        ++x;
    }
    MapData map = MakeMap(x, 1, cells, blocks);
    map.DefaultWaveCount = defaultWaveCount;
    return map;
}

}  // namespace

class WaveTest : public BoardFixture {
  protected:
    void SetUp() override {
        BoardFixture::SetUp();
        StartLevel(4);
    }
    // Builds a crafted level on the running game as the level flow would: model, board, hidden blocks.
    void BuildLevel(const MapData& map) {
        Game()->mapData = map;
        Game()->InitLevelData(Game()->mapData);
        Board()->ChangePlaceCubeColor();
    }
};

TEST_F(WaveTest, TheTrayLinesBlocksUpCentredWithGaps) {
    BuildLevel(RowMap({2, 1, 3}));
    MapManager* board = Board();
    ASSERT_EQ(board->fallBlocks.size(), 3u);
    std::vector<BlockItem*> items = board->fallBlocks;
    DragCube* tray = Game()->mDragCube;
    tray->ChangeChild(items, false);
    const float expected[] = {-3.75f, -0.5f, 1.75f};
    engine::Node* trayNode = tray->GetNode();
    for (size_t i = 0; i < 3; ++i) {
        engine::Node* node = items[i]->GetNode();
        EXPECT_EQ(node->Parent(), trayNode);
        EXPECT_TRUE(node->ActiveSelf());
        EXPECT_EQ(node->LocalScale(), Vector3(0.0f));
        EXPECT_FLOAT_EQ(node->LocalPosition().x + items[i]->left, expected[i]);
        EXPECT_EQ(node->LocalPosition().y, 0.0f);
        EXPECT_EQ(node->LocalPosition().z, 0.0f);
    }
    EXPECT_EQ(tray->xMin, trayNode->LocalPosition().x);
    EXPECT_EQ(tray->xMax, trayNode->LocalPosition().x);
    // Started between frames: the 0.5 s scale-in ends in the 31st frame.
    Frames(30);
    EXPECT_LT(items[0]->GetNode()->LocalScale().x, 1.0f);
    Frames(1);
    for (BlockItem* item : items) EXPECT_EQ(item->GetNode()->LocalScale(), Vector3(1.0f));

    // An animated call keeps the tray as it is.
    items[1]->GetNode()->SetLocalPosition({7.0f, 0.0f, 0.0f});
    tray->ChangeChild({items[2], items[1]}, true);
    EXPECT_EQ(items[1]->GetNode()->LocalPosition(), Vector3(7.0f, 0.0f, 0.0f));
    EXPECT_EQ(items[2]->GetNode()->LocalScale(), Vector3(1.0f));
}

TEST_F(WaveTest, ARandomWaveIsTheBlocksNearestToASeedAndTakesWhatIsLeft) {
    BuildLevel(RowMap({1, 1, 1, 1, 1}));
    MapManager* board = Board();
    board->ReadWaveFallBlock(3, false);
    ASSERT_EQ(board->CurrentBlockItems.size(), 3u);
    EXPECT_EQ(Game()->blockCount, 3);
    EXPECT_EQ(board->fallBlocks.size(), 2u);
    EXPECT_EQ(board->prePlaceBlockItems, board->CurrentBlockItems);
    // Nearest first: the wave holds no block farther from the seed than one left behind.
    const Vector3 seed = board->CurrentBlockItems[0]->targetPos;
    float farthestTaken = 0.0f;
    for (BlockItem* item : board->CurrentBlockItems)
        farthestTaken = std::max(farthestTaken, glm::distance(item->targetPos, seed));
    for (BlockItem* item : board->fallBlocks) EXPECT_GE(glm::distance(item->targetPos, seed), farthestTaken);

    // Fewer left than a wave's count: all of them, and the count says so.
    board->CurrentBlockItems.clear();
    board->ReadWaveFallBlock(3, false);
    EXPECT_EQ(board->CurrentBlockItems.size(), 2u);
    EXPECT_EQ(Game()->blockCount, 2);
    EXPECT_TRUE(board->fallBlocks.empty());

    // None left: nothing changes, the count stays.
    board->CurrentBlockItems.clear();
    Game()->blockCount = 5;
    board->ReadWaveFallBlock(3, false);
    EXPECT_TRUE(board->CurrentBlockItems.empty());
    EXPECT_EQ(Game()->blockCount, 5);
}

TEST_F(WaveTest, AListedWaveNamingAPlacedBlockDealsTheOthersAndCountsAll) {
    const MapData map = RowMap({2, 1, 3});
    BuildLevel(map);
    MapManager* board = Board();
    const auto& blocks = map.AllblockData[0];
    Game()->blockCount = 0;
    board->ReadWaveFallBlock(std::vector<Block>{blocks[0]});
    ASSERT_EQ(board->CurrentBlockItems.size(), 1u);
    BlockItem* first = board->CurrentBlockItems[0];

    // Block 0 is gone from the waiting list; a wave naming it again and block 2 deals block 2 only.
    board->ReadWaveFallBlock(std::vector<Block>{blocks[0], blocks[2]});
    ASSERT_EQ(board->CurrentBlockItems.size(), 2u);
    EXPECT_EQ(board->CurrentBlockItems[1]->ThisBlock.value.front(), blocks[2].value.front());
    EXPECT_EQ(Game()->blockCount, 3);
    // The previous wave's cubes are recorded as finished cubes of their cells.
    EXPECT_EQ(board->placeDict.at(blocks[0].value[0]), first->GetNode()->GetChild(0));
    EXPECT_EQ(board->placeDict.at(blocks[0].value[1]), first->GetNode()->GetChild(1));
    EXPECT_EQ(board->prePlaceBlockItems.size(), 1u);
}

TEST_F(WaveTest, AWaveCountOfZeroEndsTheLevelAtOnce) {
    BuildLevel(RowMap({1, 2}, /*defaultWaveCount=*/0));
    const int before = GameRoot::Instance()->GetPlayerData().levelOnceCompleteId;
    Game()->index = 0;
    Game()->GameStart();
    EXPECT_TRUE(Board()->CurrentBlockItems.empty());
    EXPECT_EQ(Board()->fallBlocks.size(), 2u);
    EXPECT_GT(GameRoot::Instance()->GetPlayerData().levelOnceCompleteId, before) << "GameEnd ran";
}

TEST_F(WaveTest, TheLastBlockOfAWaveFinishesItOnceAndTheNextWaveFollows) {
    MapManager* board = Board();
    EventCount praise(events::ShowPraise);
    const size_t waveSize = board->CurrentBlockItems.size();
    const size_t waiting = board->fallBlocks.size();
    ASSERT_GT(waiting, 0u);
    while (!board->CurrentBlockItems.empty()) {
        BlockItem* item = board->CurrentBlockItems.front();
        DragBlockHome(item);
        ASSERT_TRUE(item->IsFixed());
        Frames(30);
    }
    EXPECT_EQ(praise.count, 1);
    EXPECT_EQ(Game()->index, 1);
    EXPECT_EQ(Game()->blockCount, 0);
    EXPECT_EQ(board->fangzhiLst.size(), [&] {
        size_t n = 0;
        for (BlockItem* b : board->prePlaceBlockItems) n += b->ThisBlock.value.size();
        return n;
    }());
    // 0.75 s later the next wave is in the tray; the camera stays where it is on later levels.
    const Vector3 camera = MainCamera()->GetNode()->Position();
    Frames(46);
    EXPECT_FALSE(board->CurrentBlockItems.empty());
    EXPECT_EQ(board->fallBlocks.size() + board->CurrentBlockItems.size(), waiting);
    EXPECT_EQ(praise.count, 1);
    EXPECT_EQ(MainCamera()->GetNode()->Position(), camera);
    (void)waveSize;
}

TEST_F(WaveTest, AHintFliesTheOnlyBlockHomeAndPlacesIt) {
    BuildLevel(RowMap({3}));
    MapManager* board = Board();
    board->ReadWaveFallBlock(3, false);
    board->LoadWaveFallBlock(0);
    Frames(30);
    BlockItem* item = board->CurrentBlockItems.at(0);
    board->SetTip();
    Frames(30);
    EXPECT_FALSE(item->IsFixed());
    Frames(1);  // 0.5 s after the first frame: it is over its cells and the placement starts
    EXPECT_TRUE(item->IsFixed());
    EXPECT_EQ(GameRoot::Instance()->GetPlayerData().ErrorCount, 0);
    Frames(30);
    EXPECT_TRUE(board->CurrentBlockItems.empty());
    EXPECT_EQ(item->GetNode()->Parent(), board->cubeParent);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(
            glm::distance(item->GetNode()->GetChild(i)->Position(), CellCentre(item->ThisBlock.value[i])),
            0.0f, 1e-4);

    // Between two waves the tray is empty: a hint does nothing.
    log->Clear();
    board->SetTip();
    Frames(60);
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
}

TEST_F(WaveTest, TheSkipPlacesEveryBlockInOneSecondAndTheLevelEnds) {
    MapManager* board = Board();
    const size_t total = board->fallBlocks.size() + board->CurrentBlockItems.size();
    std::vector<BlockItem*> hidden = board->fallBlocks;
    ASSERT_FALSE(hidden.empty());
    EXPECT_FALSE(hidden[0]->GetNode()->ActiveSelf());
    EventCount praise(events::ShowPraise);
    const int completedBefore = GameRoot::Instance()->GetPlayerData().levelOnceCompleteId;

    board->PlaceAllBlock();
    EXPECT_TRUE(board->fallBlocks.empty());
    EXPECT_TRUE(hidden[0]->GetNode()->ActiveSelf()) << "undealt blocks show at home";
    EXPECT_NEAR(hidden[0]->GetNode()->Position().y, hidden[0]->targetPos.y + 0.1f, 1e-5);
    Frames(60);
    EXPECT_EQ(praise.count, 0);
    Frames(1);  // 1 s after the first frame
    EXPECT_EQ(praise.count, 1);
    EXPECT_TRUE(board->CurrentBlockItems.empty());
    EXPECT_EQ(board->fixedBlocks.size(), total);
    EXPECT_TRUE(board->floorDict.empty());
    Frames(46);  // the next wave deals nothing: the level is complete
    EXPECT_TRUE(board->CurrentBlockItems.empty());
    EXPECT_GT(GameRoot::Instance()->GetPlayerData().levelOnceCompleteId, completedBefore);

    // With the tray empty a skip does nothing.
    board->PlaceAllBlock();
    Frames(70);
    EXPECT_EQ(praise.count, 1);
}

TEST_F(WaveTest, TheFinishedPictureShowsEveryCellsOwnMaterial) {
    MapManager* board = Board();
    // The first wave's cubes are recorded when the next wave is read; colour them wrongly, then restore.
    BuildLevel(RowMap({2, 1}));
    board->ReadWaveFallBlock(std::vector<Block>{Game()->mapData.AllblockData[0][0]});
    board->ReadWaveFallBlock(std::vector<Block>{});  // records the first wave's cubes
    ASSERT_EQ(board->placeDict.size(), 2u);
    engine::Material* blue = board->GetMaterial("ZS_lan");
    for (auto& [cell, cube] : board->placeDict) board->SetMaterial(cube, blue);
    board->BackPlaceCubeColor();
    for (auto& [cell, cube] : board->placeDict)
        EXPECT_EQ(MaterialOf(cube)->Color(), board->GetMaterial(board->CellMaterialName(cell))->Color());
}

TEST_F(WaveTest, CubesLessThanACellOffTheBoardTruncateOntoItsEdge) {
    // A 20-wide map: its column 0 is the board's column 0.
    BuildLevel(RowMap({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    MapManager* board = Board();
    ASSERT_EQ(board->StartOffset.first, 0);
    BlockItem* item = board->fallBlocks.front();
    ASSERT_EQ(item->ThisBlock.value.front(), Point(0, 0));
    const float z = CellCentre(Point(0, 0)).z;
    item->GetNode()->SetActive(true);

    // 0.4 of a cell left of the board's edge: still column 0, its own cell, so it is placed.
    item->GetNode()->SetPosition({board->StartPos.x - 0.4f, 0.1f, z});
    item->Reset(Vector3(0.0f));
    EXPECT_TRUE(item->IsTrue);
    EXPECT_TRUE(item->IsFixed());

    // 1.1 cells left: off the board, counted in cnt1, sent back without a penalty.
    BlockItem* other = board->fallBlocks.back();
    other->GetNode()->SetActive(true);
    other->GetNode()->SetPosition({board->StartPos.x - 1.1f, 0.1f, z});
    other->Reset(Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(other->IsFixed());
    EXPECT_EQ(other->cnt1, 1);
    EXPECT_EQ(other->CurrentPoint, std::make_pair(-1, 0));
    EXPECT_EQ(GameRoot::Instance()->GetPlayerData().ErrorCount, 0);
    Frames(7);
    EXPECT_EQ(other->GetNode()->Position(), Vector3(1.0f, 2.0f, 3.0f));
}
