// Object pools and the resource cache on the paths a board build takes: a pooled cube handed out and
// given back, filling a pool of 1,000 cubes, and a cached synchronous load.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/engine_components.h"
#include "engine/assets/node_template.h"
#include "engine/core/log.h"
#include "engine/physics/box_collider.h"
#include "engine/platform/paths.h"
#include "engine/scene/world.h"
#include "resources/asset_bundle_config.h"
#include "resources/asset_bundle_manager.h"
#include "resources/binary_serialize_option.h"
#include "resources/crc32.h"
#include "resources/object_manager.h"
#include "resources/offline_data.h"
#include "resources/resource_manager.h"

namespace {

constexpr const char* kCube = "Assets_puzzle/Prefabs/Base/fang";
constexpr const char* kText = "AssetsPackages/Data/Json/MaterialData.json";

class Host : public engine::Component {};

void WriteZip(const std::string& path, const std::map<std::string, std::string>& entries) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) std::abort();
    for (const auto& [name, bytes] : entries)
        zip_file_add(zip, name.c_str(), zip_source_buffer(zip, bytes.data(), bytes.size(), 0),
                     ZIP_FL_OVERWRITE);
    if (zip_close(zip) != 0) std::abort();
}

ABBase Row(const std::string& key, const std::string& assetName) {
    ABBase row;
    row.Path = key;
    row.Crc = CRC32::GetCRC32(key);
    row.ABName = "bench";
    row.AssetName = assetName;
    return row;
}

// A world with the framework started on a data folder holding a cube template and a text asset.
struct Framework {
    engine::World world;
    std::string dir;

    Framework() {
        engine::Log::SetConsoleEnabled(false);
        world.GetClock().UseSimulatedTime();
        dir = (std::filesystem::temp_directory_path() / ("cubefill-resbench-" + std::to_string(::getpid())))
                  .string();
        std::filesystem::create_directories(dir);
        engine::Paths::SetDataFolder(dir);
        RegisterOfflineDataComponents();
        engine::RegisterEngineComponents();

        engine::Node* cube = world.CreateNode("fang");
        cube->AddComponent<engine::BoxCollider>();
        world.CreateNode("Cylinder", cube);
        cube->AddComponent<OfflineData>()->BindData();
        WriteZip(dir + "/bench",
                 {{std::string(kCube) + ".prefab", engine::NodeTemplate::Capture(cube).dump()},
                  {kText, "{\"materials\": []}"}});
        cube->Destroy();
        AssetBundleConfig config;
        config.ABList = {Row(kCube, kCube), Row(kText, kText)};
        WriteZip(dir + "/assetbundleconfig",
                 {{"assetbundleconfig.bytes", BinarySerializeOption::ToBinary(config)}});

        engine::Node* pool = world.CreateNode("ObjectPool");
        engine::Node* scene = world.CreateNode("SceneTrs", pool);
        engine::Node* recycle = world.CreateNode("RecyclePoolTrs", pool);
        recycle->SetActive(false);
        AssetBundleManager::Instance()->LoadAssetBundleConfig();
        ObjectManager::Instance()->Init(recycle, scene);
        ResourceManager::Instance()->Init(world.CreateNode("GameRoot")->AddComponent<Host>());
    }
    ~Framework() {
        ObjectManager::Instance()->ResetForTesting();
        ResourceManager::Instance()->ResetForTesting();
        AssetBundleManager::Instance()->ResetForTesting();
        engine::AssetBundle::UnloadAll(true);
        std::filesystem::remove_all(dir);
    }
};

void BM_InstantiateAndReleasePooledCube(benchmark::State& state) {
    Framework fw;
    ObjectManager* objects = ObjectManager::Instance();
    objects->PreloadNode(kCube, 1, false);
    for (auto _ : state) {
        engine::Node* node = objects->InstantiateObject(kCube);
        benchmark::DoNotOptimize(node);
        objects->ReleaseResource(node);
    }
}
BENCHMARK(BM_InstantiateAndReleasePooledCube);

void BM_PreloadThousandCubes(benchmark::State& state) {
    Framework fw;
    ObjectManager* objects = ObjectManager::Instance();
    objects->PreloadNode(kCube, 1, true);  // the template is loaded; what is measured is the nodes
    for (auto _ : state) {
        objects->PreloadNode(kCube, 1000, true);
        state.PauseTiming();
        objects->ClearCache();
        fw.world.Step();  // frees the destroyed nodes
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PreloadThousandCubes)->Unit(benchmark::kMillisecond);

void BM_LoadResourceCacheHit(benchmark::State& state) {
    Framework fw;
    ResourceManager* resources = ResourceManager::Instance();
    const std::string path = kText;
    resources->LoadResource<engine::TextAsset>(path);
    for (auto _ : state) {
        benchmark::DoNotOptimize(resources->LoadResource<engine::TextAsset>(path));
        resources->DecreaseResourceRef(CRC32::GetCRC32(path));
    }
}
BENCHMARK(BM_LoadResourceCacheHit);

}  // namespace

BENCHMARK_MAIN();
