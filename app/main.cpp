// cubefill: the game's executable. Parses the command line, opens the window (or runs headless) and
// drives the world's frame loop.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/engine_components.h"
#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/platform/frame_loop.h"
#include "engine/platform/haptics.h"
#include "engine/platform/paths.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/scene/world.h"
#include "game/level_preview.h"
#include "leveldata/content_check.h"
#include "leveldata/level_manager.h"
#include "resources/framework_boot.h"
#include "resources/offline_data.h"
#include "ui/ui_framework_components.h"

namespace {

struct Options {
    int level = 1;
    std::string saveDir;
    std::string dataDir;
    bool dev = false;
    bool headless = false;
    int frames = 0;
    bool checkContent = false;
    std::string screenshot;
    int previewLevel = 0;
    std::string size;
    bool fullscreen = false;
    int msaa = engine::WindowOptions::kAutoMsaa;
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

// The root of the running game: the resource framework's loader routine runs on it.
class AppRoot : public engine::Component {};

// Framework start-up shared by every mode; false when the data folder cannot be read.
bool StartFramework(engine::World& world, AppRoot** root) {
    engine::RegisterEngineComponents();
    RegisterOfflineDataComponents();
    RegisterUIFrameworkComponents();
    engine::Node* node = world.CreateNode("GameRoot");
    node->SetKeptAcrossLoads(true);
    *root = node->AddComponent<AppRoot>();
    if (!InitResourceFramework(*root)) {
        std::fprintf(stderr, "cubefill: the game data in %s cannot be read (build it with `make build`)\n",
                     engine::Paths::DataFolder().c_str());
        return false;
    }
    node->AddComponent<LevelManager>()->Init();
    return true;
}

int CheckContent() {
    engine::World world;
    world.GetClock().UseSimulatedTime(1.0 / 60.0);
    AppRoot* root = nullptr;
    if (!StartFramework(world, &root)) return 1;
    ContentSummary summary;
    std::string problem;
    if (!CheckShippedContent(&summary, &problem)) {
        std::fprintf(stderr, "content check failed: %s\n", problem.c_str());
        return 1;
    }
    std::printf("%s\n", SummaryLine(summary).c_str());
    return 0;
}

// Runs the world without a window on the simulated clock.
int RunHeadless(const Options& options) {
    engine::AudioDevice::Get().OpenNull();
    engine::World world;
    world.GetClock().UseSimulatedTime(1.0 / 60.0);
    AppRoot* root = nullptr;
    if (!StartFramework(world, &root)) return 1;
    auto* preview = root->GetNode()->AddComponent<LevelPreview>();
    preview->browsing = false;
    bool shown = preview->Show(options.previewLevel > 0 ? options.previewLevel : options.level);
    const int frames = options.frames > 0 ? options.frames : 120;
    world.RunFrames(frames);
    std::printf("cubefill: ran %d headless frames (%.2f s of game time) showing level %d\n", frames,
                world.GetClock().GameTime(), preview->LevelId());
    world.SendApplicationQuit();
    engine::AudioDevice::Get().Close();
    return shown ? 0 : 1;
}

bool ParseSize(const std::string& text, engine::WindowOptions* window) {
    int w = 0, h = 0;
    char x = 0;
    if (std::sscanf(text.c_str(), "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 64 || h < 64 ||
        w > 8192 || h > 8192)
        return false;
    window->width = w;
    window->height = h;
    return true;
}

int RunWindow(const Options& options) {
    std::string why;
    const bool display = engine::Window::HasDisplay(&why);
    if (!display && options.screenshot.empty()) {
        std::fprintf(stderr,
                     "cubefill: %s; use --screenshot FILE to render offscreen, or --headless --frames N to "
                     "run without a window\n",
                     why.c_str());
        return 1;
    }
    engine::WindowOptions windowOptions;
    windowOptions.fullscreen = options.fullscreen;
    windowOptions.offscreen = !display;
    windowOptions.msaaSamples = options.msaa;
    if (!options.size.empty() && !ParseSize(options.size, &windowOptions)) {
        std::fprintf(stderr, "cubefill: --size wants WIDTHxHEIGHT, such as 540x960\n");
        return 2;
    }

    engine::World world;
    engine::Window window;
    if (!window.Open(world, windowOptions)) {
        std::fprintf(stderr, "cubefill: cannot open the window: %s\n", window.LastError().c_str());
        return 1;
    }
    engine::Renderer renderer;
    if (!renderer.Init(window)) {
        std::fprintf(stderr, "cubefill: the renderer cannot start on this machine\n");
        return 1;
    }
    world.AddSystem(engine::FramePhase::Render, &renderer);
    engine::Haptics::Init();
    world.GetScreen().keepAwake = true;
    // A screenshot is of a known frame: simulated time makes it the same on every machine.
    if (!options.screenshot.empty()) world.GetClock().UseSimulatedTime(1.0 / 60.0);

    AppRoot* root = nullptr;
    int result = 0;
    if (StartFramework(world, &root)) {
        auto* preview = root->GetNode()->AddComponent<LevelPreview>();
        preview->browsing = options.screenshot.empty();
        if (!preview->Show(options.previewLevel > 0 ? options.previewLevel : options.level)) result = 1;
        engine::FrameLoopOptions loop;
        loop.frames = options.frames > 0 ? options.frames : (options.screenshot.empty() ? 0 : 3);
        engine::RunFrameLoop(world, window, loop);
        if (!options.screenshot.empty()) {
            if (renderer.SaveScreenshot(options.screenshot))
                std::printf("cubefill: wrote %s (%d x %d)\n", options.screenshot.c_str(),
                            world.GetScreen().width, world.GetScreen().height);
            else
                result = 1;
        }
    } else {
        result = 1;
    }
    world.SendApplicationQuit();
    world.RemoveSystem(&renderer);
    renderer.Shutdown();
    window.Close();
    engine::AudioDevice::Get().Close();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{"cubefill - a 3D block-filling picture puzzle"};
    app.add_option("--level", options.level, "start at this level number")->check(CLI::PositiveNumber);
    app.add_option("--save-dir", options.saveDir, "folder for the settings store, logs and events");
    app.add_option("--data", options.dataDir, "folder of the built game data");
    app.add_flag("--dev", options.dev, "enable the development keys");
    app.add_flag("--headless", options.headless, "run without a window");
    app.add_option("--frames", options.frames, "frames to run, then exit")->check(CLI::NonNegativeNumber);
    app.add_option("--screenshot", options.screenshot,
                   "write a PNG of the last frame (works without a display)");
    app.add_option("--preview-level", options.previewLevel, "show level N as the finished picture")
        ->check(CLI::PositiveNumber);
    app.add_option("--size", options.size, "window size, WIDTHxHEIGHT (default 540x960)");
    app.add_flag("--fullscreen", options.fullscreen, "fill the screen");
    app.add_option("--msaa", options.msaa,
                   "multisampling samples per pixel (0 for none; default: 4 on a GPU, none on a software "
                   "rasteriser)")
        ->check(CLI::Range(0, 16));
    app.add_flag("--check-content", options.checkContent, "validate every shipped level and exit");
    CLI11_PARSE(app, argc, argv);

    if (!options.saveDir.empty()) engine::Paths::SetSaveFolder(options.saveDir);
    engine::Paths::SetDataFolder(options.dataDir.empty() ? DefaultDataFolder(argv[0]) : options.dataDir);
    if (options.checkContent) return CheckContent();
    if (engine::Paths::EnsureFolder(engine::Paths::SaveFolder()))
        engine::Log::AddSink(
            std::make_shared<engine::FileSink>(engine::Paths::SaveFolder() + "/cubefill.log"));

    if (options.headless) return RunHeadless(options);
    return RunWindow(options);
}
