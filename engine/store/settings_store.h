#pragma once

#include <optional>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// String values by key, kept in a SQLite database (one table of key/value text).
//
// Writes are staged: SetString/DeleteKey/DeleteAll change an in-memory overlay that Get/Has read at
// once, and Save() writes the whole overlay to the database in one transaction. A failed Save()
// rolls that transaction back, logs an error naming the file and SQLite's message, returns false and
// keeps the overlay, so a later Save() can still write the same values. Staging in memory (instead of
// holding a transaction open between saves) is what makes that retry possible: SQLite may roll back
// an open transaction by itself when a commit fails, which would silently drop the values.
//
// Closing (destructor, Close, or Open of another file) discards values that were not saved; the game
// saves on pause and quit. The database runs in WAL mode with synchronous=FULL, so a value is durable
// once Save() returned true.
//
// A file that exists but is not a readable database is moved aside to
// "<file>.broken-YYYYMMDD-HHMMSS" (with "-N" appended when that name is taken) and a fresh store is
// started in its place; nothing is ever deleted.
//
// Main thread only.
class SettingsStore {
  public:
    static constexpr const char* kFileName = "settings.db";

    SettingsStore() = default;
    // Opens the file at once; check IsOpen().
    explicit SettingsStore(const std::string& path);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The store the game uses: settings.db in Paths::SaveFolder(), opened (and the folder created) on
    // the first call. Set the save folder before that first call.
    static SettingsStore& Default();
    static std::string DefaultPath();

    // Opens (creating) the database file; the parent folder must exist. Closes a store already open
    // here first, dropping its unsaved values. False, with an error logged, when it cannot be opened.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const std::string& Path() const { return path_; }

    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Numbers are stored as text; a stored text that is not a whole number (or a number) of the type
    // reads as the default.
    int GetInt(const std::string& key, int defaultValue = 0) const;
    void SetInt(const std::string& key, int value);
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    void SetFloat(const std::string& key, float value);

    // Writes every unsaved change in one transaction. True when there was nothing to write.
    bool Save();
    bool HasUnsavedChanges() const { return clearAll_ || !pending_.empty(); }

  private:
    enum class OpenResult { Ok, Broken, Failed };
    // On Broken, `error` holds SQLite's message and the connection is closed again.
    OpenResult OpenDatabase(std::string& error);
    bool MoveBrokenFileAside(const std::string& error);
    bool PrepareStatements();
    void CloseDatabase();
    bool WritePending();
    std::optional<std::string> ReadStored(const std::string& key) const;

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* exists_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;

    // Unsaved changes: a value, or nullopt for a deleted key. clearAll_ means every stored key was
    // deleted before the changes in pending_.
    std::unordered_map<std::string, std::optional<std::string>> pending_;
    bool clearAll_ = false;
};

}  // namespace engine
