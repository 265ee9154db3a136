// Real store files damaged the ways disks and users damage them, and the store healing each one.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/settings_store.h"
#include "support/temp_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, not an error, so a wrong path shows up only
// in the caller's comparisons.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // Truncating matters when the new bytes are shorter than the old file, as with the halved
    // store: no old tail may remain.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs the SQL over a connection of its own, apart from any open SettingsStore. A failed ASSERT_EQ
// leaves only this helper, and the calling test carries on.
void Exec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // Null when the SQL succeeded, which sqlite3_free accepts.
    sqlite3_free(error);
    sqlite3_close(db);
}

// The stored values of a real store: enough rows for a dozen pages, "PlayerData" first.
std::map<std::string, std::string> StoredValues() {
    std::map<std::string, std::string> values;
    values["PlayerData"] = R"({"levelId":37,"TipCount":5,"UnlockLevelNames":["heart","cat"]})";
    // Gives key-1000 to key-1399. The number is part of each value, so a search for a value's text
    // finds that row: i = 200 gives "value-1200-" and sixty times 's' (200 % 26 = 18).
    for (int i = 0; i < 400; ++i) {
        const std::string n = std::to_string(1000 + i);
        values["key-" + n] = "value-" + n + "-" + std::string(60, static_cast<char>('a' + i % 26));
    }
    return values;
}

void WriteStore(const std::string& path, const std::map<std::string, std::string>& values) {
    SettingsStore store(path);
    ASSERT_TRUE(store.IsOpen());
    store.SetString("PlayerData", values.at("PlayerData"));
    ASSERT_TRUE(store.Save()) << "saved first, so its row is on the first leaf page";
    // Sets PlayerData once more with the same value. The store goes out of scope on return, so
    // callers find the file with no connection from here.
    for (const auto& [key, value] : values) store.SetString(key, value);
    ASSERT_TRUE(store.Save());
}

int PageSize(const std::string& bytes) {
    // SQLite keeps the page size at offset 16 as two bytes, high byte first: 0x10 0x00 is 4096.
    // The value 65536 doesn't fit and is stored as 1. The casts to uint8_t keep a byte of 0x80 or
    // more from turning negative. The bytes must hold at least 18 characters.
    const int size = (static_cast<uint8_t>(bytes[16]) << 8) | static_cast<uint8_t>(bytes[17]);
    return size == 1 ? 65536 : size;
}

// The page (counted from 0) that holds the text, or -1.
int PageHolding(const std::string& bytes, const std::string& text) {
    const size_t at = bytes.find(text);
    // Offset 9000 with pages of 4096 is page 2. Page 0 is the one with the file header.
    return at == std::string::npos ? -1 : static_cast<int>(at / static_cast<size_t>(PageSize(bytes)));
}

// Works on its own copy, so one healthy image can serve several cases. The size is read before the
// loop because overwriting page 0 would destroy it. The page isn't range checked: it must lie
// wholly within the bytes.
std::string WithPage(std::string bytes, int page, const std::function<char(size_t)>& fill) {
    const size_t size = static_cast<size_t>(PageSize(bytes));
    for (size_t i = 0; i < size; ++i) bytes[static_cast<size_t>(page) * size + i] = fill(i);
    return bytes;
}

std::string Garbage(std::string bytes, int page) {
    // The fixed seed makes the damage the same on every run. It restarts with each call, so every
    // page garbled this way gets the same bytes.
    std::mt19937 random(7);
    return WithPage(std::move(bytes), page, [&](size_t) { return static_cast<char>(random() & 0xff); });
}

std::string Zeroed(std::string bytes, int page) {
    return WithPage(std::move(bytes), page, [](size_t) { return '\0'; });
}

// Gives each test a scratch folder, a store path in it and the values a healthy store would hold.
// Tests put something bad at path_, open a store there, then use SetAside to find the file moved
// away, CountCarried to compare what was saved from it, and ExpectHealthyAfterwards to check the
// replacement.
class SettingsStoreDamageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = scratch_.Path();
        path_ = (dir_ / SettingsStore::kFileName).string();
        values_ = StoredValues();
    }
    // The bytes of a healthy store file holding values_, with no journal beside it.
    std::string HealthyStore() {
        // Built under another name, so path_ stays free and SetAside doesn't pick it up.
        const std::string scratch = (dir_ / "healthy.db").string();
        WriteStore(scratch, values_);
        std::string bytes = ReadBytes(scratch);
        fs::remove(scratch);
        return bytes;
    }

    std::vector<fs::path> SetAside() const {
        std::vector<fs::path> paths;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            // The -wal and -shm companions are skipped so that one store set aside counts once.
            // The prefix is written out while path_ comes from kFileName, so the two have to
            // change together.
            if (name.starts_with("settings.db.broken-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
                paths.push_back(entry.path());
        }
        return paths;
    }

    // Every value the store holds is one of the originals; returns how many it holds.
    size_t CountCarried(SettingsStore& store) {
        size_t carried = 0;
        for (const auto& [key, value] : values_) {
            // A missing key is an allowed loss, but a key that is present with another value fails
            // the test. Keys outside values_ go unnoticed.
            if (!store.HasKey(key)) continue;
            ++carried;
            EXPECT_EQ(store.GetString(key), value) << key;
        }
        return carried;
    }

    // The fresh store in place of the damaged one saves, and reopens healthy with what it saved.
    void ExpectHealthyAfterwards(SettingsStore& store) {
        EXPECT_EQ(store.CheckIntegrity(), "");
        store.SetString("after", "saved");
        ASSERT_TRUE(store.Save());
        // Closed first, so that the second store has to get the value from disk.
        store.Close();
        ScopedLogCapture quiet;
        SettingsStore reopened(path_);
        ASSERT_TRUE(reopened.IsOpen());
        EXPECT_EQ(reopened.CheckIntegrity(), "");
        EXPECT_EQ(reopened.GetString("after"), "saved");
        EXPECT_EQ(quiet->Count(LogSeverity::Error), 0u);
        // Holds only if the caller had exactly one entry set aside, which is why the tests with
        // several cases clear the old ones first.
        EXPECT_TRUE(SetAside().size() == 1) << "the healed store is not set aside again";
    }

    testsupport::TempFolder scratch_{"settings_damage"};
    fs::path dir_;
    std::string path_;
    std::map<std::string, std::string> values_;
};

TEST_F(SettingsStoreDamageTest, DamageFoundOnOpenIsSetAsideAndTheReadableValuesCarriedOver) {
    const std::string healthy = HealthyStore();
    const int pageSize = PageSize(healthy);
    const int pages = static_cast<int>(healthy.size()) / pageSize;
    ASSERT_GE(pages, 8) << "the store spans many pages";
    // key-1200 is in the middle of the key order. The two asserts below rule out the header page,
    // the page after it, the last page, and the -1 of a text not found.
    const int inner = PageHolding(healthy, values_.at("key-1200"));
    ASSERT_GT(inner, 1);
    ASSERT_LT(inner, pages - 1);
    const size_t all = values_.size();

    struct Case {
        const char* what;
        std::string bytes;
        size_t atLeastCarried;  // a page holds a few dozen rows
        bool playerDataKept;
    };
    // With 401 values, losing one page must still leave at least 341. PlayerData was saved first
    // and so lies near the start of the file, which is why it must survive the cut in half.
    const std::vector<Case> cases = {
        {"garbage in an inner page", Garbage(healthy, inner), all - 60, true},
        {"zeroed last page", Zeroed(healthy, pages - 1), all - 60, true},
        // Salvaged from a copy padded back to the length its header gives.
        {"cut in half", healthy.substr(0, healthy.size() / 2), 1, true},
        {"first page intact, the rest garbage",
         [&] {
             std::string bytes = healthy;
             // Starts at page 1, so the header stays readable and each further call can still get
             // the page size from it.
             for (int page = 1; page < pages; ++page) bytes = Garbage(std::move(bytes), page);
             return bytes;
         }(),
         0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before set aside, so that the count of one below belongs to this
        // case.
        for (const fs::path& old : SetAside()) fs::remove(old);
        WriteBytes(path_, c.bytes);

        // The capture has to start before the store is constructed, because the constructor opens
        // the file and does the healing.
        ScopedLogCapture log;
        SettingsStore store(path_);
        ASSERT_TRUE(store.IsOpen());
        const std::vector<fs::path> aside = SetAside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadBytes(aside[0]), c.bytes) << "the damaged file is kept byte for byte";
        ASSERT_EQ(log->Count(LogSeverity::Error), 1u);
        EXPECT_EQ(log->Count(LogSeverity::Error, aside[0].string()), 1u) << "one line names both files";
        // The space is needed because the name of the file set aside begins with path_ itself.
        // Without it this would match that name and prove nothing about the store's own path.
        EXPECT_EQ(log->Count(LogSeverity::Error, path_ + " "), 1u);

        const size_t carried = CountCarried(store);
        EXPECT_GE(carried, c.atLeastCarried);
        EXPECT_EQ(store.HasKey("PlayerData"), c.playerDataKept);
        ExpectHealthyAfterwards(store);
    }
}

TEST_F(SettingsStoreDamageTest, FoldersAndForeignTablesAtTheStorePathAreSetAside) {
    struct Case {
        const char* what;
        std::function<void()> make;
        std::map<std::string, std::string> carried;
    };
    const std::vector<Case> cases = {
        {"a folder",
         [&] {
             fs::create_directory(path_);
             WriteBytes(fs::path(path_) / "inside.txt", "keep me");
         },
         {}},
        {"a table of another schema",
         [&] {
             // This table has neither a key nor a value column, so there is nothing to carry over.
             Exec(path_,
                  "CREATE TABLE settings (id INTEGER PRIMARY KEY, data BLOB); INSERT INTO settings VALUES "
                  "(1, x'00');");
         },
         {}},
        {"key and value with a column more",
         [&] {
             // The rows are readable, but an insert of only key and value would break the NOT NULL
             // column. So the values are expected in a new store, not in this table.
             Exec(path_,
                  "CREATE TABLE settings (key TEXT, value TEXT, extra INTEGER NOT NULL);"
                  "INSERT INTO settings VALUES ('PlayerData', '{\"levelId\":9}', 1), ('volume', '0.5', 2);");
         },
         {{"PlayerData", "{\"levelId\":9}"}, {"volume", "0.5"}}},
        {"a view named settings",
         [&] { Exec(path_, "CREATE VIEW settings AS SELECT 'k' AS key, 'v' AS value;"); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needs remove_all, since the first case leaves a folder with a file in it.
        for (const fs::path& old : SetAside()) fs::remove_all(old);
        c.make();

        ScopedLogCapture log;
        SettingsStore store(path_);
        ASSERT_TRUE(store.IsOpen());
        ASSERT_TRUE(fs::is_regular_file(path_));
        const std::vector<fs::path> aside = SetAside();
        ASSERT_EQ(aside.size(), 1u);
        ASSERT_EQ(log->Count(LogSeverity::Error), 1u);
        EXPECT_EQ(log->Count(LogSeverity::Error, aside[0].string()), 1u);
        for (const auto& [key, value] : c.carried) EXPECT_EQ(store.GetString(key), value) << key;
        // Looks only for PlayerData, so the view's own row 'k' is not checked either way.
        if (c.carried.empty()) {
            EXPECT_FALSE(store.HasKey("PlayerData"));
        }
        if (fs::is_directory(aside[0])) {
            EXPECT_EQ(ReadBytes(aside[0] / "inside.txt"), "keep me");
        }
        ExpectHealthyAfterwards(store);
        // The next case creates its own object at this path, and CREATE TABLE settings would fail
        // on the healed store.
        fs::remove(path_);
    }
}

// Damage that happens while the store is open shows on a later read or commit. Another connection's
// write makes the open store drop its cached pages, so it really reads the damaged file.
class SettingsStoreLaterDamageTest : public SettingsStoreDamageTest {
  protected:
    void DamagePageHolding(const std::string& text) {
        // The checkpoint moves the write-ahead log into the main file and empties it. Otherwise
        // intact pages in the log could hide the damage written to the main file.
        Exec(path_, "INSERT OR REPLACE INTO settings VALUES ('bump', 'x'); PRAGMA wal_checkpoint(TRUNCATE);");
        std::string bytes = ReadBytes(path_);
        const int page = PageHolding(bytes, text);
        ASSERT_GT(page, 1);
        // Opening for both in and out keeps the existing content and length, so the file is
        // overwritten in place under the open store.
        std::fstream file(path_, std::ios::binary | std::ios::in | std::ios::out);
        const std::string damaged = Garbage(bytes, page);
        file.seekp(0);
        file.write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
    }
};

TEST_F(SettingsStoreLaterDamageTest, ACorruptReadHealsTheStore) {
    WriteStore(path_, values_);
    SettingsStore store(path_);
    ASSERT_TRUE(store.IsOpen());
    // Done after the open, so the store has started healthy and only the read below can meet the
    // damage.
    DamagePageHolding(values_.at("key-1200"));

    ScopedLogCapture log;
    EXPECT_EQ(store.GetString("key-1200", "lost"), "lost") << "its page is gone";
    const std::vector<fs::path> aside = SetAside();
    ASSERT_EQ(aside.size(), 1u);
    ASSERT_EQ(log->Count(LogSeverity::Error), 1u);
    EXPECT_EQ(log->Count(LogSeverity::Error, aside[0].string()), 1u);
    EXPECT_EQ(store.GetString("PlayerData"), values_.at("PlayerData"));
    // The 'bump' row isn't in values_ and so isn't counted.
    EXPECT_GE(CountCarried(store), values_.size() - 60);
    ExpectHealthyAfterwards(store);
}

TEST_F(SettingsStoreLaterDamageTest, ACorruptCommitHealsTheStoreAndSavesThere) {
    WriteStore(path_, values_);
    SettingsStore store(path_);
    ASSERT_TRUE(store.IsOpen());
    // Rewriting key-1399 needs the page its row is on, so the damage is met while saving.
    DamagePageHolding(values_.at("key-1399"));

    ScopedLogCapture log;
    store.SetString("key-1399", "rewritten");
    store.SetString("PlayerData", R"({"levelId":38})");
    // Both new values must reach the replacement store, though the commit began on the damaged
    // one.
    EXPECT_TRUE(store.Save()) << "saved to the fresh store";
    const std::vector<fs::path> aside = SetAside();
    ASSERT_EQ(aside.size(), 1u);
    ASSERT_EQ(log->Count(LogSeverity::Error), 1u);
    EXPECT_EQ(log->Count(LogSeverity::Error, aside[0].string()), 1u);
    store.Close();

    SettingsStore reopened(path_);
    EXPECT_EQ(reopened.CheckIntegrity(), "");
    EXPECT_EQ(reopened.GetString("key-1399"), "rewritten");
    EXPECT_EQ(reopened.GetString("PlayerData"), R"({"levelId":38})");
    // A row that was not rewritten, so it can only come from the damaged file.
    EXPECT_EQ(reopened.GetString("key-1000"), values_.at("key-1000"));
}

TEST_F(SettingsStoreDamageTest, AnUnwritableFolderIsReportedOnceAndEverySaveTriesAgain) {
    // A file where the folder should be: nothing can be created under it, whoever the test runs as.
    const fs::path folder = dir_ / "save";
    WriteBytes(folder, "not a folder");
    const std::string path = (folder / SettingsStore::kFileName).string();

    ScopedLogCapture log;
    SettingsStore store;
    std::vector<std::string> reported;
    // Set before Open, so the listener is in place for the first failure.
    store.SetSaveFailureListener([&](const std::string& message) { reported.push_back(message); });
    EXPECT_FALSE(store.Open(path));
    store.SetString("PlayerData", "progress");
    for (int save = 0; save < 3; ++save) EXPECT_FALSE(store.Save());
    // Counted before the second store below opens the same bad path.
    EXPECT_EQ(log->Count(LogSeverity::Error), 1u) << "said once, not at every save";
    EXPECT_TRUE(log->Contains(LogSeverity::Error, path));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(store.IsSaveFailing());
    EXPECT_EQ(store.GetString("PlayerData"), "progress") << "the game runs on with its values";

    int lateListener = 0;
    SettingsStore other;
    other.Open(path);
    other.SetSaveFailureListener([&](const std::string&) { ++lateListener; });
    EXPECT_EQ(lateListener, 1) << "a listener set while failing hears of it at once";

    fs::remove(folder);
    fs::create_directory(folder);
    // There is no call to Open in between: Save itself has to create the file now that the folder
    // exists.
    EXPECT_TRUE(store.Save());
    EXPECT_FALSE(store.IsSaveFailing());
    EXPECT_TRUE(log->Contains(LogSeverity::Info, "saved again"));
    store.Close();
    SettingsStore reopened(path);
    EXPECT_EQ(reopened.GetString("PlayerData"), "progress");
    // Still the one report from the failure: the recovery goes to the log, not to this listener.
    EXPECT_EQ(reported.size(), 1u);
}

}  // namespace
}  // namespace engine
