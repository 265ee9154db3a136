/*
 * Times reading a map from JSON, checked and unchecked, writing it back, and cutting a picture
 * into blocks, all on one generated map. The two readers share a text built on first use; the
 * writer and the cutter build the map before their timed loops.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "leveldata/map_data.h"
#include "leveldata/shape_block_creator.h"

using namespace cubefill;

namespace {

// A full 21 x 21 picture in six colours, cut into blocks of 3 to 5 cells, with two listed waves: the
// largest map the board takes.
MapData LargestMap() {
    MapData m;
    m.OrginPoint = "(1500, 0, -2500)";
    m.Offset = "(0, 0, 500)";
    m.Width = MapData::BOARDSIZE;
    m.Height = MapData::BOARDSIZE;
    m.MaterialName = {"ZS_huangse", "ZS_lanse", "ZS_hongse", "ZS_lvse", "ZS_zise", "ZS_baise"};
    for (int x = 0; x < m.Width; ++x) {
        // Values run 1 to 6 in patches 4 wide and 3 high: x = 20, y = 20 gives 1 + (5 + 6) % 6 =
        // 6.
        for (int y = 0; y < m.Height; ++y) m.Table.push_back(1 + (x / 4 + y / 3) % 6);
    }
    m.AllblockData = {ShapeBlockCreator::GetBlock(m, 3, 5, 1u)};
    auto& blocks = m.AllblockData[0];
    // Needs at least six blocks; 441 cells at no more than 5 each give at least 89.
    m.WaveDatas = {{{blocks[0], blocks[1], blocks[2]}, {blocks[3], blocks[4], blocks[5]}}};
    m.Count = static_cast<int>(blocks.size());
    return m;
}

const std::string& LargestMapText() {
    static const std::string text = LargestMap().ToJson();
    return text;
}

void BM_FromJson21x21(benchmark::State& state) {
    const std::string& text = LargestMapText();
    for (auto _ : state) {
        MapData m = MapData::FromJson(text);
        benchmark::DoNotOptimize(m.Table.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    // Parsed once more outside the timed loop, just to count the blocks.
    state.counters["blocks"] = static_cast<double>(MapData::FromJson(text).AllblockData[0].size());
}
BENCHMARK(BM_FromJson21x21)->Unit(benchmark::kMicrosecond);

void BM_FromJsonUnchecked21x21(benchmark::State& state) {
    const std::string& text = LargestMapText();
    for (auto _ : state) {
        MapData m = MapData::FromJsonUnchecked(text);
        benchmark::DoNotOptimize(m.Table.data());
    }
}
BENCHMARK(BM_FromJsonUnchecked21x21)->Unit(benchmark::kMicrosecond);

void BM_ToJson21x21(benchmark::State& state) {
    const MapData m = LargestMap();
    for (auto _ : state) {
        std::string text = m.ToJson();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ToJson21x21)->Unit(benchmark::kMicrosecond);

void BM_GetBlock21x21(benchmark::State& state) {
    const MapData m = LargestMap();
    uint32_t seed = 0;
    for (auto _ : state) {
        // A new seed each pass spreads the timing over many cuts instead of repeating one.
        auto blocks = ShapeBlockCreator::GetBlock(m, 3, 5, seed++);
        benchmark::DoNotOptimize(blocks.data());
    }
}
BENCHMARK(BM_GetBlock21x21)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
