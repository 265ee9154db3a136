#include "engine/platform/browser_loop.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// The longest a still world goes unstepped. Each still step costs the page's main thread a few
// milliseconds, so the browser's loop sleeps longer than the desktop's 0.25 s; the world's clock takes
// deltas up to the same length, so game time does not fall behind real time across a still stretch.
constexpr double kLongestStillSeconds = 1.0;
// A still world that may sleep less than this goes on with the next animation frame.
constexpr double kShortestPause = 1.0 / 30.0;

struct BrowserLoop {
    World* world = nullptr;
    Window* window = nullptr;
    std::function<void()> onEnd;
    int frames = 0;
    bool paused = false;
    long timer = 0;
};

BrowserLoop& TheLoop() {
    static BrowserLoop loop;
    return loop;
}

int WakeOnEvent(void* arg, SDL_Event*);

void End(BrowserLoop& loop) {
    emscripten_cancel_main_loop();
    SDL_DelEventWatch(WakeOnEvent, &loop);
    Log::Info("frame loop: " + std::to_string(loop.frames) + " frames", "FrameLoop");
    if (loop.onEnd) loop.onEnd();
    loop.onEnd = nullptr;
}

// Starts the animation frames again after a still world's pause: its wake is due, or an event came.
void Wake(void* arg) {
    BrowserLoop& loop = *static_cast<BrowserLoop*>(arg);
    if (!loop.paused) return;
    loop.paused = false;
    emscripten_clear_timeout(loop.timer);
    emscripten_resume_main_loop();
}

// SDL calls this as each event is queued (from the page's input, resize and visibility handlers).
int WakeOnEvent(void* arg, SDL_Event*) {
    Wake(arg);
    return 0;
}

void Frame(void* arg) {
    BrowserLoop& loop = *static_cast<BrowserLoop*>(arg);
    World& world = *loop.world;
    if (!loop.window->PumpEvents(world)) {
        End(loop);
        return;
    }
    world.Step();
    ++loop.frames;
    // A still world asks for no animation frames until its next wake (or a second) or an event.
    if (!world.IsStill() || SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        return;
    double wait = kLongestStillSeconds;
    if (world.SecondsUntilWake() >= 0.0) wait = std::min(wait, world.SecondsUntilWake());
    if (wait < kShortestPause) return;
    loop.paused = true;
    emscripten_pause_main_loop();
    loop.timer = emscripten_set_timeout(Wake, wait * 1000.0, &loop);
}

}  // namespace

void RunBrowserFrameLoop(World& world, Window& window, std::function<void()> onEnd) {
    BrowserLoop& loop = TheLoop();
    loop.world = &world;
    loop.window = &window;
    loop.onEnd = std::move(onEnd);
    world.GetClock().SetMaxDelta(kLongestStillSeconds);
    SDL_AddEventWatch(WakeOnEvent, &loop);
    // 0 frames a second: the browser's animation frames; true: this call does not return.
    emscripten_set_main_loop_arg(Frame, &loop, 0, true);
    __builtin_unreachable();
}

int BrowserLoopFrames() {
    return TheLoop().frames;
}

}  // namespace engine
