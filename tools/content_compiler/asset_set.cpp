/*
 * Keeps the build's assets in a map sorted by key, so every listing comes out in the same order
 * whatever order they were added in. Add vets the key before storing anything, so a rejected asset
 * leaves the set unchanged. The lookups and listings hand out pointers into the map, not copies,
 * so an edit made through them changes the stored asset.
 */
#include "asset_set.h"

#include "content_error.h"
#include "engine/assets/asset_path.h"

ContentAsset& AssetSet::Add(ContentAsset asset) {
    if (!engine::asset_path::IsSafeRelativePath(asset.key))
        throw ContentError(asset.origin + ": '" + asset.key +
                           "' is not a usable asset key (a relative path without '.', '..' or empty parts)");
    if (auto it = assets_.find(asset.key); it != assets_.end())
        throw ContentError(asset.origin + ": duplicate asset key '" + asset.key + "' in bundle '" +
                           asset.bundle + "' (already taken by " + it->second.origin + " in bundle '" +
                           it->second.bundle + "')");
    // The key is held twice, as map key and inside the asset; changing it later through the
    // returned reference would leave the asset filed under its old key.
    std::string key = asset.key;
    return assets_.emplace(std::move(key), std::move(asset)).first->second;
}

ContentAsset* AssetSet::Find(const std::string& key) {
    auto it = assets_.find(key);
    return it == assets_.end() ? nullptr : &it->second;
}

const ContentAsset* AssetSet::Find(const std::string& key) const {
    auto it = assets_.find(key);
    return it == assets_.end() ? nullptr : &it->second;
}

std::vector<ContentAsset*> AssetSet::All() {
    std::vector<ContentAsset*> out;
    for (auto& [key, asset] : assets_) out.push_back(&asset);
    return out;
}

std::vector<const ContentAsset*> AssetSet::All() const {
    std::vector<const ContentAsset*> out;
    for (const auto& [key, asset] : assets_) out.push_back(&asset);
    return out;
}

std::vector<ContentAsset*> AssetSet::InBundle(const std::string& bundle) {
    std::vector<ContentAsset*> out;
    for (auto& [key, asset] : assets_)
        if (asset.bundle == bundle) out.push_back(&asset);
    return out;
}
