#pragma once

#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/settings_store.h"

namespace cubefill {

// Fields of a stored record that could not be read (wrong type, value out of range), one text each
// starting with the field name. Such fields keep the value they had before reading.
using JsonIssues = std::vector<std::string>;

// Saving and loading records as JSON, in the settings store or as files in the save folder.
//
// A record type T provides, found by argument-dependent lookup:
//   void to_json(nlohmann::ordered_json& out, const T& record);
//   void ReadJson(const nlohmann::json& in, T& record, JsonIssues& issues);
// ReadJson gets a JSON object and overwrites only the fields present with a usable value, so keys missing
// from a stored record keep the values the record started with, and unknown keys are ignored.
//
// Stored data is never dropped silently. A stored text that is not a JSON object is moved aside (to
// "<key>.broken-YYYYMMDD-HHMMSS" in the store, to "<file>.broken-YYYYMMDD-HHMMSS" in the folder, with
// "-N" appended when that name is taken) and one error line names where it went. A record some of whose
// fields could not be read is used with those fields left at their defaults; the original text is kept
// aside the same way, the repaired record takes its place and a warning names the fields.
class SaveDataUtility {
  public:
    // The most entries a list at a record's top level keeps when read: the rest are left out with a
    // warning (the old text is kept aside), which bounds what a crafted record costs to read.
    static constexpr size_t kMaxListEntries = 100'000;

    // Reads the record stored under key. Missing or empty: defaultData itself, and nothing is written.
    // Otherwise the stored fields are read over a copy of defaultData.
    template <class T>
    static T LoadDataFromSettingsStore(const std::string& key, const T& defaultData,
                                       engine::SettingsStore& store = engine::SettingsStore::Default());
    // The same for the text stored under key, already read by the caller (a long record is not read
    // from the store twice).
    template <class T>
    static T LoadDataFromStoredText(const std::string& key, const std::string& text, const T& defaultData,
                                    engine::SettingsStore& store);

    // Stores the JSON text of data under key and saves the store; false, with an error logged, when the
    // store could not be written (the value stays staged in the store for its next save).
    template <class T>
    static bool SavaDataBySettingsStore(const std::string& key, const T& data,
                                        engine::SettingsStore& store = engine::SettingsStore::Default());

    // Writes the JSON text of data to the file fileName in folder (created when missing). The file is
    // replaced atomically: a failed write leaves the old file as it was and no partial file behind.
    // False, with an error logged, on any failure. fileName must be a plain file name.
    template <class T>
    static bool SavaDataByJsonFile(const std::string& fileName, const T& data,
                                   const std::string& folder = GetSavaDataRootPath());

    // Reads the record in the file fileName in folder (created when missing). Empty when the file is
    // missing or cannot be read as the record; a file that is there but unreadable is moved aside.
    template <class T>
    static std::optional<T> LoadDataFromJsonFile(const std::string& fileName,
                                                 const std::string& folder = GetSavaDataRootPath());

    // The save folder's "Sava Files" subfolder.
    static std::string GetSavaDataRootPath();
    // Creates the folder and its parents if missing; false, with an error logged, when that fails.
    static bool CreateDirectory(const std::string& path);

    // The compact JSON text of a record, keys in the record's order.
    template <class T>
    static std::string ToJsonText(const T& data) {
        nlohmann::ordered_json json = data;
        return Dump(json);
    }

  private:
    static std::string Dump(const nlohmann::ordered_json& json);
    // The text parsed as a JSON object, or empty with the reason in error. A list at the object's top
    // level keeps its first kMaxListEntries entries; each list cut adds one issue to cut.
    static std::optional<nlohmann::json> ParseObject(std::string_view text, std::string& error,
                                                     JsonIssues& cut);
    static std::string JoinIssues(const JsonIssues& issues);

    // Moves the unreadable text under key aside, leaving key absent, and logs the error.
    static void SetAsideUnreadable(engine::SettingsStore& store, const std::string& key,
                                   const std::string& text, const std::string& reason);
    // Keeps the original text under key aside, stores the repaired text in its place, logs a warning.
    static void SetAsideRepaired(engine::SettingsStore& store, const std::string& key,
                                 const std::string& original, const std::string& repaired,
                                 const JsonIssues& issues);
    static void LogStoreSaveFailure(const std::string& key);

    static std::optional<std::string> FilePathIn(const std::string& folder, const std::string& fileName);
    static bool WriteFileAtomically(const std::string& path, std::string_view text);
    // The file's bytes; empty when it does not exist (nothing logged) or cannot be read (error logged).
    static std::optional<std::string> ReadFile(const std::string& path);
    static void SetAsideUnreadableFile(const std::string& path, const std::string& reason);
    static void SetAsideRepairedFile(const std::string& path, const std::string& repaired,
                                     const JsonIssues& issues);
    static void LogException(const std::string& what, const std::exception& e);
};

template <class T>
T SaveDataUtility::LoadDataFromSettingsStore(const std::string& key, const T& defaultData,
                                             engine::SettingsStore& store) {
    return LoadDataFromStoredText(key, store.GetString(key), defaultData, store);
}

template <class T>
T SaveDataUtility::LoadDataFromStoredText(const std::string& key, const std::string& text,
                                          const T& defaultData, engine::SettingsStore& store) {
    if (text.empty()) return defaultData;
    std::string error;
    JsonIssues cut;
    std::optional<nlohmann::json> json = ParseObject(text, error, cut);
    if (!json) {
        SetAsideUnreadable(store, key, text, error);
        return defaultData;
    }
    try {
        T record = defaultData;
        JsonIssues issues;
        ReadJson(*json, record, issues);
        issues.insert(issues.end(), cut.begin(), cut.end());
        if (!issues.empty()) SetAsideRepaired(store, key, text, ToJsonText(record), issues);
        return record;
    } catch (const std::exception& e) {
        SetAsideUnreadable(store, key, text, e.what());
        return defaultData;
    }
}

template <class T>
bool SaveDataUtility::SavaDataBySettingsStore(const std::string& key, const T& data,
                                              engine::SettingsStore& store) {
    try {
        store.SetString(key, ToJsonText(data));
    } catch (const std::exception& e) {
        LogException("cannot write " + key + " as JSON", e);
        return false;
    }
    if (store.Save()) return true;
    LogStoreSaveFailure(key);
    return false;
}

template <class T>
bool SaveDataUtility::SavaDataByJsonFile(const std::string& fileName, const T& data,
                                         const std::string& folder) {
    const std::optional<std::string> path = FilePathIn(folder, fileName);
    if (!path) return false;
    try {
        return WriteFileAtomically(*path, ToJsonText(data));
    } catch (const std::exception& e) {
        LogException("cannot write " + *path, e);
        return false;
    }
}

template <class T>
std::optional<T> SaveDataUtility::LoadDataFromJsonFile(const std::string& fileName,
                                                       const std::string& folder) {
    const std::optional<std::string> path = FilePathIn(folder, fileName);
    if (!path) return std::nullopt;
    const std::optional<std::string> text = ReadFile(*path);
    if (!text) return std::nullopt;
    std::string error;
    JsonIssues cut;
    std::optional<nlohmann::json> json = ParseObject(*text, error, cut);
    if (!json) {
        SetAsideUnreadableFile(*path, error);
        return std::nullopt;
    }
    try {
        T record{};
        JsonIssues issues;
        ReadJson(*json, record, issues);
        issues.insert(issues.end(), cut.begin(), cut.end());
        if (!issues.empty()) SetAsideRepairedFile(*path, ToJsonText(record), issues);
        return record;
    } catch (const std::exception& e) {
        SetAsideUnreadableFile(*path, e.what());
        return std::nullopt;
    }
}

}  // namespace cubefill
