// A frame of a 21 x 21 level in play as a player's machine draws it: the game started on the built data
// (board, tray, HUD, banner), a block dragged back and forth over the board, drawn offscreen at
// 540 x 960 and 1080 x 1920 with and without 4x multisampling (SDL's offscreen driver: on a machine
// without a GPU that is Mesa's llvmpipe; LP_NUM_THREADS chooses its threads). Time is per finished
// frame; cpu_ms counts every thread of the process.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ads/ad_overlay.h"
#include "bench_game.h"
#include "board/block_item.h"
#include "board/map_manager.h"
#include "engine/audio/audio_device.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/paths.h"
#include "engine/platform/window.h"
#include "engine/render/gl/renderer.h"
#include "engine/scene/world.h"
#include "engine/store/settings_store.h"
#include "game/game_components.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "game/start_scene.h"
#include "input/touch_manager.h"
#include "save/player_data.h"

using namespace cubefill;

namespace {

constexpr int kLevel21 = 59;  // "sun", 21 x 21

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The game starts once per process (its services are process-wide); each benchmark opens its own
// window, of the size and multisampling it measures, on the same world.
struct Play {
    engine::World world;
    GameManager* game = nullptr;

    Play() { PrepareBenchGame(world, "cubefill-play-bench", kLevel21); }
    // After the first window is open: the start scene lays its UI out on the screen.
    bool Start() {
        if (game) return true;
        GameRoot* root = BuildStartScene(world);
        if (!root || !root->FrameworkReady()) return false;
        InstallAdPresenter(AdPresentation::Placeholder);
        for (int i = 0; i < 600 && !game; ++i) {
            world.Step();
            game = GameManager::FindIn(world);
        }
        if (!game) return false;
        for (int i = 0; i < 600 && !game->LevelLoaded(); ++i) world.Step();
        world.RunFrames(60);
        if (game->isFirstStart) game->GameStart();
        world.RunFrames(60);
        return game->LevelLoaded();
    }
    static Play& Get() {
        static Play* play = new Play();
        return *play;
    }
};

glm::vec2 ScreenOf(const glm::vec3& p) {
    const glm::vec3 s = engine::Camera::Main()->WorldToScreenPoint(p);
    return {s.x, s.y};
}

// An offscreen portrait window of the given height with the renderer in the world's render phase.
bool OpenRenderer(benchmark::State& state, engine::World& world, engine::Window& window,
                  engine::Renderer& renderer, int msaaSamples, int height, bool partialRedraw) {
    engine::WindowOptions options;
    options.offscreen = true;
    options.msaaSamples = msaaSamples;
    options.height = height;
    options.width = height * 9 / 16;
    if (!window.Open(world, options) || !renderer.Init(window)) {
        state.SkipWithError("no OpenGL ES context");
        return false;
    }
    renderer.Settings().partialRedraw = partialRedraw;
    world.AddSystem(engine::FramePhase::Render, &renderer);
    return true;
}

void BM_PlayFrame21x21(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Play& play = Play::Get();
    engine::World& world = play.world;
    engine::Window window;
    engine::Renderer renderer;
    if (!OpenRenderer(state, world, window, renderer, static_cast<int>(state.range(0)),
                      static_cast<int>(state.range(1)), state.range(2) != 0))
        return;
    MapManager* board = play.Start() ? play.game->mMapManager.get() : nullptr;
    if (!board || board->CurrentBlockItems.empty()) {
        state.SkipWithError("the game did not start on the built data, or the tray is empty");
    } else {
        world.RunFrames(30);  // the layout follows the new screen size
        BlockItem* item = board->CurrentBlockItems.front();
        engine::InputState& input = world.GetInput();
        input.QueuePointerDown(ScreenOf(item->GetNode()->Position()));
        world.Step();
        const glm::vec2 a = ScreenOf(board->CellPosition(Point(3, 3), 0.0f));
        const glm::vec2 b = ScreenOf(board->CellPosition(Point(17, 17), 0.0f));
        for (int i = 0; i < 90; ++i) {  // warm up: shader variants, pools, glyphs
            input.QueuePointerMove(i % 60 < 30 ? a : b);
            world.Step();
        }
        glFinish();
        long frame = 0;
        const int64_t drawnBefore = renderer.FramesDrawn();
        const double cpuStart = ProcessCpuSeconds();
        double partial = 0, redrawn = 0, composed = 0, shadowMap = 0;
        const double screenPixels = static_cast<double>(world.GetScreen().width) * world.GetScreen().height;
        for (auto _ : state) {
            const float t = static_cast<float>(frame % 60) / 30.0f;
            input.QueuePointerMove(t < 1.0f ? a + (b - a) * t : b + (a - b) * (t - 1.0f));
            world.Step();
            glFinish();
            ++frame;
            partial += renderer.Stats().partialRedraw ? 1 : 0;
            redrawn += static_cast<double>(renderer.Stats().redrawnPixels) / screenPixels;
            composed += static_cast<double>(renderer.Stats().composedPixels) / screenPixels;
            const double mapSize = renderer.Settings().shadowMapSize;
            shadowMap += static_cast<double>(renderer.Stats().shadowMapTexels) / (mapSize * mapSize);
        }
        state.counters["cpu_ms"] = (ProcessCpuSeconds() - cpuStart) * 1000.0 /
                                   static_cast<double>(std::max<int64_t>(state.iterations(), 1));
        state.counters["drawn"] = static_cast<double>(renderer.FramesDrawn() - drawnBefore);
        // Of the frames, those drawn only where they changed; of the screen, what the camera passes drew.
        state.counters["partial"] = partial / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
        state.counters["redrawn"] = redrawn / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
        state.counters["composed"] = composed / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
        state.counters["shadow_map"] =
            shadowMap / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
        state.counters["dragging"] = TouchManager::Instance()->mDragTransform == item ? 1 : 0;
        state.counters["draw_calls"] = renderer.Stats().drawCalls;
        // The last frame as drawn (mostly in part, over the kept picture) against the same frame drawn in
        // full: the pixels that differ by more than one level in a channel.
        {
            const engine::Image8 kept = renderer.CaptureFrame();
            renderer.Draw(world);
            const engine::Image8 full = renderer.CaptureFrame();
            double differing = 0;
            for (size_t i = 0; i + 3 < std::min(kept.rgba.size(), full.rgba.size()); i += 4)
                for (size_t c = 0; c < 3; ++c)
                    if (std::abs(int(kept.rgba[i + c]) - int(full.rgba[i + c])) > 1) {
                        ++differing;
                        break;
                    }
            state.counters["differing_px"] = differing;
        }
        // For looking at what the measured frames show: CUBEFILL_BENCH_SHOT=<folder> writes the last one.
        if (const char* folder = std::getenv("CUBEFILL_BENCH_SHOT"))
            renderer.SaveScreenshot(std::string(folder) + "/play-" + std::to_string(world.GetScreen().width) +
                                    "x" + std::to_string(world.GetScreen().height) + "-msaa" +
                                    std::to_string(state.range(0)) + ".png");
        input.QueuePointerUp(a);
        world.Step();
    }
    world.RemoveSystem(&renderer);
    renderer.Shutdown();
    window.Close();
}
BENCHMARK(BM_PlayFrame21x21)
    ->ArgNames({"msaa", "height", "partial"})
    ->Args({0, 960, 1})
    ->Args({0, 960, 0})
    ->Args({4, 960, 1})
    ->Args({0, 1920, 1})
    ->Args({0, 1920, 0})
    ->Args({4, 1920, 1})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The board before the player's first touch: nothing moves but the START label's endless pulse, so
// every frame changes only the UI.
void BM_PlayStartPulse(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Play& play = Play::Get();
    engine::World& world = play.world;
    engine::Window window;
    engine::Renderer renderer;
    if (!OpenRenderer(state, world, window, renderer, 0, static_cast<int>(state.range(0)),
                      state.range(1) != 0))
        return;
    if (!play.Start()) {
        state.SkipWithError("the game did not start on the built data");
    } else {
        world.RunFrames(90);  // the layout follows the new screen size; warm up
        glFinish();
        const int64_t drawnBefore = renderer.FramesDrawn();
        double reused = 0, composed = 0;
        const double screenPixels = static_cast<double>(world.GetScreen().width) * world.GetScreen().height;
        const double cpuStart = ProcessCpuSeconds();
        for (auto _ : state) {
            world.Step();
            glFinish();
            reused += renderer.Stats().sceneReused ? 1 : 0;
            composed += static_cast<double>(renderer.Stats().composedPixels) / screenPixels;
        }
        const double frames = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
        state.counters["cpu_ms"] = (ProcessCpuSeconds() - cpuStart) * 1000.0 / frames;
        state.counters["drawn"] = static_cast<double>(renderer.FramesDrawn() - drawnBefore);
        state.counters["scene_reused"] = reused / frames;
        state.counters["composed"] = composed / frames;
    }
    world.RemoveSystem(&renderer);
    renderer.Shutdown();
    window.Close();
}
BENCHMARK(BM_PlayStartPulse)
    ->ArgNames({"height", "partial"})
    ->Args({960, 1})
    ->Args({960, 0})
    ->Args({1920, 1})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
