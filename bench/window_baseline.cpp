// The floor an animated screen is measured against: a window of the game's size and settings (the
// engine's Window, EGL on X11) that only clears and shows, at the display's rate, for a number of
// seconds. Prints the process's CPU over that time as a share of one core. scripts/animated-screens
// runs it beside the game's animated screens, in the same X server and the same minute.
//
//   window_baseline [--seconds S (default 10)] [--rate HZ (default 60)]
#include <GLES3/gl3.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/platform/window.h"
#include "engine/scene/world.h"

namespace {

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10.0, rate = 60.0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[++i]);
        if (std::strcmp(argv[i], "--rate") == 0) rate = std::atof(argv[++i]);
    }
    if (!(seconds > 0.0) || !(rate > 0.0)) {
        std::fprintf(stderr, "usage: window_baseline [--seconds S] [--rate HZ]\n");
        return 2;
    }
    engine::World world;
    engine::Window window;
    engine::WindowOptions options;
    options.msaaSamples = 0;
    if (!window.Open(world, options)) {
        std::fprintf(stderr, "window_baseline: %s\n", window.LastError().c_str());
        return 1;
    }
    // A second of frames first: the rasteriser's code is compiled on the first ones.
    const double interval = 1.0 / rate;
    auto frames = [&](double length) {
        int count = 0;
        const double start = Now();
        while (Now() - start < length && window.PumpEvents(world)) {
            const double frameStart = Now();
            glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            window.SwapBuffers();
            ++count;
            const double left = interval - (Now() - frameStart);
            if (left > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
        }
        return count;
    };
    frames(1.0);
    const double cpu0 = ProcessCpuSeconds(), wall0 = Now();
    const int count = frames(seconds);
    const double cpu = ProcessCpuSeconds() - cpu0, wall = Now() - wall0;
    std::printf(
        "clear + show at %.0f Hz on %s: %.2f %% of a core (%d frames in %.1f s, %.2f ms of CPU a frame)\n",
        rate, window.VideoDriver().c_str(), 100.0 * cpu / wall, count, wall,
        count > 0 ? 1e3 * cpu / count : 0.0);
    return 0;
}
