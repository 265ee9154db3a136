/*
 * Turns file and folder entries of the manifest into assets with their bytes, key and path inside
 * the bundle. AddSourceAssets finds the files and, for folders, builds each key from the pattern;
 * MakeAsset then has EntryPathFor check that key and file type agree before it reads the bytes. A
 * file that fails throws, so assets added before it stay in the set.
 */
#include "sources.h"

#include <fnmatch.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "content_error.h"
#include "engine/assets/asset_path.h"

namespace fs = std::filesystem;
namespace ap = engine::asset_path;

namespace {

// These are the kinds whose keys have no extension; EntryPathFor takes one of its two branches by
// this answer.
bool NamedWithoutExtension(ap::Kind kind) {
    return kind == ap::Kind::Material || kind == ap::Kind::Template || kind == ap::Kind::Animation ||
           kind == ap::Kind::Timeline;
}

const char* KindName(ap::Kind kind) {
    switch (kind) {
        case ap::Kind::Text:
            return "text";
        case ap::Kind::Material:
            return "material";
        case ap::Kind::Template:
            return "template";
        case ap::Kind::Sprite:
            return "image";
        case ap::Kind::Audio:
            return "sound";
        case ap::Kind::Font:
            return "font";
        case ap::Kind::Animation:
            return "animation clip";
        case ap::Kind::Timeline:
            return "timeline";
        case ap::Kind::None:
            break;
    }
    return "unknown";
}

// A relative source is taken from the content folder, not from the current directory.
fs::path Resolve(const fs::path& contentDir, const std::string& source) {
    fs::path path(source);
    return path.is_absolute() ? path : contentDir / path;
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// expanded again. `from` must not be empty.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

ContentAsset MakeAsset(const std::string& key, const fs::path& file, const BundleSpec& bundle,
                       const AssetSpec& spec) {
    ContentAsset asset;
    asset.key = key;
    asset.origin = file.string();
    asset.entry = EntryPathFor(key, file.filename().string(), asset.origin);
    asset.bundle = bundle.name;
    asset.bytes = ReadFileBytes(file);
    // Only marks the asset; the map's content is not examined here.
    asset.isMap = spec.check == "map";
    return asset;
}

}  // namespace

// An empty file yields an empty string: inserting nothing sets the fail bit on `bytes`, not on
// `in`, so the test below does not mistake it for an error.
std::string ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ContentError(path.string() + ": cannot read the file");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw ContentError(path.string() + ": cannot read the file");
    return std::move(bytes).str();
}

std::string EntryPathFor(const std::string& key, const std::string& sourceName, const std::string& where) {
    const ap::Kind source = ap::KindOf(sourceName);
    if (source == ap::Kind::None)
        throw ContentError(where + ": '" + sourceName + "' is not an asset type the game loads");
    if (NamedWithoutExtension(source)) {
        // With the extension already in the key, the entry would end in it twice.
        if (ap::KindOf(key) == source)
            throw ContentError(where + ": the key '" + key +
                               "' must leave out the extension (the game names " + KindName(source) +
                               " assets without it)");
        const std::string name(sourceName);
        // Everything from the last dot on is appended: key a/b with source x.y.z gives a/b.z.
        return key + name.substr(name.rfind('.'));
    }
    // Compares types rather than extensions, so key and source may differ in extension as long as
    // both mean the same type.
    if (ap::KindOf(key) != source)
        throw ContentError(where + ": the key '" + key + "' must end in an extension of the same type as '" +
                           sourceName + "' (" + KindName(source) + ")");
    return key;
}

// False is returned only for an absent optional folder. A folder that exists but has no matching
// file adds nothing and still returns true.
bool AddSourceAssets(const fs::path& contentDir, const BundleSpec& bundle, const AssetSpec& spec,
                     AssetSet& assets, std::vector<std::string>& notes) {
    if (spec.kind == AssetSpec::Kind::File) {
        const fs::path file = Resolve(contentDir, spec.source);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            throw ContentError(
                spec.where + ": the source '" + file.string() + "' of '" + spec.key + "' does not exist" +
                (fs::path(spec.source).is_absolute()
                     ? " (a build-time input from outside content/: is the package that ships it "
                       "installed? scripts/install-deps installs them)"
                     : ""));
        assets.Add(MakeAsset(spec.key, file, bundle, spec));
        return true;
    }
    const fs::path folder = Resolve(contentDir, spec.source);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        if (!spec.optional)
            throw ContentError(spec.where + ": the folder '" + folder.string() + "' does not exist");
        notes.push_back(folder.string() + " does not exist yet: no assets from it this build");
        return false;
    }
    std::vector<fs::path> files;
    // The pattern is tested against the bare file name, so in a recursive entry it applies equally
    // at any depth. fnmatch returns 0 for a match.
    auto take = [&](const fs::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.starts_with('.')) return;
        if (fnmatch(spec.match.c_str(), name.c_str(), 0) == 0) files.push_back(entry.path());
    };
    if (spec.recursive) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) take(entry);
    } else {
        for (const auto& entry : fs::directory_iterator(folder)) take(entry);
    }
    // Directory iteration has no defined order; sorting makes every build add the assets in the
    // same sequence.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        // The path is relative to the entry's folder, so in a recursive entry {name} becomes
        // sub/file.ext for a file in a subfolder, and the key keeps that subfolder.
        const std::string name = fs::relative(file, folder).generic_string();
        const std::string stem = std::string(ap::WithoutExtension(name));
        const std::string key = ReplaceAll(ReplaceAll(spec.key, "{stem}", stem), "{name}", name);
        assets.Add(MakeAsset(key, file, bundle, spec));
    }
    return true;
}
