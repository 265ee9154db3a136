#include "game/game_root.h"

#include <exception>
#include <filesystem>
#include <utility>

#include "ads/events_db.h"
#include "ads/sdk_facade.h"
#include "audio/audio_manager.h"
#include "core/common_tools.h"
#include "core/game_events.h"
#include "core/timer_sys.h"
#include "engine/assets/asset.h"
#include "engine/assets/resources_folder.h"
#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "engine/scene/world.h"
#include "engine/store/settings_store.h"
#include "engine/templates/node_template.h"
#include "engine/tween/tweens.h"
#include "game/game_manager.h"
#include "game/startup_timeline.h"
#include "input/touch_manager.h"
#include "leveldata/level_manager.h"
#include "resources/framework_boot.h"
#include "resources/object_manager.h"
#include "resources/resource_manager.h"
#include "screens/loading_controller.h"
#include "showcase/display_stand.h"
#include "ui/ui_manager.h"

namespace cubefill {

namespace {

constexpr const char* kUIRoot = "Assets_puzzle/UGUI/Prefabs/UIRoot";
constexpr const char* kLoadingPanel = "Assets_puzzle/UGUI/Prefabs/LoadingPanel";
constexpr const char* kBoardPanel = "Assets_puzzle/UGUI/Prefabs/BoardPanel";
constexpr const char* kNoticePanel = "Assets_puzzle/UGUI/Prefabs/NoticePanel";
constexpr const char* kBgMusic = "Assets_puzzle/Wav/bgmusic.mp3";
constexpr const char* kReviewTemplate = "Prefab/common/APPReview";
constexpr const char* kGameFont = "Assets_puzzle/Fonts/DejaVuSans.ttf";

}  // namespace

void GameRoot::Awake() {
    ComponentSingleton<GameRoot>::Awake();
    if (GetNode()->IsDestroyed()) return;  // a second root gives way to the first
    GetWorld().GetScreen().keepAwake = true;
    InitFramework();
}

void GameRoot::InitFramework() {
    StartupTimeline::Mark("GameRoot awake");
    frameworkReady_ = InitResourceFramework(this);
    StartupTimeline::Mark("resource framework");
    // The store says once when saving starts to fail (and keeps retrying); the HUD tells the player.
    engine::SettingsStore::Default().SetSaveFailureListener(
        [](const std::string&) { events::SaveFailed.Broadcast(); });
    // On a full disk the analytics and the old log go first, so the progress can be saved.
    engine::SettingsStore::Default().SetSpaceReliever([] {
        bool freed = EventsDb::Shared().DropAll();
        std::error_code ec;
        const std::string oldLog = engine::Paths::SaveFolder() + "/cubefill.log.1";
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(oldLog, ec)))
            freed = std::filesystem::remove(oldLog, ec) || freed;
        return freed;
    });
    LoadData();
    StartupTimeline::Mark("player data");

    // The catalogue is read after the first frame (a caller before that reads it on demand).
    CommonTools::AddOrGetComponent<LevelManager>(GetNode());

    SDKFacade* sdk = CommonTools::AddOrGetComponent<SDKFacade>(GetNode());
    sdk->SetPlayerData(&mPlayerData);
    // Its services (the events database among them) start in a loading step, not in the first frame;
    // an event sent before then starts them early.
    sdk->SetEnabled(false);
    StartupTimeline::Mark("SDK facade");

    // The UI root's canvas and UI camera become children of this node, where the panel manager looks.
    if (engine::Node* uiRoot = ObjectManager::Instance()->InstantiateObject(kUIRoot, false, true)) {
        for (const char* child : {"UICanvas", "UICamera"})
            if (engine::Node* part = uiRoot->Find(child)) part->SetParent(GetNode(), false);
    } else {
        engine::Log::Error(std::string("the UI root template ") + kUIRoot +
                           " is missing; no screens can show");
    }
    StartupTimeline::Mark("UI root");
    CommonTools::AddOrGetComponent<UIManager>(GetNode())->Init();
    StartupTimeline::Mark("UI manager");

    AudioManager* audio = CommonTools::AddOrGetComponent<AudioManager>(GetNode());
    audio->soundEnabled = [this] { return mPlayerData.IsSound; };

    StartupTimeline::Mark("audio");
    UIManager::Instance()->ShowPanel(kLoadingPanel);
    StartupTimeline::Mark("loading panel");
    LoadingController* loading = CommonTools::AddOrGetComponent<LoadingController>(GetNode());
    loading->isUpdate = true;
    loading->prgValue = 0.0f;

    // The timer service on a node of its own, after the managers on this node: it runs its tasks after
    // their updates in every frame.
    TimerSys::CreateIn(GetWorld());

    engine::Tweens::SetCapacity(400, 50);
    PlanLoading();
    loading->loaded = loading_.Fraction();
    StartupTimeline::Mark("start scene created");
}

// What the level needs and the loading screen does not, in the order the creation step used to build
// it; each step is one frame's work.
void GameRoot::PlanLoading() {
    loading_.Add("SDK", [] { SDKFacade::Instance()->SetEnabled(true); });
    loading_.Add("level catalogue", [] {
        // The catalogue is content: a broken one is logged and the game goes on without levels.
        try {
            // A caller before this step (the bot counting the levels) may have read it already.
            if (LevelManager* levels = LevelManager::Instance(); !levels->levelIdData) levels->Init();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("the level catalogue cannot be read: ") + e.what());
        }
    });
    loading_.Add("level flow", [this] { InitGameLogic(); });
    loading_.Add("showcase", [this] {
        if (DisplayStand* stand = DisplayStand::FindIn(GetWorld())) stand->PreloadPageOf(mPlayerData.levelId);
    });
    // The cube pools, so that building a level takes pooled nodes only. A pool filled in two steps
    // would hand the first step's nodes out again: each pool is one step.
    for (const auto& [path, count] : {std::pair{"Assets_puzzle/Prefabs/Base/fang", 400},
                                      std::pair{"Assets_puzzle/Prefabs/Base/fang_YZ", 200},
                                      std::pair{"Assets_puzzle/Prefabs/Base/fang_QJ", 200},
                                      std::pair{"Assets_puzzle/Prefabs/Base/fang_DZ", 200}})
        loading_.Add(std::string("pool ") + path, [path = std::string(path), count = count] {
            ObjectManager::Instance()->PreloadNode(path, count, false);
        });
}

void GameRoot::Update() {
    // The first frame shows the loading screen alone.
    if (!firstUpdateDone_) {
        firstUpdateDone_ = true;
        return;
    }
    if (!loading_.Done()) LoadStep(false);
}

void GameRoot::LoadStep(bool all) {
    if (all)
        loading_.RunAll();
    else
        loading_.RunNext();
    if (LoadingController* bar = GetNode()->GetComponent<LoadingController>())
        bar->loaded = loading_.Fraction();
}

void GameRoot::InitGameLogic() {
    GameManager* manager = GetNode()->AddComponent<GameManager>();
    GetNode()->AddComponent<TouchManager>();
    manager->InitGame();
}

void GameRoot::EnterGameLevel() {
    // Entered before loading is done (called directly, not by the bar): what the level needs comes first.
    if (!loading_.Done()) LoadStep(true);
    PlayBgMusic();
    UIManager::Instance()->ShowPanel(kBoardPanel);
    UIManager::Instance()->ShowPanel(kNoticePanel);
    GameManager::Instance()->LoadGame();
    SDKFacade::Instance()->OnShowBannerAD(true);
}

void GameRoot::PlayBgMusic() {
    if (!mPlayerData.IsSound) return;
    auto* clip = ResourceManager::Instance()->LoadResource<engine::AudioClip>(kBgMusic);
    if (!clip) return;  // the cache has said why
    AudioManager::Instance()->PlayBackgroundMusic(clip, true, 1.0f);
}

bool GameRoot::SaveData() {
    const int before = mPlayerData.levelId;
    const bool saved = playerDataKeeper_.Save(mPlayerData);
    if (mPlayerData.levelId > before) storedLevelAhead_ = true;
    return saved;
}

void GameRoot::LoadData() {
    mPlayerData = playerDataKeeper_.Load();
}

void GameRoot::ShowAppReview() {
    if (engine::Node* shown = appReviewGo.Get()) {
        shown->Destroy();
        appReviewGo = nullptr;
    }
    // The prompt's labels name the game font, which lives in a bundle: make sure that bundle is open.
    if (!reviewFont_) reviewFont_ = ResourceManager::Instance()->LoadResource<engine::Font>(kGameFont);
    auto* review = engine::ResourcesFolder::Load<engine::NodeTemplate>(kReviewTemplate);
    if (!review) return;  // the folder has logged the missing or broken template
    std::string error;
    engine::Node* node = review->TryInstantiate(GetWorld(), nullptr, &error);
    if (!node) {
        engine::Log::Error("the review prompt cannot be shown: " + error);
        return;
    }
    node->SetParent(GetNode(), false);
    appReviewGo = node;
}

// Progress is kept whenever the game may be about to go away: backgrounded, minimised or closed.
void GameRoot::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus) SaveData();
}

void GameRoot::OnApplicationPause(bool paused) {
    if (paused) SaveData();
}

void GameRoot::OnApplicationQuit() {
    SaveData();
}

}  // namespace cubefill
