// Frame time of the level preview of a 21 x 21 level rendered offscreen at 540 x 960 (software GL on a
// machine without a GPU), and the draw calls it takes.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/assets/engine_components.h"
#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/scene/world.h"
#include "game/level_model.h"
#include "game/level_preview.h"
#include "leveldata/level_manager.h"
#include "resources/framework_boot.h"
#include "resources/offline_data.h"

namespace {

class Root : public engine::Component {};

void BM_PreviewFrame21x21(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::World world;
    engine::Window window;
    engine::WindowOptions options;
    options.offscreen = true;
    if (!window.Open(world, options)) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    engine::Renderer renderer;
    renderer.Init(window);
    world.AddSystem(engine::FramePhase::Render, &renderer);
    world.GetClock().UseSimulatedTime();
    engine::Paths::SetDataFolder(CUBEFILL_DATA_DIR);
    engine::RegisterEngineComponents();
    RegisterOfflineDataComponents();
    auto* root = world.CreateNode("GameRoot")->AddComponent<Root>();
    if (!InitResourceFramework(root)) {
        state.SkipWithError("no game data; build the content first");
        return;
    }
    root->GetNode()->AddComponent<LevelManager>()->Init();
    auto* preview = root->GetNode()->AddComponent<LevelPreview>();
    preview->browsing = false;
    int level = 1;
    for (int id = 1; id <= LevelManager::Instance()->LevelCount(); ++id) {
        LevelModel probe;
        probe.Init(id);
        if (probe.Width() == 21 && probe.Height() == 21) {
            level = id;
            break;
        }
    }
    preview->Show(level);
    world.RunFrames(10);
    for (auto _ : state) world.Step();
    state.counters["draw_calls"] = renderer.Stats().drawCalls;
    state.counters["level"] = level;
    world.RemoveSystem(&renderer);
    renderer.Shutdown();
    window.Close();
}
BENCHMARK(BM_PreviewFrame21x21)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
