#pragma once

#include "engine/platform/haptics.h"

namespace engine {
class Node;
}  // namespace engine

namespace cubefill {

struct PlayerData;

// What the board, the touch input, the screens and the showcase need from the component the game starts
// from (GameRoot): the run's player data and its saving, the music, the feedback, the review prompt and
// the moves between the loading screen, the level and the level list.
class GameHost {
  public:
    // The running host (GameRoot::Instance): null, with an error line, when the start scene is not built
    // or the game's top is not installed (InstallGame).
    static GameHost* Instance();
    // The same lookup for code that asks whether the game runs: null without a word.
    static GameHost* Find();

    // Plays the feedback only while the player has vibration on; nothing without a running host.
    static void Haptic(engine::HapticFeedback kind = engine::HapticFeedback::LightImpact);

    virtual ~GameHost() = default;

    // The run's one player data; SaveData writes it to the settings store.
    virtual PlayerData& GetPlayerData() = 0;
    // False when the store refused.
    virtual bool SaveData() = 0;
    // Called once, by the loading controller, when the loading bar is full.
    virtual void EnterGameLevel() = 0;
    // Starts the background music while the player has sound on.
    virtual void PlayBgMusic() = 0;
    virtual void ShowAppReview() = 0;
    virtual void OnShowSelectLevel() = 0;
    // The host's node, kept across scene loads: pooled pieces wait under it between levels.
    virtual engine::Node* KeptNode() = 0;

    // How the game's top reaches its host; given once, by InstallGame.
    struct Access {
        GameHost* (*instance)() = nullptr;
        GameHost* (*find)() = nullptr;
    };
    static void Provide(Access access);
};

}  // namespace cubefill
