// Frame cost of the renderer: a full 21 x 21 board of lit, shadowed cubes drawn offscreen at 540 x 960
// and 1080 x 1920, with and without 4x multisampling (SDL's offscreen driver; on a machine without a
// GPU that is Mesa's llvmpipe: set LP_NUM_THREADS to choose its threads), 300 finished frames each.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_queue.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace {

constexpr int kFrames = 300;

struct BoardScene {
    std::vector<std::unique_ptr<engine::Material>> materials;
    engine::Camera* camera = nullptr;

    // The board as the game shows it: the camera above the near edge looking down at 60 degrees, a
    // floor plate, 441 cubes in three colours, one shadowed directional light.
    void Build(engine::World& world, const std::string& mesh) {
        engine::Node* cam = world.CreateNode("Main Camera");
        cam->SetPosition({10, 30, -9});
        cam->SetEulerAngles({58, 0, 0});
        camera = cam->AddComponent<engine::Camera>();
        engine::Node* light = world.CreateNode("Directional Light");
        light->SetEulerAngles({50, -30, 0});
        light->AddComponent<engine::Light>();
        for (glm::vec4 c :
             {glm::vec4(0.9f, 0.3f, 0.3f, 1), glm::vec4(0.3f, 0.8f, 0.4f, 1), glm::vec4(0.3f, 0.4f, 0.9f, 1)})
            materials.push_back(std::make_unique<engine::Material>("cube", "standard", c));
        materials.push_back(
            std::make_unique<engine::Material>("floor", "standard", glm::vec4(0.85f, 0.82f, 0.78f, 1)));
        engine::Node* floor = world.CreateNode("floor");
        floor->SetPosition({10, -0.55f, 10});
        floor->SetLocalScale({23, 1, 23});
        auto* fr = floor->AddComponent<engine::MeshRenderer>();
        fr->SetMesh("plate");
        fr->SetSharedMaterial(materials.back().get());
        fr->castShadows = false;
        for (int x = 0; x < 21; ++x)
            for (int z = 0; z < 21; ++z) {
                engine::Node* n = world.CreateNode("fang");
                n->SetPosition({x, 0, z});
                auto* r = n->AddComponent<engine::MeshRenderer>();
                r->SetMesh(mesh);
                r->SetSharedMaterial(materials[static_cast<size_t>((x * 3 + z) % 3)].get());
            }
    }
};

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

size_t ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

enum class Motion { Unchanged, Redrawn, Moving };

struct Offscreen {
    engine::World world;
    engine::Window window;
    engine::Renderer renderer;
    bool ok = false;

    Offscreen(int msaa, int height) {
        engine::Log::SetConsoleEnabled(false);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::WindowOptions options;
        options.offscreen = true;
        options.msaaSamples = msaa;
        options.height = height;
        options.width = height * 9 / 16;
        ok = window.Open(world, options) && renderer.Init(window);
        if (ok) world.AddSystem(engine::FramePhase::Render, &renderer);
        world.GetClock().UseSimulatedTime();
    }
    ~Offscreen() {
        if (!ok) return;
        world.RemoveSystem(&renderer);
        renderer.Shutdown();
        window.Close();
    }
};

// Unchanged: nothing moves, so the frame is left alone (what a still screen costs). Redrawn: the same
// still board drawn again in full (last frame's shadow map serves). Moving: one cube bobs every frame (a
// dragged block), so the shadow map is redrawn too. Time is per finished frame; cpu_ms counts every thread of
// the process (the software rasteriser's too).
void RenderBoard(benchmark::State& state, const std::string& mesh, bool shadows = true) {
    const auto motion = static_cast<Motion>(state.range(0));
    const int msaa = static_cast<int>(state.range(1));
    Offscreen gl(msaa, static_cast<int>(state.range(2)));
    if (gl.ok) gl.renderer.Settings().shadows = shadows;
    if (!gl.ok) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    if (gl.window.MsaaSamples() != msaa) {
        state.SkipWithError("the context refused that multisampling");
        return;
    }
    BoardScene scene;
    scene.Build(gl.world, mesh);
    // Warm up: llvmpipe compiles its shader variants during the first frames of a process.
    for (int i = 0; i < 60; ++i) {
        gl.world.RequestRedraw();
        gl.world.Step();
    }
    glFinish();
    engine::Node* dragged = gl.world.Find("fang");
    int frame = 0;
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        if (motion == Motion::Moving)
            dragged->SetPosition({0, 1.0f + 0.01f * static_cast<float>(++frame % 50), 0});
        gl.world.Step();
        if (motion == Motion::Redrawn) {  // all of it, not the kept picture of the cameras
            gl.renderer.Draw(gl.world);
            gl.renderer.Present();
        }
        // Count the frame as done when the (software) GPU has finished it.
        glFinish();
    }
    state.counters["cpu_ms"] = (ProcessCpuSeconds() - cpuStart) * 1000.0 /
                               static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    const engine::RenderStats& stats = gl.renderer.Stats();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["shadow_reused"] = stats.shadowMapReused ? 1 : 0;
    state.counters["triangles"] = static_cast<double>(stats.triangles);
    state.counters["skipped"] = static_cast<double>(gl.renderer.FramesSkipped());
    state.counters["scene_reused"] = stats.sceneReused ? 1 : 0;
}

void BoardArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"motion", "msaa", "height"});
    for (int height : {960, 1920})
        for (int msaa : {0, 4})
            for (int motion : {0, 1, 2}) b->Args({motion, msaa, height});
    b->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_RenderBoardCubes(benchmark::State& state) {
    RenderBoard(state, "cube");
}
void BM_RenderBoardRoundedCubes(benchmark::State& state) {
    RenderBoard(state, "rounded_cube");
}
BENCHMARK(BM_RenderBoardCubes)->Apply(BoardArgs);
BENCHMARK(BM_RenderBoardRoundedCubes)->Apply(BoardArgs);

// What the shadows cost: the moving board at 540 x 960 without multisampling, with them and without.
void BM_RenderBoardShadows(benchmark::State& state) {
    RenderBoard(state, "rounded_cube", state.range(3) != 0);
}
BENCHMARK(BM_RenderBoardShadows)
    ->ArgNames({"motion", "msaa", "height", "shadows"})
    ->Args({2, 0, 960, 1})
    ->Args({2, 0, 960, 0})
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A camera panning over the board (the end-of-level flight, a camera fitting a new screen): every frame
// after the first is drawn smaller. scale: RenderSettings::motionResolution in percent (50, the software
// default; 100: every frame in full). shadow_texels: of the light's map, drawn again in the last frame (a
// camera alone moving keeps the light's projection, so the map is reused).
void BM_RenderCameraPan(benchmark::State& state) {
    Offscreen gl(0, static_cast<int>(state.range(0)));
    if (!gl.ok) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    gl.renderer.Settings().motionResolution = static_cast<float>(state.range(1)) / 100.0f;
    BoardScene scene;
    scene.Build(gl.world, "rounded_cube");
    engine::Node* eye = scene.camera->GetNode();
    const glm::vec3 start = eye->Position();
    auto pan = [&](int frame) {
        const float t = static_cast<float>(frame % 120) / 120.0f * 6.2831853f;
        eye->SetPosition(start + glm::vec3(3.0f * std::sin(t), 0.0f, 2.0f * std::sin(2.0f * t)));
    };
    for (int i = 0; i < 60; ++i) {  // warm up: llvmpipe compiles its variants in the first frames
        pan(i);
        gl.world.Step();
    }
    glFinish();
    int frame = 0;
    double scaled = 0;
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        pan(++frame);
        gl.world.Step();
        glFinish();
        scaled += gl.renderer.Stats().sceneScale < 1.0f ? 1 : 0;
    }
    const double frames = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["cpu_ms"] = (ProcessCpuSeconds() - cpuStart) * 1000.0 / frames;
    state.counters["drawn_smaller"] = scaled / frames;
    state.counters["shadow_texels"] = static_cast<double>(gl.renderer.Stats().shadowMapTexels);
}
BENCHMARK(BM_RenderCameraPan)
    ->ArgNames({"height", "scale"})
    ->Args({960, 100})
    ->Args({960, 50})
    ->Args({1920, 100})
    ->Args({1920, 50})
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Memory over a long offscreen run of moving frames that nobody waits for but the renderer itself: it
// keeps one frame in flight, so what is resident at frame 100 is what is resident at frame 2,000.
void BM_OffscreenMemory2000Frames(benchmark::State& state) {
    Offscreen gl(0, 960);
    if (!gl.ok) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    BoardScene scene;
    scene.Build(gl.world, "rounded_cube");
    engine::Node* dragged = gl.world.Find("fang");
    size_t at100 = 0, at2000 = 0;
    for (auto _ : state) {
        for (int frame = 1; frame <= 2000; ++frame) {
            dragged->SetPosition({0, 1.0f + 0.01f * static_cast<float>(frame % 50), 0});
            gl.world.Step();
            if (frame == 100) at100 = ResidentBytes();
        }
        glFinish();
        at2000 = ResidentBytes();
    }
    state.counters["rss_frame100_mb"] = static_cast<double>(at100) / 1e6;
    state.counters["rss_frame2000_mb"] = static_cast<double>(at2000) / 1e6;
    state.counters["growth_pct"] =
        at100 ? 100.0 * (static_cast<double>(at2000) / static_cast<double>(at100) - 1.0) : 0;
}
BENCHMARK(BM_OffscreenMemory2000Frames)->Iterations(1)->Unit(benchmark::kMillisecond);

// The CPU side alone: gathering and batching the board each frame.
void BM_BuildRenderQueue441(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    engine::World world;
    BoardScene scene;
    scene.Build(world, "cube");
    engine::RenderQueue queue;
    for (auto _ : state) {
        queue.Build(world, scene.camera);
        benchmark::DoNotOptimize(queue.instanceCount);
    }
    state.counters["batches"] = static_cast<double>(queue.opaque.size());
}
BENCHMARK(BM_BuildRenderQueue441)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
