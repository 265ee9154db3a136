/*
 * Works out the save and data folders and creates folders on request. An override set by the
 * caller wins; otherwise the paths are computed on each call from the environment or a fixed
 * default.
 */
#include "engine/platform/paths.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/log.h"

namespace engine {
namespace {

// Empty means no override, so setting an empty folder brings the default back.
std::string& SaveOverride() {
    static std::string folder;
    return folder;
}

std::string& DataOverride() {
    static std::string folder;
    return folder;
}

}  // namespace

std::string Paths::SaveFolder() {
    if (!SaveOverride().empty()) return SaveOverride();
    // A variable that is set but empty is treated as unset. Without a usable HOME either, the path
    // starts at the current directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/cubefill";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/cubefill";
}

void Paths::SetSaveFolder(std::string folder) {
    SaveOverride() = std::move(folder);
}

std::string Paths::DataFolder() {
    return DataOverride().empty() ? std::string("data") : DataOverride();
}

void Paths::SetDataFolder(std::string folder) {
    DataOverride() = std::move(folder);
}

bool Paths::EnsureFolder(const std::string& folder) {
    // The error code overload reports failure through ec instead of throwing. A folder that
    // already exists is not an error.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        Log::Error("cannot create folder " + folder + ": " + ec.message());
        return false;
    }
    return true;
}

}  // namespace engine
