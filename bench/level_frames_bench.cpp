// Frame times over a whole level as a player's machine draws it: the game starts on the built data
// (loading screen), the bot plays one level through the real input path (START, the deal, every drag,
// the waves with praise between them, the end-of-level sequence, the level-complete screen and its
// NEXT LEVEL tap) and the next level loads. Every frame is timed to its finished picture (glFinish)
// and its CPU counted over every thread of the process; the distribution is printed for the whole run
// and by phase, beside a baseline measured in the same process: frames that only clear and show.
//
//   level_frames_bench [--level N] [--window] [--size WxH]
//
// Offscreen (SDL's offscreen driver, an EGL pbuffer) at 540 x 960 unless --window, which opens a real
// window on $DISPLAY (scripts/level-frames runs it under Xvfb). Frames run back to back on the
// simulated 1/60 s clock, so a run always plays the same frames. Without LP_NUM_THREADS in the
// environment the program runs itself twice, with llvmpipe's rasteriser on 4 threads and on 2.
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ads/ad_overlay.h"
#include "bench_game.h"
#include "board/map_manager.h"
#include "engine/audio/audio_device.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/paths.h"
#include "engine/platform/window.h"
#include "engine/render/gl/renderer.h"
#include "engine/scene/world.h"
#include "engine/store/settings_store.h"
#include "game/autoplay_bot.h"
#include "game/game_components.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "game/start_scene.h"
#include "input/touch_manager.h"
#include "save/player_data.h"
#include "screens/finished_panel.h"
#include "ui/ui_manager.h"

using namespace cubefill;

namespace {

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Sample {
    double wallMs = 0;
    double cpuMs = 0;
};

// Frame times of one group: the percentiles a player feels (median, 90th, 99th, worst) and the mean CPU.
void PrintRow(const std::string& label, std::vector<Sample> frames) {
    if (frames.empty()) return;
    std::vector<double> wall, cpu;
    double cpuSum = 0;
    int over16 = 0, over33 = 0;
    for (const Sample& s : frames) {
        wall.push_back(s.wallMs);
        cpu.push_back(s.cpuMs);
        cpuSum += s.cpuMs;
        over16 += s.wallMs > 1000.0 / 60.0 ? 1 : 0;
        over33 += s.wallMs > 1000.0 / 30.0 ? 1 : 0;
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    auto at = [](const std::vector<double>& v, double q) {
        return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5))];
    };
    std::printf("  %-24s %6zu  %7.2f %7.2f %7.2f %7.2f   %7.2f %7.2f %7.2f   %6d %6d\n", label.c_str(),
                frames.size(), at(wall, 0.5), at(wall, 0.9), at(wall, 0.99), wall.back(), at(cpu, 0.5),
                cpuSum / static_cast<double>(frames.size()), cpu.back(), over16, over33);
}

void PrintHeader() {
    std::printf("  %-24s %6s  %7s %7s %7s %7s   %7s %7s %7s   %6s %6s\n", "frames (ms)", "count", "median",
                "p90", "p99", "worst", "cpu med", "cpu avg", "cpu max", ">16.7", ">33.3");
}

// What the game is doing in a frame, as a player would name it.
std::string PhaseOf(engine::World& world, bool levelDone) {
    GameManager* game = GameManager::FindIn(world);
    if (!game || !game->LevelLoaded()) return "loading";
    // (FindFirstActive, not Instance: an Instance asked for too early makes a manager of its own.)
    if (UIManager* ui = UIManager::FindIn(world); ui && ui->IsShown(FinishedPanel::PanelName))
        return "complete screen";
    if (levelDone) return "end-of-level sequence";
    if (game->isFirstStart) return "before START";
    if (TouchManager* touch = TouchManager::FindIn(world); touch && touch->mDragTransform) return "drags";
    return "deal, waves, settling";
}

// How the renderer drew a frame.
std::string DrawKindOf(const engine::Renderer& renderer, int64_t drawnBefore) {
    if (renderer.FramesDrawn() == drawnBefore) return "left alone";
    const engine::RenderStats& s = renderer.Stats();
    if (s.sceneReused) return "UI only";
    if (s.partialRedraw) return "3D in part";
    if (s.sceneScale < 1.0f) return "smaller (moving)";
    return "drawn in full";
}

// Two pictures of one frame side by side, each whole and then a square of its middle enlarged 2x:
// left as drawn while the view moves, right the same frame at full resolution.
void SaveSideBySide(const engine::Image8& left, const engine::Image8& right, const std::string& path) {
    if (left.rgba.empty() || left.width != right.width || left.height != right.height) return;
    const int w = left.width, h = left.height, gap = 8, crop = std::min(w, h) / 4;
    const int cx = w / 2 - crop / 2, cy = h * 2 / 5 - crop / 2;
    engine::Image8 out;
    out.width = 2 * w + gap;
    out.height = h + gap + 2 * crop;
    out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 255);
    auto put = [&](int x, int y, const uint8_t* px) {
        std::copy(px, px + 4, out.rgba.begin() + (static_cast<ptrdiff_t>(y) * out.width + x) * 4);
    };
    for (int side = 0; side < 2; ++side) {
        const engine::Image8& img = side == 0 ? left : right;
        const int x0 = side * (w + gap);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) put(x0 + x, y, img.At(x, y));
        for (int y = 0; y < 2 * crop; ++y)
            for (int x = 0; x < 2 * crop && x < w; ++x)
                put(x0 + x, h + gap + y, img.At(cx + x / 2, cy + y / 2));
    }
    engine::WritePng(out, path);
}

int RunOnce(int level, bool windowed, int width, int height) {
    engine::World world;
    const std::string save =
        PrepareBenchGame(world, "cubefill-level-frames-" + std::to_string(getpid()), level);

    if (!windowed) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::Window window;
    engine::WindowOptions options;
    options.offscreen = !windowed;
    options.width = width;
    options.height = height;
    engine::Renderer renderer;
    if (!window.Open(world, options) || !renderer.Init(window)) {
        std::fprintf(stderr, "level_frames_bench: no OpenGL ES context\n");
        return 1;
    }
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("%s %d x %d, LP_NUM_THREADS=%s, level %d, load average %.1f\n",
                windowed ? ("window on " + window.VideoDriver()).c_str() : "offscreen",
                world.GetScreen().width, world.GetScreen().height, threads ? threads : "(llvmpipe's default)",
                level, [] {
                    double load[1] = {0};
                    return getloadavg(load, 1) == 1 ? load[0] : 0.0;
                }());

    // The baseline: frames that clear the window and show it, nothing else.
    std::vector<Sample> baseline;
    for (int i = 0; i < 240; ++i) {
        const double w0 = NowMs(), c0 = ProcessCpuMs();
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        window.SwapBuffers();
        glFinish();
        if (i >= 60) baseline.push_back({NowMs() - w0, ProcessCpuMs() - c0});
    }

    world.AddSystem(engine::FramePhase::Render, &renderer);
    GameRoot* root = BuildStartScene(world);
    if (!root || !root->FrameworkReady()) {
        std::fprintf(stderr, "level_frames_bench: the game data in %s cannot be read\n", CUBEFILL_DATA_DIR);
        return 1;
    }
    InstallAdPresenter(AdPresentation::Instant);
    engine::Node* botNode = world.CreateNode("AutoplayBot");
    botNode->SetKeptAcrossLoads(true);
    AutoplayBot* bot = botNode->AddComponent<AutoplayBot>();
    bot->levels = 1;

    std::map<std::string, std::vector<Sample>> byPhase, byKind;
    std::vector<Sample> all;
    std::vector<std::string> phaseOrder;
    bool levelDone = false;
    std::set<std::string> shotPhases;
    int afterBot = -1;  // frames run since the bot tapped NEXT LEVEL
    for (int frame = 0; frame < 60 * 400 && afterBot < 240; ++frame) {
        if (GameManager* game = GameManager::FindIn(world); game && !levelDone)
            if (MapManager* board = game->mMapManager.get())
                levelDone = game->LevelLoaded() && !game->isFirstStart && board->fallBlocks.empty() &&
                            board->CurrentBlockItems.empty() && bot->Current().blocks > 0;
        std::string phase = bot->Done() ? "next level loading" : PhaseOf(world, levelDone);
        const int64_t drawnBefore = renderer.FramesDrawn();
        const double w0 = NowMs(), c0 = ProcessCpuMs();
        world.Step();
        glFinish();
        const Sample s{NowMs() - w0, ProcessCpuMs() - c0};
        // CUBEFILL_BENCH_SHOT=<folder>: the first frame drawn smaller of each phase beside the same frame
        // drawn at full resolution (drawing it again changes what the next frame keeps: figures taken
        // with it are not the benchmark's).
        if (const char* folder = std::getenv("CUBEFILL_BENCH_SHOT");
            folder && renderer.Stats().sceneScale < 1.0f && !shotPhases.count(phase) && !windowed) {
            shotPhases.insert(phase);
            const engine::Image8 scaled = renderer.CaptureShownFrame();
            renderer.Draw(world);
            const engine::Image8 full = renderer.CaptureFrame();
            std::string name = phase;
            std::replace_if(
                name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                '-');
            SaveSideBySide(scaled, full, std::string(folder) + "/motion-" + name + ".png");
        }
        if (std::find(phaseOrder.begin(), phaseOrder.end(), phase) == phaseOrder.end())
            phaseOrder.push_back(phase);
        byPhase[phase].push_back(s);
        byKind[DrawKindOf(renderer, drawnBefore)].push_back(s);
        all.push_back(s);
        if (bot->Done()) ++afterBot;
        if (std::getenv("CUBEFILL_BENCH_TRACE") && frame % 300 == 0)
            std::fprintf(stderr, "frame %d: %s, %.1f ms\n", frame, phase.c_str(), s.wallMs);
    }
    const bool completed = bot->Succeeded();

    PrintHeader();
    PrintRow("baseline: clear + show", baseline);
    PrintRow("whole run", all);
    std::printf("  by phase\n");
    for (const std::string& phase : phaseOrder) PrintRow(phase, byPhase[phase]);
    std::printf("  by how the frame was drawn\n");
    for (const char* kind : {"drawn in full", "smaller (moving)", "3D in part", "UI only", "left alone"})
        PrintRow(kind, byKind[kind]);
    if (!completed) std::printf("  the bot did not complete the level\n");
    std::fflush(stdout);

    world.RemoveSystem(&renderer);
    world.SendApplicationQuit();
    renderer.Shutdown();
    window.Close();
    engine::SettingsStore::Default().Close();
    std::filesystem::remove_all(save);
    return completed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int level = 59;  // "sun", 21 x 21: the largest board
    bool windowed = false;
    int width = 540, height = 960;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc) {
            level = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--window") == 0) {
            windowed = true;
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 64 || height < 64) {
                std::fprintf(stderr, "level_frames_bench: --size wants WIDTHxHEIGHT\n");
                return 2;
            }
        } else if (std::strncmp(argv[i], "--benchmark", 11) == 0) {
            // `make bench` style options of the other benchmarks mean nothing here.
        } else {
            std::fprintf(stderr, "usage: level_frames_bench [--level N] [--window] [--size WxH]\n");
            return 2;
        }
    }
    if (std::getenv("LP_NUM_THREADS")) return RunOnce(level, windowed, width, height);
    // llvmpipe reads its thread count once per process: one child per count.
    int status = 0;
    for (const char* threads : {"4", "2"}) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            setenv("LP_NUM_THREADS", threads, 1);
            execv("/proc/self/exe", argv);
            _exit(127);
        }
        int childStatus = 0;
        if (child < 0 || waitpid(child, &childStatus, 0) < 0 || !WIFEXITED(childStatus) ||
            WEXITSTATUS(childStatus) != 0)
            status = 1;
    }
    return status;
}
