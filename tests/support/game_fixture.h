#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "save/player_data.h"
#include "support/temp_folder.h"

using namespace cubefill;

namespace engine {
class Camera;
class Node;
}  // namespace engine
namespace cubefill {
class BlockItem;
class GameManager;
class GameRoot;
class MapManager;
}  // namespace cubefill

// Starts the real game headless on the built data: a fresh save folder, the start scene of the game
// (BuildStartScene: "Main Camera" at (0, 20, -2.5) with its camera fitting, "Directional Light", "GameRoot"),
// the null audio device, simulated 1/60 s frames, the framework singletons reset around each test.
class GameFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Stores `player` as the saved progress, then builds the start scene; GameRoot's creation step runs.
    // Screen size in pixels.
    void Boot(const PlayerData& player = PlayerData{}, int screenWidth = 1080, int screenHeight = 1920);
    // Boot, then the frames until the loading bar has entered the first level (121 frames).
    void BootToLevel(int levelId, int screenWidth = 1080, int screenHeight = 1920);

    void Frames(int n) { world.RunFrames(n); }
    // Runs frames until pred holds or `limit` frames have passed; true when it held.
    bool RunUntil(const std::function<bool()>& pred, int limit = 60 * 60);

    GameManager* Game() const;
    GameRoot* Root() const;
    MapManager* Board() const;
    engine::Camera* MainCamera() const;

    // The screen point (pixels, bottom-left origin) where the main camera shows a world point.
    glm::vec2 ScreenOf(const glm::vec3& world) const;
    // Presses at `from`, moves in `steps` frames to `to` and releases there, a frame per event.
    void DragScreen(glm::vec2 from, glm::vec2 to, int steps = 10);
    // Drags a tray block by its first cube onto the world point where that cube should land, taking at
    // least `steps` frames, and lets go once it rests there; true when it got there.
    bool DragBlockTo(BlockItem* item, const glm::vec3& firstCubeTarget, int steps = 10);
    // The same for a block the pointer already holds (pressed on it earlier): steers it from where it
    // is and lets go once it rests there.
    bool SteerHeldBlockTo(BlockItem* item, const glm::vec3& firstCubeTarget, int steps = 10);
    // Drags a tray block onto its home cells.
    bool DragBlockHome(BlockItem* item, int steps = 10);
    // A tap at a screen point: down, then up the next frame.
    void Tap(glm::vec2 screen);
    // A tap at the centre of a UI node's rectangle.
    void TapUI(engine::Node* node);

    // Statistics events of one name recorded for one level: the statistics service stores them as
    // "N" + name, with the level's number as their "Value".
    static int Stat(const std::string& name, int levelId);

    const std::string& SaveDir() const { return saveDir_; }

    engine::World world;
    engine::ScopedLogCapture log;

  private:
    std::optional<testsupport::TempFolder> saveFolder_;  // removed in TearDown
    std::string saveDir_;
};
