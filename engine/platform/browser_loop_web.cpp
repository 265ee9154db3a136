#include "engine/platform/browser_loop.h"

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// The longest a still world goes unstepped: a later frame would see a delta beyond the clock's clamp.
constexpr double kLongestStillSeconds = 0.25;

struct BrowserLoop {
    World* world = nullptr;
    Window* window = nullptr;
    std::function<void()> onEnd;
    double lastStepMs = 0.0;
    int frames = 0;
    int skipped = 0;
};

BrowserLoop& TheLoop() {
    static BrowserLoop loop;
    return loop;
}

void End(BrowserLoop& loop) {
    emscripten_cancel_main_loop();
    Log::Info("frame loop: " + std::to_string(loop.frames) + " frames, " + std::to_string(loop.skipped) +
                  " still animation frames skipped",
              "FrameLoop");
    if (loop.onEnd) loop.onEnd();
    loop.onEnd = nullptr;
}

void Frame(void* arg) {
    BrowserLoop& loop = *static_cast<BrowserLoop*>(arg);
    World& world = *loop.world;
    const bool queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
    if (!loop.window->PumpEvents(world)) {
        End(loop);
        return;
    }
    const double now = emscripten_get_now();
    if (loop.frames > 0 && world.IsStill() && !queued) {
        double wait = kLongestStillSeconds;
        if (world.SecondsUntilWake() >= 0.0) wait = std::min(wait, world.SecondsUntilWake());
        if (now - loop.lastStepMs < wait * 1000.0) {
            ++loop.skipped;
            return;
        }
    }
    world.Step();
    loop.lastStepMs = emscripten_get_now();
    ++loop.frames;
}

}  // namespace

void RunBrowserFrameLoop(World& world, Window& window, std::function<void()> onEnd) {
    BrowserLoop& loop = TheLoop();
    loop.world = &world;
    loop.window = &window;
    loop.onEnd = std::move(onEnd);
    // 0 frames a second: the browser's animation frames; true: this call does not return.
    emscripten_set_main_loop_arg(Frame, &loop, 0, true);
    __builtin_unreachable();
}

BrowserLoopCounts BrowserLoopCounted() {
    const BrowserLoop& loop = TheLoop();
    return {loop.frames + loop.skipped, loop.frames};
}

}  // namespace engine
