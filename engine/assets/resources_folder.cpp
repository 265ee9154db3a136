#include "engine/assets/resources_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_decoder.h"
#include "engine/assets/asset_path.h"
#include "engine/core/log.h"
#include "engine/platform/paths.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
constexpr const char* kOrigin = "ResourcesFolder";

struct State {
    std::string folder;                                              // empty: the default
    std::string synced;                                              // the folder the caches below belong to
    std::unordered_map<std::string, std::unique_ptr<Asset>> loaded;  // by file path inside the folder
    std::unordered_set<std::string> failed;
    std::unordered_set<std::string> decoding;
    std::unordered_map<std::string, std::string> found;  // requested path -> file path ("" when none)
};

void Clear(State& state) {
    state.loaded.clear();
    state.failed.clear();
    state.found.clear();
}

// Never destroyed: assets may be looked up while other statics are torn down. The caches follow the
// folder: when it changes (SetFolder, or the data folder moving under the default) they are dropped.
State& GetState() {
    static auto* state = new State();
    std::string folder = state->folder.empty() ? Paths::DataFolder() + "/builtin" : state->folder;
    if (folder != state->synced) {
        Clear(*state);
        state->synced = std::move(folder);
    }
    return *state;
}

// The file a path names inside the folder: the path itself when it is an asset file, else the first
// asset file (by name) in its folder whose name without extension matches. Empty when none.
std::string FindFile(const std::string& folder, const std::string& path) {
    std::error_code ec;
    const fs::path exact = fs::path(folder) / path;
    if (asset_path::KindOf(path) != asset_path::Kind::None && fs::is_regular_file(exact, ec)) return path;
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string stem = path.substr(dir.size());
    std::vector<std::string> matches;
    for (fs::directory_iterator it(fs::path(folder) / dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (asset_path::WithoutExtension(file) != stem || asset_path::KindOf(file) == asset_path::Kind::None)
            continue;
        std::error_code typeError;
        if (it->is_regular_file(typeError)) matches.push_back(file);
    }
    if (matches.empty()) return {};
    std::sort(matches.begin(), matches.end());
    return dir + matches.front();
}

bool ReadFile(const fs::path& file, std::string* bytes, std::string* error) {
    std::error_code ec;
    uintmax_t size = fs::file_size(file, ec);
    if (ec) {
        *error = "cannot read the file: " + ec.message();
        return false;
    }
    const uint64_t limit = AssetBundle::MaxEntryBytes(asset_path::KindOf(file.string()));
    if (size > limit) {
        *error = "file of " + std::to_string(size) + " bytes exceeds the limit of " + std::to_string(limit);
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    bytes->assign(static_cast<size_t>(size), '\0');
    if (!in || !in.read(bytes->data(), static_cast<std::streamsize>(size))) {
        *error = "cannot read the file";
        return false;
    }
    return true;
}

// The file path for a request, remembered so repeated lookups do not scan folders.
const std::string& Locate(State& state, const std::string& path) {
    auto it = state.found.find(path);
    if (it == state.found.end()) it = state.found.emplace(path, FindFile(state.synced, path)).first;
    return it->second;
}

}  // namespace

std::string ResourcesFolder::Folder() {
    return GetState().synced;
}

void ResourcesFolder::SetFolder(std::string folder) {
    GetState().folder = std::move(folder);
    GetState();
}

bool ResourcesFolder::Contains(const std::string& path) {
    return asset_path::IsSafeRelativePath(path) && !Locate(GetState(), path).empty();
}

Asset* ResourcesFolder::Load(const std::string& path) {
    State& state = GetState();
    if (!asset_path::IsSafeRelativePath(path)) {
        Log::Error("refused to load '" + path + "': resources are named by a relative path inside the folder",
                   kOrigin);
        return nullptr;
    }
    const std::string file = Locate(state, path);  // a copy: decoding may add lookups
    if (file.empty()) {
        Log::Error("no resource '" + path + "' in '" + Folder() + "'", kOrigin);
        return nullptr;
    }
    if (auto it = state.loaded.find(file); it != state.loaded.end()) return it->second.get();
    if (state.failed.count(file)) return nullptr;
    if (state.decoding.count(file)) {
        Log::Error("resource '" + file + "' refers back to itself", kOrigin);
        return nullptr;
    }
    state.decoding.insert(file);
    std::string bytes, error;
    std::unique_ptr<Asset> asset;
    if (ReadFile(fs::path(Folder()) / file, &bytes, &error))
        asset = DecodeAsset(file, std::move(bytes), nullptr, &error);
    state.decoding.erase(file);
    if (!asset) {
        state.failed.insert(file);
        // Decoders' reasons may quote the content (a JSON parser quotes its whole last token).
        if (error.size() > 240)
            error = error.substr(0, 240) + "... (" + std::to_string(error.size()) + " bytes)";
        Log::Error("resource '" + file + "' is corrupt: " + error, kOrigin);
        return nullptr;
    }
    Asset* raw = asset.get();
    state.loaded[file] = std::move(asset);
    return raw;
}

Asset* ResourcesFolder::LoadOfType(const std::string& path, AssetType type) {
    Asset* asset = Load(path);
    if (asset && asset->Type() != type) {
        Log::Error("resource '" + path + "' is a " + std::string(AssetTypeName(asset->Type())) + ", not a " +
                       AssetTypeName(type),
                   kOrigin);
        return nullptr;
    }
    return asset;
}

void ResourcesFolder::UnloadAll() {
    Clear(GetState());
}

size_t ResourcesFolder::LoadedCount() {
    return GetState().loaded.size();
}

}  // namespace engine
