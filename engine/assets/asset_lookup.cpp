/*
 * Resolves an asset key by asking the preferred bundle, then the other open bundles, then the
 * resources folder. The first source that contains the key settles the result: if loading from it
 * fails, the search ends with an error and later sources are not tried.
 */
#include "engine/assets/asset_lookup.h"

#include "engine/assets/asset_bundle.h"
#include "engine/assets/resources_folder.h"

namespace engine {

Asset* ResolveAssetKey(const std::string& key, AssetBundle* preferred, std::string* error) {
    auto failed = [&](std::string why) -> Asset* {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (key.empty()) return failed("empty asset key");
    auto from = [&](AssetBundle* bundle) -> Asset* {
        if (Asset* asset = bundle->LoadAsset(key)) return asset;
        return failed("asset '" + key + "' in bundle '" + bundle->Name() + "' could not be loaded");
    };
    if (preferred && preferred->Contains(key)) return from(preferred);
    // The preferred bundle was already asked above, so it is skipped here.
    for (AssetBundle* bundle : AssetBundle::AllLoaded())
        if (bundle != preferred && bundle->Contains(key)) return from(bundle);
    if (ResourcesFolder::Contains(key)) {
        if (Asset* asset = ResourcesFolder::Load(key)) return asset;
        return failed("asset '" + key + "' in the resources folder could not be loaded");
    }
    return failed("no asset '" + key + "' in any open bundle or the resources folder");
}

}  // namespace engine
