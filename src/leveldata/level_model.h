#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/common_tools.h"
#include "leveldata/map_data.h"

namespace cubefill {

// The record of one loaded level: its map placed in the middle of the 21 x 21 board, the world
// position of its background and the number of waves its blocks are dealt in.
class LevelModel {
  public:
    static constexpr int BOARD = 21;
    // The board cell a map is centred on.
    static constexpr int CENTER = 10;
    using Board = std::array<std::array<int, BOARD>, BOARD>;

    // Fills the model for level number id and announces ("SetDefultLevelPrg") its wave count.
    // Throws what the catalogue or a malformed map raises; the level flow catches it.
    void Init(int id);

    const std::string& Name() const { return name; }
    void SetName(std::string v) { name = std::move(v); }
    int LevelId() const { return levelId; }
    void SetLevelId(int v) { levelId = v; }
    const cubefill::MapData& MapData() const { return mapData; }
    void SetMapData(cubefill::MapData v) { mapData = std::move(v); }
    int WaveCount() const { return waveCount; }
    void SetWaveCount(int v) { waveCount = v; }
    // The map file's OrginPoint and Offset in world units; their sum is the map's corner in the world.
    Vector3 OrginPoint() const { return orginPoint; }
    Vector3 OrginOffset() const { return orginOffset; }
    // The map placed on the 21 x 21 board, [x][y]: cell values, 0 around the picture.
    const Board& RealMapArr() const { return realMapArr; }
    // The map alone, [X][Y], Width x Height.
    const std::vector<std::vector<int>>& MapArr() const { return mapArr; }
    // The board cell of map cell (0, 0).
    int StartX() const { return startX; }
    int StartY() const { return startY; }
    // Where the scenery under the board stands: under the middle of the map.
    Vector3 BGPosition() const { return bgPos; }
    int Width() const { return mapData.Width; }
    int Height() const { return mapData.Height; }

    // The blocks of the chosen cutting split into those dealt to the player and those shown finished.
    const std::vector<Block>& PlayableBlocks() const { return playable_; }
    const std::vector<Block>& FixedBlocks() const { return fixed_; }

    // The geometry part of Init, public so the content tools and tests can place a map without a catalogue.
    void AnalyseMapData(const cubefill::MapData& data);
    // The wave count of the map's chosen cutting (steps 3 to 7 of Init); fills the playable/fixed lists.
    int CountWaves(const cubefill::MapData& data);

  private:
    std::string name;
    int levelId = 0;
    cubefill::MapData mapData;
    int waveCount = 0;
    Vector3 orginPoint{0.0f};
    Vector3 orginOffset{0.0f};
    Board realMapArr{};
    std::vector<std::vector<int>> mapArr;
    int startX = 0;
    int startY = 0;
    Vector3 bgPos{0.0f};
    std::vector<Block> playable_;
    std::vector<Block> fixed_;
};

}  // namespace cubefill
