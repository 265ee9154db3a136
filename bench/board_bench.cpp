// The board on the built data while playing: one logic frame while a block is dragged over a 21 x 21
// level, and one without a drag; allocations per frame are counted. Building the board is measured by
// board_build_bench.

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "bench_game.h"
#include "board/block_item.h"
#include "input/touch_manager.h"

using namespace cubefill;

namespace {

constexpr int kLevel21 = 59;  // "sun", 21 x 21

// The game on a 21 x 21 level with its first wave in the tray.
struct Game : BenchGame {
    Game() : BenchGame("cubefill-board-bench", kLevel21) { StartLevel(); }
};

// One logic frame of the headless world with a block dragged over a 21 x 21 board: the pointer moves,
// the touch manager steps the block, the block checks the cells under its cubes.
void BM_DragFrame21(benchmark::State& state) {
    Game g;
    MapManager* board = g.Board();
    if (!board || board->CurrentBlockItems.empty()) {
        state.SkipWithError("no wave in the tray");
        return;
    }
    BlockItem* item = board->CurrentBlockItems.front();
    engine::InputState& input = g.world.GetInput();
    input.QueuePointerDown(g.ScreenOf(item->GetNode()->Position()));
    g.world.RunFrames(1);
    if (TouchManager::Instance()->mDragTransform != item) {
        state.SkipWithError("the press did not pick the block");
        return;
    }
    // Back and forth across the picture, a cell or so a frame.
    const glm::vec2 a = g.ScreenOf(board->CellPosition(Point(3, 3), 0.0f));
    const glm::vec2 b = g.ScreenOf(board->CellPosition(Point(17, 17), 0.0f));
    for (int i = 0; i < 120; ++i) {  // settle: the first visits of cells take their marks from the pools
        input.QueuePointerMove(i % 60 < 30 ? a : b);
        g.world.Step();
    }
    long frame = 0;
    const long before = g_allocations.load();
    for (auto _ : state) {
        const float t = static_cast<float>(frame % 60) / 30.0f;
        input.QueuePointerMove(t < 1.0f ? a + (b - a) * t : b + (a - b) * (t - 1.0f));
        g.world.Step();
        ++frame;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["dragging"] = TouchManager::Instance()->mDragTransform == item ? 1 : 0;
    input.QueuePointerUp(b);
    g.world.Step();
}
BENCHMARK(BM_DragFrame21)->Unit(benchmark::kMicrosecond);

// The same world and wave without a drag: what the rest of the game costs and allocates per frame.
void BM_IdleFrame21(benchmark::State& state) {
    Game g;
    if (!g.Board()) {
        state.SkipWithError("the game did not start on the built data");
        return;
    }
    g.world.RunFrames(120);
    const long before = g_allocations.load();
    for (auto _ : state) g.world.Step();
    state.counters["allocs/frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleFrame21)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
