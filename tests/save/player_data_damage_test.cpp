// The player's progress survives damage to other parts of the settings file: the store sets the damaged
// file aside and carries the readable values over, so the player never restarts as a new player while
// the progress itself can still be read.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "engine/core/log.h"
#include "engine/store/settings_store.h"
#include "save/player_data.h"
#include "support/temp_folder.h"

using namespace cubefill;

namespace {

namespace fs = std::filesystem;

TEST(PlayerDataDamageTest, ProgressIsReadAfterAnInnerPageOfTheStoreIsDamaged) {
    const testsupport::TempFolder folder("player-damage");
    const fs::path dir = folder.Path();
    const std::string path = (dir / engine::SettingsStore::kFileName).string();

    PlayerData progress;
    progress.levelId = 37;
    progress.TipCount = 5;
    progress.UnlockLevelNames = {"heart", "cat"};
    {
        engine::SettingsStore store(path);
        ASSERT_TRUE(SavePlayerData(progress, store));
        // Other values of the game, enough for many pages.
        for (int i = 0; i < 400; ++i)
            store.SetString("other-" + std::to_string(1000 + i), std::string(80, 'o'));
        ASSERT_TRUE(store.Save());
    }
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t pageSize = (static_cast<uint8_t>(bytes[16]) << 8) | static_cast<uint8_t>(bytes[17]);
    const size_t page = bytes.find("other-1200") / pageSize;
    ASSERT_GT(page, 1u);
    ASSERT_NE(bytes.find("\"levelId\":37") / pageSize, page) << "the progress is on another page";
    std::mt19937 random(11);
    for (size_t i = 0; i < pageSize; ++i) bytes[page * pageSize + i] = static_cast<char>(random());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    engine::ScopedLogCapture log;
    engine::SettingsStore store(path);
    EXPECT_EQ(LoadPlayerData(store), progress) << "not a new player";
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 1u) << "the damage is reported once";
    progress.levelId = 38;
    EXPECT_TRUE(SavePlayerData(progress, store)) << "and saving works again";
    store.Close();
    engine::SettingsStore reopened(path);
    EXPECT_EQ(LoadPlayerData(reopened), progress);
}

}  // namespace
