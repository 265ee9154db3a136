// A damaged install through the real executable: --check-content names the broken bundle or asset, and
// the game itself, on a missing or damaged bundle or a broken asset of a bundle it needs (a font, a
// screen image, a screen template whose node fields point at its root), says which one and exits 1
// instead of drawing an empty board.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/black_png.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

void PutLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A zip archive of one stored (uncompressed) entry.
std::string StoredZip(const std::string& name, const std::string& data) {
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const auto size = static_cast<uint32_t>(data.size());
    std::string zip;
    PutLe(zip, 0x04034b50, 4);
    PutLe(zip, 20, 2);  // version needed
    PutLe(zip, 0, 2);   // flags
    PutLe(zip, 0, 2);   // stored
    PutLe(zip, 0, 4);   // time, date
    PutLe(zip, crc, 4);
    PutLe(zip, size, 4);
    PutLe(zip, size, 4);
    PutLe(zip, static_cast<uint32_t>(name.size()), 2);
    PutLe(zip, 0, 2);
    zip += name + data;
    const auto central = static_cast<uint32_t>(zip.size());
    PutLe(zip, 0x02014b50, 4);
    PutLe(zip, 20, 2);
    PutLe(zip, 20, 2);
    PutLe(zip, 0, 2);
    PutLe(zip, 0, 2);
    PutLe(zip, 0, 4);
    PutLe(zip, crc, 4);
    PutLe(zip, size, 4);
    PutLe(zip, size, 4);
    PutLe(zip, static_cast<uint32_t>(name.size()), 2);
    PutLe(zip, 0, 2);  // extra
    PutLe(zip, 0, 2);  // comment
    PutLe(zip, 0, 2);  // disk
    PutLe(zip, 0, 2);  // internal attributes
    PutLe(zip, 0, 4);  // external attributes
    PutLe(zip, 0, 4);  // local header offset
    zip += name;
    const auto centralSize = static_cast<uint32_t>(zip.size()) - central;
    PutLe(zip, 0x06054b50, 4);
    PutLe(zip, 0, 4);
    PutLe(zip, 1, 2);
    PutLe(zip, 1, 2);
    PutLe(zip, centralSize, 4);
    PutLe(zip, central, 4);
    PutLe(zip, 0, 2);
    return zip;
}

// Replaces one entry of a bundle with what `change` makes of its bytes, keeping every other entry.
void ChangeEntry(const fs::path& bundle, const std::string& entry,
                 const std::function<std::string(const std::string&)>& change) {
    int error = 0;
    zip_t* zip = zip_open(bundle.c_str(), 0, &error);
    ASSERT_NE(zip, nullptr) << error;
    const zip_int64_t index = zip_name_locate(zip, entry.c_str(), 0);
    ASSERT_GE(index, 0) << entry;
    zip_stat_t stat;
    ASSERT_EQ(zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat), 0);
    std::string bytes(static_cast<size_t>(stat.size), '\0');
    zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(zip_fread(file, bytes.data(), stat.size), static_cast<zip_int64_t>(stat.size));
    zip_fclose(file);
    // The buffer must live until zip_close has written the archive.
    const std::string changed = change(bytes);
    zip_source_t* source = zip_source_buffer(zip, changed.data(), changed.size(), 0);
    ASSERT_GE(zip_file_replace(zip, static_cast<zip_uint64_t>(index), source, 0), 0) << zip_strerror(zip);
    ASSERT_EQ(zip_close(zip), 0);
}

// Every node field of the template's panel pointed at the template's root ("").
std::string NodeFieldsAtTheRoot(const std::string& prefab) {
    nlohmann::json json = nlohmann::json::parse(prefab);
    std::function<void(nlohmann::json&)> walk = [&](nlohmann::json& node) {
        if (node.contains("components"))
            for (auto& component : node["components"])
                if (component.value("type", "") == "BoardPanel")
                    for (const char* key : {"trans_StageParent", "obj_LoadFailed", "obj_SaveFailed"})
                        component["fields"][key] = "";
        if (node.contains("children"))
            for (auto& child : node["children"]) walk(child);
    };
    walk(json);
    return json.dump();
}

class InstallCheckBinaryTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = scratch_.Path(); }

    // A fresh copy of the built data folder.
    fs::path FreshData() {
        const fs::path data = dir_ / ("data" + std::to_string(copies_++));
        fs::copy(CUBEFILL_DATA_DIR, data, fs::copy_options::recursive);
        return data;
    }

    int Run(const fs::path& data, const std::string& arguments, std::string* err) {
        const fs::path errFile = dir_ / "err.txt";
        const std::string command = std::string("'") + CUBEFILL_EXE + "' " + arguments + " --data '" +
                                    data.string() + "' --save-dir '" + (dir_ / "save").string() +
                                    "' >/dev/null 2>'" + errFile.string() + "'";
        const int raw = std::system(command.c_str());
        std::ifstream in(errFile);
        std::stringstream text;
        text << in.rdbuf();
        *err = text.str();
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    // Runs the game straight from here (no shell between), so its own peak resident size is known; each
    // run on a save folder of its own, so each starts on the first level.
    int RunMeasured(const fs::path& data, const std::vector<std::string>& arguments, std::string* err,
                    long* peakKb) {
        const fs::path errFile = dir_ / "err.txt";
        std::vector<std::string> words = {CUBEFILL_EXE};
        words.insert(words.end(), arguments.begin(), arguments.end());
        for (const std::string& word : {std::string("--data"), data.string(), std::string("--save-dir"),
                                        (dir_ / ("measured-save" + std::to_string(runs_++))).string()})
            words.push_back(word);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            const int out = open("/dev/null", O_WRONLY);
            const int errFd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || errFd < 0) _exit(126);
            dup2(out, 1);
            dup2(errFd, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int raw = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &raw, 0, &usage) != child) return -1;
        *peakKb = usage.ru_maxrss;
        std::ifstream in(errFile);
        std::stringstream text;
        text << in.rdbuf();
        *err = text.str();
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    testsupport::TempFolder scratch_{"cubefill-install"};
    fs::path dir_;
    int copies_ = 0;
    int runs_ = 0;
};

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(InstallCheckBinaryTest, EachBrokenBundleOrAssetIsNamedAndAMissingBundleStopsTheGame) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
        const char* named;
        bool gameStops;        // a bundle the game needs is broken: the game says so and exits 1
        const char* why = "";  // for a broken asset: the loader's reason, which the check passes on
    } cases[] = {
        {"the fonts bundle missing", [](const fs::path& d) { fs::remove(d / "fonts"); },
         "the bundle 'fonts' is missing", true},
        {"the materials bundle cut short", [](const fs::path& d) { fs::resize_file(d / "materials", 100); },
         "the bundle 'materials' cannot be opened", true},
        {"the prefabs bundle not a zip", [](const fs::path& d) { Write(d / "prefabs", "garbage"); },
         "the bundle 'prefabs' cannot be opened", true},
        {"the screens bundle emptied", [](const fs::path& d) { Write(d / "screens", ""); },
         "the bundle 'screens' cannot be opened", true},
        {"a broken font",
         [](const fs::path& d) {
             Write(d / "fonts", StoredZip("Assets_puzzle/Fonts/DejaVuSans.ttf", "not a font at all"));
         },
         "the asset 'Assets_puzzle/Fonts/DejaVuSans.ttf' of bundle 'fonts' cannot be loaded", true,
         "bundle 'fonts': asset 'Assets_puzzle/Fonts/DejaVuSans.ttf' is corrupt: bad font"},
        {"a broken screen image in an intact bundle",
         [](const fs::path& d) {
             ChangeEntry(d / "screens", "Assets_puzzle/UGUI/Img/an_yin1.png",
                         [](const std::string&) { return std::string("no PNG"); });
         },
         "the asset 'Assets_puzzle/UGUI/Img/an_yin1.png' of bundle 'screens' cannot be loaded", true},
        {"a screen template whose node fields point at its root",
         [](const fs::path& d) {
             ChangeEntry(d / "screens", "Assets_puzzle/UGUI/Prefabs/BoardPanel.prefab", NodeFieldsAtTheRoot);
         },
         "the template 'Assets_puzzle/UGUI/Prefabs/BoardPanel' of bundle 'screens' points a node field at "
         "its "
         "root (BoardPanel on 'BoardPanel': field 'trans_StageParent' refers to the template's root through "
         "'')",
         true},
        {"a broken built-in template",
         [](const fs::path& d) { Write(d / "builtin/Prefab/common/APPReview.prefab", "{ not json"); },
         "the built-in resource 'Prefab/common/APPReview.prefab' cannot be loaded", false,
         "resource 'Prefab/common/APPReview.prefab' is corrupt: bad JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path data = FreshData();
        c.damage(data);
        std::string err;
        EXPECT_EQ(Run(data, "--check-content", &err), 1) << err;
        EXPECT_NE(err.find(std::string("content check failed: ") + c.named), std::string::npos) << err;
        if (*c.why) {
            EXPECT_NE(err.find(std::string(c.named) + ": " + c.why), std::string::npos) << err;
        }
        if (!c.gameStops) continue;
        // Long enough for the board to load after the start screen.
        EXPECT_EQ(Run(data, "--headless --frames 300", &err), 1) << err;
        EXPECT_NE(err.find("is damaged: " + std::string(c.named)), std::string::npos) << err;
    }
    // The intact install passes both.
    std::string err;
    EXPECT_EQ(Run(FreshData(), "--check-content", &err), 0) << err;
    EXPECT_EQ(Run(FreshData(), "--headless --frames 300", &err), 0) << err;
}

// In a window too: a broken asset the game first decodes after the start (the skip button's image, when
// the board panel comes in) ends the run there, said as for a broken bundle, not at the frame limit.
TEST_F(InstallCheckBinaryTest, ABrokenAssetFoundInAWindowClosesIt) {
    const fs::path data = FreshData();
    ChangeEntry(data / "screens", "Assets_puzzle/UGUI/Img/btn_skip.png",
                [](const std::string&) { return std::string("no PNG"); });
    // Offscreen, on the simulated clock of a screenshot run.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string err;
    const int status = Run(data, "--frames 3000 --screenshot '" + (dir_ / "shot.png").string() + "'", &err);
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(status, 1) << err;
    EXPECT_NE(err.find("is damaged: the asset 'Assets_puzzle/UGUI/Img/btn_skip.png' of bundle 'screens'"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("frame loop: 3000 frames"), std::string::npos) << err;
}

// An image far larger than the game needs (8192 x 8192: 256 MB decoded, a 1 MB file) is refused from its
// header with one line naming it: as a level's thumbnail the level plays on, as a screen image (a bundle
// the game needs) the game stops with its message; either way the peak stays within 100 MB of the intact
// install's.
TEST_F(InstallCheckBinaryTest, AnImageFarLargerThanTheGameNeedsIsRefusedWithoutDecodingIt) {
    const std::string huge = testsupport::BlackPng(8192);
    const std::string refused = "image of 8192 x 8192 exceeds 2048 x 2048";
    struct Case {
        const char* what;
        const char* bundle;
        const char* entry;
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {"the first level's thumbnail",
         "thumbnails",
         "Assets_puzzle/UGUI/thumbnail/heart.png",
         {"--headless", "--autoplay", "1"},
         0},
        {"a screen image",
         "screens",
         "Assets_puzzle/UGUI/Img/an_yin1.png",
         {"--headless", "--frames", "300"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        long intactKb = 0, hugeKb = 0;
        ASSERT_EQ(RunMeasured(FreshData(), c.arguments, &err, &intactKb), 0) << err;
        const fs::path data = FreshData();
        ChangeEntry(data / c.bundle, c.entry, [&](const std::string&) { return huge; });
        EXPECT_EQ(RunMeasured(data, c.arguments, &err, &hugeKb), c.status) << err;
        EXPECT_NE(err.find(std::string(c.entry) + "' is corrupt: " + refused), std::string::npos) << err;
        EXPECT_LT(hugeKb - intactKb, 100 * 1024) << "peak " << hugeKb << " KB against " << intactKb << " KB";
        EXPECT_EQ(Run(data, "--check-content", &err), 1) << err;
        EXPECT_NE(err.find(c.entry), std::string::npos) << err;
    }
}

}  // namespace
