#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "leveldata/block.h"
#include "leveldata/map_data.h"

namespace cubefill {

// Cuts a map's picture into random edge-connected blocks of min to max cells, then merges blocks that
// came out smaller than min into their smallest neighbour. Used by the content tools, not by play.
//
// The result is sorted by size, smallest first. Blocks merged into may exceed max; a block smaller than
// min is a whole island of the picture (it has no neighbour to merge into).
class ShapeBlockCreator {
  public:
    // Draws r with lo <= r < hi. Only called with lo < hi.
    using RandomRange = std::function<int(int lo, int hi)>;

    // Every cell value other than 0 is a picture cell. All overloads throw std::invalid_argument unless
    // 0 <= min and min - 1 <= max, and MapDataError when the map's size or Table is unusable
    // (MapData::CheckGeometry).
    //
    // Seeded from the low 32 bits of the steady clock's tick count, so every call cuts differently.
    static std::vector<Block> GetBlock(const MapData& levelData, int min, int max);
    // Reproducible cuts: the same seed and map give the same blocks.
    static std::vector<Block> GetBlock(const MapData& levelData, int min, int max, uint32_t seed);
    static std::vector<Block> GetBlock(const MapData& levelData, int min, int max, std::mt19937& rng);
    // Scripted draws. A draw outside [lo, hi) throws std::out_of_range.
    static std::vector<Block> GetBlock(const MapData& levelData, int min, int max, const RandomRange& range);
};

}  // namespace cubefill
