#pragma once

#include <string_view>

#include "leveldata/map_data.h"

// Maps a map file straight from the parser's events onto a MapData, without building a JSON tree
// first (a full board's file reads in well under a frame). Missing keys keep the defaults, unknown
// keys are skipped, a null member counts as missing. Throws MapDataError naming the member's path on
// text that is not JSON, wrong types, out-of-range integers and missing required members.
class MapDataReader {
  public:
    static MapData Read(std::string_view text);
};
