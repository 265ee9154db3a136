#pragma once

#include <string>
#include <utility>

#include "core/component_singleton.h"
#include "engine/scene/object.h"
#include "flow/game_host.h"
#include "game/start_loading.h"
#include "save/player_data.h"
#include "save/player_data_keeper.h"

namespace engine {
class Font;
class Node;
}  // namespace engine

namespace cubefill {

// The component the whole game starts from. Its creation step builds the frameworks in their fixed
// order, loads the player data and puts the loading screen up, which the first frame shows; the frames
// after it load the rest (the level catalogue, the level flow, the showcase, the pools) one step a
// frame while the loading bar fills. It owns the run's one PlayerData and is the only writer of the stored
// copy. The parts below the game reach it as their GameHost.
class GameRoot : public ComponentSingleton<GameRoot>, public GameHost {
  public:
    static constexpr const char* PlayerDataName = "PlayerData";

    using ComponentSingleton<GameRoot>::Instance;
    using ComponentSingleton<GameRoot>::Find;

    PlayerData& GetPlayerData() override { return mPlayerData; }
    void SetPlayerData(const PlayerData& data) { mPlayerData = data; }

    // Writes the player data to the settings store and flushes it; false when the store refused.
    bool SaveData() override;
    // Whether a save since the last call merged a higher stored level in (a store read late, another
    // copy's record) under the board in play: that level is the one to play next. Clears the flag.
    bool TakeStoredLevelAhead() { return std::exchange(storedLevelAhead_, false); }
    void LoadData();
    // Called once, by the loading controller, when the loading bar is full.
    void EnterGameLevel() override;
    void PlayBgMusic() override;
    void ShowAppReview() override;
    void OnShowSelectLevel() override {}
    engine::Node* KeptNode() override { return GetNode(); }

    // The review prompt shown now, or null.
    engine::Node* AppReviewNode() const { return appReviewGo.Get(); }
    // Whether the framework start-up found the game data.
    bool FrameworkReady() const { return frameworkReady_; }
    // Whether the start-up's loading after the first frame is done.
    bool StartLoaded() const { return loading_.Done(); }

    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

  protected:
    void Awake() override;
    void Update() override;

  private:
    bool storedLevelAhead_ = false;
    void InitFramework();
    void InitGameLogic();
    void PlanLoading();
    // Runs a loading step and tells the loading bar how far loading has got.
    void LoadStep(bool all);

    PlayerData mPlayerData;
    // Writes mPlayerData only over a stored record it has read (merging one that opened late).
    PlayerDataKeeper playerDataKeeper_;
    engine::Ref<engine::Node> appReviewGo;
    engine::Font* reviewFont_ = nullptr;
    bool frameworkReady_ = false;
    StartLoading loading_;
    bool firstUpdateDone_ = false;
};

}  // namespace cubefill
