// The real executable on save folders a player meets on a bad day: read-only, a full disk that frees up
// during play. Each run happens in a private mount namespace (unshare), where the test can mount a small
// tmpfs or a read-only view of a folder; where the machine allows no namespace, the test is skipped.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/events_db.h"
#include "engine/core/log.h"
#include "engine/store/settings_store.h"
#include "save/player_data.h"
#include "support/temp_folder.h"

using namespace cubefill;

namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

bool NamespacesAvailable() {
    static const bool available = std::system("unshare -rm true >/dev/null 2>&1") == 0;
    return available;
}

class SaveFolderBinaryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!NamespacesAvailable()) GTEST_SKIP() << "no mount namespace on this machine (unshare -rm)";
        engine::Log::SetConsoleEnabled(false);
        dir_ = scratch_.Path();
        save_ = dir_ / "save";
        kept_ = dir_ / "kept";
        fs::create_directories(save_);
        fs::create_directories(kept_);
    }
    void TearDown() override { engine::Log::SetConsoleEnabled(true); }

    // The game's command line on the save folder, its output into out.txt and err.txt.
    std::string Game(const std::string& arguments) const {
        return Quote(CUBEFILL_EXE) + " " + arguments + " --save-dir " + Quote(save_.string()) + " --data " +
               Quote(CUBEFILL_DATA_DIR) + " >" + Quote((dir_ / "out.txt").string()) + " 2>" +
               Quote((dir_ / "err.txt").string());
    }

    // Runs a shell script in a private mount namespace; its exit status.
    int InNamespace(const std::string& script) const {
        const fs::path file = dir_ / "script.sh";
        std::ofstream(file) << "set -e\n" << script << "\n";
        const int raw = std::system(("unshare -rm sh " + Quote(file.string())).c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    // Copies the save folder's databases out of a tmpfs that ends with the namespace.
    std::string KeepStores() const {
        return "cp -a " + Quote(save_.string()) + "/settings.db* " + Quote(kept_.string()) + "/";
    }

    void Seed(const PlayerData& data) const {
        engine::SettingsStore store((save_ / "settings.db").string());
        ASSERT_TRUE(SavePlayerData(data, store));
    }

    static PlayerData Read(const fs::path& folder) {
        engine::SettingsStore store((folder / "settings.db").string());
        return LoadPlayerData(store);
    }

    std::vector<nlohmann::json> Levels() const {
        std::vector<nlohmann::json> levels;
        std::ifstream in(dir_ / "out.txt");
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line.front() == '{') levels.push_back(nlohmann::json::parse(line));
        return levels;
    }

    std::string Errors() const {
        std::ifstream in(dir_ / "err.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static PlayerData Level500() {
        PlayerData data;
        data.levelId = 500;
        data.UnlockLevelNames = {"Heart", "Cat"};
        return data;
    }

    testsupport::TempFolder scratch_{"cubefill-savefolder"};
    fs::path dir_, save_, kept_;
};

TEST_F(SaveFolderBinaryTest, AReadOnlySaveFolderIsPlayedFromItsProgressAndSaysItCannotSave) {
    Seed(Level500());
    const std::string folder = Quote(save_.string());
    ASSERT_EQ(InNamespace("mount --bind " + folder + " " + folder + "\nmount -o remount,ro,bind " + folder +
                          " " + folder + "\n" + Game("--headless --autoplay 2")),
              0)
        << Errors();
    const std::vector<nlohmann::json> levels = Levels();
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0]["level"], 500) << "the stored level is played";
    EXPECT_NE(Errors().find("progress cannot be saved"), std::string::npos) << Errors();
    const PlayerData after = Read(save_);
    EXPECT_EQ(after.levelId, 500);
    EXPECT_EQ(after.UnlockLevelNames, Level500().UnlockLevelNames);
}

TEST_F(SaveFolderBinaryTest, AFullDiskThatFreesUpDuringPlayKeepsTheStoredProgressAndAddsThisRuns) {
    Seed(Level500());
    const std::string folder = Quote(save_.string());
    const std::string out = Quote((dir_ / "out.txt").string());
    const std::string seed = Quote((dir_ / "seed").string());
    // The store moves onto a 1 MB tmpfs filled to the last byte; once the first level is done the filler
    // goes, as when the player frees space.
    const std::string script =
        "cp -a " + folder + " " + seed + "\nmount -t tmpfs -o size=1m tmpfs " + folder + "\ncp -a " + seed +
        "/. " + folder + "\nhead -c 2000000 /dev/zero > " + folder + "/filler 2>/dev/null || true\n" +
        Game("--headless --autoplay 3") + " &\ngame=$!\nuntil grep -q completed " + out +
        " 2>/dev/null || ! kill -0 $game 2>/dev/null; do sleep 0.05; done\nrm -f " + folder +
        "/filler\nwait $game\n" + KeepStores();
    ASSERT_EQ(InNamespace(script), 0) << Errors();
    const std::vector<nlohmann::json> levels = Levels();
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0]["level"], 500) << "the stored level is played";
    const PlayerData after = Read(kept_);
    EXPECT_EQ(after.levelId, 503) << "the three levels played on from the stored 500";
    EXPECT_EQ(after.UnlockLevelNames.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(after.UnlockLevelNames.begin(), after.UnlockLevelNames.begin() + 2),
              Level500().UnlockLevelNames);
}

}  // namespace

namespace {

// What a save folder holds in place of the game's own files: links, a FIFO, a second copy's lock.
class SaveFolderFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        dir_ = scratch_.Path();
        save_ = dir_ / "save";
        fs::create_directories(save_);
    }
    void TearDown() override { engine::Log::SetConsoleEnabled(true); }

    std::string Game(const std::string& arguments, const std::string& name = "run",
                     const fs::path& folder = {}) const {
        return "timeout 120 " + Quote(CUBEFILL_EXE) + " " + arguments + " --save-dir " +
               Quote((folder.empty() ? save_ : folder).string()) + " --data " + Quote(CUBEFILL_DATA_DIR) +
               " >" + Quote((dir_ / (name + ".out")).string()) + " 2>" +
               Quote((dir_ / (name + ".err")).string());
    }
    static int Status(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }
    std::string Text(const std::string& name) const {
        std::ifstream in(dir_ / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    int StoredLevel() const { return Stored(save_).levelId; }
    static PlayerData Stored(const fs::path& folder) {
        engine::SettingsStore store((folder / "settings.db").string());
        return LoadPlayerData(store);
    }
    // A record as a player at level 500 would have stored it, in `folder`.
    static PlayerData SeedLevel500(const fs::path& folder) {
        PlayerData data;
        data.levelId = 500;
        data.levelOnceEnterId = 500;
        data.ErrorCount = 40;
        data.UnlockLevelNames = {"tomato", "broccoli"};
        data.saveCount = 7;
        fs::create_directories(folder);
        engine::SettingsStore store((folder / "settings.db").string());
        EXPECT_TRUE(SavePlayerData(data, store));
        return data;
    }
    std::vector<nlohmann::json> Levels(const std::string& name) const {
        std::vector<nlohmann::json> levels;
        std::istringstream in(Text(name));
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line.front() == '{') levels.push_back(nlohmann::json::parse(line));
        return levels;
    }

    testsupport::TempFolder scratch_{"cubefill-savefiles"};
    fs::path dir_, save_;
};

TEST_F(SaveFolderFilesTest, ASecondCopyOnTheSameSaveFolderSaysSoAndWritesNothing) {
    // The first copy plays three levels; the second starts while it runs.
    const std::string first = Quote((dir_ / "first.out").string());
    const std::string script = Game("--headless --autoplay 3", "first") +
                               " &\nfirst=$!\nuntil grep -q completed " + first +
                               " 2>/dev/null || ! kill -0 $first 2>/dev/null; do sleep 0.05; done\n" +
                               Game("--headless --autoplay 1", "second") + "; echo $? > " +
                               Quote((dir_ / "second.status").string()) + "\nwait $first\n";
    std::ofstream(dir_ / "script.sh") << script;
    ASSERT_EQ(Status(std::system(("sh " + Quote((dir_ / "script.sh").string())).c_str())), 0)
        << Text("first.err");
    EXPECT_EQ(Text("second.status"), "1\n");
    EXPECT_NE(Text("second.err").find("the game is already running with this save folder"), std::string::npos)
        << Text("second.err");
    EXPECT_EQ(Text("second.out"), "") << "the second copy played nothing";
    EXPECT_EQ(StoredLevel(), 4) << "the first copy's progress stands";
}

TEST_F(SaveFolderFilesTest, AFifoOrALinkInPlaceOfTheLogNeitherHangsTheGameNorIsWrittenThrough) {
    const fs::path log = save_ / "cubefill.log";
    ASSERT_EQ(mkfifo(log.c_str(), 0644), 0);
    EXPECT_EQ(Status(std::system(Game("--headless --frames 30").c_str())), 0) << Text("run.err");
    EXPECT_NE(Text("run.err").find("cannot write the log"), std::string::npos) << Text("run.err");

    fs::remove(log);
    const fs::path target = dir_ / "elsewhere.txt";
    std::ofstream(target) << "kept\n";
    fs::create_symlink(target, log);
    EXPECT_EQ(Status(std::system(Game("--headless --frames 30").c_str())), 0) << Text("run.err");
    EXPECT_EQ(Text("elsewhere.txt"), "kept\n") << "nothing written through the link";
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(log)));
}

TEST_F(SaveFolderFilesTest, DanglingStoreLinksCreateNothingOutsideTheSaveFolder) {
    const fs::path outside = dir_ / "outside";
    fs::create_directories(outside);
    for (const char* name : {"settings.db", "events.db"}) fs::create_symlink(outside / name, save_ / name);
    EXPECT_EQ(Status(std::system(Game("--headless --autoplay 1").c_str())), 0) << Text("run.err");
    EXPECT_TRUE(fs::is_empty(outside)) << "nothing created through the links";
    for (const char* name : {"settings.db", "events.db"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(save_ / name))) << "a fresh store in the folder";
    }
    EXPECT_EQ(StoredLevel(), 2);
}

}  // namespace

namespace {

TEST_F(SaveFolderBinaryTest, SixtyFourLevelsOnAOneMegabyteDiskStoreTheSixtyFifth) {
    const std::string folder = Quote(save_.string());
    ASSERT_EQ(InNamespace("mount -t tmpfs -o size=1m tmpfs " + folder + "\n" +
                          Game("--headless --autoplay 64") + "\n" + KeepStores()),
              0)
        << Errors();
    EXPECT_EQ(Levels().size(), 64u);
    EXPECT_EQ(Read(kept_).levelId, 65);
}

// A disk filled by the game's own analytics and old log: the first save that fails for space drops them,
// and the progress is saved.
TEST_F(SaveFolderBinaryTest, ADiskFullOfAnalyticsGivesTheirSpaceToTheProgress) {
    Seed(Level500());
    {
        EventsDb events((save_ / "events.db").string());
        ASSERT_TRUE(events.IsOpen());
        for (int i = 0; i < 700; ++i)
            ASSERT_TRUE(events.Record("stats", "custom", "old", {{"padding", std::string(1000, 'p')}}));
        ASSERT_TRUE(events.Flush());
    }
    const std::string folder = Quote(save_.string());
    const std::string seed = Quote((dir_ / "seed").string());
    ASSERT_EQ(InNamespace("cp -a " + folder + " " + seed + "\nmount -t tmpfs -o size=1m tmpfs " + folder +
                          "\ncp -a " + seed + "/. " + folder + "\nhead -c 2000000 /dev/zero > " + folder +
                          "/cubefill.log.1 2>/dev/null || true\n" + Game("--headless --autoplay 2") + "\n" +
                          KeepStores()),
              0)
        << Errors();
    EXPECT_EQ(Read(kept_).levelId, 502);
    EXPECT_NE(Errors().find("dropped the events database"), std::string::npos) << Errors();
}

// Command lines a player may get wrong: each is refused or warned about in one short line.
TEST_F(SaveFolderFilesTest, OptionsOutOfRangeOrOfNoUseAreSaidPlainly) {
    struct Case {
        const char* arguments;
        int status;
        const char* said;
    } cases[] = {
        {"--headless --level 0", 105, "--level: Value 0 not in range 1 to 2147483647"},
        {"--headless --frames -1", 105, "--frames: Value -1 not in range 0 to 2147483647"},
        {"--screenshot shot.png --size 540x960junk", 2, "--size wants WIDTHxHEIGHT"},
        {"--headless --frames 3 --size 540x960", 0, "--size has no effect with --headless"},
        {"--headless --frames 3 --screenshot shot.png", 0, "--screenshot has no effect with --headless"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const int status = Status(std::system(("SDL_VIDEODRIVER=offscreen " + Game(c.arguments)).c_str()));
        EXPECT_EQ(status, c.status) << Text("run.err");
        const std::string said = Text("run.err");
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(said.find("179769"), std::string::npos) << "no 309-digit bound";
    }
}

TEST_F(SaveFolderFilesTest, TheHighestLevelIdPlaysWithoutOverflow) {
    EXPECT_EQ(Status(std::system(Game("--headless --autoplay 1 --level 2147483647").c_str())), 0)
        << Text("run.err");
    EXPECT_EQ(Text("run.err").find("runtime error"), std::string::npos) << Text("run.err");
    EXPECT_EQ(StoredLevel(), kMaxLevelId);
}

// A save folder reached through a link (a home folder on another disk) is the player's: its stores open
// and keep the progress like any other folder's.
TEST_F(SaveFolderFilesTest, ASaveFolderReachedThroughALinkKeepsItsProgress) {
    const PlayerData seeded = SeedLevel500(save_);
    const fs::path linked = dir_ / "linked";
    fs::create_directory_symlink(save_, linked);
    EXPECT_EQ(Status(std::system(Game("--headless --autoplay 1", "run", linked).c_str())), 0)
        << Text("run.err");
    const std::vector<nlohmann::json> levels = Levels("run.out");
    ASSERT_EQ(levels.size(), 1u) << Text("run.err");
    EXPECT_EQ(levels[0]["level"], 500) << "the stored level is played";
    EXPECT_EQ(Text("run.err").find("cannot open settings store"), std::string::npos) << Text("run.err");
    const PlayerData after = Stored(save_);
    EXPECT_EQ(after.levelId, 501);
    EXPECT_GT(after.saveCount, seeded.saveCount);
}

// The save folder is behind a link to a disk not mounted yet: no store can be opened at all at start.
// The game plays from a fresh record and writes nothing; once the folder is there (after two levels),
// the first save reads the stored record, keeps its progress and adds this run's.
TEST_F(SaveFolderFilesTest, AStoreThatCannotBeOpenedAtStartIsReadWhenItOpensAndItsProgressKept) {
    const fs::path disk = dir_ / "disk";
    fs::create_directories(disk);
    const fs::path linked = dir_ / "linked";
    fs::create_directory_symlink(disk / "save", linked);
    const fs::path later = dir_ / "later";
    const PlayerData seeded = SeedLevel500(later);
    const std::string first = Quote((dir_ / "run.out").string());
    const std::string script =
        Game("--headless --autoplay 4", "run", linked) + " &\ngame=$!\n" + "until [ \"$(grep -c completed " +
        first + " 2>/dev/null)\" -ge 2 ] || ! kill -0 $game 2>/dev/null; do sleep 0.05; done\n" + "ls -A " +
        Quote(disk.string()) + " > " + Quote((dir_ / "before.txt").string()) + "\nmv " +
        Quote(later.string()) + " " + Quote((disk / "save").string()) + "\nwait $game\n";
    std::ofstream(dir_ / "script.sh") << script;
    ASSERT_EQ(Status(std::system(("sh " + Quote((dir_ / "script.sh").string())).c_str())), 0)
        << Text("run.err");
    const std::vector<nlohmann::json> levels = Levels("run.out");
    ASSERT_EQ(levels.size(), 4u) << Text("run.err");
    EXPECT_EQ(levels[0]["level"], 1) << "a fresh record while the store cannot be read";
    EXPECT_EQ(Text("before.txt"), "") << "nothing written while the store could not be opened";
    EXPECT_NE(Text("run.err").find("read late"), std::string::npos) << Text("run.err");

    const PlayerData after = Stored(disk / "save");
    // The stored level is kept, and played next once read: a board of a lower level completed after
    // the store opened leads to it, not past it. So the first level of 500 or more played is 500, and
    // the stored level is 500 unless the bot came to play it (then one past the last level played).
    std::vector<int> played;
    for (const nlohmann::json& level : levels) played.push_back(level["level"]);
    for (int level : played)
        if (level >= 500) {
            EXPECT_EQ(level, 500) << "the stored level is played, not skipped";
            break;
        }
    EXPECT_EQ(after.levelId, std::max(500, played.back() + 1))
        << "levels played: " << played[0] << ", " << played[1] << ", " << played[2] << ", " << played[3];
    EXPECT_GE(after.levelOnceEnterId, 500);
    EXPECT_GE(after.ErrorCount, seeded.ErrorCount);
    EXPECT_GT(after.saveCount, seeded.saveCount);
    // The stored models first, then those this run unlocked, the first two levels' while the store could
    // not be opened.
    ASSERT_GE(after.UnlockLevelNames.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(after.UnlockLevelNames.begin(), after.UnlockLevelNames.begin() + 4),
              (std::vector<std::string>{"tomato", "broccoli", "heart", "mushroom"}));
}

// A crafted record of 2,000,003 unlocked names (one repeated): the game starts on its level with one
// warning line of bounded length, and keeps a bounded list from then on.
TEST_F(SaveFolderFilesTest, TwoMillionStoredNamesStartTheGameWithOneBoundedWarning) {
    PlayerData crafted;
    crafted.levelId = 7;
    crafted.UnlockLevelNames = {"heart", "cat", "cat"};
    for (int i = 0; i < 2000000; ++i) crafted.UnlockLevelNames.push_back("name-" + std::to_string(i));
    {
        engine::SettingsStore store((save_ / "settings.db").string());
        ASSERT_TRUE(SavePlayerData(crafted, store));
    }
    crafted = {};
    EXPECT_EQ(Status(std::system(Game("--headless --frames 1").c_str())), 0)
        << Text("run.err").substr(0, 2000);
    EXPECT_NE(Text("run.out").find("on level 7"), std::string::npos) << Text("run.out");
    std::vector<std::string> warnings;
    std::istringstream err(Text("run.err"));
    for (std::string line; std::getline(err, line);)
        if (line.find("UnlockLevelNames") != std::string::npos) warnings.push_back(line);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_LT(warnings[0].size(), 1500u) << warnings[0].substr(0, 2000);
    EXPECT_NE(warnings[0].find("\"cat\" repeated at position 2"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("1900003 entries past the first 100000 left out"), std::string::npos)
        << warnings[0];
    const PlayerData after = Stored(save_);
    EXPECT_EQ(after.levelId, 7);
    EXPECT_EQ(after.UnlockLevelNames.size(), 100000u - 1) << "the first 100,000 entries, the repeat left out";
}

// Where the game keeps its save folder when none is given, as the base-directory rules say: an
// absolute XDG_DATA_HOME, else HOME's .local/share; a relative or empty XDG_DATA_HOME is ignored, and
// nothing is ever made in the folder the game was started from.
TEST_F(SaveFolderFilesTest, TheDefaultSaveFolderFollowsTheBaseDirectoryRules) {
    const fs::path home = dir_ / "home";
    const fs::path xdg = dir_ / "xdg";
    const fs::path started = dir_ / "started-here";
    struct Case {
        const char* what;
        std::string xdg;  // "-" unset
        fs::path folder;
    } cases[] = {
        {"an absolute XDG_DATA_HOME", xdg.string(), xdg / "cubefill"},
        {"a relative XDG_DATA_HOME is ignored", "relative/data", home / ".local/share/cubefill"},
        {"an empty XDG_DATA_HOME is ignored", "", home / ".local/share/cubefill"},
        {"no XDG_DATA_HOME", "-", home / ".local/share/cubefill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& folder : {home, xdg, started}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        // env's options come before its assignments.
        const std::string environment =
            (c.xdg == "-" ? std::string("-u XDG_DATA_HOME") : "XDG_DATA_HOME=" + Quote(c.xdg)) +
            " HOME=" + Quote(home.string());
        const std::string command = "cd " + Quote(started.string()) + " && env " + environment +
                                    " timeout 120 " + Quote(CUBEFILL_EXE) + " --headless --frames 1 --data " +
                                    Quote(CUBEFILL_DATA_DIR) + " >" + Quote((dir_ / "run.out").string()) +
                                    " 2>" + Quote((dir_ / "run.err").string());
        EXPECT_EQ(Status(std::system(command.c_str())), 0) << Text("run.err");
        EXPECT_TRUE(fs::is_regular_file(c.folder / "settings.db")) << Text("run.err");
        EXPECT_TRUE(fs::is_empty(started)) << "nothing made where the game was started";
    }
}

// The log is never appended to for ever: a log at its size (1 MB) is moved to cubefill.log.1, replacing
// the older one, and the run writes a fresh cubefill.log.
TEST_F(SaveFolderFilesTest, AFullLogIsRotatedNotAppendedToForEver) {
    const std::string full(1 << 20, 'x');
    std::ofstream(save_ / "cubefill.log") << full;
    std::ofstream(save_ / "cubefill.log.1") << "older\n";
    EXPECT_EQ(Status(std::system(Game("--headless --autoplay 1").c_str())), 0) << Text("run.err");
    // Compared, not printed: a megabyte in a failure message helps nobody.
    const bool movedWhole = Text("save/cubefill.log.1") == full;
    EXPECT_TRUE(movedWhole) << "the full log moved aside whole, the older one gone";
    const std::string fresh = Text("save/cubefill.log");
    EXPECT_FALSE(fresh.empty()) << "this run's lines";
    EXPECT_LT(fresh.size(), 64u << 10);
    EXPECT_EQ(fresh.find(std::string(64, 'x')), std::string::npos) << "none of the old log";
}

// An events database damaged past its first page (the page a plain open reads) is found when the game
// starts, set aside as it was, and a fresh one records this run's events; the progress is untouched.
TEST_F(SaveFolderFilesTest, AnEventsDatabaseDamagedPastItsFirstPageIsSetAsideAndEventsAreRecordedAgain) {
    SeedLevel500(save_);
    const fs::path events = save_ / "events.db";
    {
        EventsDb db(events.string());
        ASSERT_TRUE(db.IsOpen());
        for (int i = 0; i < 400; ++i)
            ASSERT_TRUE(
                db.Record("stats", "custom", "old-" + std::to_string(i), {{"text", std::string(80, 'v')}}));
        ASSERT_TRUE(db.Flush());
    }
    std::string bytes = Text("save/events.db");
    const size_t page = (static_cast<uint8_t>(bytes[16]) << 8) | static_cast<uint8_t>(bytes[17]);
    ASSERT_GE(bytes.size() / page, 8u) << "the database spans many pages";
    for (size_t i = 0; i < page; ++i)
        bytes[bytes.size() / page / 2 * page + i] = static_cast<char>(i * 37 + 11);
    std::ofstream(events, std::ios::binary | std::ios::trunc) << bytes;

    EXPECT_EQ(Status(std::system(Game("--headless --autoplay 1").c_str())), 0) << Text("run.err");
    // The damaged file set aside (its companions go with it, under the same name and their suffixes).
    std::vector<fs::path> aside;
    for (const fs::directory_entry& entry : fs::directory_iterator(save_)) {
        const std::string name = entry.path().filename().string();
        const bool companion = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
        if (name.rfind("events.db.broken-", 0) == 0 && !companion) aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u) << Text("run.err");
    const bool keptAsItWas = Text("save/" + aside[0].filename().string()) == bytes;
    EXPECT_TRUE(keptAsItWas) << "set aside byte for byte";
    EXPECT_NE(Text("run.err").find("is damaged"), std::string::npos) << Text("run.err");
    EventsDb fresh(events.string());
    const std::vector<EventRecord> recorded = fresh.ReadAll();
    EXPECT_FALSE(recorded.empty()) << "this run's events are recorded";
    for (const EventRecord& event : recorded) EXPECT_EQ(event.Name.rfind("old-", 0), std::string::npos);
    EXPECT_EQ(StoredLevel(), 501);
}

}  // namespace
