/*
 * Drives a level from loading to its end and on to the next one. LoadGame builds the board,
 * GameStart deals the first wave, NextWave deals each later one after a pause, and GameEnd hands
 * over to the end sequence. InitGame has to run first, because it sets the player data pointer,
 * the start poses and the board that the rest use. Waits and repeated calls are kept in order by
 * levelGeneration_, waveDue_ and levelEnded_, which LoadGame resets or advances.
 */
#include "game/game_manager.h"

#include <exception>
#include <string>

#include "ads/sdk_facade.h"
#include "audio/audio_manager.h"
#include "board/block_item.h"
#include "board/drag_cube.h"
#include "board/map_manager.h"
#include "camera/camera_adaptation.h"
#include "core/dev_mode.h"
#include "core/game_events.h"
#include "core/timer_sys.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "game/game_root.h"
#include "resources/object_manager.h"
#include "showcase/display_stand.h"
#include "ui/ui_manager.h"

namespace cubefill {

namespace {

constexpr const char* kBg = "Assets_puzzle/Prefabs/Base/Bg";
constexpr const char* kStand = "Assets_puzzle/Prefabs/Zhanshi/zhuanchang";
constexpr const char* kBoardPanel = "Assets_puzzle/UGUI/Prefabs/BoardPanel";
constexpr const char* kFinishedPanel = "Assets_puzzle/UGUI/Prefabs/FinishedPanel";
constexpr const char* kSuccessSound = "Assets_puzzle/Wav/success.mp3";

}  // namespace

// Defined here and not in the header because the header only declares MapManager, and the
// unique_ptr that owns it needs the full type to destroy it.
GameManager::GameManager() = default;
GameManager::~GameManager() = default;

void GameManager::InitGame() {
    // Points at GameRoot's own record, so a level id changed through this pointer is what the next
    // SaveData stores.
    mPlayerData = &GameRoot::Instance()->GetPlayerData();
    engine::World& world = GetWorld();

    mainCameraGo = world.Find("Main Camera");
    lightGo = world.Find("Directional Light");
    if (mainCameraGo) {
        // ResetCamera puts the camera and the light back to these start poses, so they are read
        // before anything moves them.
        cameraPos = mainCameraGo->Position();
        cameraRot = mainCameraGo->EulerAngles();
    } else {
        engine::Log::Error("the start scene has no \"Main Camera\"");
    }
    if (lightGo) {
        lightPos = lightGo->Position();
        lightRot = lightGo->EulerAngles();
    } else {
        engine::Log::Error("the start scene has no \"Directional Light\"");
    }

    sceneGo = ObjectManager::Instance()->InstantiateObject(kBg, true, true);

    mapContainer = world.CreateNode("MapContainer");
    engine::Node* blankParent = world.CreateNode("BlankParent", mapContainer);
    engine::Node* floorParent = world.CreateNode("FloorParent", mapContainer);
    // Kept as a member, unlike most of its siblings: the showcase is given this node at the
    // level's end and ResetCamera brings it back under mapContainer.
    mCubeParent = world.CreateNode("CubeParent", mapContainer);
    engine::Node* blockParent = world.CreateNode("BlockParent", mapContainer);
    engine::Node* fillParent = world.CreateNode("FillParent", mapContainer);
    // FirstLevelGuide compares the parent of the guided block with this name, so under another
    // name the guide hand would not show.
    engine::Node* groupParent = world.CreateNode("GroupParent", mapContainer);
    engine::Node* boothParent = world.CreateNode("BoothParent", mapContainer);

    if (engine::Node* stand = ObjectManager::Instance()->InstantiateObject(kStand, false, true)) {
        stand->SetPosition({0.0f, 0.0f, 0.0f});
        stand->SetParent(boothParent, true);
        mDisplayStand = CommonTools::AddOrGetComponent<DisplayStand>(stand);
    } else {
        engine::Log::Error(std::string("the showcase stand ") + kStand +
                           " is missing; levels end without it");
    }

    groupParent->SetLocalPosition(GROUP_POSITION);
    groupParent->SetTag("GroupParent");
    mDragCube = groupParent->AddComponent<DragCube>();

    // These names must match the ones RetryLevel and NextWave pass to OnPlayInserAD, since both
    // return without loading anything themselves once they ask for an ad. "Stage" leads to
    // LoadDueWave, not LoadWave, so it deals nothing when no wave is due.
    SDKFacade::Instance()->AddADAction("Retry", CallBack<>(this, &GameManager::LoadGame));
    SDKFacade::Instance()->AddADAction("Stage", CallBack<>(this, &GameManager::LoadDueWave));

    mMapManager = std::make_unique<MapManager>();
    mMapManager->Init(blankParent, floorParent, mCubeParent, blockParent, groupParent, fillParent);
    // The cube pools are filled by the start-up's loading steps (GameRoot), a frame each.
}

void GameManager::LoadGame() {
    // A stored level merged in before this board loads is this board's level, not one to go on to.
    if (GameRoot* root = GameRoot::Instance()) root->TakeStoredLevelAhead();
    events::CloseGuide.Broadcast();
    guide_.Stop();
    levelEnd_.Stop();
    // Advanced before the model is read, so even a load that fails cancels the delayed step of a
    // NextWave from the earlier board.
    ++levelGeneration_;
    waveDue_ = false;
    levelEnded_ = false;
    index = 0;
    mMapManager->ClearMapNode();
    blockCount = 0;
    levelLoaded_ = false;

    // The model is filled aside and moved in only once Init has succeeded. When Init throws,
    // levelModel keeps its former value and levelLoaded_ stays false, which makes GameStart return
    // at once.
    auto model = std::make_unique<LevelModel>();
    try {
        model->Init(mPlayerData->levelId);
    } catch (const std::exception& e) {
        ReportBrokenLevel(e.what());
        return;
    }
    levelModel = std::move(model);
    mapData = levelModel->MapData();
    levelLoaded_ = true;

    InitLevelData(mapData);

    if (mainCameraGo)
        if (auto* fitting = mainCameraGo->GetComponent<CameraAdaptation>()) fitting->Adaptive();

    // levelOnceEnterId is the highest level entered so far. With 4 stored, entering level 5 raises
    // it to 5 and sends "Once_Enter"; a retry of level 5 then sends "Level_Enter" alone. GameStart
    // and GameEnd keep their own marks in the same way.
    if (mPlayerData->levelOnceEnterId < mPlayerData->levelId) {
        mPlayerData->levelOnceEnterId = mPlayerData->levelId;
        StatEvent("Once_Enter");
        GameRoot::Instance()->SaveData();
    }
    StatEvent("Level_Enter");

    // The first load of a run stops here and waits for a separate GameStart call. That call clears
    // isFirstStart, so later loads start by themselves.
    if (!isFirstStart) GameStart();
}

void GameManager::ReportBrokenLevel(const std::string& why) {
    engine::Log::Error("level " + std::to_string(mPlayerData->levelId) + " cannot be loaded: " + why);
    events::LevelLoadFailed.Broadcast(why);
}

void GameManager::InitLevelData(const MapData& data) {
    mMapManager->CreateMap(data);
    mMapManager->HideAllFallBlocks();
    events::PreStartGame.Broadcast();
}

void GameManager::GameStart() {
    if (!levelLoaded_) return;  // nothing to start on a board whose level failed to load
    if (mPlayerData->levelOnceStartId < mPlayerData->levelId) {
        mPlayerData->levelOnceStartId = mPlayerData->levelId;
        StatEvent("Once_Start");
        GameRoot::Instance()->SaveData();
    }
    StatEvent("Level_Start");
    mMapManager->ChangePlaceCubeColor();
    LoadWave();
    // Comes after LoadWave because it reads the blocks of the wave just dealt.
    YanzhengGuide();
    isFirstStart = false;
    SDKFacade::Instance()->NewLevelStatEvent(SDKFacade::LevelIDConvertToNum(mPlayerData->levelId));
}

void GameManager::LoadDueWave() {
    // LoadWave clears waveDue_, so a second call before the next finished wave does nothing.
    if (waveDue_) LoadWave();
}

void GameManager::LoadWave() {
    waveDue_ = false;
    const auto& allWaves = mapData.WaveDatas;
    const bool listed =
        mapData.UseBlockIndex >= 0 && static_cast<size_t>(mapData.UseBlockIndex) < allWaves.size();
    // UseBlockIndex picks a list of waves and index the wave in it. With a list of 3, index 2
    // reads its last wave and index 3 falls through to DefaultWaveCount; a UseBlockIndex of -1
    // gives a count of 0, so every wave of that level uses the default.
    const size_t waveCount = listed ? allWaves[static_cast<size_t>(mapData.UseBlockIndex)].size() : 0;
    if (index >= 0 && static_cast<size_t>(index) < waveCount)
        mMapManager->ReadWaveFallBlock(allWaves[static_cast<size_t>(mapData.UseBlockIndex)][index]);
    else
        mMapManager->ReadWaveFallBlock(mapData.DefaultWaveCount, false);
    events::UpdateLevelPrg.Broadcast(index);
    mMapManager->LoadWaveFallBlock(index);
}

void GameManager::NextWave() {
    if (waveDue_ || levelEnded_) return;  // this wave is over already
    waveDue_ = true;
    events::ShowPraise.Broadcast();
    AudioManager::Instance()->PlayUIAudio(kSuccessSound);
    // Raised before the pause, so WaveIndex() names the coming wave while the praise is still on
    // show.
    index += 1;
    // Copied into the task. If it holds 3 and a retry raises levelGeneration_ to 4 within the 0.75
    // seconds, the task returns without touching the new board.
    const int generation = levelGeneration_;
    TimerSys::Instance()->AddTimeTask(
        [this, generation](int) {
            // A retry or another level in the meantime owns the board now.
            if (generation != levelGeneration_) return;
            const int levelId = mPlayerData->levelId;
            // On level 12 with a WaveCount of 3, an ad is considered at index 1 and 2 but not at
            // 3. When one is played, waveDue_ stays set and the "Stage" action deals the wave, so
            // this path must return before LoadWave.
            if (levelId > 10 && index > 0 && levelModel && index < levelModel->WaveCount() &&
                SDKFacade::Instance()->IsCanPlayInserAD(levelId, "Stage")) {
                StatEvent("Inter_Stage_Try");
                StatEvent("Inter_Total_Try");
                SDKFacade::Instance()->OnPlayInserAD("Stage");
                return;
            }
            // The mark is saved with the player data, so the event for finishing the first wave of
            // level 1 is not sent again on a replay.
            if (levelId == 1 && index == 1 && mPlayerData->levelOnceStageFinish < 1) {
                mPlayerData->levelOnceStageFinish = 1;
                StatEvent("Level_OneStageEnd");
                GameRoot::Instance()->SaveData();
            }
            LoadWave();
        },
        0.75, TimerUnit::Second, 1);
}

void GameManager::YanzhengGuide() {
    const auto& wave = mMapManager->CurrentBlockItems;
    // The size test also guarantees that wave[1] exists.
    if (mPlayerData->levelId != 1 || wave.size() != 3) return;
    // The second block of the wave, from the tray to its own home cells: shown once the wave has grown
    // into the tray, and again after each drop that does not place it, until a block is placed.
    guide_.Start(mMapManager.get(), wave[1]);
}

void GameManager::GameEnd() {
    // The flag is cleared only by LoadGame. Until then a repeated call is ignored, and NextWave
    // refuses to deal another wave.
    if (levelEnded_) return;
    levelEnded_ = true;
    StatEvent("Level_Complete");
    SDKFacade::Instance()->NewLevelCompleteEvent(SDKFacade::LevelIDConvertToNum(mPlayerData->levelId));
    if (mPlayerData->levelOnceCompleteId < mPlayerData->levelId) {
        mPlayerData->levelOnceCompleteId = mPlayerData->levelId;
        StatEvent("Once_Complete");
        GameRoot::Instance()->SaveData();
    }
    // A press anywhere from here on opens the complete screen at once (LevelEndSequence::Update).
    levelEnd_.Start({[this] {
                         // NextEvent and ReplayFromFirstHall show this panel again before they
                         // load a level.
                         UIManager::Instance()->ClosePanel(kBoardPanel);
                         PlayGuochang();
                     },
                     [this] {
                         if (mDisplayStand) mDisplayStand->FinishTransition();
                     },
                     [] { UIManager::Instance()->ShowPanel(kFinishedPanel); }});
}

void GameManager::PlayGuochang() {
    if (mDisplayStand) mDisplayStand->ShowAnim(mainCameraGo, lightGo, mCubeParent);
}

void GameManager::Fly() {
    if (mDisplayStand) mDisplayStand->ShowAnim_2();
}

void GameManager::NextLevel() {
    // The reset comes before the load so that the new board is built with the cube node back in
    // its container and the camera is fitted from its start pose.
    ResetCamera();
    NextEvent();
}

void GameManager::ReplayFromFirstHall() {
    ResetCamera();
    // The once-marks are left as they are, so replayed levels do not send their "Once_" events
    // again.
    mPlayerData->levelId = 1;
    GameRoot::Instance()->SaveData();
    UIManager::Instance()->ShowPanel(kBoardPanel);
    LoadGame();
}

// After level 5 this normally loads level 6. If a save during play raised levelId to 9, level 9 is
// loaded, not 10. The addition is done in long long so that it cannot overflow before ClampLevelId
// limits it.
void GameManager::NextEvent() {
    // The level after the one just played, unless a save merged a higher stored level in under it (a
    // store read late, another copy's record): that level is played next, not skipped as if this board
    // had completed it.
    if (!GameRoot::Instance()->TakeStoredLevelAhead())
        mPlayerData->levelId = ClampLevelId(static_cast<long long>(mPlayerData->levelId) + 1);
    GameRoot::Instance()->SaveData();
    UIManager::Instance()->ShowPanel(kBoardPanel);
    LoadGame();
}

void GameManager::RetryLevel() {
    StatEvent("Level_Retry");
    const int levelId = mPlayerData->levelId;
    // Levels 1 and 2 retry without asking for an ad. When an ad is played, its "Retry" action
    // calls LoadGame, so calling it here as well would load the level twice.
    if (levelId > 2 && SDKFacade::Instance()->IsCanPlayInserAD(levelId, "RetryBtn")) {
        StatEvent("Inter_RetryBtn_Try");
        StatEvent("Inter_Total_Try");
        SDKFacade::Instance()->OnPlayInserAD("Retry");
        return;
    }
    LoadGame();
}

void GameManager::GameTips() {
    mMapManager->SetTip();
}

void GameManager::ResetCamera() {
    if (mainCameraGo) {
        // Detached before it is posed, because the showcase may have left it under another node.
        mainCameraGo->SetParent(nullptr, true);
        mainCameraGo->SetPosition(cameraPos);
        mainCameraGo->SetEulerAngles(cameraRot);
    }
    if (lightGo) {
        lightGo->SetParent(nullptr, true);
        lightGo->SetPosition(lightPos);
        lightGo->SetEulerAngles(lightRot);
    }
    // The next board reuses this node, so any offset, scale or rotation left from the showcase
    // would carry over to its cubes.
    if (mCubeParent && mapContainer) {
        mCubeParent->SetParent(mapContainer, true);
        mCubeParent->SetLocalPosition({0.0f, 0.0f, 0.0f});
        mCubeParent->SetLocalScale({1.0f, 1.0f, 1.0f});
        mCubeParent->SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
    }
}

void GameManager::SetBgPosAndMat(const Vector3& pos, engine::Material* material) {
    if (!sceneGo) return;
    // The renderers are looked up once and kept; an empty result is looked up again on the next
    // call.
    if (bgMeshRenderers.empty())
        bgMeshRenderers = sceneGo->GetComponentsInChildren<engine::MeshRenderer>(true);
    sceneGo->SetPosition(pos);
    for (engine::MeshRenderer* renderer : bgMeshRenderers) {
        // A renderer with 3 materials gets the new one in slots 0, 1 and 2, and a renderer with
        // none still gets it in slot 0.
        const size_t slots = renderer->MaterialCount() > 0 ? renderer->MaterialCount() : 1;
        for (size_t i = 0; i < slots; ++i) renderer->SetSharedMaterial(i, material);
    }
}

void GameManager::StatEvent(const char* name) {
    SDKFacade::Instance()->StatisticsEvent(name, "Value",
                                           SDKFacade::LevelIDConvertToNum(mPlayerData->levelId));
}

void GameManager::Update() {
    guide_.Update();
    const engine::InputState& input = GetWorld().GetInput();
    levelEnd_.Update(input);
    // The guide and the end sequence are updated above this return, since they have to run when
    // the developer keys are off.
    if (!DevKeysEnabled()) return;
    if (input.KeyPressed(engine::Key::Space)) GameEnd();
    if (input.KeyPressed(engine::Key::S)) GameStart();
    // Does the same as NextLevel, without ending the current level first, so no completion events
    // are sent.
    if (input.KeyPressed(engine::Key::J)) {
        ResetCamera();
        NextEvent();
    }
    if (input.KeyPressed(engine::Key::K)) ResetCamera();
    if (input.KeyPressed(engine::Key::P)) mMapManager->PlaceAllBlock();
}

}  // namespace cubefill
