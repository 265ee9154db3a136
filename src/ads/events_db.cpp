/*
 * Keeps game events in one SQLite table, gathering them in memory and writing them in batches.
 * Record stamps and queues an event; Flush takes the whole queue and WriteBatch inserts it and
 * prunes old rows in one transaction. Opening runs through Open and OpenDatabase, which sort
 * failures into damage, answered by StartAfresh moving the file aside, and other errors, reported
 * through ReportOnce. The flag failing_ keeps a run of errors to one log line, and reopen_ lets
 * the first event after DropAll open the file again. Closing flushes first, because a batch
 * without a connection is dropped.
 */
#include "ads/events_db.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "engine/scene/world.h"
#include "engine/store/store_healing.h"

namespace cubefill {

namespace {

namespace fs = std::filesystem;

using namespace engine::store_healing;

constexpr const char* kOrigin = "EventsDb";
constexpr const char* kLabel = "events database";

double NowMs() {
    if (engine::World* world = engine::World::Current()) return world->GetClock().WallClockMs();
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the text must outlive the
// step; callers clear the bindings before their strings go away.
void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? text : "";
}

// The columns of an "events" table that is not this database's, as "name type, ..."; empty when there is
// no such table yet or it is the one this database writes.
std::string ForeignShape(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info('events')", -1, &statement,
                           nullptr) != SQLITE_OK)
        return {};
    std::string shape;
    // A missing table yields no rows, so the shape stays empty and counts as acceptable. A table
    // holding only id INTEGER and score REAL gives "id INTEGER, score REAL".
    while (sqlite3_step(statement) == SQLITE_ROW)
        shape += (shape.empty() ? "" : ", ") + ColumnText(statement, 0) + " " + ColumnText(statement, 1);
    sqlite3_finalize(statement);
    // Must match the column names, types and order of the CREATE TABLE in OpenDatabase. If only
    // one of the two changes, the database's own files are taken for foreign ones and moved aside.
    // Constraints such as NOT NULL are not compared.
    const char* ours = "id INTEGER, time REAL, service TEXT, kind TEXT, name TEXT, parameters TEXT";
    return shape == ours ? std::string() : shape;
}

}  // namespace

EventsDb::~EventsDb() {
    Flush();
    CloseDatabase();
}

// Compares paths on each call, so a changed save folder closes the old database, writing its queue
// there first, and opens the new one. A failed open also stores the path, so it is not tried again
// on every call.
EventsDb& EventsDb::Shared() {
    static EventsDb db;
    const std::string path = DefaultPath();
    if (db.path_ != path) {
        if (engine::Paths::EnsureFolder(engine::Paths::SaveFolder())) {
            db.Open(path);
        } else {
            db.Close();
            db.path_ = path;
        }
    }
    return db;
}

std::string EventsDb::DefaultPath() {
    return (fs::path(engine::Paths::SaveFolder()) / kFileName).string();
}

// Silent from the first error until a successful Flush or a Close clears failing_.
void EventsDb::ReportOnce(const std::string& message) {
    if (failing_) return;
    failing_ = true;
    engine::Log::Error(message + "; events are not recorded", kOrigin);
}

bool EventsDb::Open(const std::string& path) {
    Close();
    path_ = path;
    std::string error;
    OpenResult result = OpenDatabase(error);
    // StartAfresh runs only for damage. Any other failure leaves the file where it is and has
    // already been reported by OpenDatabase.
    if (result == OpenResult::Broken && StartAfresh(error)) return true;
    return result == OpenResult::Ok;
}

bool EventsDb::StartAfresh(const std::string& reason) {
    // The connection must be gone before its file is moved. Close would not do here, since it also
    // clears failing_ and reopen_.
    CloseDatabase();
    std::string broken, failure;
    if (!SetAside(path_, kLabel, reason, broken, failure)) {
        ReportOnce(failure);
        return false;
    }
    std::string again;
    switch (OpenDatabase(again)) {
        case OpenResult::Ok:
            engine::Log::Error(DamagedLine(kLabel, path_, reason, broken, "started a fresh one"), kOrigin);
            return true;
        case OpenResult::Broken:
            // Something replaced the fresh file at once; leave it alone rather than loop.
            CloseDatabase();
            ReportOnce(kLabel + std::string(" ") + path_ + " is damaged (" + reason +
                       "); moved it aside to " + broken + " but cannot start a fresh one: " + again);
            return false;
        case OpenResult::Failed:
            // OpenDatabase has already reported this case.
            return false;
    }
    return false;
}

void EventsDb::Close() {
    Flush();
    CloseDatabase();
    reopen_ = false;
    failing_ = false;
}

EventsDb::OpenResult EventsDb::OpenDatabase(std::string& error) {
    // Never through a link (SQLite would create its target outside the save folder) nor a FIFO; every
    // page checked before anything writes to the file.
    std::string failure;
    if (!SetAsideOddCompanions(path_, kLabel, kOrigin, failure)) {
        ReportOnce(failure);
        return OpenResult::Failed;
    }
    switch (OpenChecked(path_, db_, error)) {
        case OpenCheck::Ok:
            break;
        case OpenCheck::Damaged:
            return OpenResult::Broken;
        case OpenCheck::Failed:
            CloseDatabase();
            ReportOnce("cannot open events database " + path_ + ": " + error);
            return OpenResult::Failed;
    }
    // A table of another shape (written by something else) is found before anything writes to the file.
    if (std::string shape = ForeignShape(db_); !shape.empty()) {
        error = "its events table has another shape (" + shape + ")";
        // The connection stays open on this return; StartAfresh closes it in either case.
        return OpenResult::Broken;
    }
    const char* steps[] = {
        "PRAGMA journal_mode=WAL",
        // Losing the last events in a power cut is acceptable; a sync per event is not.
        "PRAGMA synchronous=NORMAL",
        // A small WAL: checkpointed every 16 pages and cut back to 64 KB after.
        "PRAGMA wal_autocheckpoint=16",
        "PRAGMA journal_size_limit=65536",
        "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY, time REAL NOT NULL, service TEXT NOT "
        "NULL, "
        "kind TEXT NOT NULL, name TEXT NOT NULL, parameters TEXT NOT NULL)",
    };
    for (const char* sql : steps) {
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) continue;
        // The message belongs to the connection, so it is copied before CloseDatabase.
        error = sqlite3_errmsg(db_);
        CloseDatabase();
        if (IsDamageCode(rc)) return OpenResult::Broken;
        ReportOnce("cannot open events database " + path_ + ": " + error);
        return OpenResult::Failed;
    }
    // The first failure stops the chain and leaves the later statements null, which CloseDatabase
    // accepts. In the SELECT an unbound ?1 is NULL and so matches every service.
    const bool prepared =
        sqlite3_prepare_v3(
            db_, "INSERT INTO events (time, service, kind, name, parameters) VALUES (?1, ?2, ?3, ?4, ?5)", -1,
            SQLITE_PREPARE_PERSISTENT, &insert_, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v3(
            db_,
            "SELECT time, service, kind, name, parameters FROM events WHERE ?1 IS NULL OR service = ?1 "
            "ORDER BY id",
            -1, SQLITE_PREPARE_PERSISTENT, &select_, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v3(db_, "DELETE FROM events WHERE id <= ?1", -1, SQLITE_PREPARE_PERSISTENT, &prune_,
                           nullptr) == SQLITE_OK;
    if (!prepared) {
        error = sqlite3_errmsg(db_);
        CloseDatabase();
        ReportOnce("cannot use events database " + path_ + ": " + error);
        return OpenResult::Failed;
    }
    // Zero leaves the checkpoint on close enabled, so the last connection to close folds the WAL
    // into the main file.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return OpenResult::Ok;
}

// Statements are finalized first, because sqlite3_close_v2 keeps a connection alive while any
// remain. Null pointers are harmless and are restored here, so calling it twice is fine.
void EventsDb::CloseDatabase() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(select_);
    sqlite3_finalize(prune_);
    insert_ = select_ = prune_ = nullptr;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool EventsDb::Record(std::string_view service, std::string_view kind, std::string_view name,
                      const nlohmann::json& parameters) {
    // Open clears reopen_ through Close, so a failed reopening is tried once, not for each event.
    if (!db_ && !path_.empty() && reopen_) Open(path_);
    if (!db_) {
        ReportOnce(path_.empty() ? std::string("no events database is open")
                                 : "events database " + path_ + " is not open");
        return false;
    }
    // Replacing invalid UTF-8 keeps a bad parameter from throwing out of an event call.
    queue_.push_back(EventRecord{NowMs(), std::string(service), std::string(kind), std::string(name),
                                 parameters.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
    // The 256th queued event triggers the write. The result is ignored: true means the event was
    // queued, not stored.
    if (queue_.size() >= kMaxQueued) Flush();
    return true;
}

bool EventsDb::Flush() {
    if (queue_.empty()) return true;
    // The queue ends up empty whatever happens next, so a failing database cannot make it grow.
    std::vector<EventRecord> batch = std::move(queue_);
    queue_.clear();
    if (!db_) return false;
    // The second attempt happens only after damage was replaced by a fresh file; other errors drop
    // the batch on the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (WriteBatch(batch)) {
            failing_ = false;
            return true;
        }
        // Code and message are read before the ROLLBACK, which would overwrite them.
        const int rc = sqlite3_extended_errcode(db_);
        const std::string error = sqlite3_errmsg(db_);
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // Damage found by a write is set aside like damage found on open, and the batch written afresh.
        if (attempt == 0 && IsDamageCode(rc) && StartAfresh("writing: " + error)) continue;
        ReportOnce("cannot write to events database " + path_ + ": " + error + " (" +
                   std::to_string(batch.size()) + " events dropped)");
        return false;
    }
    return false;
}

bool EventsDb::WriteBatch(const std::vector<EventRecord>& batch) {
    if (!db_ || sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    for (const EventRecord& e : batch) {
        sqlite3_bind_double(insert_, 1, e.TimeMs);
        BindText(insert_, 2, e.Service);
        BindText(insert_, 3, e.Kind);
        BindText(insert_, 4, e.Name);
        BindText(insert_, 5, e.Parameters);
        const int rc = sqlite3_step(insert_);
        // Reset and cleared before the result is checked, so the statement is reusable and holds
        // no pointers into the batch even after a failure.
        sqlite3_reset(insert_);
        sqlite3_clear_bindings(insert_);
        if (rc != SQLITE_DONE) return false;
    }
    // The oldest go past the cap; the primary key makes this a range delete at the front.
    sqlite3_bind_int64(prune_, 1, sqlite3_last_insert_rowid(db_) - kMaxEvents);
    // With a last id of 10300 the bound is 300, leaving ids 301 to 10300. Below 10000 the bound is
    // negative and nothing matches.
    const int pruned = sqlite3_step(prune_);
    sqlite3_reset(prune_);
    if (pruned != SQLITE_DONE) return false;
    return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool EventsDb::DropAll() {
    // Emptied first so that no pending event is written to the file about to go.
    queue_.clear();
    if (path_.empty()) return false;
    CloseDatabase();
    bool removed = false;
    for (const std::string& file : {path_, path_ + "-wal", path_ + "-shm", path_ + "-journal"}) {
        std::error_code ec;
        // Only regular files: anything else was never this database's.
        if (fs::is_regular_file(fs::symlink_status(file, ec))) removed = fs::remove(file, ec) || removed;
    }
    if (removed)
        engine::Log::Warning(
            "dropped the events database " + path_ + " to give its space to the player's progress", kOrigin);
    // Set even when nothing was removed, since the connection is closed either way and Record
    // needs this to open it again.
    reopen_ = true;
    return removed;
}

std::vector<EventRecord> EventsDb::ReadAll(std::string_view service) {
    Flush();
    std::vector<EventRecord> records;
    if (!db_) return records;
    // With no service given, the parameter stays NULL and all rows are returned.
    if (!service.empty()) BindText(select_, 1, service);
    int rc;
    while ((rc = sqlite3_step(select_)) == SQLITE_ROW) {
        records.push_back(EventRecord{sqlite3_column_double(select_, 0), ColumnText(select_, 1),
                                      ColumnText(select_, 2), ColumnText(select_, 3),
                                      ColumnText(select_, 4)});
    }
    // A failed read is logged, and the rows gathered so far are still returned.
    if (rc != SQLITE_DONE) {
        engine::Log::Error("cannot read events database " + path_ + ": " + sqlite3_errmsg(db_), kOrigin);
    }
    sqlite3_reset(select_);
    sqlite3_clear_bindings(select_);
    return records;
}

}  // namespace cubefill
