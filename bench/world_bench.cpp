// Frame cost of the engine's world and of the timer service.
#include <benchmark/benchmark.h>

#include "core/timer_scheduler.h"
#include "core/timer_sys.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"

using namespace cubefill;

namespace {

// Stands in for the parts a pooled cube carries (renderer, collider): no per-frame work.
class CubePart : public engine::Component {};

// A few live objects do something every frame.
class Spinner : public engine::Component {
  protected:
    void Update() override {
        GetNode()->SetLocalEulerAngles({0, static_cast<float>(GetWorld().GetClock().FrameCount()), 0});
    }
};

// 2,000 nodes: 1,800 parked under an inactive pool node, 200 live ones of which 20 update.
void BuildPooledScene(engine::World& world) {
    engine::Node* pool = world.CreateNode("RecyclePoolTrs");
    pool->SetActive(false);
    engine::Node* board = world.CreateNode("Board");
    for (int i = 0; i < 1800; ++i) {
        engine::Node* cube = world.CreateNode("fang", pool);
        cube->AddComponent<CubePart>();
        cube->AddComponent<CubePart>();
    }
    for (int i = 0; i < 198; ++i) {
        engine::Node* cube = world.CreateNode("fang", board);
        cube->SetLocalPosition({static_cast<float>(i % 21), 0, static_cast<float>(i / 21)});
        cube->AddComponent<CubePart>();
        if (i % 10 == 0) cube->AddComponent<Spinner>();
    }
}

void BM_WorldFrame2000Nodes(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    engine::World world;
    world.GetClock().UseSimulatedTime();
    BuildPooledScene(world);
    world.RunFrames(3);  // past every first-frame step
    for (auto _ : state) world.Step();
    state.counters["nodes"] = 2000;
}
BENCHMARK(BM_WorldFrame2000Nodes);

void BM_TimerUpdate1000PendingTasks(benchmark::State& state) {
    double now = 0;
    TimerScheduler timer([&] { return now; });
    for (int i = 0; i < 500; ++i) timer.AddTimeTask([](int) {}, 3600, TimerUnit::Second, 1);
    for (int i = 0; i < 500; ++i) timer.AddFrameTask([](int) {}, 1 << 30, 1);
    timer.Update();
    for (auto _ : state) {
        now += 16.7;
        timer.Update();
    }
}
BENCHMARK(BM_TimerUpdate1000PendingTasks);

void BM_TimerAddAndFireOneShot(benchmark::State& state) {
    double now = 0;
    TimerScheduler timer([&] { return now; });
    int fired = 0;
    for (auto _ : state) {
        timer.AddTimeTask([&](int) { ++fired; }, 0, TimerUnit::Second, 1);
        timer.Update();
    }
    benchmark::DoNotOptimize(fired);
}
BENCHMARK(BM_TimerAddAndFireOneShot);

}  // namespace

BENCHMARK_MAIN();
