#pragma once

#include <string>

namespace engine {

// Where the game keeps what it writes (settings store, logs, events) and where it reads its shipped data.
class Paths {
  public:
    // $XDG_DATA_HOME/cubefill (when absolute), else $HOME/.local/share/cubefill (the account's home when
    // HOME is unset), unless overridden (--save-dir); empty when there is no home at all.
    static std::string SaveFolder();
    static void SetSaveFolder(std::string folder);
    // The read-only data folder built from content/ (--data); defaults to "data" beside the executable's cwd.
    static std::string DataFolder();
    static void SetDataFolder(std::string folder);
    // Creates the folder and its parents; false (with an error logged) when that fails.
    static bool EnsureFolder(const std::string& folder);
};

}  // namespace engine
