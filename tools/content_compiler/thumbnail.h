#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "leveldata/map_data.h"

using namespace cubefill;

using Rgba = std::array<uint8_t, 4>;

// Pixels per map cell side in a level thumbnail.
inline constexpr int kThumbnailCellPixels = 8;

// A level's thumbnail as PNG bytes: every picture cell a square of cellPixels in its colour (colours[v-1]
// for cell value v), everything else transparent. Map y runs up the picture (it runs away from the
// player on the board), so row Height-1 is the top row. The map must have passed MapData::Check and
// colours must hold one entry per MaterialName.
std::string RenderThumbnail(const MapData& map, const std::vector<Rgba>& colours,
                            int cellPixels = kThumbnailCellPixels);
