#pragma once

#include <functional>
#include <memory>

namespace engine {
class InputState;
}  // namespace engine

namespace cubefill {

// The stretch between a level's end and its level-complete screen: half a second after the end the
// board panel closes and the showcase transition starts, four seconds after it the complete screen
// opens. A press anywhere in between (mouse or finger) opens the complete screen at once: the board
// step runs first if it has not yet, the transition jumps to its end. Each step runs once whether the
// player taps or not, so the level completes, is saved and counted exactly once.
class LevelEndSequence {
  public:
    static constexpr double kLeaveBoardSeconds = 0.5;
    static constexpr double kCompleteSeconds = 4.0;

    struct Steps {
        std::function<void()> leaveBoard;        // close the board panel, start the transition
        std::function<void()> finishTransition;  // put the transition at its end pose
        std::function<void()> showComplete;      // open the level-complete screen
    };

    // At the level's end: schedules both steps on the timer service.
    void Start(Steps steps);
    // A new level was loaded: the steps still pending are dropped.
    void Stop();
    // Every frame: a press this frame, while the sequence runs, skips to the complete screen.
    void Update(const engine::InputState& input);
    // Opens the complete screen now (nothing once it is open or when no sequence runs).
    void Skip();

    // Between the level's end and the complete screen.
    bool Running() const { return running_; }

  private:
    void LeaveBoard();
    void Complete();

    Steps steps_;
    bool running_ = false;
    bool leftBoard_ = false;
    // One per sequence; its timer tasks hold it weakly, so a task of a sequence that was stopped, skipped
    // or replaced (or whose owner is gone) does nothing.
    std::shared_ptr<int> token_;
};

}  // namespace cubefill
