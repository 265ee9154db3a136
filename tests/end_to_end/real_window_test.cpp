// The real executable in real X11 windows under Xvfb. Resized by the window system: the window opens at
// 540 x 960 and, as soon as it is mapped, xdotool turns it to a 1280 x 800 landscape window; the bot must
// then complete level 1 through the input path, and the last frame must be drawn at the new size with
// the banner kept to the centred play area. Fullscreen on a 1920 x 1080 landscape screen: the frame
// covers the screen with the play area centred. And levels 1 and 64 in play in a real window of each shape
// of the list, their frames kept beside the other screenshots: where the game says (--layout) the board's
// cells, the tray's cubes, the HUD's controls and the banner are, the board and tray must be inside the
// window and clear of the HUD and the banner, and the frame must show each tray cube in its colour. Skipped
// where Xvfb or xdotool is missing. (The resize in the middle of a drag, and a rotation in the middle of a
// level, are played in window_shapes_test.cpp.)
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

bool OnPath(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// An Xvfb server on a display number it picks itself (-displayfd), stopped when this goes.
class Xvfb {
  public:
    // Empty display() when it did not start.
    explicit Xvfb(const char* screen) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

struct Rgba {
    int r, g, b;
};

// A screen rectangle of the layout report: [left, bottom, right, top] in pixels from the bottom-left.
struct Box {
    float x0, y0, x1, y1;
    explicit Box(const nlohmann::json& b)
        : x0(b.at(0).get<float>()),
          y0(b.at(1).get<float>()),
          x1(b.at(2).get<float>()),
          y1(b.at(3).get<float>()) {}
    bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool Inside(float w, float h) const { return x0 >= 0.0f && y0 >= 0.0f && x1 <= w && y1 <= h; }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.x0 << ", " << b.y0 << ") - (" << b.x1 << ", " << b.y1 << ")";
}

// Distance of two colours' chromaticity (0 to 1 each): lighting scales a surface's colour, not its hue.
float HueDistance(float r, float g, float b, const nlohmann::json& other) {
    const float r2 = other.at(0).get<float>(), g2 = other.at(1).get<float>(), b2 = other.at(2).get<float>();
    const float sa = r + g + b + 1e-3f, sb = r2 + g2 + b2 + 1e-3f;
    return std::hypot(r / sa - r2 / sb, g / sa - g2 / sb, b / sa - b2 / sb);
}

class RealWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
        dir_ = scratch_.String();
    }
    void TearDown() override {
        if (pixels_) stbi_image_free(pixels_);
        if (dir_.empty() || !HasFailure()) return;
        std::printf("kept for a look: %s\n", dir_.c_str());
        scratch_.Keep();
    }

    // Runs the game on the server's display with these arguments, its last frame written to Shot();
    // `whileRunning` (a shell command given the display) runs as soon as the game has started. The
    // screenshot puts the run on the simulated clock (a frame is 1/60 s of game time however long it
    // takes) with frames back to back, so the bot's pace does not depend on the machine. Leaks are
    // looked for in the game's own tests: X11's and Mesa's libraries keep allocations to the end.
    int Run(const Xvfb& server, const std::string& arguments, const std::string& whileRunning = "") {
        const std::string display = "DISPLAY=" + server.display() + " ";
        const std::string log = dir_ + "/stderr.txt";
        const std::string command = display + "SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 \"" +
                                    CUBEFILL_EXE + "\" " + arguments + " --screenshot \"" + Shot() +
                                    "\" --layout \"" + Layout() + "\" --save-dir \"" + dir_ + "\" --data \"" +
                                    CUBEFILL_DATA_DIR + "\" 2>\"" + log + "\"";
        FILE* game = popen(command.c_str(), "r");
        if (!game) return -1;
        if (!whileRunning.empty()) helperStatus_ = std::system((display + whileRunning).c_str());
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, game)) output_ += buffer;
        const int raw = pclose(game);
        if (FILE* f = std::fopen(log.c_str(), "r")) {
            while (std::fgets(buffer, sizeof buffer, f)) output_ += buffer;
            std::fclose(f);
        }
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::string Shot() const { return dir_ + "/last-frame.png"; }
    // Where the game's layout report of the same frame goes.
    std::string Layout() const { return dir_ + "/last-frame.json"; }

    // Loads the last frame; false when it cannot be read.
    bool LoadShot() {
        int n = 0;
        pixels_ = stbi_load(Shot().c_str(), &w_, &h_, &n, 4);
        return pixels_ != nullptr;
    }
    Rgba At(int x, int yFromTop) const {
        const unsigned char* p = pixels_ + (static_cast<size_t>(yFromTop) * w_ + x) * 4;
        return Rgba{p[0], p[1], p[2]};
    }
    // The banner: a paper-white strip along the bottom of the centred 9:16 play area, with the game's
    // scenery beside it, not a strip across the whole width; and the frame painted to its edges (a
    // renderer drawing for another size than its surface leaves parts of it black).
    void ExpectPlayAreaLayout() {
        auto paper = [](Rgba c) { return c.r > 235 && c.g > 235 && c.b > 225; };
        auto painted = [](Rgba c) { return std::max({c.r, c.g, c.b}) > 40; };
        const int bannerRow = h_ - 15;
        const int areaLeft = std::max(0, (w_ - h_ * 9 / 16) / 2), areaRight = w_ - areaLeft;
        EXPECT_TRUE(paper(At(areaRight - 10, bannerRow))) << "banner at the play area's bottom";
        if (areaLeft > 40) {  // a screen wider than 9:16
            EXPECT_FALSE(paper(At(areaLeft - 20, bannerRow))) << "left of the play area";
            EXPECT_FALSE(paper(At(areaRight + 20, bannerRow))) << "right of the play area";
        }
        for (const auto& [x, y] :
             {std::pair{10, 10}, {w_ - 10, 10}, {10, h_ - 10}, {w_ - 10, h_ - 10}, {w_ / 2, h_ / 2}})
            EXPECT_TRUE(painted(At(x, y))) << "the frame is painted at " << x << ", " << y;
    }

    // A level in play: every picture cell of the board and every cube waiting in the tray (as the game's
    // main camera shows them, from the layout report) inside the window and clear of each shown HUD
    // control and the banner; and in the frame itself, each tray cube's top in the cube's own colour
    // rather than the board's background. Call after LoadShot().
    void ExpectBoardAndTrayClear() {
        std::ifstream in(Layout());
        const nlohmann::json layout = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(layout.is_object()) << "no layout report in " << Layout();
        ASSERT_EQ(layout["screen"]["width"], w_);
        ASSERT_EQ(layout["screen"]["height"], h_);
        std::vector<std::pair<std::string, Box>> obstacles;
        for (const auto& o : layout["obstacles"])
            obstacles.emplace_back(o["name"].get<std::string>(), Box(o["box"]));
        ASSERT_GE(obstacles.size(), 6u) << "settings, retry, hint, skip, notice, progress, name, banner";
        ASSERT_FALSE(layout["cells"].empty()) << "no level on the board";
        ASSERT_FALSE(layout["tray"].empty()) << "no block waiting in the tray";
        std::vector<std::pair<std::string, Box>> shown;
        for (const auto& c : layout["cells"]) shown.emplace_back("a board cell", Box(c));
        for (const auto& t : layout["tray"]) shown.emplace_back("a tray cube", Box(t["box"]));
        int faults = 0;
        for (const auto& [what, box] : shown) {
            if (!box.Inside(static_cast<float>(w_), static_cast<float>(h_))) {
                ADD_FAILURE() << what << " " << box << " is not inside the " << w_ << " x " << h_
                              << " window";
                ++faults;
            }
            for (const auto& [name, o] : obstacles)
                if (box.Overlaps(o)) {
                    ADD_FAILURE() << what << " " << box << " is under " << name << " " << o;
                    ++faults;
                }
            if (faults > 8) return;  // enough to see what is wrong
        }
        for (const auto& t : layout["tray"]) {
            const int x = static_cast<int>(t["top"][0].get<float>());
            const int y = h_ - 1 - static_cast<int>(t["top"][1].get<float>());
            ASSERT_TRUE(x >= 0 && x < w_ && y >= 0 && y < h_);
            const Rgba seen = At(x, y);
            const float r = seen.r / 255.0f, g = seen.g / 255.0f, b = seen.b / 255.0f;
            EXPECT_LT(HueDistance(r, g, b, t["colour"]), HueDistance(r, g, b, layout["background"]))
                << "the tray cube whose top is at " << x << ", " << y
                << " from the top-left is not drawn there";
        }
    }

    testsupport::TempFolder scratch_{"cubefill-xvfb"};
    std::string dir_;
    std::string output_;
    int helperStatus_ = -1;
    unsigned char* pixels_ = nullptr;
    int w_ = 0, h_ = 0;
};

}  // namespace

TEST_F(RealWindowTest, TurnedToLandscapeAsItOpensTheBotCompletesALevelDrawnAtTheNewSize) {
    Xvfb server("2000x1200x24");
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    // The window system turns the window while the game loads.
    const int status = Run(server, "--size 540x960 --autoplay 1 --frames 20000",
                           "xdotool search --sync --name '^cubefill$' windowsize 1280 800");
    EXPECT_EQ(helperStatus_, 0) << "xdotool could not resize the window";
    ASSERT_EQ(status, 0) << output_;
    EXPECT_NE(output_.find("autoplay: 1/1 levels completed"), std::string::npos) << output_;
    // The window closes once the bot is done, not at the frame limit.
    EXPECT_EQ(output_.find("frame loop: 20000 frames"), std::string::npos) << output_;
    EXPECT_NE(output_.find("(1280 x 800)"), std::string::npos)
        << "the screen followed the window: " << output_;
    ASSERT_TRUE(LoadShot()) << Shot();
    ASSERT_EQ(w_, 1280);
    ASSERT_EQ(h_, 800);
    ExpectPlayAreaLayout();
}

TEST_F(RealWindowTest, FullscreenOnALandscapeScreenCoversItWithThePlayAreaCentred) {
    // A bare X server: no window manager acts on the fullscreen request.
    Xvfb server("1920x1080x24");
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    // Level 1 is in play by then: the banner is up and the first wave in the tray.
    ASSERT_EQ(Run(server, "--fullscreen --frames 240"), 0) << output_;
    EXPECT_NE(output_.find("(1920 x 1080)"), std::string::npos) << output_;
    ASSERT_TRUE(LoadShot()) << Shot();
    ASSERT_EQ(w_, 1920);
    ASSERT_EQ(h_, 1080);
    ExpectPlayAreaLayout();
    ExpectBoardAndTrayClear();
}

struct WindowShape {
    int level, width, height;
};

void PrintTo(const WindowShape& s, std::ostream* os) {
    *os << "level " << s.level << " at " << s.width << "x" << s.height;
}

class RealWindowShapeTest : public RealWindowTest, public ::testing::WithParamInterface<WindowShape> {};

// Each window shape of the list, opened as a real window: the frame is drawn at the window's size with the
// banner in the play area, and the board and the tray are inside it and clear of the HUD and the banner.
// Level 1 starts by itself and shows its first wave. Level 64 waits for its start button: the bot presses
// it through the input path, and on the simulated clock frame 240 always falls in play, with the camera in
// its play position, a block held and the rest of the wave in the tray (so the run stops with the bot
// still playing).
TEST_P(RealWindowShapeTest, OpensAtTheShapeWithThePlayAreaLaidOut) {
    const WindowShape s = GetParam();
    Xvfb server("2600x2400x24");
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    const bool bot = s.level != 1;
    const int status = Run(server, "--size " + size + " --level " + std::to_string(s.level) +
                                       (bot ? " --autoplay 1 --frames 240" : " --frames 230"));
    if (bot)
        ASSERT_NE(output_.find("autoplay: 0/1 levels completed (stopped early)"), std::string::npos)
            << output_;
    else
        ASSERT_EQ(status, 0) << output_;
    ASSERT_TRUE(LoadShot()) << Shot();
    ASSERT_EQ(w_, s.width);
    ASSERT_EQ(h_, s.height);
    ExpectPlayAreaLayout();
    ExpectBoardAndTrayClear();
    const std::filesystem::path keep = std::filesystem::path(CUBEFILL_SCREENSHOT_DIR) /
                                       ("xvfb-level" + std::to_string(s.level) + "-" + size + ".png");
    std::error_code ec;
    std::filesystem::create_directories(keep.parent_path(), ec);
    std::filesystem::copy_file(Shot(), keep, std::filesystem::copy_options::overwrite_existing, ec);
}

std::vector<WindowShape> WindowShapes() {
    std::vector<WindowShape> shapes;
    for (int level : {1, 64})
        for (const auto& [w, h] : {std::pair{360, 780},
                                   {540, 960},
                                   {1080, 2340},
                                   {768, 1024},
                                   {1280, 800},
                                   {1920, 1080},
                                   {2560, 1080}})
            shapes.push_back({level, w, h});
    return shapes;
}

INSTANTIATE_TEST_SUITE_P(Shapes, RealWindowShapeTest, ::testing::ValuesIn(WindowShapes()),
                         [](const auto& info) {
                             return "level" + std::to_string(info.param.level) + "_" +
                                    std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });
