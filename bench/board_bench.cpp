// The board on the built data: rebuilding a 21 x 21 level from warm pools, and one logic frame while a
// block is dragged over it; template instantiations and allocations are counted.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "board/block_item.h"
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
#include "game/player_data.h"
#include "input/camera_adaptation.h"
#include "input/touch_manager.h"
#include "resources/object_manager.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Counts every allocation of the program, so the benchmarks can report allocations per iteration.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr int kLevel21 = 59;  // "sun", 21 x 21

// The game started headless on the built data, as the tests' fixture does, on one level.
struct Game {
    explicit Game(int levelId) {
        engine::Log::SetConsoleEnabled(false);
        world.MakeCurrent();
        world.GetClock().UseSimulatedTime(1.0 / 60.0);
        engine::AudioDevice::Get().OpenNull();
        engine::Random::Seed(7);
        saveDir = (std::filesystem::temp_directory_path() / "cubefill-board-bench").string();
        std::filesystem::remove_all(saveDir);
        std::filesystem::create_directories(saveDir);
        engine::Paths::SetSaveFolder(saveDir);
        engine::Paths::SetDataFolder(CUBEFILL_DATA_DIR);
        engine::SettingsStore::Default().Open(engine::SettingsStore::DefaultPath());
        RegisterGameComponents();
        PlayerData player;
        player.levelId = levelId;
        SavePlayerData(player);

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
        if (!game) return;
        if (!game->LevelLoaded()) game->LoadGame();
        world.RunFrames(40);
        if (game->isFirstStart) game->GameStart();
        world.RunFrames(40);
    }
    ~Game() {
        world.SendApplicationQuit();
        engine::SettingsStore::Default().Close();
        std::filesystem::remove_all(saveDir);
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

// ClearMapNode + CreateMap of a 21 x 21 level once the pools are warm: no template is instantiated.
void BM_RebuildBoard21(benchmark::State& state) {
    Game g(kLevel21);
    MapManager* board = g.Board();
    if (!board || !g.game->LevelLoaded()) {
        state.SkipWithError("the game did not start on the built data");
        return;
    }
    const MapData map = g.game->mapData;
    board->ClearMapNode();
    board->CreateMap(map);  // warms the pools beyond the start-up preload
    g.world.RunFrames(1);
    const size_t created = ObjectManager::Instance()->CreatedCount();
    const long before = g_allocations.load();
    for (auto _ : state) {
        board->ClearMapNode();
        board->CreateMap(map);
        state.PauseTiming();
        g.world.RunFrames(1);  // the fillers' task of this board runs
        state.ResumeTiming();
    }
    state.counters["instantiations"] =
        static_cast<double>(ObjectManager::Instance()->CreatedCount() - created);
    state.counters["allocs/iter"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["nodes"] = static_cast<double>(board->blankParent->ChildCount() +
                                                  2 * board->floorDict.size() + board->FillerDict.size());
}
BENCHMARK(BM_RebuildBoard21)->Unit(benchmark::kMicrosecond);

// One logic frame of the headless world with a block dragged over a 21 x 21 board: the pointer moves,
// the touch manager steps the block, the block checks the cells under its cubes.
void BM_DragFrame21(benchmark::State& state) {
    Game g(kLevel21);
    MapManager* board = g.Board();
    if (!board || board->CurrentBlockItems.empty()) {
        state.SkipWithError("no wave in the tray");
        return;
    }
    BlockItem* item = board->CurrentBlockItems.front();
    engine::InputState& input = g.world.GetInput();
    input.QueuePointerDown(g.ScreenOf(item->GetNode()->Position()));
    g.world.RunFrames(1);
    if (TouchManager::Instance()->mDragTransform != item) {
        state.SkipWithError("the press did not pick the block");
        return;
    }
    // Back and forth across the picture, a cell or so a frame.
    const glm::vec2 a = g.ScreenOf(board->CellPosition(Point(3, 3), 0.0f));
    const glm::vec2 b = g.ScreenOf(board->CellPosition(Point(17, 17), 0.0f));
    for (int i = 0; i < 120; ++i) {  // settle: the first visits of cells take their marks from the pools
        input.QueuePointerMove(i % 60 < 30 ? a : b);
        g.world.Step();
    }
    long frame = 0;
    const long before = g_allocations.load();
    for (auto _ : state) {
        const float t = static_cast<float>(frame % 60) / 30.0f;
        input.QueuePointerMove(t < 1.0f ? a + (b - a) * t : b + (a - b) * (t - 1.0f));
        g.world.Step();
        ++frame;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["dragging"] = TouchManager::Instance()->mDragTransform == item ? 1 : 0;
    input.QueuePointerUp(b);
    g.world.Step();
}
BENCHMARK(BM_DragFrame21)->Unit(benchmark::kMicrosecond);

// The same world and wave without a drag: what the rest of the game costs and allocates per frame.
void BM_IdleFrame21(benchmark::State& state) {
    Game g(kLevel21);
    if (!g.Board()) {
        state.SkipWithError("the game did not start on the built data");
        return;
    }
    g.world.RunFrames(120);
    const long before = g_allocations.load();
    for (auto _ : state) g.world.Step();
    state.counters["allocs/frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleFrame21)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
