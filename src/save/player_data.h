#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/store/settings_store.h"

namespace cubefill {

// The player's progress and settings, kept in the settings store under "PlayerData" as one JSON object
// whose keys are the field names in declaration order.
struct PlayerData {
    // Id of the level the player is on; 1 is the first level.
    int levelId = 1;
    // Highest level ids for which the once-only statistics were sent.
    int levelOnceEnterId = -1;
    int levelOnceStartId = -1;
    int levelOnceCompleteId = -1;
    // 1 once the first wave of level 1 was finished and reported.
    int levelOnceStageFinish = -1;
    bool IsVibration = true;
    bool IsSound = true;
    // Free hints left.
    int TipCount = 2;
    // Wrong drops over the whole play history.
    int ErrorCount = 0;
    bool IsAttributionOnceStart = false;
    // Levels whose model is unlocked on the showcase stand, in unlock order, no duplicates.
    std::vector<std::string> UnlockLevelNames;
    int hiddenVersion = 0;
    // A drop counts only on the block's own home cells, not on any other cells that fit (off by default;
    // saves made before the setting existed read as off).
    bool strictPlacement = false;
    // A small symbol per palette colour on floor markers and cube tops (saves without it read as off).
    bool IsColourBlindAid = false;
    // Saves of this record so far: a stored record with a higher count was written after this one was
    // read (by another copy of the game) and is merged in, never written over. Records stored before
    // the count existed read as 0.
    int saveCount = 0;

    bool operator==(const PlayerData&) const = default;
};

// The highest level id kept: the level number grows by one per level and the catalogue wraps around,
// so a larger stored or asked-for id is clamped to this one, which leaves room for the arithmetic on it.
inline constexpr int kMaxLevelId = 1'000'000'000;
// A level id brought into 1..kMaxLevelId.
int ClampLevelId(long long levelId);

// The furthest level the player has reached: the one after the highest level finished, or the level
// in play when that is further on (a level passed by without finishing it). A level replayed from the
// level list (levelId set back) leaves it where it was, so the list keeps every finished level open.
int FurthestLevel(const PlayerData& data);

// The settings-store key of the player data.
inline constexpr const char* PlayerDataName = "PlayerData";

void to_json(nlohmann::ordered_json& out, const PlayerData& data);
// Reads the fields present in a JSON object over data. A field of the wrong type, a levelId below 1,
// or an entry of UnlockLevelNames that is not a string or repeats an earlier one is left out and noted
// in issues (a few such entries one by one, the rest counted in one more issue). A stored record is read
// with its lists cut to SaveDataUtility::kMaxListEntries entries (far more names than the catalogue has
// levels), the cut noted likewise. A levelId above
// kMaxLevelId is clamped to it and noted.
void ReadJson(const nlohmann::json& in, PlayerData& data, std::vector<std::string>& issues);

// Folds a stored record into the one being played: progress only grows (the higher level and once-only
// ids, the union of unlocked names, the fewer free hints, the more errors), the settings stay as played.
void MergePlayerData(PlayerData& played, const PlayerData& stored);

// The stored player data, or a fresh record when nothing is stored. An unreadable stored text is kept
// aside in the store (see SaveDataUtility) and the fresh record is used.
PlayerData LoadPlayerData(engine::SettingsStore& store = engine::SettingsStore::Default());
// Stores data under "PlayerData" and saves the store; false, with an error logged, when that fails.
bool SavePlayerData(const PlayerData& data, engine::SettingsStore& store = engine::SettingsStore::Default());

}  // namespace cubefill
