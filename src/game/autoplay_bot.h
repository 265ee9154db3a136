#pragma once

#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {
class Camera;
class Node;
}  // namespace engine

namespace cubefill {

class BlockItem;

// What the bot did on one level.
struct AutoplayLevelResult {
    int level = 0;
    std::string name;
    int blocks = 0;  // blocks the bot placed
    int waves = 0;
    int errors = 0;      // wrong drops the game counted
    int moved = 0;       // blocks placed away from their first home (the cells the map cut them on)
    double seconds = 0;  // game time from the level's load to its last placed block
    bool completed = false;
};
// {"level":1,"name":"Heart","blocks":3,"waves":1,"errors":0,"moved":0,"seconds":6.2,"completed":true}
std::string AutoplayResultJson(const AutoplayLevelResult& result);

// A player bot. It plays the game only as a player can: it looks at where the tray's blocks and their
// home cells are on screen, presses on a block, drags it over several frames onto its cells and lets go,
// and it taps the start, next-level and ad close buttons at their screen rectangles. Every press, move
// and release goes through the world's input queue, so the UI event system, the touch dragging and the
// level flow see what they would see from a finger.
//
// It plays `levels` levels from the one loaded first, writes one result line per level and a closing
// line, and is then Done(): by then its last NEXT tap has taken the game on, so the next level is the
// saved one. A level not completed within `levelTimeLimit` seconds of game time ends the
// run as failed.
class AutoplayBot : public engine::Component {
  public:
    using Output = std::function<void(const std::string& line)>;

    int levels = 1;
    double levelTimeLimit = 300.0;
    // Frames a drag takes at least, from the press to the release.
    int minDragFrames = 8;
    // Each block is dropped on other cells of its colours than its home wherever the game would accept
    // them there (fair placement), and on its home only where no other place is accepted within a
    // bounded look (AutoplayPlaceLimits).
    bool placeAnywhere = false;
    Output output;

    bool Done() const { return done_; }
    // True once every level asked for was completed.
    bool Succeeded() const { return done_ && !stuck_ && completed_ == levels; }
    int CompletedLevels() const { return completed_; }
    const AutoplayLevelResult& Current() const { return result_; }

  protected:
    void Update() override;

  private:
    enum class Phase { Waiting, Pressing, Dragging, Released, LevelDone };

    void Emit(const std::string& line);
    void BeginLevel(int levelId);
    void FinishLevel(bool completed);
    void Finish();
    bool TapButtons();
    void Tap(engine::Node* node);
    BlockItem* NextBlock() const;
    void StartDrag(BlockItem* item);
    void SteerDrag();
    void WatchDrop();
    bool PictureDone() const;
    // The level-complete screen has closed (its NEXT tap took).
    bool LeftLevelComplete() const;

    engine::Camera* MainCamera() const;
    glm::vec2 ScreenOf(const glm::vec3& world) const;
    glm::vec3 HomeOf(BlockItem* item) const;
    // Where the bot means to drop a block: its home, or with placeAnywhere another accepted place.
    glm::vec3 ChooseTarget(BlockItem* item) const;
    glm::vec3 FirstCubeOf(BlockItem* item) const;

    Phase phase_ = Phase::Waiting;
    bool done_ = false;
    bool started_ = false;
    int completed_ = 0;
    int played_ = 0;
    AutoplayLevelResult result_;
    int currentLevel_ = 0;
    double levelStart_ = 0;
    int errorsAtStart_ = 0;
    bool pictureDone_ = false;
    double lastLevelDone_ = 0;  // game time of the last FinishLevel
    bool stuck_ = false;        // the game never went on from the last level's complete screen

    engine::Ref<BlockItem> dragItem_;
    glm::vec3 dragTarget_{0.0f};
    glm::vec2 pointer_{0.0f};
    int dragFrames_ = 0;
    int settledFrames_ = 0;
    int watchFrames_ = 0;
    int attempts_ = 0;
    int pendingUp_ = 0;  // frames until a queued tap's release
    int tapCooldown_ = 0;
    int scanCountdown_ = 0;
    double adSeen_ = 0;
};

}  // namespace cubefill
