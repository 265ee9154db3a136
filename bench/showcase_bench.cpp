// The showcase stand on the shipped data, in the headless game: the booth preload of every level as the
// stand does it at start-up (cold: templates read from their bundle, meshes built), and building a page
// of 30 models from the warmed pools, as every level load does (UpdateBooth with bCreate false).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "camera/camera_adaptation.h"
#include "engine/audio/audio_device.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "engine/render/light.h"
#include "engine/scene/world.h"
#include "engine/store/settings_store.h"
#include "game/game_components.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "leveldata/level_manager.h"
#include "resources/object_manager.h"
#include "save/player_data.h"
#include "showcase/display_stand.h"

using namespace cubefill;

namespace {

// The game, booted once per process up to GameRoot's creation step (catalogue and frameworks ready, the
// level flow's first frame not yet run).
engine::World* Game() {
    static engine::World* world = nullptr;
    static bool ready = false;
    if (world) return ready ? world : nullptr;
    engine::Log::SetConsoleEnabled(false);
    world = new engine::World();
    world->MakeCurrent();
    world->GetClock().UseSimulatedTime(1.0 / 60.0);
    engine::AudioDevice::Get().OpenNull();
    std::string dir = (std::filesystem::temp_directory_path() / "cubefill-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) return nullptr;
    engine::Paths::SetSaveFolder(dir);
    engine::Paths::SetDataFolder(CUBEFILL_DATA_DIR);
    if (!engine::SettingsStore::Default().Open(engine::SettingsStore::DefaultPath())) return nullptr;
    InstallGame();
    PlayerData player;
    player.UnlockLevelNames = {"mushroom", "cherry"};
    if (!SavePlayerData(player)) return nullptr;
    engine::Node* camera = world->CreateNode("Main Camera");
    camera->SetPosition({0.0f, 20.0f, -2.5f});
    camera->SetEulerAngles({60.0f, 0.0f, 0.0f});
    camera->AddComponent<engine::Camera>();
    camera->AddComponent<CameraAdaptation>();
    world->CreateNode("Directional Light")->AddComponent<engine::Light>();
    world->CreateNode("GameRoot")->AddComponent<GameRoot>();
    ready = GameRoot::Instance()->FrameworkReady();
    return ready ? world : nullptr;
}

std::vector<std::string> FirstNames(size_t n) {
    std::vector<std::string> all;
    for (const auto& group : LevelManager::Instance()->GetAllBoothPrefabName())
        all.insert(all.end(), group.begin(), group.end());
    all.resize(std::min(n, all.size()));
    return all;
}

// One cold run: the first stand of the process preloads every shipped level's model.
void BM_PreloadAllBoothsAtStartUp(benchmark::State& state) {
    engine::World* world = Game();
    if (!world) {
        state.SkipWithError("no game data; build the content first");
        return;
    }
    size_t levels = 0;
    for (auto _ : state) {
        engine::Node* stand = ObjectManager::Instance()->InstantiateObject(
            "Assets_puzzle/Prefabs/Zhanshi/zhuanchang", false, true);
        DisplayStand* display = stand->AddComponent<DisplayStand>();
        levels = display->scaleDict.size();
        state.PauseTiming();
        stand->Destroy();  // the level flow makes its own below
        state.ResumeTiming();
    }
    state.counters["levels"] = static_cast<double>(levels);
}
BENCHMARK(BM_PreloadAllBoothsAtStartUp)->Iterations(1)->Unit(benchmark::kMillisecond);

// A page of 30 models built again and again from the pools the preload filled.
void BM_UpdateBoothWarmPage(benchmark::State& state) {
    engine::World* world = Game();
    if (!world) {
        state.SkipWithError("no game data; build the content first");
        return;
    }
    world->RunFrames(121);  // the level flow's first frame, the loading bar, level 1
    DisplayStand* stand = GameManager::Instance()->mDisplayStand;
    if (!stand) {
        state.SkipWithError("the level flow made no stand");
        return;
    }
    const std::vector<std::string> names = FirstNames(30);
    stand->UpdateBooth(names, 0, false);
    ObjectManager* pools = ObjectManager::Instance();
    const size_t created = pools->CreatedCount();
    for (auto _ : state) stand->UpdateBooth(names, 0, false);
    state.counters["models"] = static_cast<double>(stand->zsList.size());
    state.counters["new_nodes"] = static_cast<double>(pools->CreatedCount() - created);
}
BENCHMARK(BM_UpdateBoothWarmPage)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
