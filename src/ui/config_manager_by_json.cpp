/*
 * Loads a list of string pairs from a JSON text asset into a map sorted by key. The constructor
 * does the whole load: the text is first mapped to records in file order, then the records go into
 * a local map that is moved into the member at the very end. An early return therefore never
 * leaves a partly filled table.
 */
#include "ui/config_manager_by_json.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/assets/asset.h"
#include "engine/assets/resources_folder.h"
#include "engine/core/log.h"

namespace cubefill {

namespace {

// The record the text maps to, or nothing (with *error) when it does not have the file's shape.
std::optional<KeyValueInfo> MapKeyValueInfo(const std::string& text, std::string* error) {
    // The final false turns parse exceptions off; broken syntax comes back as a discarded value,
    // which the next test catches.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        *error = "not a JSON object";
        return std::nullopt;
    }
    auto list = json.find("ConfigInfo");
    if (list == json.end() || !list->is_array()) {
        *error = "no \"ConfigInfo\" array";
        return std::nullopt;
    }
    KeyValueInfo info;
    for (const nlohmann::json& node : *list) {
        // An entry that is not an object gets end() for both iterators, and the condition below
        // stops at its first test. The order of that condition matters, since each iterator is
        // compared with end() before it is dereferenced.
        auto key = node.is_object() ? node.find("Key") : node.end();
        auto value = node.is_object() ? node.find("Value") : node.end();
        if (!node.is_object() || key == node.end() || !key->is_string() || value == node.end() ||
            !value->is_string()) {
            *error = "an entry without the string members \"Key\" and \"Value\": " + node.dump();
            return std::nullopt;
        }
        info.ConfigInfo.push_back({key->get<std::string>(), value->get<std::string>()});
    }
    return info;
}

}  // namespace

ConfigManagerByJson::ConfigManagerByJson(const std::string& path) {
    InitAndAnalysisJson(path);
}

void ConfigManagerByJson::InitAndAnalysisJson(const std::string& path) {
    if (path.empty()) return;
    auto* asset = engine::ResourcesFolder::Load<engine::TextAsset>(path);
    if (!asset) {
        engine::Log::Error("ConfigManagerByJson: cannot read " + path);
        return;
    }
    std::string error;
    std::optional<KeyValueInfo> info = MapKeyValueInfo(asset->Text(), &error);
    if (!info) {
        engine::Log::Error("ConfigManagerByJson: " + path + ": " + error);
        return;
    }
    std::map<std::string, std::string> table;
    for (const KeyValueNode& node : info->ConfigInfo) {
        // emplace does not overwrite: given the keys "a", "b", "a", the third call returns false
        // and the whole file is refused, so neither value of "a" wins.
        if (!table.emplace(node.Key, node.Value).second) {
            engine::Log::Error("ConfigManagerByJson: " + path + ": the key \"" + node.Key +
                               "\" is given twice");
            return;
        }
    }
    mAppSetting = std::move(table);
}

}  // namespace cubefill
