/*
 * Drives the game from tests by feeding pointer events into a simulated world and stepping it
 * frame by frame. SetUp points paths, settings, audio and randomness at test values, a Boot call
 * then saves a player and builds the scene, and TearDown undoes the setup. The lookups find live
 * objects in the world on each call, so they are of use only once a scene is built. Input is
 * queued and followed by a frame, and the drag helpers read positions back from the scene to
 * choose the next pointer move.
 */
#include "support/game_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "ads/events_db.h"
#include "ads/sdk_facade.h"
#include "board/block_item.h"
#include "board/map_manager.h"
#include "core/event_center.h"
#include "engine/assets/resources_folder.h"
#include "engine/audio/audio_device.h"
#include "engine/camera/camera.h"
#include "engine/core/random.h"
#include "engine/platform/haptics.h"
#include "engine/platform/paths.h"
#include "engine/store/settings_store.h"
#include "engine/ui/rect_transform.h"
#include "game/game_components.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "game/start_scene.h"
#include "resources/resource_fixture.h"
#include "ui/ui_res_manager.h"

using namespace cubefill;

namespace fs = std::filesystem;

namespace {

void ResetGameSingletons() {
    ResetResourceSingletons();
    UIResManager::Instance()->ResetForTesting();
    EventCenter::ClearForTesting();
    engine::ResourcesFolder::UnloadAll();
    engine::Haptics::ResetCount();
}

}  // namespace

void GameFixture::SetUp() {
    engine::Log::SetConsoleEnabled(false);
    world.MakeCurrent();
    world.GetClock().UseSimulatedTime(1.0 / 60.0);
    engine::AudioDevice::Get().OpenNull();
    // A fixed seed starts each test from the same random sequence, so a failing run can be
    // repeated.
    engine::Random::Seed(20261224);

    saveFolder_.emplace("cubefill-game");
    saveDir_ = saveFolder_->String();
    engine::Paths::SetSaveFolder(saveDir_);
    engine::Paths::SetDataFolder(CUBEFILL_DATA_DIR);
    // Opened only after the save folder is set, because DefaultPath is asked for at this point.
    ASSERT_TRUE(engine::SettingsStore::Default().Open(engine::SettingsStore::DefaultPath()));
    ResetGameSingletons();
    InstallGame();
}

// A test may call TearDown and SetUp again midway to try another level, so the pair has to leave
// the fixture ready for a new boot.
void GameFixture::TearDown() {
    // A failing test shows what the game logged, which is usually why.
    if (HasFailure()) {
        size_t shown = 0;
        for (const engine::LogEntry& entry : log->Entries()) {
            if (entry.severity == engine::LogSeverity::Info) continue;
            // Info entries are skipped before counting, so up to 40 warnings and errors are
            // printed.
            if (++shown > 40) break;
            std::fprintf(stderr, "  log: %s %s\n", entry.message.c_str(), entry.origin.c_str());
        }
    }
    // Quit goes out while the singletons, the settings store and the save folder still exist, so
    // quit handlers can use them. The store is closed before its folder is dropped.
    world.SendApplicationQuit();
    ResetGameSingletons();
    engine::SettingsStore::Default().Close();
    saveFolder_.reset();
}

void GameFixture::Boot(const PlayerData& player, int screenWidth, int screenHeight) {
    // Screen size and saved player are in place before the scene is built, so code that reads them
    // during creation sees this test's values.
    world.GetScreen().width = screenWidth;
    world.GetScreen().height = screenHeight;
    ASSERT_TRUE(SavePlayerData(player));

    ASSERT_NE(BuildStartScene(world), nullptr);
    ASSERT_TRUE(GameRoot::Instance()->FrameworkReady()) << "the built data is missing: " << CUBEFILL_DATA_DIR;
}

void GameFixture::BootToLevel(int levelId, int screenWidth, int screenHeight) {
    PlayerData player;
    player.levelId = levelId;
    Boot(player, screenWidth, screenHeight);
    Frames(121);
}

// The predicate is tested before each frame and once more after the last, so a limit of 0 checks
// it once and runs no frame.
bool GameFixture::RunUntil(const std::function<bool()>& pred, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (pred()) return true;
        world.RunFrames(1);
    }
    return pred();
}

GameManager* GameFixture::Game() const {
    return GameManager::FindIn(world);
}
GameRoot* GameFixture::Root() const {
    return GameRoot::FindIn(world);
}

MapManager* GameFixture::Board() const {
    GameManager* game = Game();
    return game ? game->mMapManager.get() : nullptr;
}

engine::Camera* GameFixture::MainCamera() const {
    engine::Node* node = world.Find("Main Camera");
    return node ? node->GetComponent<engine::Camera>() : nullptr;
}

glm::vec2 GameFixture::ScreenOf(const glm::vec3& point) const {
    const glm::vec3 screen = MainCamera()->WorldToScreenPoint(point);
    return {screen.x, screen.y};
}

void GameFixture::DragScreen(glm::vec2 from, glm::vec2 to, int steps) {
    engine::InputState& input = world.GetInput();
    input.QueuePointerDown(from);
    Frames(1);
    for (int i = 1; i <= steps; ++i) {
        // t runs from 1/steps to exactly 1: with 10 steps the first move covers a tenth of the way
        // and the last lands on the end point.
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        input.QueuePointerMove(from + (to - from) * t);
        Frames(1);
    }
    // Let the block catch up with the finger before letting go.
    for (int i = 0; i < 20; ++i) {
        input.QueuePointerMove(to);
        Frames(1);
    }
    input.QueuePointerUp(to);
    Frames(1);
}

// Presses at the block node's own position, then runs a frame so the press is handled before
// steering begins.
bool GameFixture::DragBlockTo(BlockItem* item, const glm::vec3& firstCubeTarget, int steps) {
    world.GetInput().QueuePointerDown(ScreenOf(item->GetNode()->Position()));
    Frames(1);
    return SteerHeldBlockTo(item, firstCubeTarget, steps);
}

bool GameFixture::SteerHeldBlockTo(BlockItem* item, const glm::vec3& firstCubeTarget, int steps) {
    engine::Node* node = item->GetNode();
    engine::InputState& input = world.GetInput();
    // Once picked up the block hovers at an offset from the finger: steer its first cube by feedback,
    // as a player does by eye, until it has rested on the target for a few frames.
    bool there = false;
    int still = 0;
    // Runs at least `steps` frames, then stops after three frames in a row on target, or gives up
    // at steps + 240 (250 for the default 10).
    for (int i = 0; i < steps + 240 && (i < steps || still < 3); ++i) {
        engine::Node* first = node->GetChild(0);
        const glm::vec3 cube = first ? first->Position() : node->Position();
        // The target is projected at the cube's current height, so a lifted block is compared on x
        // and z alone and the y passed in has no effect.
        const glm::vec2 error = ScreenOf({firstCubeTarget.x, cube.y, firstCubeTarget.z}) - ScreenOf(cube);
        there = std::abs(cube.x - firstCubeTarget.x) < 0.01f && std::abs(cube.z - firstCubeTarget.z) < 0.01f;
        still = there ? still + 1 : 0;
        // Moves the pointer by half the remaining error: 80 pixels off gives a move of 40. Smaller
        // corrections keep a block that lags behind the finger from overshooting.
        input.QueuePointerMove(input.PointerPosition() + error * 0.5f);
        Frames(1);
    }
    // The pointer is released even when the target was not reached, so no press stays held. The
    // result tells where the cube was, not whether the game accepted the drop.
    input.QueuePointerUp(input.PointerPosition());
    Frames(1);
    return there;
}

bool GameFixture::DragBlockHome(BlockItem* item, int steps) {
    const MapData& map = Game()->mapData;
    const Vector3 origin = CommonTools::StringToVector3(map.OrginPoint);
    const Vector3 offset = CommonTools::StringToVector3(map.Offset);
    const Point& cell = item->ThisBlock.value.front();
    // World position is origin plus offset plus cell, with the cell's Y running along world z:
    // origin.x -4, offset.x 0.5 and cell X 3 give x = -0.5. Placing the first cube is enough, as
    // the others move with it.
    return DragBlockTo(item, {origin.x + offset.x + cell.X(), 0.0f, origin.z + offset.z + cell.Y()}, steps);
}

int GameFixture::Stat(const std::string& name, int levelId) {
    const std::string value = SDKFacade::LevelIDConvertToNum(levelId);
    int count = 0;
    for (const EventRecord& e : EventsDb::Shared().ReadAll("stats")) {
        if (e.Kind != "custom" || e.Name != "N" + name) continue;
        // Parsing with exceptions off turns malformed text into a discarded value, which is not an
        // object and so is not counted.
        const nlohmann::json parameters = nlohmann::json::parse(e.Parameters, nullptr, false);
        if (parameters.is_object() && parameters.value("Value", std::string()) == value) ++count;
    }
    return count;
}

void GameFixture::Tap(glm::vec2 screen) {
    world.GetInput().QueuePointerDown(screen);
    Frames(1);
    world.GetInput().QueuePointerUp(screen);
    Frames(1);
}

void GameFixture::TapUI(engine::Node* node) {
    auto* rect = node ? node->GetComponent<engine::RectTransform>() : nullptr;
    ASSERT_NE(rect, nullptr) << "no UI rect to tap";
    const auto corners = rect->GetWorldCorners();
    // Corners 0 and 2 are diagonal, so their mean is the centre: (100, 200) and (300, 260) give
    // (200, 230).
    Tap({(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f});
}
