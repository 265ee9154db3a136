// cubefill-levelgen: turns the level pictures (content/pictures/*.txt) and the catalogue source
// (content/levels.csv) into the map files the game ships (content/maps/<FileName>.json).
// Run it when a picture or a level's settings change and commit its output.
//   cubefill-levelgen import PICTURE.png --name NAME [--size N]   one picture becomes the next level
//   cubefill-levelgen import-batch FOLDER --list LIST             every picture a list names
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "file_text.h"
#include "level_builder.h"
#include "level_import.h"
#include "picture.h"

namespace fs = std::filesystem;

namespace {

// Compares before writing, so a map whose text has not changed keeps its file and timestamp.
// Otherwise the old map stays in place until the finished ".tmp" file is renamed over it; both sit
// in the same folder, so the rename does not cross file systems.
void WriteIfChanged(const fs::path& path, const std::string& text) {
    std::error_code ec;
    // The error_code overload does not throw: a check that fails counts as "not there" and the map
    // is written.
    if (fs::exists(path, ec)) {
        if (ReadAll(path) == text) return;
    }
    fs::path tmp = path;
    tmp += ".tmp";
    {
        // The inner block destroys the stream, and so flushes and closes it, before the rename.
        // Binary mode keeps '\n' a single byte on every platform.
        std::ofstream out(tmp, std::ios::binary);
        out << text;
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    fs::rename(tmp, path);
}

}  // namespace

int main(int argc, char** argv) {
    // Relative to the working directory. CLI11 checks only a value given on the command line, so a
    // missing default folder first shows up as an exception further down.
    std::string contentDir = "content";
    std::string previewDir = "build/imported";
    CLI::App app{"cubefill level generator"};
    app.add_option("--content", contentDir, "the content folder")->check(CLI::ExistingDirectory);

    ImportRequest one;
    CLI::App* import = app.add_subcommand("import", "turn a picture into the next level");
    import->add_option("picture", one.picture, "a PNG file")->required()->check(CLI::ExistingFile);
    import->add_option("--name", one.name, "the level's display name")->required();
    import->add_option("--size", one.size,
                       "the longer side in cells (1-21; default: the difficulty curve's)");
    import->add_option("--group", one.group, "showcase page (default: 16 levels a page)");
    import->add_option("--source", one.source, "where the picture comes from, for the credits");
    import->add_option("--licence", one.licence, "the picture's licence");
    import->add_option("--preview", previewDir, "folder for the thumbnail and showcase model previews");

    std::string folder, list;
    CLI::App* batch = app.add_subcommand("import-batch", "import every picture a list names, in order");
    batch->add_option("folder", folder, "the folder of the pictures")
        ->required()
        ->check(CLI::ExistingDirectory);
    batch->add_option("--list", list, "lines of file,name[,size[,source[,licence]]]")
        ->required()
        ->check(CLI::ExistingFile);
    batch->add_option("--preview", previewDir, "folder for the thumbnail and showcase model previews");
    // On a bad command line or --help this macro returns from main with CLI11's own exit code, so
    // nothing below runs with a required option unset.
    CLI11_PARSE(app, argc, argv);

    // A subcommand tests true when it was on the command line. Both import branches return, so the
    // rebuild of the maps below runs only when neither was named.
    if (*import) {
        ImportOutcome outcome = ImportIntoContent(contentDir, one, previewDir);
        std::fprintf(outcome.ok ? stdout : stderr, "levelgen: %s\n", outcome.message.c_str());
        return outcome.ok ? 0 : 1;
    }
    if (*batch) {
        // A refused picture is counted and the loop goes on, while an exception ends the batch
        // with no summary. Of three pictures with one refused, it prints "2 imported, 1 refused"
        // and exits with 1.
        int refused = 0, done = 0;
        try {
            for (const ImportRequest& request : ReadImportList(folder, list)) {
                ImportOutcome outcome = ImportIntoContent(contentDir, request, previewDir);
                std::fprintf(outcome.ok ? stdout : stderr, "levelgen: %s\n", outcome.message.c_str());
                (outcome.ok ? done : refused) += 1;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "levelgen: %s\n", e.what());
            return 1;
        }
        std::printf("levelgen: %d imported, %d refused\n", done, refused);
        return refused == 0 ? 0 : 1;
    }

    try {
        // Looked up by the key inside each picture, not by its file name; the CnName column of the
        // catalogue must match it.
        std::map<std::string, Picture> pictures;
        for (const auto& entry : fs::directory_iterator(fs::path(contentDir) / "pictures")) {
            if (entry.path().extension() != ".txt") continue;
            Picture p = ParsePicture(entry.path().string(), ReadAll(entry.path()));
            // emplace leaves an existing entry alone and returns false. Stopping here matters
            // because directory order is unspecified, so which of two pictures won could differ
            // between machines.
            if (!pictures.emplace(p.key, p).second)
                throw std::runtime_error(p.file + ": key '" + p.key + "' is used twice");
        }
        fs::path csv = fs::path(contentDir) / "levels.csv";
        std::vector<CsvRow> rows = ParseCsv(csv.string(), ReadAll(csv));
        fs::path mapsDir = fs::path(contentDir) / "maps";
        fs::create_directories(mapsDir);
        int written = 0;
        // Rows are handled one by one, so an error in a later row ends the run with the maps of
        // earlier rows already written.
        for (const CsvRow& row : rows) {
            const std::string key = row.at("CnName");
            auto it = pictures.find(key);
            if (it == pictures.end())
                throw std::runtime_error(csv.string() + ":" + row.at("#line") + ": no picture with key '" +
                                         key + "'");
            MapData map = BuildLevelMap(it->second, SettingsFromRow(row));
            std::string json = map.ToJson() + "\n";
            // Searches the whole text, so a fractional number such as 1.5 and a dot inside a
            // string are both refused.
            if (json.find('.') != std::string::npos)
                throw std::runtime_error(key + ": a map file must not contain '.'");
            // The parsed map is thrown away. This has to come before the write, so that an
            // exception leaves the map on disk as it was.
            MapData::FromJson(json);  // the game's own check
            WriteIfChanged(mapsDir / (row.at("FileName") + ".json"), json);
            // Counts rows handled, including those whose map was already up to date.
            ++written;
        }
        std::printf("levelgen: %d maps in %s\n", written, mapsDir.string().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "levelgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
