#pragma once

#include <filesystem>
#include <string>
#include <vector>

// content/bundles.json: which bundles the data folder holds, what each depends on and which assets go
// into it. See docs/content.md for the format.
struct AssetSpec {
    enum class Kind { File, Folder, Generate };
    Kind kind = Kind::File;
    // File: the asset key and its source (relative to the content folder, or an absolute path).
    // Folder: the key pattern ({stem}, {name}) and the folder, with a file-name pattern.
    std::string key;
    std::string source;
    std::string match = "*";
    bool recursive = false;
    bool optional = false;
    // Generate: the generator's name.
    std::string generator;
    // "map": each asset must be a playable map file.
    std::string check;
    // Where in the manifest, for messages: "bundles.json: bundle 'data', asset 3".
    std::string where;
};

struct BundleSpec {
    std::string name;
    std::vector<std::string> dependencies;
    std::vector<AssetSpec> assets;
};

struct Manifest {
    std::filesystem::path file;
    std::vector<BundleSpec> bundles;
    // The built-in resources folder, relative to the content folder; empty for none.
    std::string builtin;
};

// The generators a manifest may name.
inline constexpr const char* kGenerators[] = {"palette_materials", "background_materials", "material_table",
                                              "level_catalogue",   "thumbnails",           "booth_models"};

// Reads and checks the manifest's structure (names, dependencies, keys and generators); sources are
// looked at later. Throws ContentError.
Manifest ReadManifest(const std::filesystem::path& file);
