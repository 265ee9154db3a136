// Building the board of a level, by size: ClearMapNode + CreateMap of a 5 x 5, a 13 x 13 and a 21 x 21
// shipped level (the nearest in size where none is exactly that) with warm pools, on the game started
// headless on the built data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "board/map_manager.h"
#include "engine/audio/audio_device.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/paths.h"
#include "engine/render/light.h"
#include "engine/scene/world.h"
#include "engine/store/settings_store.h"
#include "game/game_components.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "game/level_model.h"
#include "game/player_data.h"
#include "input/camera_adaptation.h"
#include "leveldata/level_manager.h"

namespace {

struct Game {
    explicit Game(int size) {
        engine::Log::SetConsoleEnabled(false);
        world.MakeCurrent();
        world.GetClock().UseSimulatedTime(1.0 / 60.0);
        engine::AudioDevice::Get().OpenNull();
        engine::Random::Seed(7);
        saveDir = (std::filesystem::temp_directory_path() / "cubefill-board-build-bench").string();
        std::filesystem::remove_all(saveDir);
        std::filesystem::create_directories(saveDir);
        engine::Paths::SetSaveFolder(saveDir);
        engine::Paths::SetDataFolder(CUBEFILL_DATA_DIR);
        engine::SettingsStore::Default().Open(engine::SettingsStore::DefaultPath());
        RegisterGameComponents();

        engine::Node* camera = world.CreateNode("Main Camera");
        camera->SetTag("MainCamera");
        camera->SetPosition({0.0f, 20.0f, -2.5f});
        camera->SetEulerAngles({60.0f, 0.0f, 0.0f});
        camera->AddComponent<engine::Camera>();
        camera->AddComponent<CameraAdaptation>();
        engine::Node* light = world.CreateNode("Directional Light");
        light->SetEulerAngles({50.0f, -30.0f, 0.0f});
        light->AddComponent<engine::Light>();
        world.CreateNode("GameRoot")->AddComponent<GameRoot>();
        world.RunFrames(121);
        game = world.FindFirstActive<GameManager>();
        LevelManager* levels = LevelManager::Instance();
        if (!game || !levels) return;
        // The shipped level nearest in size (the larger side) to the one asked for; of those, the fullest.
        int best = 1, bestGap = 1 << 30, bestArea = 0;
        for (int id = 1; id <= levels->LevelCount(); ++id) {
            LevelModel probe;
            probe.Init(id);
            const int gap = std::abs(std::max(probe.Width(), probe.Height()) - size);
            const int area = probe.Width() * probe.Height();
            if (gap < bestGap || (gap == bestGap && area > bestArea)) {
                best = id;
                bestGap = gap;
                bestArea = area;
                width = probe.Width();
                height = probe.Height();
                map = probe.MapData();
            }
        }
        level = best;
    }
    ~Game() {
        world.SendApplicationQuit();
        engine::SettingsStore::Default().Close();
        std::filesystem::remove_all(saveDir);
    }

    engine::World world;
    GameManager* game = nullptr;
    std::string saveDir;
    MapData map;
    int level = 0, width = 0, height = 0;
};

void BM_BuildBoard(benchmark::State& state) {
    Game g(static_cast<int>(state.range(0)));
    MapManager* board = g.game ? g.game->mMapManager.get() : nullptr;
    if (!board || g.level == 0) {
        state.SkipWithError("the game did not start on the built data");
        return;
    }
    board->ClearMapNode();
    board->CreateMap(g.map);  // warms the pools beyond the start-up preload
    g.world.RunFrames(1);
    for (auto _ : state) {
        board->ClearMapNode();
        board->CreateMap(g.map);
        state.PauseTiming();
        g.world.RunFrames(1);  // the fillers' task of this board runs
        state.ResumeTiming();
    }
    state.counters["level"] = g.level;
    state.counters["width"] = g.width;
    state.counters["height"] = g.height;
}
BENCHMARK(BM_BuildBoard)->ArgName("size")->Arg(5)->Arg(13)->Arg(21)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
