/*
 * Derives a frame's delta, game time and real time either from the steady clock or from a fixed
 * step. BeginFrame drives it: the elapsed time is clamped, scaled and then added to game time.
 * Suspend moves simulated time on between frames without adding to game time.
 */
#include "engine/core/clock.h"

#include <algorithm>

namespace engine {
namespace {

double SystemNowMs() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) /
           1000.0;
}

}  // namespace

Clock::Clock()
    : realStart_(std::chrono::steady_clock::now()), lastFrame_(realStart_), wallAtStartMs_(SystemNowMs()) {}

void Clock::UseRealTime() {
    mode_ = Mode::Real;
    // Restarts the measurement, so time spent in simulated mode is not counted in the next delta.
    lastFrame_ = std::chrono::steady_clock::now();
}

void Clock::UseSimulatedTime(double step) {
    mode_ = Mode::Simulated;
    step_ = step;
    simulatedRealTime_ = realTime_;
}

void Clock::BeginFrame() {
    double delta;
    if (mode_ == Mode::Simulated) {
        delta = step_;
        simulatedRealTime_ += step_;
        realTime_ = simulatedRealTime_;
    } else {
        auto now = std::chrono::steady_clock::now();
        delta = std::chrono::duration<double>(now - lastFrame_).count();
        lastFrame_ = now;
        realTime_ = std::chrono::duration<double>(now - realStart_).count();
    }
    // The first frame has no previous frame to measure from.
    if (frameCount_ == 0 && mode_ == Mode::Real) delta = 0;
    // The clamp applies in both modes but not to realTime_: with the default limit of 0.25, a step
    // of 0.5 gives a delta of 0.25 while real time moves by 0.5.
    unscaledDeltaTime_ = static_cast<float>(std::min<double>(delta, maxDelta_));
    deltaTime_ = unscaledDeltaTime_ * timeScale_;
    gameTime_ += deltaTime_;
    ++frameCount_;
}

void Clock::Suspend(double seconds) {
    if (mode_ == Mode::Simulated) {
        simulatedRealTime_ += seconds;
        realTime_ = simulatedRealTime_;
    }
    // In real mode the steady clock already moved on; the next frame's delta is clamped by maxDelta_.
}

void Clock::ShiftWallClock(double milliseconds) {
    wallShiftMs_ += milliseconds;
}

double Clock::WallClockMs() const {
    if (mode_ == Mode::Simulated) return wallAtStartMs_ + simulatedRealTime_ * 1000.0 + wallShiftMs_;
    return SystemNowMs() + wallShiftMs_;
}

}  // namespace engine
