// The real executable in real X11 windows under Xvfb. Resized by the window system: the window opens at
// 540 x 960 and, as soon as it is mapped, xdotool turns it to a 1280 x 800 landscape window; the bot must
// then complete level 1 through the input path, and the last frame must be drawn at the new size with
// the banner kept to the centred play area. Fullscreen on a 1920 x 1080 landscape screen: the frame
// covers the screen with the play area centred. And levels 1 and 64 opened in a real window of each shape
// of the list, their frames kept beside the other screenshots. Skipped where Xvfb or xdotool is missing. (The
// resize in the middle of a drag, and a rotation in the middle of a level, are played in
// window_shapes_test.cpp.)
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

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

class RealWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
        dir_ = (fs::temp_directory_path() / "cubefill-xvfb-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir_.data()), nullptr);
    }
    void TearDown() override {
        if (pixels_) stbi_image_free(pixels_);
        if (dir_.empty()) return;
        if (HasFailure()) {
            std::printf("kept for a look: %s\n", dir_.c_str());
        } else {
            std::error_code ec;
            fs::remove_all(dir_, ec);
        }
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
                                    "\" --save-dir \"" + dir_ + "\" --data \"" + CUBEFILL_DATA_DIR +
                                    "\" 2>\"" + log + "\"";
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
}

struct WindowShape {
    int level, width, height;
};

void PrintTo(const WindowShape& s, std::ostream* os) {
    *os << "level " << s.level << " at " << s.width << "x" << s.height;
}

class RealWindowShapeTest : public RealWindowTest, public ::testing::WithParamInterface<WindowShape> {};

// Each window shape of the list, opened as a real window: the frame is drawn at the window's size with the
// banner in the play area (level 1 in play with its first wave, level 64 waiting for its start button).
TEST_P(RealWindowShapeTest, OpensAtTheShapeWithThePlayAreaLaidOut) {
    const WindowShape s = GetParam();
    Xvfb server("2600x2400x24");
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    ASSERT_EQ(Run(server, "--size " + size + " --level " + std::to_string(s.level) + " --frames 230"), 0)
        << output_;
    ASSERT_TRUE(LoadShot()) << Shot();
    ASSERT_EQ(w_, s.width);
    ASSERT_EQ(h_, s.height);
    ExpectPlayAreaLayout();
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
