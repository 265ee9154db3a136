// The saved player record: the text stored under "PlayerData" read by LoadPlayerData (JSON parse, field
// reader, repair and set-aside), in a settings store that is never opened, so nothing reaches a disk.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/store/settings_store.h"
#include "fuzz_common.h"
#include "save/player_data.h"

using namespace cubefill;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::SettingsStore store;
    store.SetString(PlayerDataName, std::string(fuzz::AsText(data, size)));
    const PlayerData record = LoadPlayerData(store);
    if (record.levelId < 1) fuzz::Fault("a level id below 1 was accepted");
    std::vector<std::string> names = record.UnlockLevelNames;
    std::sort(names.begin(), names.end());
    if (std::adjacent_find(names.begin(), names.end()) != names.end())
        fuzz::Fault("a repeated unlocked level");
    return 0;
}
