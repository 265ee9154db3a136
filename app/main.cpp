// cubefill: the game's executable. Parses the command line, builds the start scene (or the picture
// preview), opens the window (or runs headless) and drives the world's frame loop.
#include <SDL.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "ads/ad_overlay.h"
#include "core/dev_mode.h"
#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/core/safe_file.h"
#include "engine/engine_components.h"
#include "engine/platform/application.h"
#include "engine/platform/frame_loop.h"
#include "engine/platform/haptics.h"
#include "engine/platform/paths.h"
#include "engine/platform/window.h"
#include "engine/render/gl/renderer.h"
#include "engine/scene/world.h"
#include "game/autoplay_bot.h"
#include "game/content_check.h"
#include "game/game_components.h"
#include "game/game_root.h"
#include "game/install_check.h"
#include "game/level_preview.h"
#include "game/start_scene.h"
#include "game/startup_timeline.h"
#include "leveldata/level_manager.h"
#include "resources/framework_boot.h"
#include "resources/offline_data.h"
#include "screen_layout.h"
#include "ui/ui_framework_components.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/browser_loop.h"
#include "web_page.h"
#endif

using namespace cubefill;

namespace {

struct Options {
    int level = 1;
    bool levelGiven = false;
    std::string saveDir;
    std::string dataDir;
    bool dev = false;
    bool headless = false;
    int frames = 0;
    bool checkContent = false;
    std::string screenshot;
    std::string layout;
    int previewLevel = 0;
    std::string size;
    bool fullscreen = false;
    int msaa = engine::WindowOptions::kAutoMsaa;
    bool version = false;
    std::string ads;
    bool autoplay = false;
    int autoplayLevels = 0;  // 0: every shipped level once
    std::string placement = "home";
    bool startupLog = false;
};

// Whole-number options are ranged in int: CLI11's own number checks quote the range of a double.
constexpr int kIntMax = std::numeric_limits<int>::max();

// Headless runs without --frames: long enough for the loading screen to enter the first level.
constexpr int kDefaultHeadlessFrames = 150;
// Game time a level may take the bot before the run counts as failed.
constexpr double kAutoplayLevelSeconds = 300.0;

// The data folder built beside the executable (build/<type>/data), else ./data.
std::string DefaultDataFolder(const char* argv0) {
#ifdef __EMSCRIPTEN__
    (void)argv0;
    return kWebDataFolder;  // where the page's preloaded data package puts it
#endif
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    std::filesystem::path beside = exe.parent_path() / "data";
    if (std::filesystem::is_directory(beside, ec)) return beside.string();
    return "data";
}

void ReportMissingData() {
    std::fprintf(stderr, "cubefill: the game data in %s cannot be read (build it with `make build`)\n",
                 engine::Paths::DataFolder().c_str());
}

// One game per save folder: a second copy would write its stale progress over the first one's. False
// (and said) when another copy holds the folder; a folder where no lock can be made (read-only) is
// played without one, since nothing can be written there either.
bool LockSaveFolder(engine::FolderLock& lock) {
    const std::string folder = engine::Paths::SaveFolder();
    if (folder.empty()) {
        std::fprintf(stderr,
                     "cubefill: no save folder: neither XDG_DATA_HOME nor HOME names one and the account "
                     "has no home folder; pass --save-dir\n");
        return false;
    }
    engine::Paths::EnsureFolder(folder);
    std::string error;
    switch (lock.Acquire(folder, "cubefill.lock", &error)) {
        case engine::FolderLock::Result::Locked:
            return true;
        case engine::FolderLock::Result::HeldByAnother:
            std::fprintf(stderr, "cubefill: the game is already running with this save folder (%s)\n",
                         folder.c_str());
            return false;
        case engine::FolderLock::Result::Unavailable:
            std::fprintf(stderr,
                         "cubefill: cannot lock the save folder %s (%s); playing on without the lock\n",
                         folder.c_str(), error.c_str());
            return true;
    }
    return true;
}

// A bundle of the install that is missing or damaged (or what `broken` names) is said, instead of an empty
// board being drawn.
// False when one is. A data folder without the content compiler's list of files is not checked.
bool ReportBrokenInstall(std::string broken = {}) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(engine::Paths::DataFolder()) / ".content-files", ec))
        return true;
    if (broken.empty()) broken = BrokenBundle();
    if (broken.empty()) return true;
    std::fprintf(stderr,
                 "cubefill: the game data in %s is damaged: %s; reinstall the game (or rebuild it with `make "
                 "build`)\n",
                 engine::Paths::DataFolder().c_str(), broken.c_str());
    return false;
}

// Marks the end of the first frame on the start-up timeline (after the renderer, when there is one).
class FirstFrameMark : public engine::FrameSystem {
  public:
    void Tick(engine::World&) override {
        if (marked_) return;
        marked_ = true;
        StartupTimeline::Mark("first frame");
#ifdef __EMSCRIPTEN__
        WebPageFirstFrame();
#endif
    }

  private:
    bool marked_ = false;
};

// --- the picture preview and the content check -----------------------------------------------------

// The root of the preview: the resource framework's loader routine runs on it.
class PreviewRoot : public engine::Component {};

// Framework start-up for the preview and the content check; false when the data folder cannot be read.
bool StartPreviewFramework(engine::World& world, PreviewRoot** root) {
    engine::RegisterEngineComponents();
    RegisterOfflineDataComponents();
    RegisterUIFrameworkComponents();
    engine::Node* node = world.CreateNode("GameRoot");
    node->SetKeptAcrossLoads(true);
    *root = node->AddComponent<PreviewRoot>();
    if (!InitResourceFramework(*root)) {
        ReportMissingData();
        return false;
    }
    node->AddComponent<LevelManager>()->Init();
    return true;
}

int CheckContent() {
    engine::World world;
    world.GetClock().UseSimulatedTime(1.0 / 60.0);
    PreviewRoot* root = nullptr;
    if (!StartPreviewFramework(world, &root)) return 1;
    ContentSummary summary;
    // Templates name the game's components; they decode only once those are known.
    InstallGame();
    std::string problem = CheckInstalledAssets();
    if (!problem.empty()) {
        std::fprintf(stderr, "content check failed: %s\n", problem.c_str());
        return 1;
    }
    if (!CheckShippedContent(&summary, &problem)) {
        std::fprintf(stderr, "content check failed: %s\n", problem.c_str());
        return 1;
    }
    std::printf("%s\n", SummaryLine(summary).c_str());
    return 0;
}

// Puts the finished picture of a level up; false when it cannot be shown.
bool StartPreview(engine::World& world, const Options& options, bool browsing) {
    PreviewRoot* root = nullptr;
    if (!StartPreviewFramework(world, &root)) return false;
    auto* preview = root->GetNode()->AddComponent<LevelPreview>();
    preview->browsing = browsing;
    return preview->Show(options.previewLevel);
}

// --- the game --------------------------------------------------------------------------------------

// Ends the window's frame loop the first time its condition holds, as closing the window would.
class QuitWhen : public engine::Component {
  public:
    std::function<bool()> condition;

  protected:
    void Update() override {
        if (asked_ || !condition || !condition()) return;
        asked_ = true;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }

  private:
    bool asked_ = false;
};

// A node, kept across scene loads, that ends the frame loop once the condition holds.
void AddQuitWhen(engine::World& world, const char* name, std::function<bool()> condition) {
    engine::Node* node = world.CreateNode(name);
    node->SetKeptAcrossLoads(true);
    node->AddComponent<QuitWhen>()->condition = std::move(condition);
}

struct Game {
    GameRoot* root = nullptr;
    AutoplayBot* bot = nullptr;
    // Watches every asset the run decodes: a broken font or screen in an intact bundle stops the game.
    std::unique_ptr<StartDamageWatch> damage;
    bool damageTold = false;
};

// True once a required asset was found broken; the first time, says which (as for a broken bundle).
bool DamageFound(Game& game) {
    if (!game.damage || game.damage->Problem().empty()) return false;
    if (!game.damageTold) ReportBrokenInstall(game.damage->Problem());
    game.damageTold = true;
    return true;
}

// Builds the start scene and what the command line adds to it; false when the game data is missing.
bool StartGame(engine::World& world, const Options& options, Game* game) {
    InstallGame();
    SetDevKeysEnabled(options.dev);
    if (!ReportBrokenInstall()) return false;
    // A bundle that opens may still hold a broken font or screen: what the game decodes is watched.
    game->damage = std::make_unique<StartDamageWatch>();
    game->root = BuildStartScene(world);
    if (DamageFound(*game)) return false;
    if (!game->root || !game->root->FrameworkReady()) {
        ReportMissingData();
        return false;
    }
    if (options.levelGiven) game->root->GetPlayerData().levelId = ClampLevelId(options.level);

    // A bot does not wait for ads unless asked to.
    AdPresentation ads = options.autoplay ? AdPresentation::Instant : AdPresentation::Placeholder;
    if (!options.ads.empty()) ParseAdPresentation(options.ads, &ads);
    InstallAdPresenter(ads);

    if (options.autoplay) {
        engine::Node* node = world.CreateNode("AutoplayBot");
        node->SetKeptAcrossLoads(true);
        AutoplayBot* bot = node->AddComponent<AutoplayBot>();
        int levels = options.autoplayLevels;
        if (levels <= 0)
            if (LevelManager* catalogue = LevelManager::FindIn(world)) levels = catalogue->LevelCount();
        bot->levels = levels > 0 ? levels : 1;
        bot->levelTimeLimit = kAutoplayLevelSeconds;
        bot->placeAnywhere = options.placement == "any";
        bot->output = [](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        };
        game->bot = bot;
    }
    return true;
}

// The exit status of a game run: a bot's run fails unless every level it was asked for was completed.
int GameResult(const Game& game) {
    if (!game.bot) return 0;
    if (!game.bot->Done())
        std::printf("autoplay: %d/%d levels completed (stopped early)\n", game.bot->CompletedLevels(),
                    game.bot->levels);
    return game.bot->Succeeded() ? 0 : 1;
}

// Runs the world without a window on the simulated clock, as fast as the machine allows.
int RunHeadless(const Options& options) {
    engine::AudioDevice::Get().OpenNull();
    engine::World world;
    world.GetClock().UseSimulatedTime(1.0 / 60.0);
    FirstFrameMark firstFrame;
    world.AddSystem(engine::FramePhase::Render, &firstFrame);
    int result = 0;
    if (options.previewLevel > 0) {
        const bool shown = StartPreview(world, options, false);
        const int frames = options.frames > 0 ? options.frames : 120;
        world.RunFrames(frames);
        std::printf("cubefill: ran %d headless frames (%.2f s of game time) previewing level %d\n", frames,
                    world.GetClock().GameTime(), options.previewLevel);
        result = shown ? 0 : 1;
    } else {
        Game game;
        if (StartGame(world, options, &game)) {
            StartupTimeline::Mark("start scene");
            if (game.bot) {
                // Bounded by the bot's own limit per level, plus the loading screen.
                const long long limit =
                    options.frames > 0
                        ? options.frames
                        : static_cast<long long>((game.bot->levels * (kAutoplayLevelSeconds + 10.0) + 10.0) *
                                                 60.0);
                // The bot is done once its last tap has taken the game on (and saved the next level).
                for (long long frame = 0; frame < limit && !game.bot->Done() && !DamageFound(game); ++frame)
                    world.RunFrames(1);
            } else {
                const int frames = options.frames > 0 ? options.frames : kDefaultHeadlessFrames;
                for (int frame = 0; frame < frames && !DamageFound(game); ++frame) world.RunFrames(1);
                if (!DamageFound(game))
                    std::printf("cubefill: ran %d headless frames (%.2f s of game time) on level %d\n",
                                frames, world.GetClock().GameTime(), game.root->GetPlayerData().levelId);
            }
            result = DamageFound(game) ? 1 : GameResult(game);
        } else {
            result = 1;
        }
    }
    world.SendApplicationQuit();
    world.RemoveSystem(&firstFrame);
    engine::AudioDevice::Get().Close();
    return result;
}

bool ParseSize(const std::string& text, engine::WindowOptions* window) {
    int w = 0, h = 0, end = 0;
    char x = 0;
    // The whole text: "540x960junk" is no size.
    if (std::sscanf(text.c_str(), "%d%c%d%n", &w, &x, &h, &end) != 3 ||
        static_cast<size_t>(end) != text.size() || (x != 'x' && x != 'X') || w < 64 || h < 64 || w > 8192 ||
        h > 8192)
        return false;
    window->width = w;
    window->height = h;
    return true;
}

int RunWindowWithVideo(const Options& options);

// Whether the environment names a display or a video driver (without one SDL is not asked at all).
bool DisplayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

int RunWindow(const Options& options) {
    // The display check and the window share one start of SDL's video (SDL counts the starts), so the
    // display server is connected to once instead of twice.
    // The window's hints come first: SDL's X11 driver chooses between GLX and EGL as its video starts.
    engine::Window::SetVideoHints();
    const bool videoHeld = DisplayNamed() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const int result = RunWindowWithVideo(options);
    if (videoHeld) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return result;
}

// Everything a windowed run holds while its frame loop runs, in the order it is made (and unmade in
// reverse). In the browser the frame loop outlives the function that starts it: that function leaves by
// unwinding, and the stack it used is handed to later calls, so the run lives on the heap there.
struct WindowRun {
    explicit WindowRun(const Options& given) : options(given) {}
    Options options;
    engine::World world;
    engine::Window window;
    engine::Renderer renderer;
    FirstFrameMark firstFrame;
    Game game;
    bool started = false;
    int result = 0;
};

// What follows the frame loop: in the browser the loop never returns, and this runs when it ends.
int FinishWindowRun(WindowRun& run) {
    const Options& options = run.options;
    engine::World& world = run.world;
    if (run.started && !options.screenshot.empty()) {
        if (run.renderer.SaveScreenshot(options.screenshot))
            std::printf("cubefill: wrote %s (%d x %d)\n", options.screenshot.c_str(), world.GetScreen().width,
                        world.GetScreen().height);
        else
            run.result = 1;
    }
    if (run.started && !options.layout.empty()) {
        std::ofstream out(options.layout, std::ios::trunc);
        out << ScreenLayoutJson(world).dump() << "\n";
        if (out.flush())
            std::printf("cubefill: wrote %s\n", options.layout.c_str());
        else
            run.result = 1;
    }
    if (run.started && options.previewLevel <= 0 && run.result == 0)
        run.result = DamageFound(run.game) ? 1 : GameResult(run.game);
    // Closing the window is quitting: the game keeps its progress on this notice.
    world.SendApplicationQuit();
    world.RemoveSystem(&run.firstFrame);
    world.RemoveSystem(&run.renderer);
    run.renderer.Shutdown();
    run.window.Close();
    engine::AudioDevice::Get().Close();
#ifdef __EMSCRIPTEN__
    WebPageEnded(run.result);
#endif
    return run.result;
}

int RunWindowWithVideo(const Options& options) {
    std::string why;
    const bool display = engine::Window::HasDisplay(&why);
    if (!display && options.screenshot.empty()) {
        std::fprintf(stderr,
                     "cubefill: %s; use --screenshot FILE to render offscreen, --headless --frames N to run "
                     "without a window, or --headless --autoplay to let the bot play\n",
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
#ifdef __EMSCRIPTEN__
    if (options.size.empty()) WebPageCanvasSize(&windowOptions.width, &windowOptions.height);
#endif
    // A screenshot is of a known frame: simulated time and silence make it the same on every machine.
    if (!options.screenshot.empty()) engine::AudioDevice::Get().OpenNull();

    auto run = std::make_unique<WindowRun>(options);
    engine::World& world = run->world;
    engine::Window& window = run->window;
    StartupTimeline::Mark("window opening");
    if (!window.Open(world, windowOptions)) {
        std::fprintf(stderr, "cubefill: cannot open the window: %s\n", window.LastError().c_str());
        return 1;
    }
    StartupTimeline::Mark("window open");
    if (!run->renderer.Init(window)) {
        std::fprintf(stderr, "cubefill: the renderer cannot start on this machine\n");
        return 1;
    }
    StartupTimeline::Mark("renderer");
    world.AddSystem(engine::FramePhase::Render, &run->renderer);
    world.AddSystem(engine::FramePhase::Render, &run->firstFrame);
    engine::Haptics::Init();
    world.GetScreen().keepAwake = true;
    if (!options.screenshot.empty()) world.GetClock().UseSimulatedTime(1.0 / 60.0);

    if (options.previewLevel > 0) {
        if (!StartPreview(world, options, options.screenshot.empty())) run->result = 1;
        run->started = true;  // the preview shows what it can
    } else {
        run->started = StartGame(world, options, &run->game);
        if (run->started) {
            StartupTimeline::Mark("start scene");
            // The install turns out damaged.
            AddQuitWhen(world, "QuitOnDamage", [game = &run->game] { return DamageFound(*game); });
        }
        if (run->started && run->game.bot) {
            // The bot has played its levels.
            AddQuitWhen(world, "QuitWhenBotDone", [bot = engine::Ref<AutoplayBot>(run->game.bot)] {
                const AutoplayBot* b = bot.Get();
                return b && b->Done();
            });
        }
        if (!run->started) run->result = 1;
    }
    if (!run->started) return FinishWindowRun(*run);
#ifdef __EMSCRIPTEN__
    WebPageAttach(world, window);
    // The page runs until it is closed: the run is never freed.
    WindowRun* kept = run.release();
    engine::RunBrowserFrameLoop(kept->world, kept->window, [kept] { FinishWindowRun(*kept); });
#else
    engine::FrameLoopOptions loop;
    loop.frames = options.frames > 0 ? options.frames : (options.screenshot.empty() ? 0 : 3);
    // A screenshot run is on the simulated clock: nothing is gained by waiting for the display.
    loop.paceToDisplay = options.screenshot.empty();
    engine::RunFrameLoop(world, window, loop);
    return FinishWindowRun(*run);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    // Without TZ, glibc's mktime checks /etc/localtime again on every call, and opening a bundle converts
    // the time of every entry: seconds of stat calls for a catalogue of thousands of levels. Naming the
    // same zone the system uses makes it read once.
    if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 0);
    Options options;
    CLI::App app{"cubefill - a 3D block-filling picture puzzle"};
    CLI::Option* level =
        app.add_option("--level", options.level, "start at this level number")->check(CLI::Range(1, kIntMax));
    app.add_option("--save-dir", options.saveDir, "folder for the settings store, logs and events");
    app.add_option("--data", options.dataDir, "folder of the built game data");
    app.add_flag("--dev", options.dev, "enable the development keys");
    app.add_flag("--headless", options.headless, "run without a window");
    app.add_option("--frames", options.frames, "frames to run, then exit")->check(CLI::Range(0, kIntMax));
    app.add_option("--screenshot", options.screenshot,
                   "write a PNG of the last frame (works without a display)");
    app.add_option("--layout", options.layout,
                   "write where the last frame shows the board's cells, the tray's cubes, the HUD's controls "
                   "and the banner (JSON, screen pixels)");
    app.add_option("--preview-level", options.previewLevel, "show level N as the finished picture")
        ->check(CLI::Range(1, kIntMax));
    app.add_option("--size", options.size, "window size, WIDTHxHEIGHT (default 540x960)");
    app.add_flag("--fullscreen", options.fullscreen, "fill the screen");
    app.add_option("--msaa", options.msaa,
                   "multisampling samples per pixel (0 for none; default: 4 on a GPU, none on a software "
                   "rasteriser)")
        ->check(CLI::Range(0, 16));
    app.add_flag("--check-content", options.checkContent, "validate every shipped level and exit");
    app.add_flag("--version", options.version, "print the product name and version and exit");
    app.add_flag("--startup-log", options.startupLog,
                 "log the start-up's clock marks (milliseconds since the process began)");
    app.add_option("--ads", options.ads,
                   "how ads show: placeholder (default: drawn, closed by the player), instant (each plays to "
                   "its end at once; the default with --autoplay) or none (no interstitials, no banner, "
                   "rewards at once)")
        ->check(CLI::IsMember({"placeholder", "instant", "none"}));
    CLI::Option* autoplay =
        app.add_option("--autoplay", options.autoplayLevels,
                       "let a bot play N levels (default: every shipped level once) from --level, print one "
                       "JSON line per level; exit status 1 unless all are completed")
            ->expected(0, 1)
            ->default_str("0")
            ->check(CLI::Range(0, kIntMax));
    app.add_option("--placement", options.placement,
                   "where the bot drops blocks: home (default: each on its own cells) or any (on other "
                   "cells of its colours wherever the game accepts it there)")
        ->check(CLI::IsMember({"home", "any"}));
    CLI11_PARSE(app, argc, argv);
    StartupTimeline::SetLogging(options.startupLog);
    StartupTimeline::Mark("main");
    options.levelGiven = level->count() > 0;
    options.autoplay = autoplay->count() > 0;

    if (options.version) {
        std::printf("%s %s\n", engine::Application::ProductName().c_str(),
                    engine::Application::Version().c_str());
        return 0;
    }
#ifdef __EMSCRIPTEN__
    // The page mounts its IndexedDB-backed folder there before main; the browser console has the log.
    engine::Paths::SetSaveFolder(options.saveDir.empty() ? kWebSaveFolder : options.saveDir);
    engine::Paths::SetDataFolder(options.dataDir.empty() ? DefaultDataFolder(argv[0]) : options.dataDir);
    if (options.headless) return RunHeadless(options);
    // RunWindow returns only when the game stops before its frame loop (the loop never returns).
    const int stopped = RunWindow(options);
    WebPageEnded(stopped);
    return stopped;
#endif
    if (!options.saveDir.empty()) engine::Paths::SetSaveFolder(options.saveDir);
    engine::Paths::SetDataFolder(options.dataDir.empty() ? DefaultDataFolder(argv[0]) : options.dataDir);
    if (options.checkContent) return CheckContent();
    engine::FolderLock saveFolderLock;
    if (!LockSaveFolder(saveFolderLock)) return 1;
    if (engine::Paths::EnsureFolder(engine::Paths::SaveFolder()))
        engine::Log::AddSink(
            std::make_shared<engine::FileSink>(engine::Paths::SaveFolder() + "/cubefill.log"));

    if (options.headless) {
        // Nothing is drawn without a window: say so rather than ignore what was asked.
        if (!options.size.empty()) std::fprintf(stderr, "cubefill: --size has no effect with --headless\n");
        if (!options.screenshot.empty())
            std::fprintf(stderr,
                         "cubefill: --screenshot has no effect with --headless (leave --headless out to "
                         "render offscreen)\n");
        return RunHeadless(options);
    }
    return RunWindow(options);
}
