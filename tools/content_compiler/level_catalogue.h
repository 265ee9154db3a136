#pragma once

#include <string>
#include <vector>

#include "csv_table.h"
#include "leveldata/level_id_data.h"

using namespace cubefill;

// The level catalogue source (content/levels.csv) turned into the game's LevelIdData. Only the catalogue
// columns are read: Id, RealId, CnName, Name, FileName, PrefabName, LowerName, PicName, GroupIndex; the
// level generator's columns are left to it.
struct LevelCatalogue {
    struct Level {
        int line = 0;
        LevelIDBase id;
        LevelIDDetailsBase details;
        LevelGroupBase group;
    };
    std::string file;
    std::vector<Level> levels;  // in file order

    LevelIdData ToLevelIdData() const;
    // "levels.csv:12: level 'cat'" for messages.
    std::string Where(const Level& level) const;
};

// The key of a level's map file and of its thumbnail.
std::string MapKey(const std::string& fileName);
std::string ThumbnailKey(const std::string& picName);

// Checks every row is complete (all columns the game reads are set, numbers are numbers, names are
// usable in asset keys), the Ids are exactly 0..n-1 and key names are unique. Throws ContentError.
LevelCatalogue ReadLevelCatalogue(const CsvTable& table);
