/*
 * Tests the event log that the stats, analytics and attribution services write to, and the SQLite
 * file behind it. Service tests call a service and read its rows back by service name through the
 * shared EventsDb, which lives in the current save folder. Storage tests open an EventsDb of their
 * own on a prepared path, to check queueing, the row cap, dropping and recovery from things that
 * are no database. Record only queues a row, so tests that look at the file itself flush or close
 * first, or fill the queue.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/ads_test_support.h"
#include "ads/analytics_svc.h"
#include "ads/attribution_svc.h"
#include "ads/events_db.h"
#include "ads/stats_event_svc.h"
#include "engine/core/log.h"

using namespace cubefill;

namespace fs = std::filesystem;

namespace {

// Gives each test a temporary save folder, a world, a log capture and a recording host. Members
// are built in the order declared and destroyed in reverse, so the folder exists before the others
// and outlasts them.
struct EventsTest : ::testing::Test {
    adstest::TempSaveFolder folder;
    engine::World world;
    engine::ScopedLogCapture log;
    adstest::RecordingHost host;

    // With simulated time the clock moves with the frames a test runs, so event times can be
    // compared exactly.
    void SetUp() override { world.GetClock().UseSimulatedTime(); }
    std::vector<EventRecord> Events(const char* service) { return EventsDb::Shared().ReadAll(service); }
    // Joins kind and name as "event:First_Start", so a single vector comparison checks the
    // content, the number and the order of the events.
    std::vector<std::string> Kinds(const char* service) {
        std::vector<std::string> out;
        for (const EventRecord& e : Events(service)) out.push_back(e.Kind + ":" + e.Name);
        return out;
    }
};

// Lists the files set aside in the folder. rfind with position 0 is a starts-with test, needed
// because the rest of the name after the prefix varies.
std::vector<fs::path> BrokenCopies(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("events.db.broken-", 0) == 0) out.push_back(entry.path());
    }
    return out;
}

}  // namespace

TEST_F(EventsTest, EventsAreWrittenToTheSaveFolderInWalModeAndReadBack) {
    world.RunFrames(90);
    // Read before recording, with no frame run in between, so the events must carry this very
    // time.
    const double now = world.GetClock().WallClockMs();
    EventsDb& db = EventsDb::Shared();
    ASSERT_EQ(db.Path(), (folder.Path() / "events.db").string());
    ASSERT_TRUE(db.Record("stats", "custom", "NLevel_Start", {{"Value", "00005"}}));
    ASSERT_TRUE(db.Record("analytics", "design", "NLevel_Start:Value:00005"));

    // A second connection sees the rows once the frame's batch is written: committed, not held open.
    ASSERT_TRUE(db.Flush());
    sqlite3* other = nullptr;
    // Opened read-only, so the check can neither create the database nor change it.
    ASSERT_EQ(sqlite3_open_v2(db.Path().c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT count(*) FROM events", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 2);
    // Each statement is finalized before the pointer is reused and before sqlite3_close, which
    // refuses to close a connection that still has open statements.
    sqlite3_finalize(statement);
    // WAL mode is stored in the database file, so a second connection reports it too.
    ASSERT_EQ(sqlite3_prepare_v2(other, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    sqlite3_finalize(statement);
    sqlite3_close(other);

    const std::vector<EventRecord> all = db.ReadAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_DOUBLE_EQ(all[0].TimeMs, now) << "event times come from the world's wall clock";
    EXPECT_EQ(all[0].Service, "stats");
    // Compared as parsed JSON, so key order and spacing in the stored text do not matter.
    EXPECT_EQ(nlohmann::json::parse(all[0].Parameters), (nlohmann::json{{"Value", "00005"}}));
    // This event was recorded without parameters, which is stored as an empty object and so still
    // parses.
    EXPECT_EQ(all[1].Parameters, "{}");
    ASSERT_EQ(db.ReadAll("analytics").size(), 1u);
    EXPECT_EQ(db.ReadAll("analytics")[0].Name, "NLevel_Start:Value:00005");
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
}

TEST_F(EventsTest, StatsServiceRecordsTheNameAndParametersButNotTheValue) {
    StatsEventSvc stats(host);
    stats.Init("0.1.0");
    stats.CustomEvent("NLevel_Start", 0, {{"Value", "00005"}});
    stats.OnPause();
    const std::vector<EventRecord> events = Events("stats");
    // Init, the custom event and the pause each leave one row, in call order.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(events[0].Parameters),
              (nlohmann::json{{"appId", "stats-app"}, {"channelId", "0.1.0"}, {"customText", ""}}));
    EXPECT_EQ(events[1].Kind, "custom");
    EXPECT_EQ(events[1].Name, "NLevel_Start");
    // Equality of the whole object shows that the 0 passed as the value was not stored.
    EXPECT_EQ(nlohmann::json::parse(events[1].Parameters), (nlohmann::json{{"Value", "00005"}}));
    EXPECT_EQ(events[2].Kind, "pause");
}

TEST_F(EventsTest, AnalyticsDesignProgressionAndMappedAdEvents) {
    AnalyticsSvc analytics;
    analytics.Init();
    // The second call is deliberate: it adds another row to the log but must not add another node.
    analytics.Init();
    EXPECT_EQ(world.FindAll<engine::Component>().size(), 1u) << "one analytics node however often it starts";
    analytics.NewDesignEvent("NLevel_Error:Value:00003");
    analytics.NewLevelStatEvent("00003");
    analytics.NewLevelCompleteEvent("00003");
    analytics.NewLevelFailedEvent("00003");
    struct Case {
        AdPlayType play;
        AdType type;
        const char* action;
        const char* typeName;
    } cases[] = {
        {AdPlayType::Display, AdType::Interstitial, "show", "interstitial"},
        {AdPlayType::DisplayFailed, AdType::RewardedVideo, "failed show", "rewarded video"},
        {AdPlayType::RewardReceived, AdType::RewardedVideo, "reward received", "rewarded video"},
        {AdPlayType::Close, AdType::Banner, "undefined", "undefined"},
    };
    // Close with Banner has no mapped name, so both its action and its type come out as
    // "undefined".
    for (const auto& c : cases) analytics.AdEvent(c.play, c.type, "LocalAdNetwork", "unit-1");

    const std::vector<EventRecord> events = Events("analytics");
    // Two rows from Init, one design event, three level events and one per ad case: 2 + 1 + 3 + 4
    // = 10, which puts the ad events at index 6 onwards.
    ASSERT_EQ(events.size(), 2u + 1u + 3u + std::size(cases));
    EXPECT_EQ(events[2].Kind + ":" + events[2].Name, "design:NLevel_Error:Value:00003");
    const char* statuses[] = {"start", "complete", "fail"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events[3 + i].Name, "00003");
        EXPECT_EQ(nlohmann::json::parse(events[3 + i].Parameters)["status"], statuses[i]);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const EventRecord& e = events[6 + i];
        EXPECT_EQ(e.Name, cases[i].action);
        EXPECT_EQ(nlohmann::json::parse(e.Parameters), (nlohmann::json{{"adType", cases[i].typeName},
                                                                       {"networkName", "LocalAdNetwork"},
                                                                       {"adUnitIdentifier", "unit-1"}}));
    }
}

TEST_F(EventsTest, AttributionObtainsItsHandleOnceForEventsAndReconnectsOnResume) {
    AttributionSvc attribution(host);
    attribution.Init();
    EXPECT_FALSE(attribution.HasHandle()) << "the handle of Init is not kept";
    attribution.SendEvent("First_Start");
    attribution.SendEvent("First_Start");
    attribution.OnApplicationPauseEvent(true);
    attribution.OnApplicationPauseEvent(false);
    // Init takes a handle, connects and subscribes. The first SendEvent takes a second handle,
    // which the next one reuses, so "handle" does not stand between the two events. Pausing
    // records nothing; resuming repeats the three steps of Init. Equal events are not merged.
    EXPECT_EQ(Kinds("attribution"),
              (std::vector<std::string>{"handle:attr-key", "connect:attr-key", "subscribe:impressions",
                                        "handle:attr-key", "event:First_Start", "event:First_Start",
                                        "handle:attr-key", "connect:attr-key", "subscribe:impressions"}));
}

TEST_F(EventsTest, AnUnreadableDatabaseIsMovedAsideAndAFreshOneStarted) {
    const fs::path path = folder.Path() / "events.db";
    // A file of plain text lacks the SQLite header, so it cannot be read as a database.
    const std::string garbage(4096, 'x');
    std::ofstream(path, std::ios::binary) << garbage;
    // Built only after the garbage is in place, so that opening is what meets it.
    EventsDb db(path.string());
    ASSERT_TRUE(db.IsOpen());
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, "moved it aside"));
    EXPECT_TRUE(db.Record("stats", "custom", "NLevel_Enter"));
    EXPECT_EQ(db.ReadAll().size(), 1u);
    const std::vector<fs::path> broken = BrokenCopies(folder.Path());
    ASSERT_EQ(broken.size(), 1u);
    std::ifstream kept(broken[0], std::ios::binary);
    // Every byte is compared, which shows that the file was renamed rather than repaired or
    // rewritten.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), garbage)
        << "the old file is kept as it was";
}

TEST_F(EventsTest, DatabasesThatCannotBeUsedGiveOneErrorAndTheEventsAreDropped) {
    struct Case {
        const char* what;
        std::function<std::string()> prepare;
    } cases[] = {
        {"a missing parent folder", [&] { return (folder.Path() / "missing" / "events.db").string(); }},
        // An events table of another shape is set aside like damage (tests/save/store_healing_test.cpp).
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Errors are counted per case, so lines from setup or an earlier case must not add to the
        // total.
        log->Clear();
        EventsDb db(c.prepare());
        EXPECT_FALSE(db.IsOpen());
        // Two events are refused so that the count below can tell one error for the database from
        // one error per event.
        EXPECT_FALSE(db.Record("stats", "custom", "NLevel_Enter"));
        EXPECT_FALSE(db.Record("stats", "custom", "NLevel_Start"));
        EXPECT_TRUE(db.ReadAll().empty());
        EXPECT_EQ(log->Count(engine::LogSeverity::Error), 1u) << "one line, not one per event";
        EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, "events are not recorded"));
    }
}

// Counts rows through its own connection, which sees only what has been committed, not what an
// EventsDb still holds in its queue. Gives -1 when the file cannot be opened or queried, so a
// failure is not taken for an empty table. Finalizing a null statement after a failed prepare does
// nothing.
int CountRows(const std::string& path) {
    sqlite3* other = nullptr;
    if (sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
    sqlite3_stmt* statement = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(other, "SELECT count(*) FROM events", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(other);
    return count;
}

// Events are queued and written together in one transaction (the facade flushes once a frame), not one
// commit each; a long queue is written at once.
TEST_F(EventsTest, EventsAreQueuedAndWrittenTogether) {
    EventsDb db((folder.Path() / "batched.db").string());
    // One row is committed first, so the count of 1 further down proves that the ten later events
    // are still waiting.
    ASSERT_TRUE(db.Record("stats", "custom", "first"));
    ASSERT_TRUE(db.Flush());
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(db.Record("stats", "custom", "NLevel_Start"));
    EXPECT_EQ(CountRows(db.Path()), 1) << "queued, not yet written";
    EXPECT_EQ(db.Queued(), 10u);
    ASSERT_TRUE(db.Flush());
    EXPECT_EQ(db.Queued(), 0u);
    EXPECT_EQ(CountRows(db.Path()), 11);
    // The queue is empty here, so the last of these calls is the one that fills it and triggers
    // the write without a Flush.
    for (size_t i = 0; i < EventsDb::kMaxQueued; ++i) ASSERT_TRUE(db.Record("stats", "custom", "many"));
    EXPECT_EQ(db.Queued(), 0u) << "a full queue is written at once";
    EXPECT_EQ(CountRows(db.Path()), 11 + static_cast<int>(EventsDb::kMaxQueued));
    // Closing (the game quitting) writes what is still queued.
    ASSERT_TRUE(db.Record("stats", "custom", "last"));
    db.Close();
    // 1 first row, 10 batched, kMaxQueued from the full queue and 1 written by Close.
    EXPECT_EQ(CountRows(db.Path()), 12 + static_cast<int>(EventsDb::kMaxQueued));
}

TEST_F(EventsTest, TheOldestEventsGoPastTheCapAndTheWalStaysSmall) {
    EventsDb db((folder.Path() / "capped.db").string());
    ASSERT_TRUE(db.IsOpen());
    // Each event is named after its index, so the names left tell which rows went: 500 too many
    // means 0 to 499 are dropped and "500" is the oldest kept.
    for (int i = 0; i < EventsDb::kMaxEvents + 500; ++i)
        ASSERT_TRUE(db.Record("stats", "custom", std::to_string(i)));
    ASSERT_TRUE(db.Flush());
    const std::vector<EventRecord> all = db.ReadAll();
    ASSERT_EQ(all.size(), static_cast<size_t>(EventsDb::kMaxEvents));
    EXPECT_EQ(all.front().Name, "500") << "the oldest were dropped";
    EXPECT_EQ(all.back().Name, std::to_string(EventsDb::kMaxEvents + 499));
    std::error_code ec;
    // With an error code, file_size returns the largest possible value for a missing file instead
    // of throwing, so a missing WAL would fail this check. The database is still open here.
    EXPECT_LT(fs::file_size(folder.Path() / "capped.db-wal", ec), 512u * 1024) << "checkpointed and cut back";
}

TEST_F(EventsTest, DroppingEveryEventDeletesTheFilesAndTheNextEventStartsAfresh) {
    const fs::path path = folder.Path() / "dropped.db";
    EventsDb db(path.string());
    ASSERT_TRUE(db.Record("stats", "custom", "old"));
    ASSERT_TRUE(db.Flush());
    // Left in the queue on purpose: DropAll must discard waiting events as well as written ones,
    // or "queued" would turn up beside "new" at the end.
    ASSERT_TRUE(db.Record("stats", "custom", "queued"));
    EXPECT_TRUE(db.DropAll());
    // Checked before the next Record, which creates the file again.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path.string() + "-wal"));
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Warning, "dropped the events database"));
    ASSERT_TRUE(db.Record("stats", "custom", "new"));
    const std::vector<EventRecord> all = db.ReadAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].Name, "new");
}

// Whatever stands in the database's place that is not a regular file is moved aside, never followed:
// SQLite would create a link's target outside the save folder, or block on a FIFO.
TEST_F(EventsTest, AFolderALinkOrAFifoInTheDatabasesPlaceIsMovedAsideNotFollowed) {
    const fs::path outside = folder.Path() / "outside";
    fs::create_directories(outside);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;
    } cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directories(p); }},
        {"a dangling link", [&](const fs::path& p) { fs::create_symlink(outside / "events.db", p); }},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"a linked WAL",
         [&](const fs::path& p) { fs::create_symlink(outside / "events.db-wal", p.string() + "-wal"); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder per case keeps one case's moved files and WAL away from the next.
        const fs::path dir = folder.Path() / ("case" + std::to_string(n++));
        fs::create_directories(dir);
        const fs::path path = dir / "events.db";
        // The obstacle must stand before the EventsDb is built, since opening is what moves it
        // aside. The WAL case leaves the database path itself free and blocks only the file beside
        // it.
        c.prepare(path);
        log->Clear();
        EventsDb db(path.string());
        EXPECT_TRUE(db.IsOpen());
        EXPECT_TRUE(db.Record("stats", "custom", "NLevel_Enter"));
        EXPECT_EQ(db.ReadAll().size(), 1u);
        // symlink_status looks at the entry itself; plain status would follow a link and report on
        // its target.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_TRUE(fs::is_empty(outside)) << "nothing created through a link";
        EXPECT_EQ(log->Count(engine::LogSeverity::Error, "moved it aside"), 1u);
    }
}

TEST_F(EventsTest, ServicesGoOnWhenTheSaveFolderCannotHoldTheDatabase) {
    const fs::path blocker = folder.Path() / "not-a-folder";
    std::ofstream(blocker) << "file";
    // The save folder now points at a regular file, so nothing can be created beneath it. This is
    // set before the services start, so their first events already fail.
    engine::Paths::SetSaveFolder(blocker.string());
    StatsEventSvc stats(host);
    AnalyticsSvc analytics;
    stats.Init("0.1.0");
    analytics.Init();
    stats.CustomEvent("NLevel_Start", 0, {{"Value", "00001"}});
    analytics.NewDesignEvent("NLevel_Start:Value:00001");
    EXPECT_GE(log->Count(engine::LogSeverity::Error), 1u);
    // Two services record four events between them, so a limit of two shows that errors are not
    // repeated per event.
    EXPECT_LE(log->Count(engine::LogSeverity::Error), 2u) << "the folder error and at most one events line";
    engine::Paths::SetSaveFolder(folder.Path().string());
    stats.CustomEvent("NLevel_Start", 0, {{"Value", "00001"}});
    // The same service object records again without a new Init. Just one row is found: events sent
    // while the folder was unusable are dropped, not kept for later.
    EXPECT_EQ(Events("stats").size(), 1u) << "recording resumes with a usable save folder";
}
