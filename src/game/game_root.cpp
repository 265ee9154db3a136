#include "game/game_root.h"

#include <exception>

#include "ads/sdk_facade.h"
#include "audio/audio_manager.h"
#include "core/common_tools.h"
#include "core/event_center.h"
#include "engine/assets/asset.h"
#include "engine/assets/resources_folder.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/store/settings_store.h"
#include "engine/templates/node_template.h"
#include "engine/tween/tweens.h"
#include "game/game_manager.h"
#include "input/touch_manager.h"
#include "leveldata/level_manager.h"
#include "resources/framework_boot.h"
#include "resources/object_manager.h"
#include "resources/resource_manager.h"
#include "screens/loading_controller.h"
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

// The live root, without creating one: feedback asked for outside a running game does nothing.
engine::Ref<GameRoot> liveRoot;

// The board, the touch input, the screens and the showcase reach the root as GameHost.
GameHost* RootInstance() {
    return GameRoot::Instance();
}
GameHost* LiveRoot() {
    return liveRoot.Get();
}
[[maybe_unused]] const bool kProvidedAsGameHost = (GameHost::Provide({&RootInstance, &LiveRoot}), true);

}  // namespace

void GameRoot::Awake() {
    ComponentSingleton<GameRoot>::Awake();
    if (GetNode()->IsDestroyed()) return;  // a second root gives way to the first
    liveRoot = this;
    GetWorld().GetScreen().keepAwake = true;
    InitFramework();
}

void GameRoot::InitFramework() {
    frameworkReady_ = InitResourceFramework(this);
    // The store says once when saving starts to fail (and keeps retrying); the HUD tells the player.
    engine::SettingsStore::Default().SetSaveFailureListener(
        [](const std::string&) { EventCenter::Broadcast("Event_SaveFailed"); });
    LoadData();

    // The catalogue is content: a broken one is logged and the game goes on without levels.
    LevelManager* levels = CommonTools::AddOrGetComponent<LevelManager>(GetNode());
    try {
        levels->Init();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("the level catalogue cannot be read: ") + e.what());
    }

    SDKFacade* sdk = CommonTools::AddOrGetComponent<SDKFacade>(GetNode());
    sdk->SetPlayerData(&mPlayerData);

    // The UI root's canvas and UI camera become children of this node, where the panel manager looks.
    if (engine::Node* uiRoot = ObjectManager::Instance()->InstantiateObject(kUIRoot, false, true)) {
        for (const char* child : {"UICanvas", "UICamera"})
            if (engine::Node* part = uiRoot->Find(child)) part->SetParent(GetNode(), false);
    } else {
        engine::Log::Error(std::string("the UI root template ") + kUIRoot +
                           " is missing; no screens can show");
    }
    CommonTools::AddOrGetComponent<UIManager>(GetNode())->Init();

    AudioManager* audio = CommonTools::AddOrGetComponent<AudioManager>(GetNode());
    audio->soundEnabled = [this] { return mPlayerData.IsSound; };

    UIManager::Instance()->ShowPanel(kLoadingPanel);
    LoadingController* loading = CommonTools::AddOrGetComponent<LoadingController>(GetNode());
    loading->isUpdate = true;
    loading->prgValue = 0.0f;

    engine::Tweens::SetCapacity(400, 50);
}

void GameRoot::Start() {
    InitGameLogic();
}

void GameRoot::InitGameLogic() {
    GameManager* manager = GetNode()->AddComponent<GameManager>();
    GetNode()->AddComponent<TouchManager>();
    manager->InitGame();
}

void GameRoot::EnterGameLevel() {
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
    return SavePlayerData(mPlayerData);
}

void GameRoot::LoadData() {
    mPlayerData = LoadPlayerData();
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
