#pragma once

#include <cstddef>
#include <string_view>

#include "leveldata/map_data.h"

namespace cubefill {

// Maps a map file straight from the parser's events onto a MapData, without building a JSON tree
// first (a full board's file reads in well under a frame). Missing keys keep the defaults, unknown
// keys are skipped, a null member counts as missing. Throws MapDataError naming the member's path on
// text that is not JSON, wrong types, out-of-range integers and missing required members.
//
// The reader is bounded: a text longer than kMaxBytes is refused before it is parsed, and one holding
// more than kMaxElements list elements (table values, colour names, cuttings, waves, blocks, cells), or
// elements that would take more than twice the text's size plus 64 KB, is refused at the first one past
// that, so a map never costs more than a small multiple of its size.
// Errors quote at most a short excerpt of the text, with its byte offset.
class MapDataReader {
  public:
    // The largest shipped map is 8 KB; a full 21 x 21 board with several cuttings stays well below.
    static constexpr size_t kMaxBytes = 1u << 20;
    // Thirty-two times the cells of the board.
    static constexpr size_t kMaxElements = 32 * MapData::BOARDSIZE * MapData::BOARDSIZE;

    static MapData Read(std::string_view text);
};

}  // namespace cubefill
