#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/singleton.h"
#include "engine/assets/asset_bundle.h"
#include "resources/bundle_catalogue.h"
#include "resources/class_object_pool.h"
#include "resources/resource_item.h"

namespace cubefill {

// One open bundle and the number of cached assets that use it (as their bundle or a dependency).
class AssetBundleItem {
  public:
    engine::Ref<engine::AssetBundle> assetBundle;
    int RefCount = 0;

    void Reset() {
        assetBundle.Reset();
        RefCount = 0;
    }
};

// The bundle catalogue: maps every asset key's CRC to its row (bundle, asset name, dependencies), read
// once at start-up (each row is built when first looked up), and opens bundles on demand for the resource
// cache, closing each when no cached asset uses it any more. Bundles are opened from the read-only data
// folder.
class AssetBundleManager : public Singleton<AssetBundleManager> {
  public:
    AssetBundleManager();

    // Reads the catalogue; true when every row was taken.
    bool LoadAssetBundleConfig();
    // The row of a key with its bundle and dependencies opened (one reference on each), or null.
    ResourceItem* LoadResourceAssetBundle(uint32_t crc);
    ResourceItem* FindResourcesItem(uint32_t crc);
    // Gives back the bundle references LoadResourceAssetBundle took for the row.
    void ReleaseAsset(ResourceItem* item);

    const std::string& ABRootPath() const { return m_ABRootPath; }
    size_t CatalogueSize() const { return m_Catalogue.Size(); }
    // The record of an open (or failed) bundle by file name, or null.
    const AssetBundleItem* FindAssetBundleItem(const std::string& name) const;

    // Tests run in one process: closes every bundle this manager opened (the catalogue bundle too), drops
    // the catalogue and reads the data folder again. Reset ResourceManager first: it holds catalogue rows.
    void ResetForTesting();

  private:
    engine::AssetBundle* LoadAssetBundle(const std::string& name);
    void UnLoadAssetBundle(const std::string& name);

    std::string m_ABRootPath;
    const std::string m_ABConfigABName = "assetbundleconfig";
    // Rows become items on their first lookup (see BundleCatalogue).
    BundleCatalogue m_Catalogue;
    std::unordered_map<uint32_t, AssetBundleItem*> m_AssetBundleItemDic;
    ClassObjectPool<AssetBundleItem>* m_AssetBundleItemPool = nullptr;
    engine::Ref<engine::AssetBundle> m_ConfigBundle;
};

}  // namespace cubefill
