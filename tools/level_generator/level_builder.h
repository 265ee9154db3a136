#pragma once

#include <string>

#include "leveldata/map_data.h"
#include "picture.h"

using namespace cubefill;

// How one level is cut, from its row of the catalogue source.
struct CutSettings {
    int minBlock = 2;
    int maxBlock = 4;
    int defaultWaveCount = 3;
    std::vector<int> waves;  // sizes of the predefined waves, dealt first
    int fixedBlocks = 0;     // blocks shown finished from the start
    int exactBlocks = 0;     // when not 0, the cutting must have exactly this many playable blocks
};

CutSettings SettingsFromRow(const CsvRow& row);

// Builds the map of a picture: cells, colours, centring on the world origin, a cutting made with the
// game's block shape generator (retrying seeds until the settings are met), fixed blocks and waves.
// Deterministic for a given picture and settings. Throws std::runtime_error when no seed works.
MapData BuildLevelMap(const Picture& picture, const CutSettings& settings);
