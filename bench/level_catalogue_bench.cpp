// LevelManager.GetMapData across a group switch, on the shipped data: every map of the new group is
// parsed (their text assets stay cached, as in the game). And the level catalogue itself at 64, 1,000
// and 10,000 levels: reading it at start-up (decoding the record and building its lookups) and the
// lookups a level start makes.
#include <benchmark/benchmark.h>

#include <span>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "engine/scene/world.h"
#include "leveldata/level_id_data.h"
#include "leveldata/level_manager.h"
#include "resources/binary_serialize_option.h"
#include "resources/framework_boot.h"

using namespace cubefill;

namespace {

class Root : public engine::Component {};

// The framework starts once per process: the benchmark library calls each benchmark several times.
LevelManager* Levels() {
    static engine::World* world = nullptr;
    static LevelManager* levels = nullptr;
    if (!world) {
        engine::Log::SetConsoleEnabled(false);
        world = new engine::World();
        engine::Paths::SetDataFolder(CUBEFILL_DATA_DIR);
        auto* root = world->CreateNode("GameRoot")->AddComponent<Root>();
        if (InitResourceFramework(root)) {
            levels = root->GetNode()->AddComponent<LevelManager>();
            levels->Init();
        }
    }
    return levels;
}

void BM_GetMapDataGroupSwitch(benchmark::State& state) {
    LevelManager* levels = Levels();
    if (!levels) {
        state.SkipWithError("no game data; build the content first");
        return;
    }
    // The first level of the second group.
    int other = 1;
    while (other < levels->LevelCount()) {
        levels->GetMapData(other);
        if (levels->index != 0) break;
        ++other;
    }
    bool first = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&levels->GetMapData(first ? 1 : other));
        first = !first;
    }
    state.counters["maps_per_group"] = static_cast<double>(levels->mapDatas.size());
}
BENCHMARK(BM_GetMapDataGroupSwitch)->Unit(benchmark::kMillisecond);

void BM_GetMapDataSameGroup(benchmark::State& state) {
    LevelManager* levels = Levels();
    if (!levels) {
        state.SkipWithError("no game data; build the content first");
        return;
    }
    levels->GetMapData(1);
    for (auto _ : state) benchmark::DoNotOptimize(&levels->GetMapData(2));
}
BENCHMARK(BM_GetMapDataSameGroup);

// A catalogue of n levels in groups of 16, named like the shipped ones.
LevelIdData Catalogue(int n) {
    LevelIdData data;
    for (int i = 0; i < n; ++i) {
        const std::string key = "level_" + std::to_string(i);
        data.AllLevelIdList.push_back({i, i, key});
        data.AllLevelIdDetailsList.push_back(
            {key, "Level " + std::to_string(i + 1), key + ".txt", key + "_prefab", key, key + "_pic"});
        data.AllLevelGroupList.push_back({key, i / 16});
    }
    return data;
}

void BM_CatalogueRead(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    const std::string bytes = BinarySerializeOption::ToBinary(Catalogue(static_cast<int>(state.range(0))));
    const std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    for (auto _ : state) {
        std::string error;
        std::unique_ptr<LevelIdData> record = BinarySerializeOption::FromBinary<LevelIdData>(view, &error);
        if (!record) {
            state.SkipWithError(error.c_str());
            return;
        }
        record->Init();
        benchmark::DoNotOptimize(record.get());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_CatalogueRead)->ArgName("levels")->Arg(64)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// What a level start asks of the catalogue: its row, its names and its group's names.
void BM_CatalogueLookups(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    const int n = static_cast<int>(state.range(0));
    LevelIdData data = Catalogue(n);
    data.Init();
    int id = 0;
    for (auto _ : state) {
        id = (id + 7919) % n;
        const LevelIDBase& row = data.FindLevelIdById(id);
        const LevelIDDetailsBase& details = data.FindLevelIdDetailsByName(row.CnName);
        int group = 0;
        benchmark::DoNotOptimize(&data.FindCurrNames(details.CnName, group));
    }
}
BENCHMARK(BM_CatalogueLookups)->ArgName("levels")->Arg(64)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
