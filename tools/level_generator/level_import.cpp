/*
 * Adds pictures to the content folder as new levels. ImportIntoContent reads the palette and
 * catalogue, has the picture converted and cut into a map, and keeps the results in memory until
 * CheckLevel returns an empty string. Only then does it write the picture, the map, the catalogue
 * row, the source record and any previews, in that order. Refusals and exceptions both come back
 * as an ImportOutcome with ok false and a message. ReadImportList turns a list file into requests
 * for the same function.
 */
#include "level_import.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "csv_table.h"
#include "difficulty_curve.h"
#include "file_text.h"
#include "game/tray_fit.h"
#include "generators.h"
#include "level_builder.h"
#include "leveldata/level_model.h"
#include "palette.h"
#include "picture.h"
#include "picture_import.h"
#include "thumbnail.h"

namespace fs = std::filesystem;

namespace {

// Written beside and renamed over, so a broken run never leaves half a file.
void WriteAtomically(const fs::path& path, const std::string& text) {
    fs::path tmp = path;
    // Stays in the target's folder, because a rename cannot be relied on to cross file systems.
    tmp += ".tmp";
    {
        // The inner scope closes the stream, which flushes its buffer, before the rename puts the
        // file in place.
        std::ofstream out(tmp, std::ios::binary);
        out << text;
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    fs::rename(tmp, path);
}

// Lets a row be appended to text whose last line has no line end; without it the new row would
// join the old one. Empty text stays empty.
std::string WithNewline(std::string text) {
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
}

// Pads to at least three digits, so 65 gives "065" while 1000 stays as it is.
std::string Padded(int number) {
    std::string s = std::to_string(number);
    while (s.size() < 3) s = "0" + s;
    return s;
}

// The content checks a shipped level must pass, on the new map: the game reads it, it fits the board,
// its colours are in the palette, it deals waves and every wave fits the screen.
std::string CheckLevel(const std::string& json, const Palette& palette) {
    if (json.find('.') != std::string::npos) return "the map file would contain '.'";
    try {
        // Parsed back from the text to be written rather than taken from the builder's map, so the
        // checks below see what a reader of the file will see.
        MapData map = MapData::FromJson(json);
        for (const std::string& colour : map.MaterialName) {
            bool known = false;
            for (const auto& c : palette.colours) known = known || c.name == colour;
            if (!known) return "colour '" + colour + "' is not in the palette";
        }
        LevelModel model;
        model.AnalyseMapData(map);
        if (model.CountWaves(map) < 1) return "it deals no wave";
        if (std::string tray = CheckTrayFit(map); !tray.empty()) return tray;
    } catch (const std::exception& e) {
        // A map that cannot be parsed or analysed is reported like any other problem, as the
        // reason text.
        return e.what();
    }
    return {};
}

// Quotes a cell only when it holds a comma or a quote, and doubles inner quotes: 6" disc becomes
// "6"" disc".
std::string CsvCell(const std::string& s) {
    if (s.find_first_of(",\"") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

}  // namespace

ImportOutcome ImportIntoContent(const std::string& contentDir, const ImportRequest& request,
                                const std::string& previewDir) {
    ImportOutcome out;
    try {
        const fs::path content(contentDir);
        const Palette palette =
            ReadPalette((content / "palette.json").string(), ReadAll(content / "palette.json"));
        std::vector<PaletteEntry> entries;
        for (const auto& c : palette.colours) entries.push_back({c.name, c.rgba[0], c.rgba[1], c.rgba[2]});
        const fs::path csvPath = content / "levels.csv";
        const std::string csvText = ReadAll(csvPath);
        const std::vector<CsvRow> rows = ParseCsv(csvPath.string(), csvText);
        // The new Id is the count of existing rows, so it continues the numbering only while the
        // catalogue runs from 0 without gaps. It also picks the difficulty.
        const int id = static_cast<int>(rows.size());
        const LevelDifficulty difficulty = DifficultyFor(id);

        ImportOptions options;
        options.name = request.name;
        options.size = request.size > 0 ? request.size : difficulty.size;
        const ImportResult imported = ImportPicture(ReadAll(request.picture), entries, options);
        if (!imported.ok) {
            out.message = request.picture + " refused: " + imported.reason;
            return out;
        }
        const Picture& picture = imported.picture;
        // The key names the map file and fills several catalogue columns, so a second level with
        // the same key would overwrite the first one's map.
        for (const CsvRow& row : rows)
            if (row.at("CnName") == picture.key) {
                out.message = request.picture + " refused: a level with the key '" + picture.key + "' exists";
                return out;
            }

        CsvRow row{{"Id", std::to_string(id)},
                   {"MinBlock", std::to_string(difficulty.minBlock)},
                   {"MaxBlock", std::to_string(difficulty.maxBlock)},
                   {"DefaultWaveCount", std::to_string(difficulty.waveCount)},
                   {"Waves", ""},
                   {"FixedBlocks", "0"},
                   {"#line", std::to_string(rows.size() + 2)}};
        MapData map;
        // Caught here rather than by the outer handler so that a picture no cutting suits is
        // worded as a refusal.
        try {
            map = BuildLevelMap(picture, SettingsFromRow(row));
        } catch (const std::exception& e) {
            out.message = request.picture + " refused: " + e.what();
            return out;
        }
        const std::string json = map.ToJson() + "\n";
        if (std::string problem = CheckLevel(json, palette); !problem.empty()) {
            out.message = request.picture + " refused by the content check: " + problem;
            return out;
        }

        // Everything is known to be good: write the picture, the map, the row and the source record.
        const int group = request.group >= 0 ? request.group : id / 16;
        std::string lower;
        for (char c : picture.name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string& key = picture.key;
        fs::create_directories(content / "maps");
        // The file name carries the level number, which is Id + 1: Id 64 is saved under "065_".
        WriteAtomically(content / "pictures" / (Padded(id + 1) + "_" + key + ".txt"), PictureText(picture));
        WriteAtomically(content / "maps" / (key + ".json"), json);
        // Cells go in by position, so their order must match the catalogue's header. The block and
        // wave figures come from the row the map was cut with, and the line ends with an empty
        // Waves cell and 0 fixed blocks.
        const std::string line = std::to_string(id) + "," + std::to_string(id + 1) + "," + key + "," +
                                 CsvCell(picture.name) + "," + key + "," + key + "," + CsvCell(lower) + "," +
                                 key + "," + std::to_string(group) + "," + row["MinBlock"] + "," +
                                 row["MaxBlock"] + "," + row["DefaultWaveCount"] + ",,0\n";
        // Rewrites the whole catalogue from the text read at the start, so imports must run one
        // after another; two at once would take the same Id and one row would be lost. It follows
        // the map, so the row does not name a map still to be written.
        WriteAtomically(csvPath, WithNewline(csvText) + line);
        const fs::path sources = content / "pictures" / "imported.csv";
        std::string record =
            fs::exists(sources) ? WithNewline(ReadAll(sources)) : "key,picture,source,licence\n";
        // Only the file name is recorded, without the folder it was read from.
        record += key + "," + CsvCell(fs::path(request.picture).filename().string()) + "," +
                  CsvCell(request.source.empty() ? "unknown" : request.source) + "," +
                  CsvCell(request.licence.empty() ? "unknown" : request.licence) + "\n";
        WriteAtomically(sources, record);

        // Previews: the thumbnail and showcase model the content build will make from the map.
        if (!previewDir.empty()) {
            fs::create_directories(previewDir);
            // Both lists follow the order of MaterialName, so entry i belongs to the cells whose
            // Table value is i + 1. One holds the colour itself, the other its index in the
            // palette.
            std::vector<Rgba> colours;
            std::vector<int> texels;
            for (const std::string& name : map.MaterialName)
                for (size_t i = 0; i < palette.colours.size(); ++i)
                    if (palette.colours[i].name == name) {
                        colours.push_back(palette.colours[i].rgba);
                        texels.push_back(static_cast<int>(i));
                    }
            WriteAtomically(fs::path(previewDir) / (key + ".png"), RenderThumbnail(map, colours));
            WriteAtomically(
                fs::path(previewDir) / (key + ".prefab"),
                BoothModelTemplate(key, map, texels, static_cast<int>(palette.colours.size())).dump() + "\n");
        }
        out.ok = true;
        out.key = key;
        out.id = id;
        // AllblockData[0] exists because BuildLevelMap stores exactly one cutting.
        out.message = request.picture + " -> level " + std::to_string(id + 1) + " '" + key + "' (" +
                      std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) + ", " +
                      std::to_string(picture.legend.size()) + " colours, " +
                      std::to_string(map.AllblockData[0].size()) + " blocks)";
    } catch (const std::exception& e) {
        out.ok = false;
        out.message = request.picture + ": " + e.what();
    }
    return out;
}

std::vector<ImportRequest> ReadImportList(const std::string& folder, const std::string& listFile) {
    std::istringstream in(ReadAll(listFile));
    std::string line;
    int number = 0;
    std::vector<ImportRequest> requests;
    while (std::getline(in, line)) {
        ++number;
        // Lists saved with Windows line ends would otherwise keep a '\r' in the last cell.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Skipped lines have already been counted, so error messages give the true line number.
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells;
        std::stringstream fields(line);
        // A plain split without quoting, so a name cannot contain a comma. "a.png,Cat,,me" gives
        // four cells, and the empty third leaves the size at 0 for the difficulty curve to fill.
        for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
        const std::string where = listFile + ":" + std::to_string(number) + ": ";
        if (cells.size() < 2 || cells[0].empty() || cells[1].empty())
            throw std::runtime_error(where + "expected file,name[,size[,source[,licence]]]");
        ImportRequest q;
        q.picture = (fs::path(folder) / cells[0]).string();
        q.name = cells[1];
        if (cells.size() > 2 && !cells[2].empty()) {
            try {
                q.size = std::stoi(cells[2]);
            } catch (const std::exception&) {
                throw std::runtime_error(where + "size '" + cells[2] + "' is not a number");
            }
        }
        if (cells.size() > 3) q.source = cells[3];
        if (cells.size() > 4) q.licence = cells[4];
        requests.push_back(q);
    }
    return requests;
}
