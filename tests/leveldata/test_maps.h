#pragma once

#include <string>
#include <vector>

#include "leveldata/map_data.h"

using namespace cubefill;

namespace testmaps {

// A map drawn as text, top row (highest Y) first: '.' is an empty cell, '1'..'9' a colour index and
// any other character colour 1. Origin and offset are zero; there is no cutting yet.
inline MapData FromPicture(const std::vector<std::string>& rows) {
    MapData data;
    data.OrginPoint = "(0, 0, 0)";
    data.Offset = "(0, 0, 0)";
    data.Height = static_cast<int>(rows.size());
    data.Width = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    data.Table.assign(static_cast<std::size_t>(data.Width * data.Height), 0);
    int colours = 0;
    for (int y = 0; y < data.Height; ++y) {
        const std::string& row = rows[static_cast<std::size_t>(data.Height - 1 - y)];
        for (int x = 0; x < data.Width; ++x) {
            char c = row[static_cast<std::size_t>(x)];
            int v = c == '.' ? 0 : (c >= '1' && c <= '9' ? c - '0' : 1);
            data.Table[static_cast<std::size_t>(x * data.Height + y)] = v;
            if (v > colours) colours = v;
        }
    }
    for (int i = 1; i <= colours; ++i) data.MaterialName.push_back("colour" + std::to_string(i));
    return data;
}

// One block per picture cell, in column order: the simplest playable cutting.
inline std::vector<Block> OneCellBlocks(const MapData& data) {
    std::vector<Block> blocks;
    for (int x = 0; x < data.Width; ++x) {
        for (int y = 0; y < data.Height; ++y) {
            if (data.CellValue(x, y) == 0) continue;
            Block b;
            b.AddPoint(Point(x, y));
            blocks.push_back(b);
        }
    }
    return blocks;
}

}  // namespace testmaps
