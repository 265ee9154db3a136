#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

// Builds the game's data folder from the content folder: the bundles the manifest (bundles.json) lists,
// the bundle catalogue, the generated assets (palette materials, material table, level catalogue,
// thumbnails) and a copy of the built-in resources folder. See docs/content.md.
struct CompileOptions {
    std::filesystem::path contentDir;
    std::filesystem::path outDir;
    // Negative: sounds go in as they are. Otherwise every sound is re-encoded as Ogg Vorbis of this
    // quality (0 to 1), for the web build (see ogg_sounds.h).
    double oggSoundQuality = -1.0;
    // When set, one contact sheet per showcase group of the level thumbnails, group-<N>.png, is written
    // there after a good build (for people; not part of the data).
    std::filesystem::path sheetsDir;
};

struct CompileResult {
    // Steps skipped because an input does not exist yet, and similar remarks.
    std::vector<std::string> notes;
    size_t bundles = 0;
    size_t assets = 0;
    size_t filesWritten = 0;
    size_t filesRemoved = 0;
};

// Throws ContentError on the first problem; nothing is written to the data folder then.
CompileResult CompileContent(const CompileOptions& options);

// CompileContent with its report on `out` and a failure on `err` as one line; returns the exit code.
int RunContentCompiler(const CompileOptions& options, std::ostream& out, std::ostream& err);
