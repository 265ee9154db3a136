/*
 * Formats level ids as clamped five-digit text: 7 gives 00007, 2500 gives 01000.
 */
#include "ads/ad_types.h"

#include <algorithm>
#include <cstdio>

namespace cubefill {

std::string LevelIDConvertToNum(int levelID) {
    const int clamped = std::clamp(levelID, 0, 1000);
    char text[8];
    std::snprintf(text, sizeof text, "%05d", clamped);
    return text;
}

}  // namespace cubefill
