// Cost of the tween phase, and allocations per frame and per tween created once the capacity is set.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "alloc_counter.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tweens.h"

namespace {

using engine::Node;
using engine::Tweens;

// Shared set-up: a world on a simulated clock of 60 frames a second with 400 plain nodes. Members
// are constructed before the constructor body runs, so the world is usable there although it is
// declared below.
struct Scene {
    Scene() {
        engine::Log::SetConsoleEnabled(false);
        world.GetClock().UseSimulatedTime(1.0 / 60);
        // Matches the largest loads below: 400 tweens, and 50 sequences of 8.
        Tweens::SetCapacity(400, 50);
        for (int i = 0; i < 400; ++i) nodes.push_back(world.CreateNode("n" + std::to_string(i)));
    }
    engine::World world;
    std::vector<Node*> nodes;
};

// Call it after the timed loop, with a count taken just before that loop. 50 allocations over
// 1,000 iterations are reported as 0.05.
void ReportAllocations(benchmark::State& state, long before) {
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(g_allocations.load() - before) /
                                                       static_cast<double>(state.iterations()));
}

// The game's capacity: 400 running world-position tweens advanced one frame.
void BM_Advance400Moves(benchmark::State& state) {
    Scene scene;
    // Endless loops keep all 400 tweens running however many frames the benchmark takes.
    for (size_t i = 0; i < scene.nodes.size(); ++i)
        Tweens::Move(scene.nodes[i], glm::vec3(static_cast<float>(i), 1, 2), 1)
            .SetLoops(-1, engine::LoopType::Yoyo);
    scene.world.Step();  // the first phase takes the start values
    // Taken after creation and the first step, so that set-up allocations are not counted.
    const long before = g_allocations.load();
    for (auto _ : state) scene.world.Step();
    ReportAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_Advance400Moves);

// The same under parents, where world values go through the parent's inverse transform.
void BM_Advance400ParentedMixed(benchmark::State& state) {
    Scene scene;
    Node* parent = scene.world.CreateNode("parent");
    parent->SetLocalEulerAngles({0, 30, 0});
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        Node* n = scene.nodes[i];
        n->SetParent(parent);
        // Splits the 400 nodes evenly, 100 to each kind of tween, all of them endless.
        switch (i % 4) {
            case 0:
                Tweens::Move(n, {1, 2, 3}, 1).SetLoops(-1, engine::LoopType::Yoyo);
                break;
            case 1:
                Tweens::Rotate(n, {0, 90, 0}, 1).SetLoops(-1, engine::LoopType::Yoyo);
                break;
            case 2:
                Tweens::ShakeRotation(n, 1, {0, 25, 0}).SetLoops(-1);
                break;
            default:
                Tweens::Scale(n, 1.2f, 1).SetLoops(-1, engine::LoopType::Yoyo);
                break;
        }
    }
    scene.world.Step();
    const long before = g_allocations.load();
    for (auto _ : state) scene.world.Step();
    ReportAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_Advance400ParentedMixed);

// 50 endless sequences of 8 scale tweens each (400 inner tweens).
void BM_Advance50Sequences(benchmark::State& state) {
    Scene scene;
    for (int s = 0; s < 50; ++s) {
        engine::SequenceHandle seq = Tweens::Sequence();
        // The index s * 8 + k gives every inner tween its own node, from 0 up to 49 * 8 + 7 = 399.
        // Even steps scale to 1.25 and odd ones to 1.
        for (int k = 0; k < 8; ++k)
            seq.Append(
                Tweens::Scale(scene.nodes[static_cast<size_t>(s * 8 + k)], k % 2 ? 1.0f : 1.25f, 0.1f));
        seq.SetLoops(-1);
    }
    scene.world.Step();
    const long before = g_allocations.load();
    for (auto _ : state) scene.world.Step();
    ReportAllocations(state, before);
    // Items are the inner tweens, not the sequences.
    state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_Advance50Sequences);

// Creating 400 tweens (no completion callbacks) within the set capacity, then killing them.
void BM_Create400WithinCapacity(benchmark::State& state) {
    Scene scene;
    // The Scene has already set the capacity, so what that allocates stays out of the count.
    const long before = g_allocations.load();
    for (auto _ : state) {
        for (Node* n : scene.nodes)
            benchmark::DoNotOptimize(Tweens::MoveY(n, 3, 0.5f).SetEase(engine::Ease::OutBack));
        // Without this, each pass would add 400 more tweens on top of the last and outgrow the
        // capacity. It is inside the timed loop, so the result covers killing as well as creating;
        // the world is never stepped here.
        Tweens::KillAll();
    }
    ReportAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_Create400WithinCapacity);

}  // namespace

BENCHMARK_MAIN();
