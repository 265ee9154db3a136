/*
 * Works out the save and data folders afresh on each call, an override first, then the environment
 * or a fixed default. Setters and getters share two function-local strings in which empty means no
 * override, so setting an empty folder brings the default back. Resolving a path creates nothing;
 * that is left to EnsureFolder.
 */
#include "engine/platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/log.h"

namespace engine {
namespace {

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
    // The base-directory rules: a relative XDG_DATA_HOME is invalid and ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/cubefill";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.local/share/cubefill";
    // Without HOME the account's home folder, never the current directory.
    if (const passwd* account = ::getpwuid(::getuid());
        account && account->pw_dir && account->pw_dir[0] == '/')
        return std::string(account->pw_dir) + "/.local/share/cubefill";
    // Test for empty before appending "/name", or the path would start at the root.
    return {};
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
    std::error_code ec;
    // The return value is also false for a folder that already exists, so only the error code
    // tells a failure.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        Log::Error("cannot create folder " + folder + ": " + ec.message());
        return false;
    }
    return true;
}

}  // namespace engine
