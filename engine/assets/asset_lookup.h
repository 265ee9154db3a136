#pragma once

#include <string>

#include "engine/assets/asset.h"

namespace engine {

class AssetBundle;

// Finds the asset an asset key names, as template and material references do: in `preferred` (a
// template's own bundle) first, then in every open bundle in the order they were opened, then in the
// built-in resources folder. Null with *error set when no source has it or it fails to load (the
// source then logs why).
Asset* ResolveAssetKey(const std::string& key, AssetBundle* preferred, std::string* error = nullptr);

}  // namespace engine
