// A process saving progress in a loop is killed (SIGKILL) at random moments; after each kill the store
// must open clean and hold either the last value whose save had returned or the one being saved.
// CUBEFILL_DURABILITY_ROUNDS sets the number of kills (`make soak` runs a thousand).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "engine/core/log.h"
#include "engine/store/settings_store.h"
#include "support/temp_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A value spread over many pages, so a kill often lands inside a multi-page commit.
std::string Payload(int counter, size_t size) {
    std::string text = std::to_string(counter) + ":";
    while (text.size() < size) text += static_cast<char>('a' + (counter + text.size()) % 26);
    return text;
}

int RoundsToRun() {
    const char* text = std::getenv("CUBEFILL_DURABILITY_ROUNDS");
    const int rounds = text ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : 25;
}

// The child: saves counter, counter + 1, ... and reports each one on the pipe once Save returned.
[[noreturn]] void SaveForever(const std::string& path, int out, unsigned seed) {
    Log::SetConsoleEnabled(false);
    std::mt19937 random(seed);
    SettingsStore store(path);
    for (int counter = store.GetInt("counter", 0) + 1;; ++counter) {
        const size_t size = 100 + random() % 30000;
        store.SetInt("counter", counter);
        store.SetString("payload", Payload(counter, size));
        store.SetInt("payloadSize", static_cast<int>(size));
        if (!store.Save()) _exit(3);
        if (write(out, &counter, sizeof counter) != static_cast<ssize_t>(sizeof counter)) _exit(4);
    }
}

TEST(SettingsStoreDurabilityTest, AKillMidSaveLeavesTheLastSavedValueOrTheOneBeingSaved) {
    const testsupport::TempFolder folder("settings-durability");
    const fs::path dir = folder.Path();
    const std::string path = (dir / SettingsStore::kFileName).string();
    std::mt19937 random(20261224);
    const int rounds = RoundsToRun();
    int heldLastSaved = 0, heldBeingSaved = 0, totalSaves = 0;

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const unsigned seed = static_cast<unsigned>(random());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            SaveForever(path, fds[1], seed);
        }
        close(fds[1]);

        // Let it finish a few saves (none, sometimes), then kill it at a random moment of the next.
        int lastSaved = -1;
        const int waitFor = static_cast<int>(random() % 4);
        for (int seen = 0; seen < waitFor; ++seen) {
            int value = 0;
            if (read(fds[0], &value, sizeof value) != static_cast<ssize_t>(sizeof value)) break;
            lastSaved = value;
        }
        usleep(static_cast<useconds_t>(random() % 4000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself, status " << status;
        for (int value = 0; read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value);)
            lastSaved = value;
        close(fds[0]);

        ScopedLogCapture log;
        SettingsStore store(path);
        ASSERT_TRUE(store.IsOpen());
        ASSERT_EQ(store.CheckIntegrity(), "");
        EXPECT_EQ(log->Count(LogSeverity::Error), 0u) << "nothing was set aside";
        const int held = store.GetInt("counter", 0);
        if (lastSaved < 0) {
            // No save was reported: the store may hold the previous round's last value or a newer one.
            EXPECT_GE(held, 0);
        } else {
            EXPECT_TRUE(held == lastSaved || held == lastSaved + 1)
                << "holds " << held << " after the save of " << lastSaved << " returned";
            (held == lastSaved ? heldLastSaved : heldBeingSaved)++;
        }
        if (held > 0) {
            const int size = store.GetInt("payloadSize", -1);
            ASSERT_GT(size, 0);
            EXPECT_EQ(store.GetString("payload"), Payload(held, static_cast<size_t>(size)))
                << "the values of one save are committed together";
        }
        totalSaves = held;
    }
    std::printf(
        "durability: %d kills, %d saves; the store held the last saved value %d times and the one "
        "being saved %d times, and passed its integrity check every time\n",
        rounds, totalSaves, heldLastSaved, heldBeingSaved);
}

}  // namespace
}  // namespace engine
