#pragma once

#include "core/common_tools.h"

namespace engine {
class Material;
}  // namespace engine

namespace cubefill {

class DragCube;
class LevelModel;
class MapManager;

// What the board, the camera fitting, the touch input, the screens and the showcase need from the level
// flow (GameManager, which builds them): its steps, and the state of the level in play. The board and
// the tray the flow owns are handed out as they are; only the board itself and the parts above it use
// them.
class LevelFlow {
  public:
    // The running level flow (GameManager::Instance): null, with an error line, when the start-up has
    // not made it or the game's top is not installed (InstallGame).
    static LevelFlow* Instance();
    // The same lookup for code that asks whether the level flow runs: null without a word.
    static LevelFlow* Find();
    virtual ~LevelFlow() = default;

    // Loads the player's current level.
    virtual void LoadGame() = 0;
    // Starts the loaded level: its first wave is dealt.
    virtual void GameStart() = 0;
    // The wave in the tray is placed: praise, then the next wave (or the level's end).
    virtual void NextWave() = 0;
    // The last wave is placed: the level's end sequence.
    virtual void GameEnd() = 0;
    // The level-complete screen sends the finished model to the showcase stand.
    virtual void Fly() = 0;
    virtual void NextLevel() = 0;
    // After the catalogue's last level: play again from level 1, the first hall; the levels finished
    // and the models unlocked are kept.
    virtual void ReplayFromFirstHall() = 0;
    virtual void RetryLevel() = 0;
    // The hint: one block of the wave goes home.
    virtual void GameTips() = 0;
    // Moves the level's background to pos and gives all of it material (the board's empty-cell colour).
    virtual void SetBgPosAndMat(const Vector3& pos, engine::Material* material) = 0;

    // Blocks of the wave in the tray not placed yet.
    virtual int BlockCount() const = 0;
    virtual void SetBlockCount(int count) = 0;
    // True until the player has started a level in this run: the first level waits for the start button.
    virtual bool IsFirstStart() const = 0;
    // The wave in play, 0 for the first.
    virtual int WaveIndex() const = 0;
    // Counts level loads (a retry, the next level, a level from the list): a delayed step made for one
    // level compares it to find out whether its level is still the one in play.
    virtual int LevelLoads() const = 0;
    // The level loaded now, or null before the first load.
    virtual const LevelModel* Level() const = 0;
    virtual MapManager* Board() const = 0;
    virtual DragCube* Tray() const = 0;

    // How the game's top reaches its level flow; given once, by InstallGame.
    struct Access {
        LevelFlow* (*instance)() = nullptr;
        LevelFlow* (*find)() = nullptr;
    };
    static void Provide(Access access);
};

}  // namespace cubefill
