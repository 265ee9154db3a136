#include "engine/platform/frame_loop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/platform/window.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

using SteadyClock = std::chrono::steady_clock;

double SecondsSince(SteadyClock::time_point t) {
    return std::chrono::duration<double>(SteadyClock::now() - t).count();
}

}  // namespace

FrameLoopStats RunFrameLoop(World& world, Window& window, const FrameLoopOptions& options) {
    FrameLoopStats stats;
    const bool paced = !window.IsOffscreen();
    double rate = options.refreshRate > 0.0 ? options.refreshRate : window.RefreshRate();
    if (!(rate > 0.0)) rate = 60.0;
    const double interval = 1.0 / rate;

    while (window.PumpEvents(world)) {
        const SteadyClock::time_point frameStart = SteadyClock::now();
        world.Step();
        ++stats.frames;
        if (options.frames > 0 && stats.frames >= options.frames) break;
        if (!paced) continue;
        if (world.IsStill()) ++stats.stillFrames;
        if (world.IsStill() && options.sleepWhenStill) {
            double wait = options.longestSleep;
            if (world.SecondsUntilWake() >= 0.0) wait = std::min(wait, world.SecondsUntilWake());
            ++stats.sleeps;
            window.WaitForEvent(std::max(wait, 0.0));
            continue;
        }
        // A swap that waited for the display has used the interval up already; otherwise a timer
        // keeps the pace.
        const double left = interval - SecondsSince(frameStart);
        if (left > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
    }
    return stats;
}

}  // namespace engine
