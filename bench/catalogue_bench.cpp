// Reading the bundle catalogue of a 10,000-level game (30,000 rows, as the content compiler writes it):
// decoding every row into items, as start-up once did, against indexing the stored rows and building an
// item on its first lookup; and the lookups themselves.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "alloc_counter.h"
#include "engine/assets/asset.h"
#include "resources/asset_bundle_config.h"
#include "resources/binary_serialize_option.h"
#include "resources/bundle_catalogue.h"
#include "resources/crc32.h"

namespace {

using namespace cubefill;

constexpr int kRows = 30000;

std::string Key(int i) {
    static const char* const kKinds[] = {"Assets/GameData/Maps/level_",
                                         "Assets/GameData/Prefabs/Showcase/model_",
                                         "Assets/GameData/UGUI/Thumbs/pic_"};
    static const char* const kExtensions[] = {".json", ".prefab", ".png"};
    return std::string(kKinds[i % 3]) + std::to_string(i / 3) + kExtensions[i % 3];
}

const std::string& StoredCatalogue() {
    static const std::string bytes = [] {
        AssetBundleConfig config;
        config.ABList.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            ABBase row;
            row.Path = Key(i);
            row.Crc = CRC32::GetCRC32(row.Path);
            row.ABName = i % 3 == 0 ? "maps" : i % 3 == 1 ? "showcase" : "thumbs";
            row.AssetName = row.Path;
            if (i % 3 == 1) row.ABDependance = {"materials", "shaders"};
            config.ABList.push_back(std::move(row));
        }
        return BinarySerializeOption::ToBinary(config);
    }();
    return bytes;
}

std::span<const uint8_t> Bytes() {
    const std::string& bytes = StoredCatalogue();
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// The catalogue as its bundle's text asset holds it.
const engine::TextAsset& StoredText() {
    static const engine::TextAsset text("assetbundleconfig.bytes", StoredCatalogue());
    return text;
}

void CountAllocations(benchmark::State& state, long before) {
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(g_allocations.load() - before) /
                                                       static_cast<double>(state.iterations()));
}

// Every row decoded and turned into an item in a hash map.
void BM_CatalogueDecodeEveryRow(benchmark::State& state) {
    Bytes();
    const long before = g_allocations.load();
    for (auto _ : state) {
        std::string error;
        auto config = BinarySerializeOption::FromBinary<AssetBundleConfig>(Bytes(), &error);
        std::unordered_map<uint32_t, std::unique_ptr<ResourceItem>> items;
        items.reserve(config->ABList.size());
        for (ABBase& row : config->ABList) {
            auto item = std::make_unique<ResourceItem>();
            item->m_Crc = row.Crc;
            item->m_AssetName = std::move(row.AssetName);
            item->m_ABName = std::move(row.ABName);
            item->m_DependAssetBundle = std::move(row.ABDependance);
            items.emplace(item->m_Crc, std::move(item));
        }
        benchmark::DoNotOptimize(items.size());
    }
    CountAllocations(state, before);
}
BENCHMARK(BM_CatalogueDecodeEveryRow)->Unit(benchmark::kMillisecond);

// What start-up does now: the whole record checked, the rows indexed, nothing built.
void BM_CatalogueIndexRows(benchmark::State& state) {
    StoredText();
    const long before = g_allocations.load();
    for (auto _ : state) {
        BundleCatalogue catalogue;
        std::string error;
        benchmark::DoNotOptimize(catalogue.Add(StoredText(), &error, nullptr));
        benchmark::DoNotOptimize(catalogue.Size());
    }
    CountAllocations(state, before);
}
BENCHMARK(BM_CatalogueIndexRows)->Unit(benchmark::kMillisecond);

// A lookup of a row already built (the resource cache's steady state), cycling over 1,000 keys.
void BM_CatalogueFindBuiltRow(benchmark::State& state) {
    BundleCatalogue catalogue;
    std::string error;
    catalogue.Add(StoredText(), &error, nullptr);
    std::vector<uint32_t> crcs;
    for (int i = 0; i < 1000; ++i) crcs.push_back(CRC32::GetCRC32(Key(i * 29 % kRows)));
    for (uint32_t crc : crcs) catalogue.Find(crc);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(catalogue.Find(crcs[next]));
        next = (next + 1) % crcs.size();
    }
}
BENCHMARK(BM_CatalogueFindBuiltRow);

// The first lookup of a row: decoding it from the stored bytes and building its item.
void BM_CatalogueFirstLookup(benchmark::State& state) {
    std::vector<uint32_t> crcs;
    for (int i = 0; i < 1000; ++i) crcs.push_back(CRC32::GetCRC32(Key(i * 29 % kRows)));
    for (auto _ : state) {
        state.PauseTiming();
        BundleCatalogue catalogue;
        std::string error;
        catalogue.Add(StoredText(), &error, nullptr);
        state.ResumeTiming();
        for (uint32_t crc : crcs) benchmark::DoNotOptimize(catalogue.Find(crc));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(crcs.size()));
}
BENCHMARK(BM_CatalogueFirstLookup)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
