// cubefill: the game's executable. Parses the command line and runs the world's frame loop.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/timer_sys.h"
#include "leveldata/content_check.h"
#include "resources/framework_boot.h"
#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "engine/scene/world.h"

namespace {

struct Options {
    int level = 0;
    std::string saveDir;
    std::string dataDir;
    bool dev = false;
    bool headless = false;
    int frames = 120;
    bool checkContent = false;
};

// The data folder built beside the executable (build/<type>/data), else ./data.
std::string DefaultDataFolder(const char* argv0) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    std::filesystem::path beside = exe.parent_path() / "data";
    if (std::filesystem::is_directory(beside, ec)) return beside.string();
    return "data";
}

class ContentHost : public engine::Component {};

// Loads every shipped level through the resource framework and reports the first problem.
int CheckContent() {
    engine::World world;
    world.GetClock().UseSimulatedTime(1.0 / 60.0);
    auto* host = world.CreateNode("GameRoot")->AddComponent<ContentHost>();
    if (!InitResourceFramework(host)) {
        std::fprintf(stderr, "content check failed: the bundle catalogue in %s cannot be read\n",
                     engine::Paths::DataFolder().c_str());
        return 1;
    }
    ContentSummary summary;
    std::string problem;
    if (!CheckShippedContent(&summary, &problem)) {
        std::fprintf(stderr, "content check failed: %s\n", problem.c_str());
        return 1;
    }
    std::printf("%s\n", SummaryLine(summary).c_str());
    return 0;
}

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// Runs the world without a window on the simulated clock.
int RunHeadless(const Options& options) {
    engine::World world;
    world.GetClock().UseSimulatedTime(1.0 / 60.0);
    TimerSys::Instance();
    world.RunFrames(options.frames);
    std::printf("cubefill: ran %d headless frames (%.2f s of game time)\n", options.frames,
                world.GetClock().GameTime());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{"cubefill - a 3D block-filling picture puzzle"};
    app.add_option("--level", options.level, "start at this level number");
    app.add_option("--save-dir", options.saveDir, "folder for the settings store, logs and events");
    app.add_option("--data", options.dataDir, "folder of the built game data");
    app.add_flag("--dev", options.dev, "enable the development keys");
    app.add_flag("--headless", options.headless, "run without a window");
    app.add_option("--frames", options.frames, "frames to run headless")->check(CLI::NonNegativeNumber);
    app.add_flag("--check-content", options.checkContent, "validate every shipped level and exit");
    CLI11_PARSE(app, argc, argv);

    if (!options.saveDir.empty()) engine::Paths::SetSaveFolder(options.saveDir);
    engine::Paths::SetDataFolder(options.dataDir.empty() ? DefaultDataFolder(argv[0]) : options.dataDir);
    if (options.checkContent) {
        return CheckContent();
    }
    if (engine::Paths::EnsureFolder(engine::Paths::SaveFolder()))
        engine::Log::AddSink(std::make_shared<engine::FileSink>(engine::Paths::SaveFolder() + "/cubefill.log"));

    if (options.headless) return RunHeadless(options);

    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "cubefill: no display found; run with --headless (and --frames N) to play without a "
                     "window\n");
        return 1;
    }
    // The renderer and window are the next layer to land; until then the game runs headless.
    std::fprintf(stderr, "cubefill: the game window is not built yet; running %d frames headless instead\n",
                 options.frames);
    return RunHeadless(options);
}
