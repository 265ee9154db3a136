#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "leveldata/block.h"

namespace cubefill {

// Malformed map or material content. Parsing and checking raise it; the level loader catches it.
class MapDataError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One level's map, as stored in its JSON map file. A member the file leaves out keeps the default below;
// an absent list or string is empty.
class MapData {
  public:
    static constexpr int BOARDSIZE = 21;  // maps are centred on a 21 x 21 board

    // Vectors in thousandths of a world unit, "(1500, 0, -2500)"; together they place the map in the world.
    // (The file's spelling of "origin".)
    std::string OrginPoint;
    std::string Offset;
    int Count = 0;  // carried in the file, not read by the game
    int Width = 0;
    int Height = 0;
    // Colour names (keys of the material table); cell value v >= 1 is MaterialName[v - 1].
    std::vector<std::string> MaterialName;
    // Column by column: cell (X, Y) is Table[X * Height + Y]; 0 is outside the picture.
    std::vector<int> Table;
    // Alternative cuttings of the picture into blocks.
    std::vector<std::vector<Block>> AllblockData;
    // Which of AllblockData is played.
    int UseBlockIndex = 0;
    // How many blocks a wave deals once the listed waves have run out (random waves).
    int DefaultWaveCount = 3;
    // Per cutting, its predefined waves, each a list of blocks dealt together.
    std::vector<std::vector<std::vector<Block>>> WaveDatas;

    // The value of cell (X, Y); 0 outside the map and past the end of a short Table.
    int CellValue(int x, int y) const;

    // Reads a map file and checks that the game can play it (see Check). Throws MapDataError.
    static MapData FromJson(std::string_view text);
    // Reads a map file checking only the JSON types and required members, for tools that work on
    // maps in progress. Throws MapDataError.
    static MapData FromJsonUnchecked(std::string_view text);
    // The map file text; every member is written. indent < 0 gives one line.
    std::string ToJson(int indent = -1) const;

    // Throws MapDataError when the map would break the board: bad size, a Table that does not fit,
    // cell values without a colour, an unusable cutting or wave, an unreadable origin or offset.
    void Check() const;
    // Only the size and Table rules of Check: what any per-cell work on the map relies on.
    void CheckGeometry() const;
};

}  // namespace cubefill
