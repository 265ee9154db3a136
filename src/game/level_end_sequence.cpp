/*
 * Plays the two steps that follow a level's end, driven either by timers or by a press. Both
 * routes pass through LeaveBoard and Complete, whose flags make a second call in the same sequence
 * do nothing.
 */
#include "game/level_end_sequence.h"

#include <utility>

#include "core/timer_sys.h"
#include "engine/input/input.h"

namespace cubefill {

void LevelEndSequence::Start(Steps steps) {
    steps_ = std::move(steps);
    running_ = true;
    leftBoard_ = false;
    token_ = std::make_shared<int>(0);
    const std::weak_ptr<int> token = token_;
    TimerSys::Instance()->AddTimeTask(
        [this, token](int) {
            // The token is tested before any member is touched, since `this` may no longer exist
            // when the task fires.
            if (!token.expired()) LeaveBoard();
        },
        kLeaveBoardSeconds, TimerUnit::Second, 1);
    TimerSys::Instance()->AddTimeTask(
        [this, token](int) {
            if (!token.expired()) Complete();
        },
        kCompleteSeconds, TimerUnit::Second, 1);
}

void LevelEndSequence::Stop() {
    running_ = false;
    token_.reset();
}

void LevelEndSequence::Update(const engine::InputState& input) {
    if (running_ && input.PrimaryDown()) Skip();
}

void LevelEndSequence::Skip() {
    if (!running_) return;
    // Does nothing if the 0.5 second timer has already run it; otherwise the board step must
    // precede finishing the transition.
    LeaveBoard();
    if (steps_.finishTransition) steps_.finishTransition();
    Complete();
}

void LevelEndSequence::LeaveBoard() {
    if (!running_ || leftBoard_) return;
    leftBoard_ = true;
    if (steps_.leaveBoard) steps_.leaveBoard();
}

void LevelEndSequence::Complete() {
    if (!running_) return;
    running_ = false;
    token_.reset();  // the steps still scheduled are void now
    if (steps_.showComplete) steps_.showComplete();
}

}  // namespace cubefill
