#pragma once

#include <string>

#include "engine/assets/asset.h"

namespace engine {

// The built-in resources folder: a plain folder (default Paths::DataFolder() + "/builtin") whose files
// load by their path without extension, decoded by extension as in bundles ("Prefab/common/APPReview"
// finds "Prefab/common/APPReview.prefab"). A path that names a file with its extension loads that file.
// Paths are relative: empty, absolute and ".." paths and backslashes are refused (null, error line).
// Each asset is decoded once and kept until UnloadAll or a change of folder (SetFolder, or the data
// folder moving under the default); which file a path names is remembered the same way (the folder is
// read-only data).
class ResourcesFolder {
  public:
    static std::string Folder();
    // An empty folder goes back to the default.
    static void SetFolder(std::string folder);

    // Null with one error line when nothing matches or the file is corrupt.
    static Asset* Load(const std::string& path);
    // Null (with an error line) also when the asset is of another type.
    template <class T>
    static T* Load(const std::string& path) {
        return static_cast<T*>(LoadOfType(path, T::kType));
    }
    static Asset* LoadOfType(const std::string& path, AssetType type);
    // Whether Load would find a file, without logging.
    static bool Contains(const std::string& path);

    // Destroys every asset loaded from the folder.
    static void UnloadAll();
    static size_t LoadedCount();
};

}  // namespace engine
