/*
 * Turns the built-in settings record into a checked SDKBundleConfig, or into nothing. The small
 * typed readers throw on a missing or mistyped field, ParseSDKBundleConfig turns each exception
 * into an error text, and LoadSDKBundleConfig finds the record and logs what went wrong. A record
 * is taken whole or not at all; no half-filled config leaves this code.
 */
#include "ads/sdk_bundle_config.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/assets/asset.h"
#include "engine/assets/resources_folder.h"
#include "engine/core/log.h"

namespace cubefill {

namespace {

constexpr const char* kOrigin = "SDKBundleConfig";

// The reference points into root, so it is valid only as long as root is.
const nlohmann::json& Field(const nlohmann::json& root, const char* key) {
    auto it = root.find(key);
    if (it == root.end()) throw std::runtime_error(std::string("missing field '") + key + "'");
    return *it;
}

std::string String(const nlohmann::json& root, const char* key) {
    const nlohmann::json& value = Field(root, key);
    if (!value.is_string()) throw std::runtime_error(std::string("field '") + key + "' is not a string");
    return value.get<std::string>();
}

int Int(const nlohmann::json& root, const char* key) {
    const nlohmann::json& value = Field(root, key);
    // The range is checked on 64 bits before narrowing: 3000000000 is a whole number but above
    // INT_MAX, so it is refused. A value written as 2.0 is refused too, because the parser stores
    // it as floating point.
    if (!value.is_number_integer() || value.get<int64_t>() < INT_MIN || value.get<int64_t>() > INT_MAX)
        throw std::runtime_error(std::string("field '") + key + "' is not a whole number");
    return value.get<int>();
}

// Whole numbers are accepted here: a cool-down written as 30 reads as 30.0.
float Float(const nlohmann::json& root, const char* key) {
    const nlohmann::json& value = Field(root, key);
    if (!value.is_number()) throw std::runtime_error(std::string("field '") + key + "' is not a number");
    return value.get<float>();
}

bool Bool(const nlohmann::json& root, const char* key) {
    const nlohmann::json& value = Field(root, key);
    if (!value.is_boolean())
        throw std::runtime_error(std::string("field '") + key + "' is not true or false");
    return value.get<bool>();
}

}  // namespace

std::optional<SDKBundleConfig> ParseSDKBundleConfig(const std::string& text, std::string* error) {
    // Malformed JSON throws from parse and ends in the same handler as the field checks, so the
    // first problem met is the one reported.
    try {
        const nlohmann::json root = nlohmann::json::parse(text);
        if (!root.is_object()) throw std::runtime_error("not a JSON object");
        SDKBundleConfig config;
        config.StatsAppId = String(root, "StatsAppId");
        config.AdSdkKey = String(root, "AdSdkKey");
        config.InterstitialAdUnitId = String(root, "InterstitialAdUnitId");
        config.BannerAdUnitId = String(root, "BannerAdUnitId");
        config.RewardedAdUnitId = String(root, "RewardedAdUnitId");
        config.InserStartLevelNum = Int(root, "InserStartLevelNum");
        config.InserIntervalLevelNum = Int(root, "InserIntervalLevelNum");
        config.Inser_cd_time = Float(root, "Inser_cd_time");
        config.IsShowMediationDebugger = Bool(root, "IsShowMediationDebugger");
        config.AttributionAppId = String(root, "AttributionAppId");
        // 1 passes and 0 fails. InserIntervalLevelNum gets no such check; it only has to fit an
        // int.
        if (config.InserStartLevelNum < 1) throw std::runtime_error("InserStartLevelNum is below 1");
        // A negative cool-down would be a timer in the past; NaN cannot come from JSON.
        if (config.Inser_cd_time < 0) throw std::runtime_error("Inser_cd_time is negative");
        return config;
    } catch (const std::exception& e) {
        // A caller that does not want the reason may pass null.
        if (error) *error = e.what();
        return std::nullopt;
    }
}

std::optional<SDKBundleConfig> LoadSDKBundleConfig() {
    // Asked first, so that a missing record gets its own message and is not confused with one of
    // the wrong type.
    if (!engine::ResourcesFolder::Contains(SDKBundleConfigPath)) {
        engine::Log::Error(std::string("no settings record '") + SDKBundleConfigPath + "' in '" +
                               engine::ResourcesFolder::Folder() + "': ads stay off",
                           kOrigin);
        return std::nullopt;
    }
    // Contains found the file, so a failure here is a record of another type; Load logs it.
    const auto* asset = engine::ResourcesFolder::Load<engine::TextAsset>(SDKBundleConfigPath);
    if (!asset) return std::nullopt;
    std::string error;
    std::optional<SDKBundleConfig> config = ParseSDKBundleConfig(asset->Text(), &error);
    if (!config)
        engine::Log::Error(std::string("settings record '") + SDKBundleConfigPath + "' is broken (" + error +
                               "): ads stay off",
                           kOrigin);
    return config;
}

}  // namespace cubefill
