/*
 * Exercises SettingsStore against real files in a scratch folder. A typical test writes through
 * one store, lets it close at the end of a scope and reads back through a second one, so what it
 * sees came from disk. Values show in memory at once, reach the file on Save, and are dropped when
 * the store closes or reopens before that. Other tests damage the file, lock it from a second
 * SQLite connection or name a folder that does not exist, then check the log lines and the files
 * left behind.
 */
#include "engine/store/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "support/temp_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as it is, nuls and line ends included. A file that cannot be opened
// reads as an empty string, so a comparison with real content fails instead of crashing.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held. The stream closes on return, so a store opened next finds all
// the bytes on disk.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Formats eight date digits, a dash and six time digits: 15 characters and a nul, which fit in the
// 32. The layout and the use of local time must match the stamp in the store's broken-file names,
// or the names taken in advance by MovingAsideNeverOverwritesAnEarlierBrokenFile would not collide
// with it.
std::string LocalTimestamp(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// gtest builds a new fixture for each test, so path_ is worked out anew from that fixture's own
// scratch folder. SetUp only forms the paths; the file appears when a store or WriteFile creates
// it.
class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = scratch_.Path();
        path_ = (dir_ / SettingsStore::kFileName).string();
    }
    // Names in the folder that start with "settings.db.broken-", without sidecars.
    std::vector<std::string> BrokenFiles() const {
        std::vector<std::string> names;
        // Directory order is unspecified, so callers must look at the count or search the names
        // rather than rely on positions.
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            // A journal moved along with its database also starts with the prefix; without the two
            // suffix checks one damaged store would be counted twice.
            if (name.starts_with("settings.db.broken-") && !name.ends_with("-wal") &&
                !name.ends_with("-shm")) {
                names.push_back(name);
            }
        }
        return names;
    }

    // Stores are locals of the test bodies, so they have closed their files before this member is
    // destroyed.
    testsupport::TempFolder scratch_{"settings_store"};
    fs::path dir_;
    std::string path_;
};

// Tells the saved state from the pending one: levelId 1 is committed, levelId 2 is only set, and a
// reopen must give 1.
TEST_F(SettingsStoreTest, SavedValuesSurviveReopenAndUnsavedOnesDoNot) {
    {
        SettingsStore store(path_);
        ASSERT_TRUE(store.IsOpen());
        store.SetString("PlayerData", "{\"levelId\":1}");
        store.SetString("volume", "loud");
        EXPECT_EQ(store.GetString("PlayerData"), "{\"levelId\":1}") << "visible before any save";
        EXPECT_TRUE(store.HasUnsavedChanges());
        ASSERT_TRUE(store.Save());
        EXPECT_FALSE(store.HasUnsavedChanges());

        // A pending value hides the committed one: reads now give levelId 2 while the file still
        // holds levelId 1. The scope ends without another Save, so both of these writes are lost.
        store.SetString("PlayerData", "{\"levelId\":2}");
        store.SetString("unsaved", "x");
        EXPECT_EQ(store.GetString("PlayerData"), "{\"levelId\":2}");
    }
    SettingsStore store(path_);
    ASSERT_TRUE(store.IsOpen());
    EXPECT_EQ(store.GetString("PlayerData"), "{\"levelId\":1}");
    EXPECT_EQ(store.GetString("volume"), "loud");
    EXPECT_FALSE(store.HasKey("unsaved"));
    EXPECT_EQ(store.GetString("unsaved", "fallback"), "fallback");

    // Opening another file drops what this one had not saved.
    store.SetString("volume", "quiet");
    ASSERT_TRUE(store.Open(path_));
    EXPECT_EQ(store.GetString("volume"), "loud");
}

// Other tools read the file too: one settings table of key/value text, in WAL mode.
TEST_F(SettingsStoreTest, FileIsAWalDatabaseWithOneKeyValueTable) {
    {
        // Declared before the store so that anything logged while opening is captured too.
        ScopedLogCapture log;
        SettingsStore store(path_);
        store.SetString("PlayerData", "{}");
        ASSERT_TRUE(store.Save());
        EXPECT_TRUE(log->Entries().empty()) << "a normal open and save log nothing";
    }
    sqlite3* db = nullptr;
    // Opened read-only, so a missing file is an error here instead of being created empty, and
    // looking at the file cannot change it.
    ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::vector<std::string> rows;
    // sqlite3_exec calls this once per row. It has no captures, so it converts to the plain
    // function pointer SQLite takes, and the row list travels through the void pointer. Columns
    // are joined with "|", a null column is spelled out because a std::string cannot be built from
    // a null pointer, and any result but 0 would abort the query.
    auto collect = [](void* out, int columns, char** values, char**) {
        std::string row;
        for (int i = 0; i < columns; ++i) row += std::string(i ? "|" : "") + (values[i] ? values[i] : "NULL");
        static_cast<std::vector<std::string>*>(out)->push_back(row);
        return 0;
    };
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode", collect, &rows, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "SELECT key, value FROM settings", collect, &rows, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Both queries append to the same list: the journal mode first, then one row for the saved
    // key. WAL mode is recorded in the database file, which is why a separate connection sees it.
    EXPECT_EQ(rows, (std::vector<std::string>{"wal", "PlayerData|{}"}));
}

// Saves all the cases together and reads them through a second store, so each must survive the
// trip to disk beside the others.
TEST_F(SettingsStoreTest, AwkwardKeysAndValuesRoundTrip) {
    struct Case {
        const char* what;
        // std::string rather than a C string, so that a nul inside the text does not cut it short.
        std::string key;
        std::string value;
    };
    // The "multi" value passes its length by hand: 5 + 1 + 5 + 1 + 4 = 16 bytes. Built from the
    // literal alone it would stop at the nul, after 11.
    const std::vector<Case> cases = {
        {"quotes", "it's \"quoted\"", "he said \"hi\" and 'bye'"},
        {"sql-looking text", "'); DROP TABLE settings; --", "' OR 1=1; --"},
        {"chinese", "玩家数据", "{\"name\":\"方块填充\",\"tip\":\"太棒了！\"}"},
        {"empty value", "empty", ""},
        {"empty key", "", "value of the empty key"},
        {"embedded nul and newlines", "multi", std::string("line1\nline2\0tail", 16)},
        {"100 KB value", "big", std::string(100 * 1024, 'j') + "end"},
    };
    {
        SettingsStore store(path_);
        ASSERT_TRUE(store.IsOpen());
        for (const Case& c : cases) store.SetString(c.key, c.value);
        ASSERT_TRUE(store.Save());
    }
    SettingsStore store(path_);
    ASSERT_TRUE(store.IsOpen());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(store.HasKey(c.key));
        // The fallback "missing" tells a stored empty value from an absent key, which an empty
        // fallback could not.
        EXPECT_EQ(store.GetString(c.key, "missing"), c.value);
    }
}

// The file holds a, b, c after the first save, b and c after the second, and "after" and c at the
// end. Deletes made between saves exist only in memory until the next one.
TEST_F(SettingsStoreTest, HasDeleteAndDeleteAll) {
    {
        SettingsStore store(path_);
        store.SetString("a", "1");
        store.SetString("b", "2");
        store.SetString("c", "3");
        ASSERT_TRUE(store.Save());

        EXPECT_FALSE(store.HasKey("nothing"));
        store.DeleteKey("a");
        EXPECT_FALSE(store.HasKey("a")) << "a delete shows at once";
        EXPECT_EQ(store.GetString("a", "gone"), "gone");
        ASSERT_TRUE(store.Save());

        store.DeleteKey("b");  // never saved
    }
    {
        SettingsStore store(path_);
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_TRUE(store.HasKey("b")) << "an unsaved delete is dropped on close";
        EXPECT_TRUE(store.HasKey("c"));

        // The clear covers what came from the file but not what is set after it. Key c goes
        // through both: removed here, set again below, and it must end as "new c", so the order of
        // the calls has to be kept up to the save.
        store.DeleteAll();
        EXPECT_FALSE(store.HasKey("b"));
        EXPECT_FALSE(store.HasKey("c"));
        store.SetString("after", "kept");
        store.SetString("dropped", "x");
        // Set and deleted within one unsaved batch, so the key must not show in memory now nor in
        // the file later.
        store.DeleteKey("dropped");
        store.SetString("c", "new c");
        EXPECT_TRUE(store.HasKey("after"));
        EXPECT_FALSE(store.HasKey("dropped"));
        EXPECT_EQ(store.GetString("c"), "new c");
        ASSERT_TRUE(store.Save());
    }
    SettingsStore store(path_);
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_FALSE(store.HasKey("dropped"));
    EXPECT_EQ(store.GetString("after"), "kept");
    EXPECT_EQ(store.GetString("c"), "new c");
}

TEST_F(SettingsStoreTest, NumbersAreStoredAsText) {
    {
        SettingsStore store(path_);
        store.SetInt("level", -42);
        store.SetFloat("volume", 0.1f);
        // The smallest normal float. Like 0.1f it comes back equal only if the text carries enough
        // digits, hence the exact comparisons after the reopen.
        store.SetFloat("tiny", 1.17549435e-38f);
        EXPECT_EQ(store.GetString("level"), "-42");
        ASSERT_TRUE(store.Save());
    }
    SettingsStore store(path_);
    EXPECT_EQ(store.GetInt("level", 7), -42);
    EXPECT_EQ(store.GetFloat("volume"), 0.1f) << "exact after a reopen";
    EXPECT_EQ(store.GetFloat("tiny"), 1.17549435e-38f);

    struct Case {
        std::string text;
        int asInt;
        float asFloat;
    };
    // The whole text must parse as the requested type, otherwise the fallback 7 comes back. So
    // "12abc" and " 3" fail both ways, "2.5" is a float but not an int, and 2147483648 is one past
    // the largest 32-bit int yet exact as a float, being a power of two.
    const std::vector<Case> cases = {
        {"12", 12, 12.0f},
        {"12abc", 7, 7.0f},
        {"", 7, 7.0f},
        {" 3", 7, 7.0f},
        {"2147483648", 7, 2147483648.0f},
        {"2.5", 7, 2.5f},
        {"abc", 7, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text '" + c.text + "'");
        store.SetString("n", c.text);
        EXPECT_EQ(store.GetInt("n", 7), c.asInt);
        EXPECT_EQ(store.GetFloat("n", 7.0f), c.asFloat);
    }
    EXPECT_EQ(store.GetInt("missing", 5), 5);
}

// Bytes of a real store cut after its header: a valid header whose first page is missing.
std::string TruncatedStore(const std::string& scratchPath) {
    {
        // The scope closes the store before the bytes are read. In WAL mode recent pages may still
        // sit in the journal until the last connection closes and folds them into the main file.
        SettingsStore good(scratchPath);
        good.SetString("k", "v");
        good.Save();
    }
    // SQLite's header is the first 100 bytes of page 1, so the file now ends long before the page
    // size it declares.
    return ReadFile(scratchPath).substr(0, 100);
}

TEST_F(SettingsStoreTest, UnreadableFileIsMovedAsideAndAFreshStoreStarts) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string garbage;
    // Each turn adds at least 24 bytes, so the garbage exceeds 7200 bytes; the number only varies
    // the text.
    for (int i = 0; i < 300; ++i) garbage += "this is not a database " + std::to_string(i * 7919);
    const std::vector<Case> cases = {
        {"garbage", garbage},
        {"truncated header", TruncatedStore((dir_ / "scratch.db").string())},
        {"a few bytes", "hello"},
    };
    // The stamp, then a counter that is present only when the plain name was taken.
    const std::regex brokenName(R"(settings\.db\.broken-\d{8}-\d{6}(-\d+)?)");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder, so the previous case's file must go for the count of one
        // below to hold.
        for (const std::string& name : BrokenFiles()) fs::remove(dir_ / name);
        WriteFile(path_, c.bytes);
        // The journal has to move with its database: left in place, it would sit under the name
        // the fresh store uses for its own.
        WriteFile(path_ + "-wal", "stale journal");

        ScopedLogCapture log;
        SettingsStore store(path_);
        ASSERT_TRUE(store.IsOpen());

        const std::vector<std::string> broken = BrokenFiles();
        ASSERT_EQ(broken.size(), 1u);
        EXPECT_TRUE(std::regex_match(broken[0], brokenName)) << broken[0];
        EXPECT_EQ(ReadFile(dir_ / broken[0]), c.bytes) << "the old file is kept byte for byte";
        EXPECT_EQ(ReadFile(dir_ / (broken[0] + "-wal")), "stale journal");

        const std::string brokenPath = (dir_ / broken[0]).string();
        EXPECT_EQ(log->Count(LogSeverity::Error), 1u);
        EXPECT_EQ(log->Count(LogSeverity::Error, brokenPath), 1u) << "one line names both files";
        // The broken file's path begins with path_ as well; the trailing space makes this match
        // the original path itself.
        EXPECT_EQ(log->Count(LogSeverity::Error, path_ + " "), 1u);

        EXPECT_FALSE(store.HasKey("k"));
        store.SetString("fresh", "works");
        ASSERT_TRUE(store.Save());
        // The store is still in scope, so it is closed by hand before a second one opens the same
        // file.
        store.Close();
        SettingsStore reopened(path_);
        EXPECT_EQ(reopened.GetString("fresh"), "works");
        EXPECT_EQ(log->Count(LogSeverity::Error), 1u) << "the fresh store opens without complaint";
    }
}

TEST_F(SettingsStoreTest, MovingAsideNeverOverwritesAnEarlierBrokenFile) {
    // Whatever second the move happens in, its plain name is already taken.
    const std::time_t now = std::time(nullptr);
    std::vector<fs::path> earlier;
    // Covers this second and the next two. Started at 12:00:59, it takes the names ending in
    // 120059, 120100 and 120101, so a move a moment later still meets a taken name.
    for (int offset = 0; offset < 3; ++offset) {
        earlier.push_back(dir_ / ("settings.db.broken-" + LocalTimestamp(now + offset)));
        WriteFile(earlier.back(), "earlier " + std::to_string(offset));
    }
    WriteFile(path_, "garbage, not a database at all, long enough to be read as a header........");

    ScopedLogCapture log;
    SettingsStore store(path_);
    ASSERT_TRUE(store.IsOpen());
    for (size_t i = 0; i < earlier.size(); ++i)
        EXPECT_EQ(ReadFile(earlier[i]), "earlier " + std::to_string(i));

    // A plain stamp ends in six digits after its last dash, so "-2" can only be a counter. One
    // such file must exist, holding the bytes that were at path_.
    int withCounter = 0;
    for (const std::string& name : BrokenFiles()) {
        if (!name.ends_with("-2")) continue;
        ++withCounter;
        EXPECT_EQ(ReadFile(dir_ / name),
                  "garbage, not a database at all, long enough to be read as a header........");
        EXPECT_TRUE(log->Contains(LogSeverity::Error, (dir_ / name).string()));
    }
    EXPECT_EQ(withCounter, 1);
}

TEST_F(SettingsStoreTest, OpenFailureIsReportedOnceAndValuesStayInMemory) {
    // SQLite creates a missing file but not the folders above it, so opening fails whatever rights
    // the test runs with.
    const std::string path = (dir_ / "no-such-folder" / "settings.db").string();
    ScopedLogCapture log;
    SettingsStore store;
    EXPECT_FALSE(store.Open(path));
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(log->Count(LogSeverity::Error), 1u);
    EXPECT_TRUE(log->Contains(LogSeverity::Error, path));

    store.SetString("k", "v");
    EXPECT_EQ(store.GetString("k"), "v");
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(log->Count(LogSeverity::Error), 1u) << "the failing save tried again quietly";
    EXPECT_EQ(store.GetString("k"), "v");
    // Failing to open is not damage, so nothing may have been moved aside.
    EXPECT_TRUE(BrokenFiles().empty());
}

TEST_F(SettingsStoreTest, CommitFailureIsReportedAndTheValuesAreKeptForTheNextSave) {
    SettingsStore store(path_);
    ASSERT_TRUE(store.IsOpen());
    store.SetString("kept", "old");
    ASSERT_TRUE(store.Save());

    // Another connection holding the write lock makes the commit fail, whoever the test runs as.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write and
    // leave the store free to commit.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    store.SetString("kept", "new");
    store.SetString("added", "value");
    // Puts the delete of an absent key into the same batch, which must not keep the later save
    // from succeeding.
    store.DeleteKey("never-there");
    {
        ScopedLogCapture log;
        EXPECT_FALSE(store.Save());
        ASSERT_EQ(log->Count(LogSeverity::Error), 1u);
        EXPECT_TRUE(log->Contains(LogSeverity::Error, path_));
        // Part of SQLite's own text for a busy database, so the log line must carry the cause and
        // not just the path.
        EXPECT_TRUE(log->Contains(LogSeverity::Error, "locked"));
    }
    EXPECT_TRUE(store.HasUnsavedChanges());
    EXPECT_EQ(store.GetString("kept"), "new");

    // The lock has to go before the retry. The second Save then commits the batch still pending
    // from the failed one, without any value being set again.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(store.Save());
    store.Close();

    SettingsStore reopened(path_);
    EXPECT_EQ(reopened.GetString("kept"), "new");
    EXPECT_EQ(reopened.GetString("added"), "value");
}

TEST_F(SettingsStoreTest, DefaultStoreOpensInTheSaveFolder) {
    const fs::path folder = dir_ / "nested" / "save";
    const std::string previous = Paths::SaveFolder();
    // The default store takes its location from the save folder, so that is redirected before the
    // call and put back right after. The store keeps the path it opened with, as the check of
    // Path() below shows.
    Paths::SetSaveFolder(folder.string());
    SettingsStore& store = SettingsStore::Default();
    Paths::SetSaveFolder(previous);

    EXPECT_EQ(&store, &SettingsStore::Default());
    ASSERT_TRUE(store.IsOpen());
    EXPECT_EQ(fs::path(store.Path()), folder / "settings.db");
    store.SetString("PlayerData", "{}");
    EXPECT_TRUE(store.Save());
    EXPECT_TRUE(fs::is_regular_file(folder / "settings.db"));
    // The default store outlives this test, so its file is closed here, before the scratch folder
    // goes.
    store.Close();
}

}  // namespace
}  // namespace engine
