#include "save/player_data.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "save/save_data_utility.h"

namespace cubefill {

namespace {

using json = nlohmann::json;

const json* Find(const json& in, const char* key) {
    const auto it = in.find(key);
    return it == in.end() ? nullptr : &*it;
}

std::string WrongType(const char* key, const char* expected, const json& value) {
    return std::string(key) + ": expected " + expected + ", found " + value.type_name();
}

void ReadInt(const json& in, const char* key, int& field, JsonIssues& issues,
             int minimum = std::numeric_limits<int>::min()) {
    const json* value = Find(in, key);
    if (!value) return;
    if (!value->is_number_integer()) {
        issues.push_back(WrongType(key, "a whole number", *value));
        return;
    }
    // A number beyond int would wrap; reading it as the default keeps the record sane.
    bool inRange;
    std::int64_t number = 0;
    if (value->is_number_unsigned()) {
        const std::uint64_t u = value->get<std::uint64_t>();
        inRange = u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
        number = inRange ? static_cast<std::int64_t>(u) : 0;
    } else {
        number = value->get<std::int64_t>();
        inRange = number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
    }
    if (!inRange || number < minimum) {
        issues.push_back(std::string(key) + ": " + value->dump() + " is out of range");
        return;
    }
    field = static_cast<int>(number);
}

void ReadBool(const json& in, const char* key, bool& field, JsonIssues& issues) {
    const json* value = Find(in, key);
    if (!value) return;
    if (!value->is_boolean()) {
        issues.push_back(WrongType(key, "true or false", *value));
        return;
    }
    field = value->get<bool>();
}

// Keeps the good names of a list with a few bad entries rather than losing every unlocked model.
void ReadNames(const json& in, const char* key, std::vector<std::string>& field, JsonIssues& issues) {
    const json* value = Find(in, key);
    if (!value) return;
    if (!value->is_array()) {
        issues.push_back(WrongType(key, "a list of names", *value));
        return;
    }
    std::vector<std::string> names;
    for (size_t i = 0; i < value->size(); ++i) {
        const json& entry = (*value)[i];
        if (!entry.is_string()) {
            issues.push_back(WrongType(key, "a name", entry) + " at position " + std::to_string(i));
            continue;
        }
        const std::string& name = entry.get_ref<const std::string&>();
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            issues.push_back(std::string(key) + ": \"" + name + "\" repeated at position " +
                             std::to_string(i));
            continue;
        }
        names.push_back(name);
    }
    field = std::move(names);
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const PlayerData& data) {
    out = nlohmann::ordered_json::object();
    out["levelId"] = data.levelId;
    out["levelOnceEnterId"] = data.levelOnceEnterId;
    out["levelOnceStartId"] = data.levelOnceStartId;
    out["levelOnceCompleteId"] = data.levelOnceCompleteId;
    out["levelOnceStageFinish"] = data.levelOnceStageFinish;
    out["IsVibration"] = data.IsVibration;
    out["IsSound"] = data.IsSound;
    out["TipCount"] = data.TipCount;
    out["ErrorCount"] = data.ErrorCount;
    out["IsAttributionOnceStart"] = data.IsAttributionOnceStart;
    out["UnlockLevelNames"] = data.UnlockLevelNames;
    out["hiddenVersion"] = data.hiddenVersion;
    out["strictPlacement"] = data.strictPlacement;
    out["IsColourBlindAid"] = data.IsColourBlindAid;
}

void ReadJson(const nlohmann::json& in, PlayerData& data, std::vector<std::string>& issues) {
    // Level ids start at 1; the catalogue cannot map anything lower onto a level.
    ReadInt(in, "levelId", data.levelId, issues, 1);
    ReadInt(in, "levelOnceEnterId", data.levelOnceEnterId, issues);
    ReadInt(in, "levelOnceStartId", data.levelOnceStartId, issues);
    ReadInt(in, "levelOnceCompleteId", data.levelOnceCompleteId, issues);
    ReadInt(in, "levelOnceStageFinish", data.levelOnceStageFinish, issues);
    ReadBool(in, "IsVibration", data.IsVibration, issues);
    ReadBool(in, "IsSound", data.IsSound, issues);
    ReadInt(in, "TipCount", data.TipCount, issues);
    ReadInt(in, "ErrorCount", data.ErrorCount, issues);
    ReadBool(in, "IsAttributionOnceStart", data.IsAttributionOnceStart, issues);
    ReadNames(in, "UnlockLevelNames", data.UnlockLevelNames, issues);
    ReadInt(in, "hiddenVersion", data.hiddenVersion, issues);
    ReadBool(in, "strictPlacement", data.strictPlacement, issues);
    ReadBool(in, "IsColourBlindAid", data.IsColourBlindAid, issues);
}

PlayerData LoadPlayerData(engine::SettingsStore& store) {
    return SaveDataUtility::LoadDataFromSettingsStore(PlayerDataName, PlayerData{}, store);
}

bool SavePlayerData(const PlayerData& data, engine::SettingsStore& store) {
    return SaveDataUtility::SavaDataBySettingsStore(PlayerDataName, data, store);
}

}  // namespace cubefill
