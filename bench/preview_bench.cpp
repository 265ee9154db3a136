// Frame time of the level preview of a 21 x 21 level rendered offscreen at 540 x 960 (software GL on a
// machine without a GPU; LP_NUM_THREADS chooses its threads), and the draw calls it takes. Redrawn: the
// picture drawn again every frame, timed until the rasteriser has finished it, with the process's CPU
// (every thread) per frame beside it. Unchanged: what a frame of the still preview costs.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/engine_components.h"
#include "engine/platform/paths.h"
#include "engine/platform/window.h"
#include "engine/render/gl/renderer.h"
#include "engine/scene/world.h"
#include "game/level_preview.h"
#include "leveldata/level_manager.h"
#include "leveldata/level_model.h"
#include "resources/framework_boot.h"
#include "resources/offline_data.h"

using namespace cubefill;

namespace {

class Root : public engine::Component {};

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The framework starts once per process (its services are process-wide); each benchmark opens its own
// window, with the multisampling it measures, on the same world.
struct Preview {
    engine::World world;
    int level = 0;
    bool ok = false;

    Preview() {
        world.GetClock().UseSimulatedTime();
        engine::Paths::SetDataFolder(CUBEFILL_DATA_DIR);
        engine::RegisterEngineComponents();
        RegisterOfflineDataComponents();
        auto* root = world.CreateNode("GameRoot")->AddComponent<Root>();
        if (!InitResourceFramework(root)) return;
        root->GetNode()->AddComponent<LevelManager>()->Init();
        auto* preview = root->GetNode()->AddComponent<LevelPreview>();
        preview->browsing = false;
        level = 1;
        for (int id = 1; id <= LevelManager::Instance()->LevelCount(); ++id) {
            LevelModel probe;
            probe.Init(id);
            if (probe.Width() == 21 && probe.Height() == 21) {
                level = id;
                break;
            }
        }
        ok = preview->Show(level);
    }
    static Preview& Get() {
        static Preview* preview = new Preview();
        return *preview;
    }
};

void BM_PreviewFrame21x21(benchmark::State& state) {
    const bool redrawn = state.range(0) != 0;
    engine::Log::SetConsoleEnabled(false);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::Window window;
    engine::WindowOptions options;
    options.offscreen = true;
    options.msaaSamples = static_cast<int>(state.range(1));
    Preview& p = Preview::Get();
    engine::World& world = p.world;
    if (!window.Open(world, options)) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    if (!p.ok) {
        state.SkipWithError("no game data; build the content first");
        return;
    }
    engine::Renderer renderer;
    renderer.Init(window);
    world.AddSystem(engine::FramePhase::Render, &renderer);
    world.RunFrames(10);
    glFinish();
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        world.Step();
        if (redrawn) {  // all of it, not the kept picture of the cameras
            renderer.Draw(world);
            renderer.Present();
        }
        glFinish();
    }
    state.counters["cpu_ms"] = (ProcessCpuSeconds() - cpuStart) * 1000.0 /
                               static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["msaa"] = window.MsaaSamples();
    state.counters["draw_calls"] = renderer.Stats().drawCalls;
    state.counters["level"] = p.level;
    world.RemoveSystem(&renderer);
    renderer.Shutdown();
    window.Close();
}
BENCHMARK(BM_PreviewFrame21x21)
    ->ArgNames({"redrawn", "msaa"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 4})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
