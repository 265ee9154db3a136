// The keeper writes the player's record only over a stored one it has read: a store that opens late is
// read and merged first, and a record saved meanwhile by another copy of the game is merged, not lost.
#include "save/player_data_keeper.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/settings_store.h"
#include "save/player_data.h"
#include "support/temp_folder.h"

using namespace cubefill;

namespace {

namespace fs = std::filesystem;

class PlayerDataKeeperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        dir_ = scratch_.Path();
    }
    void TearDown() override { engine::Log::SetConsoleEnabled(true); }

    // A record as a player at level 500 with two models unlocked would have stored it.
    static PlayerData Level500() {
        PlayerData data;
        data.levelId = 500;
        data.levelOnceEnterId = 500;
        data.TipCount = 0;
        data.ErrorCount = 40;
        data.UnlockLevelNames = {"Heart", "Cat"};
        data.saveCount = 7;
        return data;
    }

    static PlayerData Stored(const std::string& path) {
        engine::SettingsStore store(path);
        return LoadPlayerData(store);
    }

    testsupport::TempFolder scratch_{"cubefill-keeper"};
    fs::path dir_;
};

TEST_F(PlayerDataKeeperTest, AStoreThatOpensLateIsReadAndMergedBeforeItIsWritten) {
    // The save folder's place is taken by a file: the store cannot open at start.
    const fs::path folder = dir_ / "save";
    std::ofstream(folder).put('x');
    const std::string path = (folder / "settings.db").string();
    engine::ScopedLogCapture log;
    engine::SettingsStore store;
    EXPECT_FALSE(store.Open(path));
    PlayerDataKeeper keeper(&store);
    PlayerData played = keeper.Load();
    EXPECT_EQ(played, PlayerData{});
    EXPECT_FALSE(keeper.StoredRecordRead());

    // A save while it still cannot open writes nothing and keeps nothing staged for a later open.
    played.levelId = 2;
    played.UnlockLevelNames = {"Dog"};
    EXPECT_FALSE(keeper.Save(played));
    EXPECT_FALSE(store.HasUnsavedChanges());

    // Now the real save folder is back, holding the player's progress.
    fs::remove(folder);
    fs::create_directory(folder);
    {
        engine::SettingsStore real(path);
        ASSERT_TRUE(SavePlayerData(Level500(), real));
    }
    played.levelId = 3;
    played.ErrorCount = 1;
    EXPECT_TRUE(keeper.Save(played));
    EXPECT_TRUE(keeper.StoredRecordRead());
    EXPECT_EQ(played.levelId, 500) << "the higher level";
    EXPECT_EQ(played.UnlockLevelNames, (std::vector<std::string>{"Heart", "Cat", "Dog"}));
    EXPECT_EQ(played.TipCount, 0);
    EXPECT_EQ(played.ErrorCount, 40);
    EXPECT_EQ(played.saveCount, 8);
    EXPECT_EQ(Stored(path), played);
    EXPECT_TRUE(log->Contains("read late"));
}

TEST_F(PlayerDataKeeperTest, ARecordSavedByAnotherCopyIsMergedNotWrittenOver) {
    const std::string path = (dir_ / "settings.db").string();
    {
        engine::SettingsStore seed(path);
        PlayerData start;
        start.levelId = 10;
        ASSERT_TRUE(SavePlayerData(start, seed));
    }
    engine::SettingsStore mine(path), theirs(path);
    PlayerDataKeeper myKeeper(&mine), theirKeeper(&theirs);
    PlayerData me = myKeeper.Load(), them = theirKeeper.Load();
    ASSERT_EQ(me.levelId, 10);
    them.levelId = 65;
    them.UnlockLevelNames = {"Heart"};
    ASSERT_TRUE(theirKeeper.Save(them));

    me.levelId = 11;
    me.IsSound = false;
    engine::ScopedLogCapture log;
    ASSERT_TRUE(myKeeper.Save(me));
    EXPECT_EQ(me.levelId, 65);
    EXPECT_EQ(me.UnlockLevelNames, std::vector<std::string>{"Heart"});
    EXPECT_FALSE(me.IsSound) << "the settings stay as this run has them";
    EXPECT_GT(me.saveCount, them.saveCount);
    EXPECT_EQ(Stored(path), me);
    EXPECT_TRUE(log->Contains("another copy of the game"));

    // Its own saves since are not mistaken for another copy's.
    log->Clear();
    me.levelId = 66;
    ASSERT_TRUE(myKeeper.Save(me));
    EXPECT_EQ(Stored(path).levelId, 66);
    EXPECT_FALSE(log->Contains("merged"));
}

TEST_F(PlayerDataKeeperTest, MergingKeepsTheGreaterProgressOfEachField) {
    PlayerData played;
    played.levelId = 3;
    played.levelOnceCompleteId = 2;
    played.TipCount = 1;
    played.IsAttributionOnceStart = true;
    played.UnlockLevelNames = {"Cat", "Dog"};
    PlayerData stored = Level500();
    MergePlayerData(played, stored);
    EXPECT_EQ(played.levelId, 500);
    EXPECT_EQ(played.levelOnceEnterId, 500);
    EXPECT_EQ(played.levelOnceCompleteId, 2);
    EXPECT_EQ(played.TipCount, 0);
    EXPECT_EQ(played.ErrorCount, 40);
    EXPECT_TRUE(played.IsAttributionOnceStart);
    EXPECT_EQ(played.UnlockLevelNames, (std::vector<std::string>{"Heart", "Cat", "Dog"}));
    EXPECT_EQ(played.saveCount, 7);
}

}  // namespace
