/*
 * Opens bundles on demand and shares each one between the assets that need it, counting references
 * per bundle under the CRC of its name. LoadAssetBundleConfig has to fill the catalogue first,
 * because the other lookups by asset key read rows from it. LoadResourceAssetBundle and
 * ReleaseAsset then form a pair: one takes a reference on the row's bundle and each dependency,
 * the other gives the same ones back. The catalogue's own bundle is held apart from that counting.
 */
#include "resources/asset_bundle_manager.h"

#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "resources/asset_bundle_config.h"
#include "resources/crc32.h"
#include "resources/object_manager.h"

namespace cubefill {

AssetBundleManager::AssetBundleManager()
    : m_ABRootPath(engine::Paths::DataFolder()),
      m_AssetBundleItemPool(ObjectManager::Instance()->GetOrCreateClassPool<AssetBundleItem>(1024)) {}

bool AssetBundleManager::LoadAssetBundleConfig() {
    engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(m_ABRootPath, m_ABConfigABName);
    // Kept even when the steps below fail, so UnLoadAssetBundle can recognise this bundle and
    // ResetForTesting can close it.
    m_ConfigBundle = bundle;
    engine::TextAsset* text = nullptr;
    if (bundle) {
        // Text assets keep their extension in their names; the compiler writes "assetbundleconfig.bytes".
        const std::string withExtension = m_ABConfigABName + ".bytes";
        if (bundle->Contains(withExtension))
            text = bundle->LoadAsset<engine::TextAsset>(withExtension);
        else if (bundle->Contains(m_ABConfigABName))
            text = bundle->LoadAsset<engine::TextAsset>(m_ABConfigABName);
    }
    // Covers both a bundle that did not open and one that holds neither name.
    if (!text) {
        engine::Log::Error("AssetBundleConfig is no exist!");
        return false;
    }
    std::string error;
    ABBase duplicate;
    switch (m_Catalogue.Add(*text, &error, &duplicate)) {
        case BundleCatalogue::AddResult::Added:
            return true;
        case BundleCatalogue::AddResult::Broken:
            engine::Log::Error("AssetBundleConfig is broken: " + error);
            return false;
        case BundleCatalogue::AddResult::Duplicate:
            engine::Log::Error("重复的Crc: 资源名" + duplicate.AssetName + " 包名:" + duplicate.ABName);
            return false;
    }
    return false;
}

ResourceItem* AssetBundleManager::LoadResourceAssetBundle(uint32_t crc) {
    ResourceItem* item = m_Catalogue.Find(crc);
    if (!item) {
        engine::Log::Error("LoadResourceAssetBundle Error: can not find crc: " + std::to_string(crc) +
                           " in AssetBundleConfig");
        return nullptr;
    }
    // A bundle that fails to open leaves null here, yet the row is still returned and its
    // references are counted, so it needs a matching ReleaseAsset all the same.
    item->m_AssetBundle = LoadAssetBundle(item->m_ABName);
    for (const std::string& dependency : item->m_DependAssetBundle) LoadAssetBundle(dependency);
    return item;
}

ResourceItem* AssetBundleManager::FindResourcesItem(uint32_t crc) {
    return m_Catalogue.Find(crc);
}

void AssetBundleManager::ReleaseAsset(ResourceItem* item) {
    if (!item) return;
    for (const std::string& dependency : item->m_DependAssetBundle) UnLoadAssetBundle(dependency);
    UnLoadAssetBundle(item->m_ABName);
}

engine::AssetBundle* AssetBundleManager::LoadAssetBundle(const std::string& name) {
    const uint32_t crc = CRC32::GetCRC32(name);
    // A recorded bundle is only counted again. For a name whose open failed earlier this returns
    // null without touching the disk.
    if (auto it = m_AssetBundleItemDic.find(crc); it != m_AssetBundleItemDic.end()) {
        ++it->second->RefCount;
        return it->second->assetBundle.Get();
    }
    engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(m_ABRootPath, name);
    if (!bundle) engine::Log::Error("Load AssetBundle Error, path:" + m_ABRootPath + "/" + name);
    // Recorded even when bundle is null, which is what stops later calls from retrying the open.
    AssetBundleItem* record = m_AssetBundleItemPool->Spawn(true);
    record->assetBundle = bundle;
    record->RefCount = 1;
    m_AssetBundleItemDic.emplace(crc, record);
    return bundle;
}

void AssetBundleManager::UnLoadAssetBundle(const std::string& name) {
    const uint32_t crc = CRC32::GetCRC32(name);
    auto it = m_AssetBundleItemDic.find(crc);
    // A name with no record is ignored.
    if (it == m_AssetBundleItemDic.end()) return;
    AssetBundleItem* record = it->second;
    --record->RefCount;
    // A bundle that failed to open stays recorded, so it is not retried.
    if (record->RefCount > 0 || !record->assetBundle) return;
    // The catalogue's rows are read from its bundle's text: that bundle stays open.
    if (record->assetBundle.Get() != m_ConfigBundle.Get()) record->assetBundle->Unload(true);
    // Cleared before recycling so the pooled record keeps no reference to the bundle. The map
    // entry must go too, since the pool may hand the same record out for another name.
    record->Reset();
    m_AssetBundleItemPool->Recycle(record);
    m_AssetBundleItemDic.erase(it);
}

const AssetBundleItem* AssetBundleManager::FindAssetBundleItem(const std::string& name) const {
    auto it = m_AssetBundleItemDic.find(CRC32::GetCRC32(name));
    return it == m_AssetBundleItemDic.end() ? nullptr : it->second;
}

void AssetBundleManager::ResetForTesting() {
    // Ignores the counts and also drops records of failed opens, so those names are tried again
    // afterwards.
    for (auto& [crc, record] : m_AssetBundleItemDic) {
        if (engine::AssetBundle* bundle = record->assetBundle.Get()) bundle->Unload(true);
        record->Reset();
        m_AssetBundleItemPool->Recycle(record);
    }
    m_AssetBundleItemDic.clear();
    if (engine::AssetBundle* bundle = m_ConfigBundle.Get()) bundle->Unload(true);
    m_ConfigBundle.Reset();
    m_Catalogue.Clear();
    m_ABRootPath = engine::Paths::DataFolder();
}

}  // namespace cubefill
