/*
 * Runs the world frame by frame, with the pause between frames decided by a function that works
 * from its arguments alone. After each step the loop passes NextFrameWait the time spent and the
 * world's wake and change times. The result is no wait, a plain sleep that events do not cut
 * short, or a window wait that they do.
 */
#include "engine/platform/frame_loop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

using SteadyClock = std::chrono::steady_clock;

double SecondsSince(SteadyClock::time_point t) {
    return std::chrono::duration<double>(SteadyClock::now() - t).count();
}

}  // namespace

FrameWait NextFrameWait(const FrameLoopOptions& options, bool paced, double interval, bool still,
                        double secondsUntilWake, double frameSeconds, double secondsUntilChange) {
    if (!paced) return {};
    if (still && options.sleepWhenStill) {
        double wait = std::max(options.longestSleep, 0.0);
        if (secondsUntilWake >= 0.0) wait = std::min(wait, secondsUntilWake);
        return {FrameWait::Kind::WaitForEvent, wait};
    }
    if (!still && options.sleepWhenStill && secondsUntilChange > interval) {
        // With a 0.0167 s interval, a change due in 0.1 s, no wake and 0.004 s spent, this waits
        // 0.096 s. A wake due in 0.01 s lowers until to the interval, so the plain sleep below
        // takes over with 0.0127 s.
        double until = std::min(secondsUntilChange, std::max(options.longestSleep, interval));
        if (secondsUntilWake >= 0.0) until = std::min(until, std::max(secondsUntilWake, interval));
        const double wait = until - frameSeconds;
        if (wait > 0.0 && until > interval) return {FrameWait::Kind::WaitForEvent, wait};
    }
    const double left = interval - frameSeconds;
    if (left <= 0.0) return {};
    return {FrameWait::Kind::Sleep, left};
}

FrameLoopStats RunFrameLoop(World& world, Window& window, const FrameLoopOptions& options) {
    FrameLoopStats stats;
    const bool paced = options.paceToDisplay && !window.IsOffscreen();
    double rate = options.refreshRate > 0.0 ? options.refreshRate : window.RefreshRate();
    // The negated test also catches NaN, keeping the division below finite.
    if (!(rate > 0.0)) rate = 60.0;
    const double interval = 1.0 / rate;

    while (window.PumpEvents(world)) {
        const SteadyClock::time_point frameStart = SteadyClock::now();
        world.Step();
        ++stats.frames;
        // Leaving here means the last frame of a limited run neither waits nor counts as still.
        if (options.frames > 0 && stats.frames >= options.frames) break;
        if (world.IsStill()) ++stats.stillFrames;
        const FrameWait wait =
            NextFrameWait(options, paced, interval, world.IsStill(), world.SecondsUntilWake(),
                          SecondsSince(frameStart), world.SecondsUntilVisibleChange());
        if (wait.kind == FrameWait::Kind::WaitForEvent) {
            ++stats.sleeps;
            window.WaitForEvent(wait.seconds);
        } else if (wait.kind == FrameWait::Kind::Sleep) {
            std::this_thread::sleep_for(std::chrono::duration<double>(wait.seconds));
        }
    }
    Log::Info("frame loop: " + std::to_string(stats.frames) + " frames, " +
                  std::to_string(stats.stillFrames) + " still, " + std::to_string(stats.sleeps) + " sleeps",
              "FrameLoop");
    return stats;
}

}  // namespace engine
