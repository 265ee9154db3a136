// LevelManager.GetMapData across a group switch, on the shipped data: every map of the new group is
// parsed (their text assets stay cached, as in the game).
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "engine/scene/world.h"
#include "leveldata/level_manager.h"
#include "resources/framework_boot.h"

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

}  // namespace

BENCHMARK_MAIN();
