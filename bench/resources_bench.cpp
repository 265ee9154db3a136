// Object pools and the resource cache on the paths a board build takes: a pooled cube handed out and
// given back, filling a pool of 1,000 cubes, and a cached synchronous load with 64, 1,000 and 10,000
// assets in the cache.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "engine/assets/asset_bundle.h"
#include "engine/core/log.h"
#include "engine/engine_components.h"
#include "engine/physics/box_collider.h"
#include "engine/platform/paths.h"
#include "engine/scene/world.h"
#include "engine/templates/node_template.h"
#include "resources/asset_bundle_config.h"
#include "resources/asset_bundle_manager.h"
#include "resources/binary_serialize_option.h"
#include "resources/crc32.h"
#include "resources/object_manager.h"
#include "resources/offline_data.h"
#include "resources/resource_manager.h"

using namespace cubefill;

namespace {

// The table key and AssetName of the cube carry no extension, while its zip entry is written as
// this string plus ".prefab". The text asset uses kText unchanged for all three.
constexpr const char* kCube = "Assets_puzzle/Prefabs/Base/fang";
constexpr const char* kText = "AssetsPackages/Data/Json/MaterialData.json";

class Host : public engine::Component {};

// Packs name-to-bytes pairs into a zip at the given path, replacing an existing file. A failure to
// open or to finish the archive aborts the process, since a benchmark on a half-written bundle
// would mean nothing.
void WriteZip(const std::string& path, const std::map<std::string, std::string>& entries) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) std::abort();
    for (const auto& [name, bytes] : entries)
        zip_file_add(zip, name.c_str(), zip_source_buffer(zip, bytes.data(), bytes.size(), 0),
                     ZIP_FL_OVERWRITE);
    // libzip reads the source buffers here, not when they are added. The 0 passed to
    // zip_source_buffer means that it does not free them either, so the map must stay alive and
    // unchanged until this returns.
    if (zip_close(zip) != 0) std::abort();
}

// Builds one table row. The Crc is taken from the key with the same function that the cache-hit
// benchmark uses to give a reference back, and "bench" is the name of the zip that the constructor
// writes.
ABBase Row(const std::string& key, const std::string& assetName) {
    ABBase row;
    row.Path = key;
    row.Crc = CRC32::GetCRC32(key);
    row.ABName = "bench";
    row.AssetName = assetName;
    return row;
}

// A world with the framework started on a data folder holding a cube template and a text asset.
std::string CachedText(int i) {
    return "AssetsPackages/Data/Json/cached_" + std::to_string(i) + ".json";
}

// Order matters in the constructor: the data folder is set and components are registered first,
// then both archives are written, and only then are the config loaded and the managers started.
struct Framework {
    engine::World world;
    std::string dir;

    // extraTexts: more text assets in the bundle (CachedText(0..n-1)), for a cache of that size.
    explicit Framework(int extraTexts = 0) {
        engine::Log::SetConsoleEnabled(false);
        world.GetClock().UseSimulatedTime();
        // The process id keeps two runs at the same time apart. Within one process the same folder
        // is used again by each Framework, after the previous one has removed it.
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
        std::map<std::string, std::string> entries{
            {std::string(kCube) + ".prefab", engine::NodeTemplate::Capture(cube).dump()},
            {kText, "{\"materials\": []}"}};
        AssetBundleConfig config;
        config.ABList = {Row(kCube, kCube), Row(kText, kText)};
        // Each extra text gets both a zip entry and a table row under the same name, so an
        // argument of 64 gives 66 rows in all.
        for (int i = 0; i < extraTexts; ++i) {
            entries[CachedText(i)] = "{\"n\": " + std::to_string(i) + "}";
            config.ABList.push_back(Row(CachedText(i), CachedText(i)));
        }
        WriteZip(dir + "/bench", entries);
        // The captured template is already text in the entries map, so the source node is no
        // longer needed.
        cube->Destroy();
        WriteZip(dir + "/assetbundleconfig",
                 {{"assetbundleconfig.bytes", BinarySerializeOption::ToBinary(config)}});

        engine::Node* pool = world.CreateNode("ObjectPool");
        engine::Node* scene = world.CreateNode("SceneTrs", pool);
        engine::Node* recycle = world.CreateNode("RecyclePoolTrs", pool);
        // The recycle node is switched off before the object manager receives it.
        recycle->SetActive(false);
        AssetBundleManager::Instance()->LoadAssetBundleConfig();
        ObjectManager::Instance()->Init(recycle, scene);
        ResourceManager::Instance()->Init(world.CreateNode("GameRoot")->AddComponent<Host>());
    }
    // The managers are reached through Instance() and outlive this object, so they are reset for
    // the next Framework. The body runs before the world member is destroyed, and bundles are
    // unloaded before their folder is deleted.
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
        // Giving the node back in the same pass lets the single preloaded cube serve the next one.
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
        // Emptying the pool and freeing its nodes happen with the timer stopped, so the reported
        // time is that of PreloadNode.
        state.PauseTiming();
        objects->ClearCache();
        fw.world.Step();  // frees the destroyed nodes
        state.ResumeTiming();
    }
    // Items are cubes, so 5 iterations count as 5,000.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PreloadThousandCubes)->Unit(benchmark::kMillisecond);

void BM_LoadResourceCacheHit(benchmark::State& state) {
    const int cached = static_cast<int>(state.range(0));
    Framework fw(cached);
    ResourceManager* resources = ResourceManager::Instance();
    // These loads fill the cache and their references are kept, so the decrease in the timed loop
    // gives back only the reference taken just before it.
    for (int i = 0; i < cached; ++i)
        if (!resources->LoadResource<engine::TextAsset>(CachedText(i))) {
            state.SkipWithError("a cached asset did not load");
            return;
        }
    // Picks a key from the middle of the set: cached_32 for 64 assets.
    const std::string path = CachedText(cached / 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(resources->LoadResource<engine::TextAsset>(path));
        resources->DecreaseResourceRef(CRC32::GetCRC32(path));
    }
}
BENCHMARK(BM_LoadResourceCacheHit)->ArgName("cached")->Arg(64)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
