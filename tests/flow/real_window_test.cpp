// The real executable in a real X11 window under Xvfb, resized by the window system: the window opens at
// 540 x 960 and, as soon as it is mapped, xdotool turns it to a 1280 x 800 landscape window; the bot must
// then complete level 1 through the input path, and the last frame must be drawn at the new size with
// the banner kept to the centred play area. Skipped where Xvfb or xdotool is missing. (The resize in the
// middle of a drag, and a rotation in the middle of a level, are played in window_shapes_test.cpp.)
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
#include <string>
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
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            // Room for the window at both sizes.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2000x1200x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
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

}  // namespace

TEST(RealWindowTest, TurnedToLandscapeAsItOpensTheBotCompletesALevelDrawnAtTheNewSize) {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    std::string dir = (fs::temp_directory_path() / "cubefill-xvfb-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string shot = dir + "/last-frame.png";
    const std::string display = "DISPLAY=" + server.display() + " ";
    // The screenshot puts the run on the simulated clock (a frame is 1/60 s of game time however long it
    // takes) with frames back to back, so the bot's pace does not depend on the machine; --frames only
    // bounds the run. Leaks are looked for in the game's own tests: X11's and Mesa's libraries keep
    // allocations to the end of the process.
    const std::string log = dir + "/stderr.txt";
    const std::string command =
        display + "SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 \"" + CUBEFILL_EXE +
        "\" --size 540x960 --autoplay 1 --frames 20000 --screenshot \"" + shot + "\" --save-dir \"" + dir +
        "\" --data \"" + CUBEFILL_DATA_DIR + "\" 2>\"" + log + "\"";
    FILE* game = popen(command.c_str(), "r");
    ASSERT_NE(game, nullptr);
    // The window system turns the window while the game loads.
    const bool resized =
        std::system((display + "xdotool search --sync --name '^cubefill$' windowsize 1280 800").c_str()) == 0;
    std::vector<std::string> lines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, game)) lines.emplace_back(buffer);
    const int raw = pclose(game);
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::string all;
    for (const std::string& l : lines) all += l;
    EXPECT_TRUE(resized) << "xdotool could not resize the window";
    std::string errors;
    if (FILE* f = std::fopen(log.c_str(), "r")) {
        while (std::fgets(buffer, sizeof buffer, f)) errors += buffer;
        std::fclose(f);
    }
    ASSERT_EQ(status, 0) << all << errors;
    EXPECT_NE(all.find("autoplay: 1/1 levels completed"), std::string::npos) << all;
    EXPECT_NE(all.find("(1280 x 800)"), std::string::npos) << "the screen followed the window: " << all;

    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr) << shot;
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 800);
    auto at = [&](int x, int yFromTop) {
        const unsigned char* p = pixels + (static_cast<size_t>(yFromTop) * w + x) * 4;
        return Rgba{p[0], p[1], p[2]};
    };
    auto paper = [](Rgba c) { return c.r > 235 && c.g > 235 && c.b > 225; };
    // The banner: a paper-white strip along the bottom of the centred 9:16 play area (450 pixels wide
    // at this height, from x 415 to 865), with the game's scenery beside it, not a strip across the whole
    // width. A renderer that kept its old viewport would leave this part of the frame unpainted.
    const int bannerRow = h - 15;
    const int areaLeft = (w - h * 9 / 16) / 2, areaRight = w - areaLeft;
    EXPECT_TRUE(paper(at(areaRight - 10, bannerRow))) << "banner at the play area's bottom";
    EXPECT_FALSE(paper(at(areaLeft - 20, bannerRow))) << "left of the play area";
    EXPECT_FALSE(paper(at(areaRight + 20, bannerRow))) << "right of the play area";
    const Rgba side = at(20, h / 2);
    EXPECT_GT(std::max({side.r, side.g, side.b}), 40) << "the scenery fills the side";
    stbi_image_free(pixels);
    if (HasFailure()) {
        std::printf("kept for a look: %s\n", dir.c_str());
    } else {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}
