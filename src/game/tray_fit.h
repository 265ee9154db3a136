#pragma once

#include <string>
#include <utility>
#include <vector>

#include "leveldata/map_data.h"

namespace cubefill {

// Whether the blocks a wave deals into the tray lie inside the screen, reckoned with the game's own
// camera fitting (CameraAdaptation::PlayPlacementFor), tray row (TrayRowPositions) and block items
// (ShapeOfBlock) and projected through an engine camera at the fitted place.

// The portrait screens every shipped wave must fit: the default window and a 1080 x 1920 phone.
const std::vector<std::pair<int, int>>& TrayCheckScreens();

// The height in pixels of the banner strip along the bottom of a screen of width x height.
float BannerPixels(int width, int height);

// The smallest distance in pixels from a cube corner of `wave`, laid out in the tray in this order, to
// the nearest edge of a screen of width x height, the bottom edge taken at the banner's top (a block
// under the banner cannot be picked): negative when some corner lies outside.
float TrayMargin(const MapData& map, const std::vector<Block>& wave, int width, int height);

// How many pixels the cubes of `wave`, laid out in the tray in this order, reach past the nearest screen
// edge at worst on a screen of width x height; 0 when every cube lies inside.
float TrayOverflow(const MapData& map, const std::vector<Block>& wave, int width, int height);

// The worst overflow over every check screen.
float TrayOverflowOnCheckScreens(const MapData& map, const std::vector<Block>& wave);

// The waves a map can deal: its listed waves as listed, then, for the blocks no listed wave holds, the
// widest DefaultWaveCount of them side by side (a random wave is a nearby patch of that many blocks, so
// no random wave is wider). Empty when every one fits on every check screen, otherwise what does not
// ("wave 3 of 7 passes the screen edge by 12 px at 540 x 960").
std::string CheckTrayFit(const MapData& map);

}  // namespace cubefill
