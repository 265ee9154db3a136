#pragma once

#include <string>

namespace cubefill {

// The kinds of ad the game shows and the outcomes the ad service reports to its owner.
enum class AdType { Interstitial = 0, RewardedVideo = 1, Banner = 2 };
enum class AdPlayType { Display = 0, DisplayFailed = 1, RewardReceived = 2, Close = 3 };

// A level id as the text every statistics event carries: min(levelID, 1000), five digits, zero-padded.
// Ids below 1 are taken as 0 so the text stays five digits.
std::string LevelIDConvertToNum(int levelID);

}  // namespace cubefill
