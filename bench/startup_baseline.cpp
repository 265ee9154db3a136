// The floor a start-up is measured against: a program that opens the engine's window with the game's
// settings (540 x 960, EGL on X11, SDL's offscreen driver when SDL_VIDEODRIVER=offscreen), clears it
// and shows one frame, then exits. It prints the time from its start to that frame in the game's words
// ("first frame shown N ms after start"), so scripts/startup-times reads both the same way.
//
//   startup_baseline
#include <GLES3/gl3.h>

#include <chrono>
#include <cstdio>

#include "engine/platform/window.h"
#include "engine/scene/world.h"

namespace {

// As the renderer's own mark: taken while the program's statics are made, before main.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

}  // namespace

int main() {
    engine::World world;
    engine::Window window;
    engine::WindowOptions options;
    options.msaaSamples = 0;
    if (!window.Open(world, options)) {
        std::fprintf(stderr, "startup_baseline: %s\n", window.LastError().c_str());
        return 1;
    }
    window.PumpEvents(world);
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    window.SwapBuffers();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProcessStart).count();
    std::printf("first frame shown %d ms after start\n", static_cast<int>(ms + 0.5));
    return 0;
}
