/*
 * Turns the parsed level table into typed level records and supplies the naming rules that tie a
 * level to its map and thumbnail. ReadLevelCatalogue looks up the columns once, checks and
 * converts row by row, and checks the range of Ids at the end, when the number of levels is known.
 * The first problem ends the read with a ContentError.
 */
#include "level_catalogue.h"

#include <charconv>
#include <map>

#include "content_error.h"
#include "engine/assets/asset_path.h"

namespace {

// All of these must be in the header, in any order. Other columns are ignored.
const char* const kColumns[] = {"Id",         "RealId",    "CnName",  "Name",      "FileName",
                                "PrefabName", "LowerName", "PicName", "GroupIndex"};

// Accepts text only if all of it is one integer that fits an int. "12a" fails because parsing
// stops before the end, and a leading '+' is refused by from_chars. Negative numbers pass, so
// callers check the range themselves.
int ToInt(const std::string& text, const std::string& where, const char* column) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        throw ContentError(where + ": " + column + " must be a whole number, not '" + text + "'");
    return value;
}

}  // namespace

// The one place that forms map keys: the compiler and the generators both look maps up through it.
// FileName "cat" gives "AssetsPackages/Data/Json/cat.json".
std::string MapKey(const std::string& fileName) {
    return "AssetsPackages/Data/Json/" + fileName + ".json";
}

std::string ThumbnailKey(const std::string& picName) {
    return "Assets_puzzle/UGUI/thumbnail/" + picName + ".png";
}

std::string LevelCatalogue::Where(const Level& level) const {
    return file + ":" + std::to_string(level.line) + ": level '" + level.id.CnName + "'";
}

// The three lists run in parallel: the same index is the same level in each, in file order and not
// sorted by Id.
LevelIdData LevelCatalogue::ToLevelIdData() const {
    LevelIdData data;
    for (const Level& level : levels) {
        data.AllLevelIdList.push_back(level.id);
        data.AllLevelIdDetailsList.push_back(level.details);
        data.AllLevelGroupList.push_back(level.group);
    }
    return data;
}

LevelCatalogue ReadLevelCatalogue(const CsvTable& table) {
    LevelCatalogue catalogue;
    catalogue.file = table.file;
    std::map<std::string, int> column;
    for (const char* name : kColumns) {
        const int index = table.Column(name);
        if (index < 0) throw ContentError(table.file + ": the column '" + std::string(name) + "' is missing");
        column[name] = index;
    }
    if (table.rows.empty()) throw ContentError(table.file + ": the catalogue has no levels");

    std::map<std::string, int> lineOfName;
    std::map<int, int> lineOfId;
    for (const CsvTable::Row& row : table.rows) {
        const std::string where = table.file + ":" + std::to_string(row.line);
        // The index is in range for every row because ReadCsv rejects rows whose width differs
        // from the header's.
        auto cell = [&](const char* name) -> const std::string& { return row.cells[column.at(name)]; };
        // The number columns are not in this list, since ToInt rejects empty text itself.
        for (const char* name : {"CnName", "Name", "FileName", "PrefabName", "PicName"})
            if (cell(name).empty())
                throw ContentError(where + ": the row is incomplete: " + name + " is empty");

        LevelCatalogue::Level level;
        level.line = row.line;
        level.id.Id = ToInt(cell("Id"), where, "Id");
        level.id.RealId = ToInt(cell("RealId"), where, "RealId");
        // CnName goes into all three records, so each of the lists made from them can be matched
        // by name.
        level.id.CnName = cell("CnName");
        level.details.CnName = cell("CnName");
        level.details.Name = cell("Name");
        level.details.FileName = cell("FileName");
        level.details.PrefabName = cell("PrefabName");
        level.details.LowerName = cell("LowerName");
        level.details.PicName = cell("PicName");
        level.group.CnName = cell("CnName");
        level.group.Index = ToInt(cell("GroupIndex"), where, "GroupIndex");

        // These three become parts of asset keys.
        for (const char* name : {"FileName", "PrefabName", "PicName"})
            if (!engine::asset_path::IsSafeFileName(cell(name)))
                throw ContentError(where + ": " + name + " '" + cell(name) +
                                   "' cannot be part of an asset key");
        if (level.group.Index < 0) throw ContentError(where + ": GroupIndex must not be negative");
        // Remembers the line of first use, so that a duplicate is reported with both places.
        if (auto [it, fresh] = lineOfName.emplace(level.id.CnName, row.line); !fresh)
            throw ContentError(where + ": CnName '" + level.id.CnName + "' is already used on line " +
                               std::to_string(it->second));
        if (auto [it, fresh] = lineOfId.emplace(level.id.Id, row.line); !fresh)
            throw ContentError(where + ": Id " + std::to_string(level.id.Id) + " is already used on line " +
                               std::to_string(it->second));
        catalogue.levels.push_back(std::move(level));
    }
    // Level numbers map onto Ids 0..n-1; a gap would make a level number unplayable.
    const int count = static_cast<int>(catalogue.levels.size());
    // Ids are already unique, so n of them within 0..n-1 must be exactly those numbers. With three
    // levels and Ids 0, 1, 3, the 3 is out of range and reveals the gap at 2. The map is sorted by
    // Id, so the lowest offender is the one reported.
    for (const auto& [id, line] : lineOfId)
        if (id < 0 || id >= count)
            throw ContentError(table.file + ":" + std::to_string(line) + ": Id " + std::to_string(id) +
                               " is outside 0.." + std::to_string(count - 1) +
                               " (Ids must number the levels from 0 without gaps)");
    return catalogue;
}
