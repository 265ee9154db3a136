#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace cubefill {

struct EventRecord {
    double TimeMs = 0;  // world wall clock, milliseconds since 1970
    std::string Service;
    std::string Kind;
    std::string Name;
    std::string Parameters;  // JSON object text
};

// The local record of every analytics, statistics and attribution event: one SQLite table
// (time, service, kind, name, parameters as JSON) in events.db of the save folder, so funnels can be
// read afterwards.
//
// Events come second to the player's progress: Record only queues an event, and Flush writes the queue
// in one transaction (the SDK facade flushes once a frame, and on pause and quit; a queue of
// kMaxQueued flushes at once). The WAL is checkpointed every few pages and cut back after, and past
// kMaxEvents rows the oldest events are dropped, so the file stays small. DropAll gives the disk back
// at once (the settings store asks for it when a save fails for lack of space).
//
// Recording never stops the game: a database that cannot be opened or written is reported with one
// error line, and events are dropped until writing works again. Damage is healed as the settings store
// heals it (engine/store/store_healing.h): a file that is not a database, damage past its first page
// (every page is checked on open), a file cut short, a link, FIFO or folder in its place is moved aside
// to "<file>.broken-YYYYMMDD-HHMMSS" with one error line and a fresh one started; so is a file found
// damaged by a later write (the batch is then written to the fresh one). Nothing is deleted.
// Main thread only.
class EventsDb {
  public:
    static constexpr const char* kFileName = "events.db";

    EventsDb() = default;
    explicit EventsDb(const std::string& path) { Open(path); }
    ~EventsDb();
    EventsDb(const EventsDb&) = delete;
    EventsDb& operator=(const EventsDb&) = delete;

    // events.db in the current save folder, opened on first use and reopened when the save folder
    // has changed since.
    static EventsDb& Shared();
    static std::string DefaultPath();

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const std::string& Path() const { return path_; }

    static constexpr int kMaxEvents = 10000;
    static constexpr size_t kMaxQueued = 256;

    // Queues an event; false (said once) when no database is open.
    bool Record(std::string_view service, std::string_view kind, std::string_view name,
                const nlohmann::json& parameters = nlohmann::json::object());
    // Writes the queued events in one transaction; false when they could not be written (they are
    // dropped, said once).
    bool Flush();
    size_t Queued() const { return queue_.size(); }
    // Drops every event, queued and stored, and deletes the database's files to give their space back;
    // a fresh database starts at the next event. True when there was something to delete.
    bool DropAll();
    // Every recorded event in order of recording, or those of one service (the queue is written first).
    std::vector<EventRecord> ReadAll(std::string_view service = {});

  private:
    enum class OpenResult { Ok, Broken, Failed };
    OpenResult OpenDatabase(std::string& error);
    // Moves the damaged file aside and opens a fresh one in its place; false when none could start.
    bool StartAfresh(const std::string& reason);
    // One transaction: the batch, then the oldest past kMaxEvents dropped. False with the connection's
    // error kept (the transaction may still be open).
    bool WriteBatch(const std::vector<EventRecord>& batch);
    void CloseDatabase();
    void ReportOnce(const std::string& message);

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* prune_ = nullptr;
    bool reopen_ = false;   // dropped to free space: the next event starts a fresh file
    bool failing_ = false;  // an error was reported and nothing has worked since
    std::vector<EventRecord> queue_;
};

}  // namespace cubefill
