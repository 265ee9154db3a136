#pragma once

#include <climits>
#include <optional>
#include <string>

namespace cubefill {

// The advertisement and analytics settings that ship with the application, read from the built-in
// resources folder. The ids and keys live only in that record, never in code.
struct SDKBundleConfig {
    std::string StatsAppId;
    std::string AdSdkKey;
    std::string InterstitialAdUnitId;
    std::string BannerAdUnitId;
    std::string RewardedAdUnitId;
    // Lowest level id at which interstitials may be shown. The default keeps them off.
    int InserStartLevelNum = INT_MAX;
    // Kept for the settings' completeness; no rule reads it.
    int InserIntervalLevelNum = 0;
    // Seconds after a full-screen ad closes before the next interstitial may be offered.
    float Inser_cd_time = 0;
    bool IsShowMediationDebugger = false;
    std::string AttributionAppId;
};

// Path of the record inside the built-in resources folder (a .json file).
inline constexpr const char* SDKBundleConfigPath = "SDKBundle/SDKBundleConfig";

// Reads the record from JSON text: an object with all ten fields, of the right types, a start level of
// at least 1 and a cool-down of at least 0. Otherwise nothing, with the reason in *error.
std::optional<SDKBundleConfig> ParseSDKBundleConfig(const std::string& text, std::string* error);

// The record of the built-in resources folder; nothing, with one error line, when it is missing or broken.
std::optional<SDKBundleConfig> LoadSDKBundleConfig();

}  // namespace cubefill
