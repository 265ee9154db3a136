// Every shipped level, built from the real data and played to its end the way a player does: each dealt
// block pressed in the tray, dragged onto its home cells and let go through the engine's input queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "board_test_support.h"
#include "leveldata/level_manager.h"
#include "showcase/display_stand.h"

using namespace cubefill;

using namespace board_test;

class PlayEveryLevelTest : public BoardFixture {
  protected:
    // Plays the loaded level to its end; returns a description of the first fault, empty when none.
    std::string PlayToEnd(int levelId) {
        GameManager* game = Game();
        MapManager* board = Board();
        PlayerData& player = GameRoot::Instance()->GetPlayerData();
        for (int guard = 0; guard < 200; ++guard) {
            if (player.levelOnceCompleteId >= levelId) return {};
            if (!RunUntil(
                    [&] {
                        return !board->CurrentBlockItems.empty() || player.levelOnceCompleteId >= levelId;
                    },
                    240))
                return "no wave was dealt and the level did not end";
            if (player.levelOnceCompleteId >= levelId) return {};
            Frames(31);  // the wave scales into the tray (and the camera settles) in 0.5 s
            const std::vector<BlockItem*> wave = board->CurrentBlockItems;
            if (static_cast<int>(wave.size()) != game->blockCount)
                return "wave of " + std::to_string(wave.size()) + " blocks counted as " +
                       std::to_string(game->blockCount);
            for (BlockItem* item : wave) {
                if (!SteerHome(item)) return "a block could not be steered onto its home cells";
                if (!item->IsFixed()) return "a block dropped on its home cells was not placed";
            }
            // The last placement settles, the wave ends, the next one is dealt 0.75 s later.
            Frames(31);
            if (!board->CurrentBlockItems.empty()) return "a placed block stayed in the wave";
        }
        return "the level never ended";
    }

    // Every cell of the picture is filled by a square cube of its own colour at its centre.
    void ExpectPictureComplete(const MapData& map) {
        MapManager* board = Board();
        std::map<std::pair<int, int>, engine::Node*> cubes;
        for (BlockItem* item : board->fixedBlocks) {
            ASSERT_EQ(item->GetNode()->ChildCount(), item->ThisBlock.value.size());
            for (size_t k = 0; k < item->ThisBlock.value.size(); ++k) {
                const Point& p = item->ThisBlock.value[k];
                cubes[{p.X(), p.Y()}] = item->GetNode()->GetChild(k);
            }
        }
        for (int x = 0; x < map.Width; ++x)
            for (int y = 0; y < map.Height; ++y) {
                const int v = map.Table[static_cast<size_t>(x * map.Height + y)];
                if (v == 0) continue;
                auto it = cubes.find({x, y});
                ASSERT_NE(it, cubes.end()) << "cell " << x << "," << y << " is empty";
                engine::Node* cube = it->second;
                EXPECT_EQ(cube->GetComponent<engine::MeshRenderer>()->Mesh(), "cube");
                EXPECT_LT(glm::distance(cube->Position(), CellCentre(Point(x, y))), 1e-3f) << x << "," << y;
                engine::Material* own = board->GetMaterial(map.MaterialName[static_cast<size_t>(v - 1)]);
                ASSERT_NE(own, nullptr);
                EXPECT_EQ(MaterialOf(cube)->Color(), own->Color()) << x << "," << y;
            }
        EXPECT_EQ(static_cast<int>(cubes.size()), [&] {
            int n = 0;
            for (int v : map.Table) n += v != 0;
            return n;
        }());
    }
};

// In shards of 16 levels (one showcase group each), so that they run side by side.
constexpr int kShardLevels = 16;
constexpr int kShards = 10;

class PlayEveryLevelShard : public PlayEveryLevelTest, public ::testing::WithParamInterface<int> {};

TEST_P(PlayEveryLevelShard, EveryShippedLevelPlaysToAFullPicture) {
    StartLevel(1);
    GameManager* game = Game();
    MapManager* board = Board();
    const int levels = LevelManager::Instance()->LevelCount();
    ASSERT_GT(levels, 0);
    ASSERT_LE(levels, kShards * kShardLevels) << "more levels than the shards cover: raise kShards";
    const int first = GetParam() * kShardLevels + 1;
    const int last = std::min(levels, first + kShardLevels - 1);
    if (first > levels) GTEST_SKIP() << "the catalogue ends before this shard";
    // Nodes of the pools that are out of them with an empty board (none of the board's templates):
    // every level must come back to this.
    const auto outstanding = [] {
        size_t pooled = 0;
        for (const char* t : kTemplates) pooled += Pooled(t);
        return ObjectManager::Instance()->CreatedCount() - pooled;
    };
    // The showcase prepares a page's models the first time a level of that page loads; every page is
    // prepared first, so the counts below see the board's nodes alone.
    for (int levelId = 1; levelId <= levels; ++levelId) DisplayStand::Instance()->PreloadPageOf(levelId);
    board->ClearMapNode();
    const size_t emptyBoard = outstanding();

    for (int levelId = first; levelId <= last; ++levelId) {
        SCOPED_TRACE("level " + std::to_string(levelId));
        GameRoot::Instance()->GetPlayerData().levelId = levelId;
        game->LoadGame();  // not the first level since launch: it starts at once
        ASSERT_TRUE(game->LevelLoaded());
        std::map<std::string, size_t> pooledBefore;
        const std::string failure = PlayToEnd(levelId);
        ASSERT_EQ(failure, "");
        EXPECT_EQ(game->index, game->levelModel->WaveCount()) << "ends on the empty wave after the last";
        EXPECT_TRUE(board->fallBlocks.empty());
        EXPECT_TRUE(board->CurrentBlockItems.empty());
        EXPECT_TRUE(board->floorDict.empty()) << "every floor marker was given back";
        EXPECT_EQ(board->floorParent->ChildCount(), 0u);
        ExpectPictureComplete(game->mapData);
        EXPECT_EQ(log->Count(engine::LogSeverity::Error, "不存在拖拽物体"), 0u);

        // Clearing gives every node the board took back to its pool.
        const size_t created = ObjectManager::Instance()->CreatedCount();
        size_t out = 0;
        for (const char* t : kTemplates) pooledBefore[t] = Pooled(t);
        board->ClearMapNode();
        for (const char* t : kTemplates) out += Pooled(t) - pooledBefore[t];
        EXPECT_EQ(ObjectManager::Instance()->CreatedCount(), created);
        EXPECT_EQ(board->blankParent->ChildCount() + board->cubeParent->ChildCount() +
                      board->fillParent->ChildCount() + board->blockParent->ChildCount(),
                  0u);
        EXPECT_GT(out, 0u);
        EXPECT_EQ(outstanding(), emptyBoard) << "every node of the board's templates is back in its pool";
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, PlayEveryLevelShard, ::testing::Range(0, kShards), [](const auto& info) {
    return "levels" + std::to_string(info.param * kShardLevels + 1);
});
