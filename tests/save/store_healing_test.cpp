// Both stores of the save folder (settings.db and events.db) heal every kind of damage the same way:
// the damaged file is set aside byte for byte with one error line naming it, a fresh store works in
// its place and opens clean afterwards, and nothing is created or changed outside the save folder.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ads/events_db.h"
#include "engine/core/log.h"
#include "engine/store/settings_store.h"
#include "support/temp_folder.h"

using namespace cubefill;

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// One of the two stores, driven through its own class.
struct Store {
    const char* name;
    // Writes a healthy store of many pages at path, its WAL checkpointed into it.
    std::function<void(const std::string& path)> fill;
    // Opens the store at path, writes one value "after" and reads it back; false when any step fails.
    std::function<bool(const std::string& path)> writeAndRead;
    // Opens the store at path and tells whether "after" is there.
    std::function<bool(const std::string& path)> holdsAfter;
    // SQL making a table of the store's name in another shape.
    const char* foreignTable;
};

const std::vector<Store>& Stores() {
    static const std::vector<Store> stores = {
        {"settings.db",
         [](const std::string& path) {
             engine::SettingsStore store(path);
             for (int i = 0; i < 400; ++i) store.SetString("key-" + std::to_string(i), std::string(80, 'v'));
             ASSERT_TRUE(store.Save());
         },
         [](const std::string& path) {
             engine::SettingsStore store(path);
             store.SetString("after", "saved");
             if (!store.IsOpen() || !store.Save()) return false;
             store.Close();
             return engine::SettingsStore(path).GetString("after") == "saved";
         },
         [](const std::string& path) { return engine::SettingsStore(path).GetString("after") == "saved"; },
         "CREATE TABLE settings (id INTEGER PRIMARY KEY, data BLOB)"},
        {"events.db",
         [](const std::string& path) {
             EventsDb db(path);
             ASSERT_TRUE(db.IsOpen());
             for (int i = 0; i < 400; ++i)
                 db.Record("stats", "custom", "event-" + std::to_string(i), {{"text", std::string(80, 'v')}});
             ASSERT_TRUE(db.Flush());
         },
         [](const std::string& path) {
             {
                 EventsDb db(path);
                 if (!db.IsOpen() || !db.Record("stats", "custom", "after") || !db.Flush()) return false;
             }
             EventsDb again(path);
             const std::vector<EventRecord> events = again.ReadAll();
             return !events.empty() && events.back().Name == "after";
         },
         [](const std::string& path) {
             EventsDb db(path);
             const std::vector<EventRecord> events = db.ReadAll();
             return !events.empty() && events.back().Name == "after";
         },
         "CREATE TABLE events (something TEXT)"},
    };
    return stores;
}

int PageSize(const std::string& bytes) {
    const int size = (static_cast<uint8_t>(bytes[16]) << 8) | static_cast<uint8_t>(bytes[17]);
    return size == 1 ? 65536 : size;
}

std::string GarbagePage(std::string bytes, size_t page) {
    std::mt19937 random(7);
    const size_t size = static_cast<size_t>(PageSize(bytes));
    for (size_t i = 0; i < size; ++i) bytes[page * size + i] = static_cast<char>(random() & 0xff);
    return bytes;
}

// A damage kind: makes it at `path` (a healthy store's bytes given), in a save folder beside `outside`.
struct Damage {
    const char* what;
    std::function<void(const fs::path& path, const std::string& healthy, const fs::path& outside,
                       const Store& store)>
        make;
    // The file set aside: the store's file itself, or only its WAL companion.
    bool companionOnly = false;
};

const std::vector<Damage>& Damages() {
    static const std::vector<Damage> damages = {
        {"not a database", [](const fs::path& p, const std::string&, const fs::path&,
                              const Store&) { WriteBytes(p, std::string(8192, 'x')); }},
        {"damage past the first page",
         [](const fs::path& p, const std::string& healthy, const fs::path&, const Store&) {
             const size_t pages = healthy.size() / static_cast<size_t>(PageSize(healthy));
             ASSERT_GE(pages, 8u) << "the store spans many pages";
             WriteBytes(p, GarbagePage(healthy, pages / 2));
         }},
        {"cut short", [](const fs::path& p, const std::string& healthy, const fs::path&,
                         const Store&) { WriteBytes(p, healthy.substr(0, healthy.size() / 2)); }},
        {"a table of another shape",
         [](const fs::path& p, const std::string&, const fs::path&, const Store& store) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db, store.foreignTable, nullptr, nullptr, nullptr), SQLITE_OK);
             sqlite3_close(db);
         }},
        {"a folder",
         [](const fs::path& p, const std::string&, const fs::path&, const Store&) {
             fs::create_directory(p);
             WriteBytes(p / "inside.txt", "keep me");
         }},
        {"a FIFO", [](const fs::path& p, const std::string&, const fs::path&,
                      const Store&) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"a dangling symbolic link", [](const fs::path& p, const std::string&, const fs::path& outside,
                                        const Store&) { fs::create_symlink(outside / "target.db", p); }},
        {"a symbolic link to a database outside",
         [](const fs::path& p, const std::string& healthy, const fs::path& outside, const Store&) {
             WriteBytes(outside / "target.db", healthy);
             fs::create_symlink(outside / "target.db", p);
         }},
        {"a FIFO for its WAL",
         [](const fs::path& p, const std::string& healthy, const fs::path&, const Store&) {
             WriteBytes(p, healthy);
             ASSERT_EQ(mkfifo((p.string() + "-wal").c_str(), 0644), 0);
         },
         true},
    };
    return damages;
}

std::vector<fs::path> SetAside(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && !name.ends_with("-wal") && !name.ends_with("-shm"))
            paths.push_back(entry.path());
    }
    return paths;
}

// Everything under a folder as "name=bytes" lines, to show it unchanged.
std::string Listing(const fs::path& folder) {
    std::string listing;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        listing += entry.path().filename().string() + "=";
        if (fs::is_regular_file(fs::symlink_status(entry.path()))) listing += ReadBytes(entry.path());
        listing += "\n";
    }
    return listing;
}

// One damage kind on one store: set aside once with one line, a fresh store working in its place.
void ExpectHealed(const Store& store, const Damage& damage, const std::string& healthy) {
    const testsupport::TempFolder save("cubefill-store-healing-save");
    const testsupport::TempFolder outside("cubefill-store-healing-outside");
    const fs::path path = save.Path() / store.name;
    damage.make(path, healthy, outside.Path(), store);
    const std::string outsideBefore = Listing(outside.Path());
    const bool regularBefore = fs::is_regular_file(fs::symlink_status(path));
    const std::string bytesBefore = regularBefore ? ReadBytes(path) : "";

    engine::ScopedLogCapture log;
    EXPECT_TRUE(store.writeAndRead(path.string())) << "a fresh store works in the damaged one's place";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));

    const std::string prefix = std::string(store.name) + (damage.companionOnly ? "-wal.broken-" : ".broken-");
    const std::vector<fs::path> aside = SetAside(save.Path(), prefix);
    ASSERT_EQ(aside.size(), 1u) << "set aside once, never deleted";
    if (regularBefore && !damage.companionOnly) {
        EXPECT_TRUE(ReadBytes(aside[0]) == bytesBefore) << "kept byte for byte";
    }
    if (fs::is_directory(fs::symlink_status(aside[0]))) {
        EXPECT_EQ(ReadBytes(aside[0] / "inside.txt"), "keep me");
    }
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 1u) << "one clear line";
    EXPECT_EQ(log->Count(engine::LogSeverity::Error, aside[0].string()), 1u) << "naming the file set aside";
    EXPECT_EQ(log->Count(engine::LogSeverity::Error, "moved it aside to"), 1u);
    EXPECT_EQ(Listing(outside.Path()), outsideBefore) << "nothing created or changed outside";

    // The fresh store opens clean: no second setting aside, no error.
    log->Clear();
    EXPECT_TRUE(store.holdsAfter(path.string()));
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
    EXPECT_EQ(SetAside(save.Path(), std::string(store.name) + ".broken-").size() +
                  SetAside(save.Path(), std::string(store.name) + "-wal.broken-").size(),
              1u);
}

TEST(StoreHealingTest, EveryDamageKindIsSetAsideWithOneLineAndAFreshStoreWorks) {
    for (const Store& store : Stores()) {
        const testsupport::TempFolder scratch("cubefill-store-healing");
        const std::string healthyPath = scratch / "healthy.db";
        store.fill(healthyPath);
        const std::string healthy = ReadBytes(healthyPath);
        ASSERT_FALSE(healthy.empty());
        ASSERT_FALSE(fs::exists(healthyPath + "-wal")) << "closed clean, nothing left in a WAL";
        for (const Damage& damage : Damages()) {
            SCOPED_TRACE(std::string(store.name) + ": " + damage.what);
            ExpectHealed(store, damage, healthy);
        }
    }
}

// Damage that happens while the events database is open shows on the next write: it is set aside like
// damage found on open and the batch is written to the fresh file. Another connection's write makes
// the open one drop its cached pages, so it really reads the damaged file.
TEST(StoreHealingTest, EventsDamageFoundByAWriteIsSetAsideAndTheBatchWrittenAfresh) {
    const testsupport::TempFolder save("cubefill-store-healing-write");
    const std::string path = save / EventsDb::kFileName;
    EventsDb db(path);
    ASSERT_TRUE(db.IsOpen());
    for (int i = 0; i < 400; ++i)
        db.Record("stats", "custom", "event-" + std::to_string(i), {{"text", std::string(80, 'v')}});
    ASSERT_TRUE(db.Flush());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(
                  other,
                  "INSERT INTO events (time, service, kind, name, parameters) VALUES (0, 's', 'k', 'bump', "
                  "'{}'); PRAGMA wal_checkpoint(TRUNCATE);",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    const std::string bytes = ReadBytes(path);
    const size_t page = bytes.rfind("bump") / static_cast<size_t>(PageSize(bytes));
    ASSERT_GT(page, 1u) << "the newest rows are on an inner page";
    const std::string damaged = GarbagePage(bytes, page);
    {
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
    }

    engine::ScopedLogCapture log;
    ASSERT_TRUE(db.Record("stats", "custom", "after"));
    EXPECT_TRUE(db.Flush()) << "written to the fresh database";
    const std::vector<fs::path> aside = SetAside(save.Path(), "events.db.broken-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(ReadBytes(aside[0]) == damaged) << "kept as it was";
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 1u);
    EXPECT_EQ(log->Count(engine::LogSeverity::Error, "is damaged (writing: "), 1u);
    const std::vector<EventRecord> events = db.ReadAll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Name, "after");
}

}  // namespace
