#include "save/player_data.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_set>

#include "save/save_data_utility.h"

namespace cubefill {

namespace {

using json = nlohmann::json;

// The pointer refers into the given JSON and is valid only as long as that is. A value that is not
// an object has no keys, so every lookup in it gives null.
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
    // A number with a fraction part, even 3.0, is stored as floating point and is refused here.
    if (!value->is_number_integer()) {
        issues.push_back(WrongType(key, "a whole number", *value));
        return;
    }
    // A number beyond int would wrap; reading it as the default keeps the record sane.
    bool inRange;
    std::int64_t number = 0;
    // Unsigned values are compared before any conversion. Read directly as a signed 64-bit number,
    // 18446744073709551615 would become -1 and pass the range check.
    if (value->is_number_unsigned()) {
        const std::uint64_t u = value->get<std::uint64_t>();
        inRange = u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
        number = inRange ? static_cast<std::int64_t>(u) : 0;
    } else {
        number = value->get<std::int64_t>();
        inRange = number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
    }
    // With a minimum of 1, a stored 0 fits an int but is still reported, and the field keeps its
    // earlier value.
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

// Entries of a list named one by one in the issues; the rest are counted.
constexpr size_t kListedEntryIssues = 5;
// A name quoted in an issue is cut to this many bytes.
constexpr size_t kQuotedNameBytes = 64;

std::string Quoted(const std::string& name) {
    if (name.size() <= kQuotedNameBytes) return "\"" + name + "\"";
    return "\"" + name.substr(0, kQuotedNameBytes) + "...\" (" + std::to_string(name.size()) + " bytes)";
}

// Keeps the good names of a list with a few bad entries rather than losing every unlocked model. One
// pass with a hash set; the stored record's reader has already cut the list to
// SaveDataUtility::kMaxListEntries, so a crafted list of millions of names costs no more than its scan.
void ReadNames(const json& in, const char* key, std::vector<std::string>& field, JsonIssues& issues) {
    const json* value = Find(in, key);
    if (!value) return;
    if (!value->is_array()) {
        issues.push_back(WrongType(key, "a list of names", *value));
        return;
    }
    std::vector<std::string> names;
    std::unordered_set<std::string_view> seen;
    names.reserve(value->size());
    seen.reserve(value->size());
    size_t bad = 0;
    auto note = [&](std::string issue) {
        if (++bad <= kListedEntryIssues) issues.push_back(std::move(issue));
    };
    for (size_t i = 0; i < value->size(); ++i) {
        const json& entry = (*value)[i];
        if (!entry.is_string()) {
            note(WrongType(key, "a name", entry) + " at position " + std::to_string(i));
            continue;
        }
        // The view points into the JSON value, which outlives the set.
        const std::string& name = entry.get_ref<const std::string&>();
        if (!seen.insert(std::string_view(name)).second) {
            note(std::string(key) + ": " + Quoted(name) + " repeated at position " + std::to_string(i));
            continue;
        }
        names.push_back(name);
    }
    if (bad > kListedEntryIssues)
        issues.push_back(std::string(key) + ": " + std::to_string(bad - kListedEntryIssues) +
                         " more entries left out");
    field = std::move(names);
}

// A level id above the highest one kept is brought down to it (the level is still the player's).
void ReadLevelId(const json& in, PlayerData& data, JsonIssues& issues) {
    if (const json* value = Find(in, "levelId"); value && value->is_number_integer()) {
        // Beyond int it is no level id at all and reads as the default (ReadInt says so).
        constexpr auto kIntMax = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
        const bool above = value->is_number_unsigned()
                               ? value->get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxLevelId) &&
                                     value->get<std::uint64_t>() <= kIntMax
                               : value->get<std::int64_t>() > kMaxLevelId &&
                                     value->get<std::int64_t>() <= std::numeric_limits<int>::max();
        if (above) {
            issues.push_back("levelId: " + value->dump() + " is above " + std::to_string(kMaxLevelId) +
                             ", the highest level id kept");
            data.levelId = kMaxLevelId;
            return;
        }
    }
    ReadInt(in, "levelId", data.levelId, issues, 1);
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
    out["saveCount"] = data.saveCount;
}

void ReadJson(const nlohmann::json& in, PlayerData& data, std::vector<std::string>& issues) {
    // Level ids start at 1; the catalogue cannot map anything lower onto a level.
    ReadLevelId(in, data, issues);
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
    ReadInt(in, "saveCount", data.saveCount, issues, 0);
}

int FurthestLevel(const PlayerData& data) {
    return ClampLevelId(
        std::max<long long>(data.levelId, static_cast<long long>(data.levelOnceCompleteId) + 1));
}

int ClampLevelId(long long levelId) {
    return static_cast<int>(std::clamp<long long>(levelId, 1, kMaxLevelId));
}

void MergePlayerData(PlayerData& played, const PlayerData& stored) {
    played.levelId = std::max(played.levelId, stored.levelId);
    played.levelOnceEnterId = std::max(played.levelOnceEnterId, stored.levelOnceEnterId);
    played.levelOnceStartId = std::max(played.levelOnceStartId, stored.levelOnceStartId);
    played.levelOnceCompleteId = std::max(played.levelOnceCompleteId, stored.levelOnceCompleteId);
    played.levelOnceStageFinish = std::max(played.levelOnceStageFinish, stored.levelOnceStageFinish);
    played.TipCount = std::min(played.TipCount, stored.TipCount);
    played.ErrorCount = std::max(played.ErrorCount, stored.ErrorCount);
    played.IsAttributionOnceStart = played.IsAttributionOnceStart || stored.IsAttributionOnceStart;
    // The stored unlock order first, then what was unlocked in this run.
    std::vector<std::string> names = stored.UnlockLevelNames;
    std::unordered_set<std::string> seen(names.begin(), names.end());
    for (const std::string& name : played.UnlockLevelNames)
        if (seen.insert(name).second) names.push_back(name);
    played.UnlockLevelNames = std::move(names);
    played.hiddenVersion = std::max(played.hiddenVersion, stored.hiddenVersion);
    played.saveCount = std::max(played.saveCount, stored.saveCount);
}

PlayerData LoadPlayerData(engine::SettingsStore& store) {
    // Loading and saving must use the same PlayerDataName, or a saved record would not be found
    // again.
    return SaveDataUtility::LoadDataFromSettingsStore(PlayerDataName, PlayerData{}, store);
}

bool SavePlayerData(const PlayerData& data, engine::SettingsStore& store) {
    return SaveDataUtility::SavaDataBySettingsStore(PlayerDataName, data, store);
}

}  // namespace cubefill
