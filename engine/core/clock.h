#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

// One source for every notion of time in a frame: frame delta, game time, real time, frame count and
// the wall clock. A simulated clock advances all of them together by a fixed step, so headless runs
// and tests see the same behaviour as a real run, only faster.
class Clock {
  public:
    enum class Mode { Real, Simulated };

    Clock();

    // Real mode reads the steady clock each frame; simulated mode advances by `step` seconds a frame.
    void UseRealTime();
    void UseSimulatedTime(double step = 1.0 / 60.0);
    Mode GetMode() const { return mode_; }
    double SimulatedStep() const { return step_; }

    // Starts a new frame: updates delta, game time, real time, wall clock and the frame count.
    void BeginFrame();

    // Moves real time and the wall clock on without a frame, as when the application is suspended.
    void Suspend(double seconds);
    // Shifts the wall clock only, as when the device clock is set back or forward.
    void ShiftWallClock(double milliseconds);

    float DeltaTime() const { return deltaTime_; }
    float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    double GameTime() const { return gameTime_; }
    double RealTime() const { return realTime_; }
    int64_t FrameCount() const { return frameCount_; }
    // Milliseconds since 1970-01-01 UTC.
    double WallClockMs() const;

    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    // A frame longer than this (a breakpoint, a stall) is clamped so game logic does not jump.
    void SetMaxDelta(float seconds) { maxDelta_ = seconds; }

  private:
    Mode mode_ = Mode::Real;
    double step_ = 1.0 / 60.0;
    std::chrono::steady_clock::time_point realStart_;
    std::chrono::steady_clock::time_point lastFrame_;
    double simulatedRealTime_ = 0;
    double wallAtStartMs_ = 0;
    double wallShiftMs_ = 0;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    double gameTime_ = 0;
    double realTime_ = 0;
    int64_t frameCount_ = 0;
    float timeScale_ = 1;
    float maxDelta_ = 0.25f;
};

}  // namespace engine
