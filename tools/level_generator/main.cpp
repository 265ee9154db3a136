// cubefill-levelgen: turns the level pictures (content/pictures/*.txt) and the catalogue source
// (content/levels.csv) into the map files the game ships (content/maps/<FileName>.json).
// Run it when a picture or a level's settings change and commit its output.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "level_builder.h"
#include "picture.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk, which the exact comparison in WriteIfChanged
// relies on.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Leaves a file with the same content untouched, including its modification time. New text goes to
// a neighbouring .tmp file first, so an error while writing leaves the old map in place.
void WriteIfChanged(const fs::path& path, const std::string& text) {
    std::error_code ec;
    if (fs::exists(path, ec)) {
        if (ReadAll(path) == text) return;
    }
    fs::path tmp = path;
    tmp += ".tmp";
    {
        // The stream lives in its own block so that it is flushed and closed before the rename.
        std::ofstream out(tmp, std::ios::binary);
        out << text;
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    fs::rename(tmp, path);
}

}  // namespace

int main(int argc, char** argv) {
    std::string contentDir = "content";
    CLI::App app{"cubefill level generator"};
    app.add_option("--content", contentDir, "the content folder")->check(CLI::ExistingDirectory);
    CLI11_PARSE(app, argc, argv);

    try {
        // All pictures are loaded before the first row is handled, since rows find them by key and
        // not by file name.
        std::map<std::string, Picture> pictures;
        for (const auto& entry : fs::directory_iterator(fs::path(contentDir) / "pictures")) {
            if (entry.path().extension() != ".txt") continue;
            Picture p = ParsePicture(entry.path().string(), ReadAll(entry.path()));
            if (!pictures.emplace(p.key, p).second)
                throw std::runtime_error(p.file + ": key '" + p.key + "' is used twice");
        }
        fs::path csv = fs::path(contentDir) / "levels.csv";
        std::vector<CsvRow> rows = ParseCsv(csv.string(), ReadAll(csv));
        fs::path mapsDir = fs::path(contentDir) / "maps";
        fs::create_directories(mapsDir);
        int written = 0;
        for (const CsvRow& row : rows) {
            // Rows are built and written one at a time, so maps written before a failing row stay
            // on disk.
            const std::string key = row.at("CnName");
            auto it = pictures.find(key);
            if (it == pictures.end())
                throw std::runtime_error(csv.string() + ":" + row.at("#line") + ": no picture with key '" +
                                         key + "'");
            MapData map = BuildLevelMap(it->second, SettingsFromRow(row));
            std::string json = map.ToJson() + "\n";
            // Searches the entire text, so a '.' inside a name stops the run just as a decimal
            // number would.
            if (json.find('.') != std::string::npos)
                throw std::runtime_error(key + ": a map file must not contain '.'");
            // The parsed result is dropped; the call is here for its exception, which keeps a
            // rejected map from being written.
            MapData::FromJson(json);  // the game's own check
            WriteIfChanged(mapsDir / (row.at("FileName") + ".json"), json);
            ++written;
        }
        std::printf("levelgen: %d maps in %s\n", written, mapsDir.string().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "levelgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
