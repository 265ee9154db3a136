// Frame cost of the renderer: a full 21 x 21 board of lit, shadowed cubes drawn offscreen at 540 x 960
// (SDL's offscreen driver; on a machine without a GPU that is Mesa's llvmpipe), 300 frames.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstdlib>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_queue.h"
#include "engine/render/renderer.h"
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

// moving: one cube bobs every frame (a dragged block), so the shadow map is redrawn every frame; a
// still board reuses last frame's map.
void RenderBoard(benchmark::State& state, const std::string& mesh, bool moving) {
    engine::Log::SetConsoleEnabled(false);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::World world;
    engine::Window window;
    engine::WindowOptions options;
    options.offscreen = true;
    options.msaaSamples = 0;
    engine::Renderer renderer;
    if (!window.Open(world, options) || !renderer.Init(window)) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    BoardScene scene;
    scene.Build(world, mesh);
    world.GetClock().UseSimulatedTime();
    world.AddSystem(engine::FramePhase::Render, &renderer);
    // Warm up: llvmpipe compiles its shader variants during the first frames of a process.
    world.RunFrames(60);
    glFinish();
    engine::Node* dragged = world.Find("fang");
    int frame = 0;
    for (auto _ : state) {
        if (moving) dragged->SetPosition({0, 1.0f + 0.01f * static_cast<float>(++frame % 50), 0});
        world.Step();
        // Count the frame as done when the (software) GPU has finished it.
        glFinish();
    }
    const engine::RenderStats& stats = renderer.Stats();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["shadow_calls"] = stats.shadowDrawCalls;
    state.counters["shadow_reused"] = stats.shadowMapReused ? 1 : 0;
    state.counters["instances"] = static_cast<double>(stats.instances);
    state.counters["triangles"] = static_cast<double>(stats.triangles);
    world.RemoveSystem(&renderer);
    renderer.Shutdown();
    window.Close();
}

void BM_RenderBoardCubes(benchmark::State& state) {
    RenderBoard(state, "cube", state.range(0) != 0);
}
void BM_RenderBoardRoundedCubes(benchmark::State& state) {
    RenderBoard(state, "rounded_cube", state.range(0) != 0);
}
BENCHMARK(BM_RenderBoardCubes)
    ->ArgName("moving")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderBoardRoundedCubes)
    ->ArgName("moving")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);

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
