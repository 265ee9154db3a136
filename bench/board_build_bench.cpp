// Building the board of a level, by size: ClearMapNode + CreateMap of a 5 x 5, a 13 x 13 and a 21 x 21
// shipped level (the nearest in size where none is exactly that) with warm pools, on the game started
// headless on the built data; template instantiations and allocations are counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

#include "alloc_counter.h"
#include "bench_game.h"
#include "leveldata/level_manager.h"
#include "leveldata/level_model.h"
#include "resources/object_manager.h"

using namespace cubefill;

namespace {

// The started game and the shipped level nearest in size (the larger side) to `size`; of those, the
// fullest.
struct Game : BenchGame {
    explicit Game(int size) : BenchGame("cubefill-board-build-bench") {
        LevelManager* levels = LevelManager::Instance();
        if (!game || !levels) return;
        int best = 1, bestGap = 1 << 30, bestArea = 0;
        for (int id = 1; id <= levels->LevelCount(); ++id) {
            LevelModel probe;
            probe.Init(id);
            const int gap = std::abs(std::max(probe.Width(), probe.Height()) - size);
            const int area = probe.Width() * probe.Height();
            if (gap < bestGap || (gap == bestGap && area > bestArea)) {
                best = id;
                bestGap = gap;
                bestArea = area;
                width = probe.Width();
                height = probe.Height();
                map = probe.MapData();
            }
        }
        level = best;
    }

    MapData map;
    int level = 0, width = 0, height = 0;
};

// Once the pools are warm no template is instantiated.
void BM_BuildBoard(benchmark::State& state) {
    Game g(static_cast<int>(state.range(0)));
    MapManager* board = g.Board();
    if (!board || g.level == 0) {
        state.SkipWithError("the game did not start on the built data");
        return;
    }
    board->ClearMapNode();
    board->CreateMap(g.map);  // warms the pools beyond the start-up preload
    g.world.RunFrames(1);
    const size_t created = ObjectManager::Instance()->CreatedCount();
    const long before = g_allocations.load();
    for (auto _ : state) {
        board->ClearMapNode();
        board->CreateMap(g.map);
        state.PauseTiming();
        g.world.RunFrames(1);  // the fillers' task of this board runs
        state.ResumeTiming();
    }
    state.counters["level"] = g.level;
    state.counters["width"] = g.width;
    state.counters["height"] = g.height;
    state.counters["instantiations"] =
        static_cast<double>(ObjectManager::Instance()->CreatedCount() - created);
    state.counters["allocs/iter"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["nodes"] = static_cast<double>(board->blankParent->ChildCount() +
                                                  2 * board->floorDict.size() + board->FillerDict.size());
}
BENCHMARK(BM_BuildBoard)->ArgName("size")->Arg(5)->Arg(13)->Arg(21)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
