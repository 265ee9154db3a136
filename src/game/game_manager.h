#pragma once

#include <memory>
#include <vector>

#include "core/common_tools.h"
#include "core/component_singleton.h"
#include "engine/scene/object.h"
#include "flow/level_flow.h"
#include "game/first_level_guide.h"
#include "game/level_end_sequence.h"
#include "leveldata/level_model.h"
#include "leveldata/map_data.h"

namespace engine {
class Material;
class MeshRenderer;
class Node;
}  // namespace engine

namespace cubefill {

class DisplayStand;
class DragCube;
class MapManager;
struct PlayerData;

// Runs the game from one level to the next: builds the nodes every level reuses, loads a level's model
// and board, deals its waves with praise between them, ends it with the showcase sequence and the
// level-complete screen, and moves on (next level, retry, or a level picked on the level list).
// The parts it builds reach it as their LevelFlow.
class GameManager : public ComponentSingleton<GameManager>, public LevelFlow {
  public:
    static inline const Vector3 GROUP_POSITION{0.0f, 1.0f, -13.0f};

    using ComponentSingleton<GameManager>::Instance;
    using ComponentSingleton<GameManager>::Find;

    GameManager();
    ~GameManager() override;

    void InitGame();
    // Loads level mPlayerData->levelId. A level whose content is broken is reported (log and notice)
    // and the player is offered the next one instead of being left on an empty board.
    void LoadGame() override;
    void InitLevelData(const MapData& data);
    void GameStart() override;
    void NextWave() override;
    void YanzhengGuide();
    void GameEnd() override;
    void PlayGuochang();
    void Fly() override;
    void NextLevel() override;
    void ReplayFromFirstHall() override;
    void RetryLevel() override;
    void GameTips() override;
    void ResetCamera();
    void SetBgPosAndMat(const Vector3& pos, engine::Material* material) override;

    PlayerData* mPlayerData = nullptr;
    engine::Node* sceneGo = nullptr;
    DragCube* mDragCube = nullptr;
    std::unique_ptr<MapManager> mMapManager;
    MapData mapData;
    std::unique_ptr<LevelModel> levelModel;
    engine::Node* mainCameraGo = nullptr;
    engine::Node* lightGo = nullptr;
    int blockCount = 0;
    bool isFirstStart = true;
    engine::Node* mapContainer = nullptr;
    engine::Node* mCubeParent = nullptr;
    DisplayStand* mDisplayStand = nullptr;
    int index = 0;
    Vector3 lightPos{0.0f}, lightRot{0.0f}, cameraPos{0.0f}, cameraRot{0.0f};
    std::vector<engine::MeshRenderer*> bgMeshRenderers;

    // The level the board shows now came from a good map (false after a load that failed).
    bool LevelLoaded() const { return levelLoaded_; }
    // Between the level's end and its complete screen (a press skips it).
    const LevelEndSequence& LevelEnd() const { return levelEnd_; }

    int BlockCount() const override { return blockCount; }
    void SetBlockCount(int count) override { blockCount = count; }
    bool IsFirstStart() const override { return isFirstStart; }
    int WaveIndex() const override { return index; }
    int LevelLoads() const override { return levelGeneration_; }
    const LevelModel* Level() const override { return levelModel.get(); }
    MapManager* Board() const override { return mMapManager.get(); }
    DragCube* Tray() const override { return mDragCube; }

  protected:
    void Update() override;

  private:
    void LoadWave();
    // The "Stage" ad's action: deals the wave the pause between two waves holds back, once.
    void LoadDueWave();
    void NextEvent();
    void StatEvent(const char* name);
    void ReportBrokenLevel(const std::string& why);

    bool levelLoaded_ = false;
    FirstLevelGuide guide_;
    LevelEndSequence levelEnd_;
    // Counts level loads; a delayed step of an earlier load finds it changed and does nothing.
    int levelGeneration_ = 0;
    // A wave was finished and the next one is not dealt yet (the pause between two waves).
    bool waveDue_ = false;
    // The level in play has ended; it ends once, whatever is tapped.
    bool levelEnded_ = false;
};

}  // namespace cubefill
