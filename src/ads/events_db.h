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
// read afterwards. Each event is its own write in WAL mode.
//
// Recording never stops the game: a database that cannot be opened or written is reported with one
// error line, and events are dropped until writing works again. A file that is not a readable
// database is moved aside to "<file>.broken-<milliseconds>" and a fresh one started; nothing is deleted.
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

    bool Record(std::string_view service, std::string_view kind, std::string_view name,
                const nlohmann::json& parameters = nlohmann::json::object());
    // Every recorded event in order of recording, or those of one service.
    std::vector<EventRecord> ReadAll(std::string_view service = {}) const;

  private:
    enum class OpenResult { Ok, Broken, Failed };
    OpenResult OpenDatabase(std::string& error);
    bool MoveBrokenFileAside(const std::string& error);
    void CloseDatabase();
    void ReportOnce(const std::string& message);

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    bool failing_ = false;  // an error was reported and nothing has worked since
};

}  // namespace cubefill
