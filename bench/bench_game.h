// The game started headless on the built data, as the tests' fixture does: a fresh save folder, the
// start scene ("Main Camera", "Directional Light", "GameRoot"), the null audio device, simulated 1/60 s
// frames, and the frames until the loading bar has entered the first level.
#pragma once

#include <filesystem>
#include <string>

#include "board/map_manager.h"
#include "camera/camera_adaptation.h"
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
#include "save/player_data.h"

using namespace cubefill;

// What every benchmark that starts the game does first: the console quiet, `world` current on simulated
// 1/60 s frames, the null audio device, the random seed fixed, a fresh save folder under the temp folder
// named `saveName`, the built data, the settings store, the game installed (InstallGame) and, for a `levelId`
// above 0, that level stored as the saved progress. Returns the save folder.
inline std::string PrepareBenchGame(engine::World& world, const std::string& saveName, int levelId) {
    engine::Log::SetConsoleEnabled(false);
    world.MakeCurrent();
    world.GetClock().UseSimulatedTime(1.0 / 60.0);
    engine::AudioDevice::Get().OpenNull();
    engine::Random::Seed(7);
    const std::string saveDir = (std::filesystem::temp_directory_path() / saveName).string();
    std::filesystem::remove_all(saveDir);
    std::filesystem::create_directories(saveDir);
    engine::Paths::SetSaveFolder(saveDir);
    engine::Paths::SetDataFolder(CUBEFILL_DATA_DIR);
    engine::SettingsStore::Default().Open(engine::SettingsStore::DefaultPath());
    InstallGame();
    if (levelId > 0) {
        PlayerData player;
        player.levelId = levelId;
        SavePlayerData(player);
    }
    return saveDir;
}

struct BenchGame {
    // `saveName` names the save folder under the temp folder; a `levelId` above 0 is stored as the saved
    // progress first, so the game enters that level.
    explicit BenchGame(const std::string& saveName, int levelId = 0) {
        saveDir = PrepareBenchGame(world, saveName, levelId);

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
        game = GameManager::FindIn(world);
    }
    ~BenchGame() {
        world.SendApplicationQuit();
        engine::SettingsStore::Default().Close();
        std::filesystem::remove_all(saveDir);
    }
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;

    // Loads the level if the start did not, and starts its first wave.
    void StartLevel() {
        if (!game) return;
        if (!game->LevelLoaded()) game->LoadGame();
        world.RunFrames(40);
        if (game->isFirstStart) game->GameStart();
        world.RunFrames(40);
    }
    MapManager* Board() const { return game ? game->mMapManager.get() : nullptr; }
    glm::vec2 ScreenOf(const glm::vec3& p) const {
        const glm::vec3 s = engine::Camera::Main()->WorldToScreenPoint(p);
        return {s.x, s.y};
    }

    engine::World world;
    GameManager* game = nullptr;
    std::string saveDir;
};
