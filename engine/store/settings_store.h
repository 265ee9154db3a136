#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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
// Damage is healed, never worked around: a file that is not a readable database, fails the quick
// integrity check made on every open, has a "settings" table of another shape, or is a folder, is moved
// aside to "<file>.broken-YYYYMMDD-HHMMSS" (with "-N" appended when that name is taken; its -wal and -shm
// go with it) and a fresh store starts in its place, holding every value that could still be read from
// the damaged one. A read or commit that later finds the file corrupt does the same and carries on
// (a commit is then retried on the fresh store). One error line names both files; nothing is deleted.
//
// The file and its companions are never followed through a symbolic link: a link, a FIFO or any other
// file that is not a regular one is moved aside like a damaged file (SQLite would otherwise create the
// link's target outside the save folder, or block on the FIFO).
//
// A file that can be read but not written (read-only folder or disk, a full disk) is opened read-only
// (no WAL), so the stored values are still there; every Save() fails and says so until it can write.
// When the file cannot be opened at all (no such folder), the values stay in memory and every Save()
// tries again (reopening a store that is not open). The first failure of a run
// of failures is logged once and reported to the save-failure listener; the first success after it is
// logged as a note.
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
    // The save folder is created again at each save that retries the open.
    static SettingsStore& Default();
    static std::string DefaultPath();

    // Opens (creating) the database file; the parent folder must exist. Closes a store already open
    // here first, dropping its unsaved values. False, with an error logged, when it cannot be opened.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    // Open for reading only: the file could be read but not written (read-only folder or disk, full
    // disk). Every save tries to open it for writing again first.
    bool IsReadOnly() const { return readOnly_; }
    // Opens a store that could not be opened (or only for reading) before, writing nothing; true when it
    // is open for writing now. What was staged stays staged.
    bool EnsureWritable();
    const std::string& Path() const { return path_; }

    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    // Like GetString, telling a missing key (value empty) from a read that failed (false, logged) or a
    // store that is not open (false).
    bool TryGetString(const std::string& key, std::optional<std::string>& value) const;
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

    // Writes every unsaved change in one transaction. True when there was nothing to write and the
    // store is open.
    bool Save();
    bool HasUnsavedChanges() const { return clearAll_ || !pending_.empty(); }

    // Called with the logged message when saving starts to fail (a store that cannot be opened, or a
    // commit that fails), once per run of failures; at once when set while saving is already failing.
    // The game shows the player that progress is not being saved.
    using SaveFailureListener = std::function<void(const std::string& message)>;
    // Asked to free disk space when a save fails for lack of it (or the store can only be opened for
    // reading); returns true when it freed some, and the save is tried once more. The game drops its
    // analytics first.
    void SetSpaceReliever(std::function<bool()> reliever) { spaceReliever_ = std::move(reliever); }
    void SetSaveFailureListener(SaveFailureListener listener);
    // True from a failure to open or save until the next successful save.
    bool IsSaveFailing() const { return failing_; }
    const std::string& LastFailure() const { return failure_; }

    // Runs SQLite's integrity check on the open file: empty when it passes, else its first complaint.
    std::string CheckIntegrity() const;

  private:
    using Values = std::vector<std::pair<std::string, std::string>>;
    enum class OpenResult { Ok, Broken, Failed };
    // Opens and checks the file at path_. On Broken, `error` says what is wrong and the connection may
    // stay open (read-only use) so the readable values can still be carried over. On Failed the error
    // has been reported.
    OpenResult OpenDatabase(std::string& error);
    // The read-write open and its checks; nothing reported. On Failed, `failure` says why.
    OpenResult OpenReadWrite(std::string& error, std::string& failure);
    // Opens path_ for reading only; false when it cannot be read that way either.
    bool OpenReadOnly();
    // Opens path_, healing a damaged file. False when no store could be opened.
    bool Connect();
    // Moves the damaged file aside, starts a fresh store and writes the values still readable to it.
    bool StartAfresh(const std::string& reason);
    // Called when a read or write found the open file damaged; false when no fresh store could start.
    bool Heal(const std::string& reason);
    // Every row that can still be read from db (the open store, or a salvaged copy of the file).
    static Values ReadableValues(sqlite3* db);
    // The rows of a file cut short, read from a copy padded back to its length; empty when it is not that.
    Values SalvageTruncated() const;
    bool PrepareStatements();
    std::string SchemaProblem() const;
    void CloseDatabase();
    bool WritePending();
    bool WriteValues(const Values& values);
    std::optional<std::string> ReadStored(const std::string& key) const;
    // A read that failed: heals a damaged file (and returns true: read again) or logs the error.
    bool HandleReadFailure(int rc, const std::string& key) const;
    void ReportFailure(const std::string& message);
    void ReportSuccess();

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

    bool readOnly_ = false;
    bool createFolder_ = false;  // the default store makes its save folder when it retries the open
    bool failing_ = false;
    std::string failure_;
    SaveFailureListener failureListener_;
    std::function<bool()> spaceReliever_;
};

}  // namespace engine
