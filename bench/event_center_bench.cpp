/*
 * Times sending one int to 1 and then 10 listeners under a single event name. A delivery to one
 * listener counts as one item, so the two item rates compare directly.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "core/event_center.h"

using namespace cubefill;

namespace {

struct WaveCounter {
    long long sum = 0;
    void UpdateLevelPrg(int index) { sum += index; }
};

void BM_BroadcastOneInt(benchmark::State& state) {
    EventCenter::ClearForTesting();
    std::vector<WaveCounter> listeners(static_cast<std::size_t>(state.range(0)));
    for (auto& listener : listeners) {
        EventCenter::AddListener("UpdateLevelPrg", CallBack(&listener, &WaveCounter::UpdateLevelPrg));
    }
    int index = 0;
    for (auto _ : state) {
        EventCenter::Broadcast("UpdateLevelPrg", index++);
    }
    for (auto& listener : listeners) benchmark::DoNotOptimize(listener.sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Must run while the vector lives: the callbacks were built from its elements' addresses.
    EventCenter::ClearForTesting();
}
BENCHMARK(BM_BroadcastOneInt)->Arg(1)->Arg(10);

}  // namespace

BENCHMARK_MAIN();
