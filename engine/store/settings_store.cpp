#include "engine/store/settings_store.h"

#include <sqlite3.h>

#include <charconv>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/platform/paths.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOrigin = "SettingsStore";
// Another process of the game may hold the write lock for the length of its own save.
constexpr int kBusyTimeoutMs = 200;
// SQLite's companions of a database file; they belong to whichever file sits at the main path.
constexpr const char* kSidecarSuffixes[] = {"-wal", "-shm", "-journal"};

bool IsBrokenFileCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool PathTaken(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// "<file>.broken-<time>", or "<file>.broken-<time>-N" for the first N that names no file yet.
std::string BrokenFileName(const std::string& path) {
    const std::string base = path + ".broken-" + Timestamp();
    auto taken = [](const std::string& name) {
        if (PathTaken(name)) return true;
        for (const char* suffix : kSidecarSuffixes) {
            if (PathTaken(name + suffix)) return true;
        }
        return false;
    };
    std::string name = base;
    for (int counter = 2; taken(name); ++counter) name = base + "-" + std::to_string(counter);
    return name;
}

void ResetStatement(sqlite3_stmt* statement) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

// Binds without copying: every caller keeps the string alive until the statement is reset.
void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

}  // namespace

SettingsStore::SettingsStore(const std::string& path) {
    Open(path);
}

SettingsStore::~SettingsStore() {
    CloseDatabase();
}

SettingsStore& SettingsStore::Default() {
    static SettingsStore store;
    static const bool opened = [] {
        if (Paths::EnsureFolder(Paths::SaveFolder())) return store.Open(DefaultPath());
        store.path_ = DefaultPath();
        return false;
    }();
    (void)opened;
    return store;
}

std::string SettingsStore::DefaultPath() {
    return (fs::path(Paths::SaveFolder()) / kFileName).string();
}

bool SettingsStore::Open(const std::string& path) {
    Close();
    path_ = path;
    std::string error;
    switch (OpenDatabase(error)) {
        case OpenResult::Ok:
            return true;
        case OpenResult::Failed:
            return false;
        case OpenResult::Broken:
            break;
    }
    if (!MoveBrokenFileAside(error)) return false;
    std::string again;
    switch (OpenDatabase(again)) {
        case OpenResult::Ok:
            return true;
        case OpenResult::Failed:
            return false;
        case OpenResult::Broken:
            // Something replaced the fresh file at once; leave it alone rather than loop.
            Log::Error("cannot start a fresh settings store " + path_ + ": " + again, kOrigin);
            return false;
    }
    return false;
}

void SettingsStore::Close() {
    CloseDatabase();
    pending_.clear();
    clearAll_ = false;
}

SettingsStore::OpenResult SettingsStore::OpenDatabase(std::string& error) {
    const int openRc =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (openRc != SQLITE_OK) {
        Log::Error("cannot open settings store " + path_ + ": " +
                       (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(openRc)),
                   kOrigin);
        CloseDatabase();
        return OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Closing the last connection normally checkpoints and deletes a WAL file found beside the main
    // file, even when the main file turns out to be broken; that WAL must go aside intact with it.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // The header and schema are read lazily; this read-only probe finds a broken file before the
    // pragmas below could write to it.
    std::string journalMode;
    struct Step {
        const char* sql;
        std::string* firstColumn;
    };
    const Step steps[] = {
        {"SELECT count(*) FROM sqlite_schema", nullptr},
        {"PRAGMA journal_mode=WAL", &journalMode},
        {"PRAGMA synchronous=FULL", nullptr},
        {"CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)", nullptr},
    };
    auto keepFirstColumn = [](void* out, int columns, char** values, char**) {
        if (out && columns > 0 && values[0]) *static_cast<std::string*>(out) = values[0];
        return 0;
    };
    for (const Step& step : steps) {
        const int rc = sqlite3_exec(db_, step.sql, keepFirstColumn, step.firstColumn, nullptr);
        if (rc == SQLITE_OK) continue;
        error = sqlite3_errmsg(db_);
        CloseDatabase();
        if (IsBrokenFileCode(rc)) return OpenResult::Broken;
        Log::Error("cannot open settings store " + path_ + ": " + error, kOrigin);
        return OpenResult::Failed;
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (journalMode != "wal") {
        // Some file systems cannot share memory between processes; the rollback journal is as safe.
        Log::Warning("settings store " + path_ + " runs in journal mode '" + journalMode + "' instead of wal",
                     kOrigin);
    }
    if (!PrepareStatements()) {
        Log::Error("cannot open settings store " + path_ + ": " + sqlite3_errmsg(db_), kOrigin);
        CloseDatabase();
        return OpenResult::Failed;
    }
    if (sqlite3_db_readonly(db_, "main") == 1) {
        // Stored values stay readable; every save will fail and say so.
        Log::Error("settings store " + path_ + " is read-only: values cannot be saved", kOrigin);
    }
    return OpenResult::Ok;
}

bool SettingsStore::MoveBrokenFileAside(const std::string& error) {
    const std::string broken = BrokenFileName(path_);
    std::error_code ec;
    fs::rename(path_, broken, ec);
    if (ec) {
        Log::Error("settings store " + path_ + " is unreadable (" + error +
                       ") and cannot be moved aside to " + broken + ": " + ec.message(),
                   kOrigin);
        return false;
    }
    // A journal left beside the broken file must not be replayed into the fresh one.
    for (const char* suffix : kSidecarSuffixes) {
        if (!PathTaken(path_ + suffix)) continue;
        fs::rename(path_ + suffix, broken + suffix, ec);
        if (ec) {
            Log::Error("settings store " + path_ + " is unreadable (" + error + "); moved it aside to " +
                           broken + " but cannot move " + path_ + suffix + ": " + ec.message(),
                       kOrigin);
            return false;
        }
    }
    Log::Error("settings store " + path_ + " is unreadable (" + error + "); moved it aside to " + broken +
                   " and started a fresh store",
               kOrigin);
    return true;
}

bool SettingsStore::PrepareStatements() {
    struct Statement {
        sqlite3_stmt** target;
        const char* sql;
    };
    const Statement statements[] = {
        {&select_, "SELECT value FROM settings WHERE key = ?1"},
        {&exists_, "SELECT 1 FROM settings WHERE key = ?1"},
        {&upsert_,
         "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = "
         "excluded.value"},
        {&delete_, "DELETE FROM settings WHERE key = ?1"},
        {&deleteAll_, "DELETE FROM settings"},
    };
    for (const Statement& s : statements) {
        if (sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.target, nullptr) != SQLITE_OK) {
            return false;
        }
    }
    return true;
}

void SettingsStore::CloseDatabase() {
    for (sqlite3_stmt** statement : {&select_, &exists_, &upsert_, &delete_, &deleteAll_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    // No transaction is open between calls, so nothing is lost here that Save() would have kept.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

std::optional<std::string> SettingsStore::ReadStored(const std::string& key) const {
    if (!db_) return std::nullopt;
    BindText(select_, 1, key);
    std::optional<std::string> value;
    const int rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) {
        const auto* text = static_cast<const char*>(sqlite3_column_blob(select_, 0));
        const int size = sqlite3_column_bytes(select_, 0);
        value.emplace(text ? text : "", static_cast<size_t>(size));
    } else if (rc != SQLITE_DONE) {
        Log::Error("cannot read '" + key + "' from settings store " + path_ + ": " + sqlite3_errmsg(db_),
                   kOrigin);
    }
    ResetStatement(select_);
    return value;
}

std::string SettingsStore::GetString(const std::string& key, const std::string& defaultValue) const {
    if (auto it = pending_.find(key); it != pending_.end()) return it->second.value_or(defaultValue);
    if (clearAll_) return defaultValue;
    return ReadStored(key).value_or(defaultValue);
}

void SettingsStore::SetString(const std::string& key, const std::string& value) {
    pending_[key] = value;
}

bool SettingsStore::HasKey(const std::string& key) const {
    if (auto it = pending_.find(key); it != pending_.end()) return it->second.has_value();
    if (clearAll_ || !db_) return false;
    BindText(exists_, 1, key);
    const int rc = sqlite3_step(exists_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        Log::Error("cannot read '" + key + "' from settings store " + path_ + ": " + sqlite3_errmsg(db_),
                   kOrigin);
    }
    ResetStatement(exists_);
    return rc == SQLITE_ROW;
}

void SettingsStore::DeleteKey(const std::string& key) {
    if (clearAll_) {
        // Nothing stored survives the pending delete-all, so forgetting the change is enough.
        pending_.erase(key);
    } else {
        pending_[key] = std::nullopt;
    }
}

void SettingsStore::DeleteAll() {
    pending_.clear();
    clearAll_ = true;
}

int SettingsStore::GetInt(const std::string& key, int defaultValue) const {
    const std::string text = GetString(key);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? value : defaultValue;
}

void SettingsStore::SetInt(const std::string& key, int value) {
    SetString(key, std::to_string(value));
}

float SettingsStore::GetFloat(const std::string& key, float defaultValue) const {
    const std::string text = GetString(key);
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? value : defaultValue;
}

void SettingsStore::SetFloat(const std::string& key, float value) {
    // Shortest text that reads back as the same float.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    SetString(key, std::string(text, result.ptr));
}

bool SettingsStore::Save() {
    if (!db_) {
        Log::Error(path_.empty() ? std::string("cannot save settings store: no file is open")
                                 : "cannot save settings store " + path_ + ": the store is not open",
                   kOrigin);
        return false;
    }
    if (!HasUnsavedChanges()) return true;
    if (!WritePending()) {
        const std::string error = sqlite3_errmsg(db_);
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        Log::Error("cannot save settings store " + path_ + ": " + error, kOrigin);
        return false;
    }
    pending_.clear();
    clearAll_ = false;
    return true;
}

bool SettingsStore::WritePending() {
    // IMMEDIATE takes the write lock up front, so waiting for another writer happens here and not
    // half-way through the changes.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    auto run = [](sqlite3_stmt* statement) {
        const int rc = sqlite3_step(statement);
        // Reset keeps the connection's error message, which Save() still reports.
        ResetStatement(statement);
        return rc == SQLITE_DONE;
    };
    if (clearAll_ && !run(deleteAll_)) return false;
    for (const auto& [key, value] : pending_) {
        if (value) {
            BindText(upsert_, 1, key);
            BindText(upsert_, 2, *value);
            if (!run(upsert_)) return false;
        } else {
            BindText(delete_, 1, key);
            if (!run(delete_)) return false;
        }
    }
    return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace engine
