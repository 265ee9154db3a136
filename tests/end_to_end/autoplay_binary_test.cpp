// The real executable end to end: the bot plays the first levels from an empty save folder, and what the
// game stored afterwards is read back from its two databases.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/events_db.h"
#include "engine/store/settings_store.h"
#include "save/player_data.h"
#include "support/temp_folder.h"

using namespace cubefill;

namespace fs = std::filesystem;

namespace {

// Runs the built executable as a child process on a temporary save folder and judges it from
// outside: by exit status, by the lines it printed, and by the databases it left behind. The
// fixture builds the command and returns a ProcessRun; the tests then parse its lines. The long
// test goes on to open the stores in the same folder, which works because the run has ended by
// then.
struct ProcessRun {
    int status = -1;
    std::vector<std::string> lines;
};

class AutoplayBinaryTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = scratch_.String(); }
    // The arguments go in unquoted so that the shell splits them into words, while paths are
    // quoted. Output is captured in a file inside the save folder, overwritten by each run.
    ProcessRun Cubefill(const std::string& arguments) const {
        const fs::path out = fs::path(dir_) / "stdout.txt";
        const std::string command = std::string("\"") + CUBEFILL_EXE + "\" " + arguments + " --save-dir \"" +
                                    dir_ + "\" --data \"" + CUBEFILL_DATA_DIR + "\" > \"" + out.string() +
                                    "\" 2>/dev/null";
        ProcessRun run;
        const int raw = std::system(command.c_str());
        // Anything but a normal exit becomes -1, which no real exit code (0 to 255) can equal.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(out);
        for (std::string line; std::getline(in, line);) run.lines.push_back(line);
        return run;
    }

    testsupport::TempFolder scratch_{"cubefill-autoplay"};
    std::string dir_;
};

TEST_F(AutoplayBinaryTest, ThreeLevelsFromAnEmptySaveFolder) {
    const ProcessRun run = Cubefill("--headless --autoplay 3");
    ASSERT_EQ(run.status, 0);

    // One line per level, then the summary.
    std::vector<nlohmann::json> levels;
    // Level lines are JSON objects and the summary is plain text, so the first character tells
    // them apart.
    for (const std::string& line : run.lines)
        if (!line.empty() && line.front() == '{') levels.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(levels.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        EXPECT_EQ(levels[i]["level"], i + 1);
        EXPECT_EQ(levels[i]["completed"], true);
        EXPECT_GT(levels[i]["blocks"].get<int>(), 0);
        EXPECT_GE(levels[i]["waves"].get<int>(), 1);
        EXPECT_FALSE(levels[i]["name"].get<std::string>().empty());
        EXPECT_GT(levels[i]["seconds"].get<double>(), 0.0);
    }
    EXPECT_EQ(levels[0]["name"], "Heart");
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "autoplay: 3/3 levels completed");

    // The player record: the next level is the fourth.
    engine::SettingsStore store;
    ASSERT_TRUE(store.Open((fs::path(dir_) / engine::SettingsStore::kFileName).string()));
    const PlayerData player = LoadPlayerData(store);
    EXPECT_EQ(player.levelId, 4);
    EXPECT_EQ(player.levelOnceCompleteId, 3);
    store.Close();

    // The statistics of each level, in the order play went.
    EventsDb events((fs::path(dir_) / EventsDb::kFileName).string());
    ASSERT_TRUE(events.IsOpen());
    std::map<std::string, std::vector<std::string>> byLevel;
    for (const EventRecord& e : events.ReadAll("stats")) {
        if (e.Kind != "custom") continue;
        // With exceptions off, bad JSON gives a discarded value, which is_object() then rejects,
        // so such a record is passed over.
        const nlohmann::json parameters = nlohmann::json::parse(e.Parameters, nullptr, false);
        if (parameters.is_object() && parameters.contains("Value"))
            byLevel[parameters["Value"].get<std::string>()].push_back(e.Name);
    }
    for (const char* level : {"00001", "00002", "00003"}) {
        SCOPED_TRACE(level);
        // A level without events gets an empty list here, and the first size check below then
        // fails.
        const std::vector<std::string>& names = byLevel[level];
        auto at = [&](const char* name) {
            return std::find(names.begin(), names.end(), name) - names.begin();
        };
        // The statistics service stores each event as "N" + its name.
        const auto enter = at("NLevel_Enter"), start = at("NLevel_Start"), complete = at("NLevel_Complete");
        // A name not found yields names.size(). Without these three checks a missing
        // NLevel_Complete would pass the order test: with two names stored, start at 1 is less
        // than 2.
        ASSERT_LT(enter, static_cast<long>(names.size()));
        ASSERT_LT(start, static_cast<long>(names.size()));
        ASSERT_LT(complete, static_cast<long>(names.size()));
        EXPECT_LT(enter, start);
        EXPECT_LT(start, complete);
    }
}

TEST_F(AutoplayBinaryTest, VersionNamesTheProduct) {
    const ProcessRun run = Cubefill("--version");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(run.lines[0].rfind("cubefill ", 0), 0u) << run.lines[0];
}

TEST_F(AutoplayBinaryTest, AnUnknownAdModeIsRefused) {
    EXPECT_NE(Cubefill("--headless --ads sometimes").status, 0);
}

}  // namespace
