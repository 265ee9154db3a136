#pragma once

#include <string>

#include "core/component_singleton.h"
#include "engine/platform/haptics.h"
#include "engine/scene/object.h"
#include "game/player_data.h"

namespace engine {
class Font;
class Node;
}  // namespace engine

namespace cubefill {

// The component the whole game starts from. Its creation step builds the frameworks in their fixed
// order, loads the player data and the level catalogue and puts the loading screen up; its first frame
// creates the level flow. It owns the run's one PlayerData and is the only writer of the stored copy.
class GameRoot : public ComponentSingleton<GameRoot> {
  public:
    static constexpr const char* PlayerDataName = "PlayerData";

    PlayerData& GetPlayerData() { return mPlayerData; }
    void SetPlayerData(const PlayerData& data) { mPlayerData = data; }

    // Writes the player data to the settings store and flushes it; false when the store refused.
    bool SaveData();
    void LoadData();
    // Called once, by the loading controller, when the loading bar is full.
    void EnterGameLevel();
    void PlayBgMusic();
    // Plays the feedback only while the player has vibration on.
    static void Haptic(engine::HapticFeedback kind = engine::HapticFeedback::LightImpact);
    void ShowAppReview();
    void OnShowSelectLevel() {}

    // The review prompt shown now, or null.
    engine::Node* AppReviewNode() const { return appReviewGo.Get(); }
    // Whether the framework start-up found the game data.
    bool FrameworkReady() const { return frameworkReady_; }

    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

  protected:
    void Awake() override;
    void Start() override;

  private:
    void InitFramework();
    void InitGameLogic();

    PlayerData mPlayerData;
    engine::Ref<engine::Node> appReviewGo;
    engine::Font* reviewFont_ = nullptr;
    bool frameworkReady_ = false;
};

}  // namespace cubefill
