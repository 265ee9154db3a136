/*
 * Builds a small but real game data folder for the resource tests and starts the managers on it.
 * Tests first collect assets in memory with AddAsset, then WriteData turns them into zip bundles
 * and a binary catalogue, and StartFramework loads that catalogue and starts the managers. Because
 * the managers are singletons, they are reset both before and after a test.
 */
#include "resource_fixture.h"

#include <zip.h>

#include <cstdlib>
#include <filesystem>

#include "engine/assets/asset_bundle.h"
#include "engine/platform/paths.h"
#include "resources/asset_bundle_manager.h"
#include "resources/binary_serialize_option.h"
#include "resources/config_manager.h"
#include "resources/crc32.h"
#include "resources/object_manager.h"
#include "resources/resource_manager.h"

using namespace cubefill;

void ResetResourceSingletons() {
    ObjectManager::Instance()->ResetForTesting();
    ResourceManager::Instance()->ResetForTesting();
    AssetBundleManager::Instance()->ResetForTesting();
    ConfigManager::Instance()->ResetForTesting();
    // Comes last, after the managers that work with these bundles have been reset.
    engine::AssetBundle::UnloadAll(true);
}

void ResourceFixture::SetUp() {
    engine::Log::SetConsoleEnabled(false);
    world.MakeCurrent();
    // Simulated time keeps frame-based tests independent of how fast the machine runs.
    world.GetClock().UseSimulatedTime();
    dataDir_ = scratch_.String();
    engine::Paths::SetDataFolder(dataDir_);
    ResetResourceSingletons();
    engine::Node* root = world.CreateNode("GameRoot");
    host = root->AddComponent<LoaderHost>();
    engine::Node* pool = world.CreateNode("ObjectPool");
    sceneNode = world.CreateNode("SceneTrs", pool);
    recyclePool = world.CreateNode("RecyclePoolTrs", pool);
    // Being inactive, this node switches off whatever is parked under it.
    recyclePool->SetActive(false);
}

void ResourceFixture::TearDown() {
    ResetResourceSingletons();
    engine::Paths::SetDataFolder("");
    engine::Log::SetConsoleEnabled(true);
}

void ResourceFixture::AddAsset(const std::string& key, const std::string& bundle, const std::string& content,
                               const std::string& entry) {
    const std::string entryPath = entry.empty() ? key : entry;
    // Adding the same entry twice replaces its content, yet a catalogue row is still appended each
    // time.
    bundles_[bundle][entryPath] = content;
    ABBase row;
    row.Path = key;
    row.Crc = CRC32::GetCRC32(key);
    row.ABName = bundle;
    // Templates lose their extension in the bundle; everything else is named by its entry path.
    row.AssetName = entryPath.ends_with(".prefab") ? entryPath.substr(0, entryPath.size() - 7) : entryPath;
    rows_.push_back(std::move(row));
}

void ResourceFixture::WriteZip(const std::string& path, const std::map<std::string, std::string>& entries) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr) << "zip_open " << path << " failed: " << error;
    for (const auto& [name, bytes] : entries) {
        // libzip neither copies nor frees these bytes and reads them in zip_close, so the map must
        // outlive this function's work.
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(zip), 0) << zip_strerror(zip);
}

void ResourceFixture::WriteData(bool withCatalogue) {
    for (auto& [bundle, entries] : bundles_) WriteZip(DataPath(bundle), entries);
    if (!withCatalogue) return;
    AssetBundleConfig config;
    // Rows are copied, so dependencies are filled in only for writing and rows_ stays as it was
    // collected.
    for (ABBase row : rows_) {
        if (auto it = deps_.find(row.ABName); it != deps_.end()) row.ABDependance = it->second;
        config.ABList.push_back(std::move(row));
    }
    for (const ABBase& row : extraRows_) config.ABList.push_back(row);
    WriteZip(DataPath("assetbundleconfig"),
             {{"assetbundleconfig.bytes", BinarySerializeOption::ToBinary(config)}});
}

void ResourceFixture::StartFramework() {
    // The files must exist before the catalogue is read. If reading it fails, the assertion
    // returns and neither manager below is started.
    WriteData();
    ASSERT_TRUE(AssetBundleManager::Instance()->LoadAssetBundleConfig());
    ObjectManager::Instance()->Init(recyclePool, sceneNode);
    ResourceManager::Instance()->Init(host);
}
