#include "engine/store/settings_store.h"

#include <sqlite3.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/core/float_chars.h"
#include "engine/core/log.h"
#include "engine/core/saved_notice.h"
#include "engine/platform/paths.h"
#include "engine/store/store_healing.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace store_healing;

constexpr const char* kOrigin = "SettingsStore";
// Another process of the game may hold the write lock for the length of its own save.
constexpr int kBusyTimeoutMs = 200;
// Keeps the first column of the first row in the std::string passed as `out`.
int KeepFirstColumn(void* out, int columns, char** values, char**) {
    auto* text = static_cast<std::string*>(out);
    if (text->empty() && columns > 0 && values[0]) *text = values[0];
    return 0;
}

// A path as an SQLite file URI: every byte outside the unreserved set percent-encoded.
std::string FileUri(const std::string& path) {
    std::string uri = "file:";
    const std::string absolute = fs::absolute(path).string();
    for (unsigned char c : absolute) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri;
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
        store.createFolder_ = true;
        return store.Open(DefaultPath());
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
    failing_ = false;
    failure_.clear();
    return Connect();
}

void SettingsStore::Close() {
    CloseDatabase();
    pending_.clear();
    clearAll_ = false;
}

bool SettingsStore::Connect() {
    if (createFolder_ && !path_.empty()) {
        std::error_code ec;
        fs::create_directories(fs::path(path_).parent_path(), ec);
    }
    std::string error;
    switch (OpenDatabase(error)) {
        case OpenResult::Ok:
            return true;
        case OpenResult::Failed:
            return false;
        case OpenResult::Broken:
            return StartAfresh(error);
    }
    return false;
}

SettingsStore::OpenResult SettingsStore::OpenDatabase(std::string& error) {
    readOnly_ = false;
    // Never followed: a link (even a dangling one) would make SQLite read or create a file outside the
    // save folder, and a FIFO would block the open for ever.
    if (std::string odd = OddFileProblem(path_); !odd.empty()) {
        error = odd;
        return OpenResult::Broken;
    }
    std::error_code ec;
    const bool exists = fs::exists(fs::symlink_status(path_, ec));
    if (std::string failure; !SetAsideOddCompanions(path_, "settings store", kOrigin, failure)) {
        ReportFailure(failure);
        return OpenResult::Failed;
    }
    std::string failure;
    const OpenResult result = OpenReadWrite(error, failure);
    if (result != OpenResult::Failed) return result;
    CloseDatabase();
    // A store that can be read but not written (a read-only folder or disk, a full disk) is still the
    // player's progress: it is read, and saving says it cannot be done.
    if (exists && OpenReadOnly()) {
        ReportFailure("settings store " + path_ + " is read-only (" + failure +
                      "): progress cannot be saved");
        return OpenResult::Ok;
    }
    CloseDatabase();
    ReportFailure("cannot open settings store " + path_ + ": " + failure);
    return OpenResult::Failed;
}

SettingsStore::OpenResult SettingsStore::OpenReadWrite(std::string& error, std::string& failure) {
    // Checked before the pragmas below could write to a broken file.
    std::string problem;
    switch (OpenChecked(path_, db_, problem)) {
        case OpenCheck::Ok:
            break;
        case OpenCheck::Damaged:
            error = problem;
            return OpenResult::Broken;
        case OpenCheck::Failed:
            failure = problem;
            return OpenResult::Failed;
    }
    auto fail = [&](int rc) {
        error = sqlite3_errmsg(db_);
        if (IsDamageCode(rc)) return OpenResult::Broken;
        failure = error;
        return OpenResult::Failed;
    };
    if (std::string schema = SchemaProblem(); !schema.empty()) {
        error = schema;
        return OpenResult::Broken;
    }
    if (sqlite3_db_readonly(db_, "main") == 1) {
        failure = "the file cannot be written";
        return OpenResult::Failed;
    }
    std::string journalMode;
    // A small WAL (checkpointed every 16 pages, cut back to 64 KB after) leaves the disk to the values.
    sqlite3_exec(db_, "PRAGMA wal_autocheckpoint=16", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA journal_size_limit=65536", nullptr, nullptr, nullptr);
    int rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", KeepFirstColumn, &journalMode, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    if (journalMode != "wal") {
        // Some file systems cannot share memory between processes; the rollback journal is as safe.
        Log::Warning("settings store " + path_ + " runs in journal mode '" + journalMode + "' instead of wal",
                     kOrigin);
    }
    for (const char* sql : {"PRAGMA synchronous=FULL",
                            "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value TEXT "
                            "NOT NULL)"}) {
        rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (!PrepareStatements()) {
        failure = sqlite3_errmsg(db_);
        return OpenResult::Failed;
    }
    return OpenResult::Ok;
}

bool SettingsStore::OpenReadOnly() {
    // A WAL file needs its shared-memory index, which a read-only folder cannot hold: the second way
    // reads the main file alone, as the last clean close left it.
    for (const char* parameter : {"mode=ro", "immutable=1"}) {
        CloseDatabase();
        const std::string uri = FileUri(store_healing::SqliteName(path_)) + "?" + parameter;
        if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW,
                            nullptr) != SQLITE_OK)
            continue;
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK)
            continue;
        // A damaged file that cannot be moved aside is not read as the player's progress.
        const std::optional<std::string> check = QuickCheckProblem(db_);
        if (!check || !check->empty() || !SchemaProblem().empty()) continue;
        readOnly_ = true;
        if (!PrepareStatements()) {
            CloseDatabase();
            continue;
        }
        return true;
    }
    CloseDatabase();
    return false;
}

// Empty when the file has no "settings" yet or the one table this store writes; else what is wrong.
std::string SettingsStore::SchemaProblem() const {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT type FROM sqlite_schema WHERE name = 'settings' COLLATE NOCASE", -1,
                           &statement, nullptr) != SQLITE_OK) {
        return std::string("cannot read its schema: ") + sqlite3_errmsg(db_);
    }
    std::string type;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        type = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(statement);
    if (type.empty()) return {};
    if (type != "table") return "its \"settings\" is a " + type + ", not a table";

    if (sqlite3_prepare_v2(db_, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('settings')", -1,
                           &statement, nullptr) != SQLITE_OK) {
        return std::string("cannot read its schema: ") + sqlite3_errmsg(db_);
    }
    std::vector<std::string> columns;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::string column;
        for (int i = 0; i < 4; ++i) {
            const auto* text = sqlite3_column_text(statement, i);
            column += std::string(i ? " " : "") + (text ? reinterpret_cast<const char*>(text) : "");
        }
        columns.push_back(column);
    }
    sqlite3_finalize(statement);
    const std::vector<std::string> expected = {"key TEXT 1 1", "value TEXT 1 0"};
    if (columns == expected) return {};
    std::string shape;
    for (const std::string& column : columns) shape += (shape.empty() ? "" : ", ") + column;
    return "its \"settings\" table has another shape (" + shape + ")";
}

SettingsStore::Values SettingsStore::ReadableValues(sqlite3* db) {
    Values values;
    if (!db) return values;
    // A damaged page ends a scan; reading from both ends still finds the rows on either side of it.
    std::unordered_map<std::string, size_t> seen;
    for (const char* sql : {"SELECT key, value FROM settings ORDER BY rowid",
                            "SELECT key, value FROM settings ORDER BY rowid DESC"}) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) break;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* key = static_cast<const char*>(sqlite3_column_blob(statement, 0));
            const int keySize = sqlite3_column_bytes(statement, 0);
            const auto* value = static_cast<const char*>(sqlite3_column_blob(statement, 1));
            const int valueSize = sqlite3_column_bytes(statement, 1);
            if (sqlite3_column_type(statement, 0) == SQLITE_NULL ||
                sqlite3_column_type(statement, 1) == SQLITE_NULL)
                continue;
            std::string k(key ? key : "", static_cast<size_t>(keySize));
            if (seen.count(k)) continue;
            seen.emplace(k, values.size());
            values.emplace_back(std::move(k),
                                std::string(value ? value : "", static_cast<size_t>(valueSize)));
        }
        sqlite3_finalize(statement);
    }
    return values;
}

SettingsStore::Values SettingsStore::SalvageTruncated() const {
    // Only for files of a settings store's size.
    constexpr uint64_t kMaxSalvageBytes = 64ull << 20;
    sqlite3* copy = OpenTruncatedCopy(path_, kMaxSalvageBytes);
    Values values = ReadableValues(copy);
    sqlite3_close_v2(copy);
    return values;
}

bool SettingsStore::StartAfresh(const std::string& reason) {
    Values carried = ReadableValues(db_);
    if (carried.empty()) carried = SalvageTruncated();
    // The damaged file must not be checkpointed into or otherwise written on the way out.
    if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    CloseDatabase();
    std::string broken;
    if (std::string failure; !SetAside(path_, "settings store", reason, broken, failure)) {
        ReportFailure(failure);
        return false;
    }
    std::string again;
    switch (OpenDatabase(again)) {
        case OpenResult::Ok:
            break;
        case OpenResult::Failed:
            return false;
        case OpenResult::Broken:
            // Something replaced the fresh file at once; leave it alone rather than loop.
            CloseDatabase();
            ReportFailure("settings store " + path_ + " is damaged (" + reason + "); moved it aside to " +
                          broken + " but cannot start a fresh store: " + again);
            return false;
    }
    const bool written = WriteValues(carried);
    Log::Error(
        DamagedLine(
            "settings store", path_, reason, broken,
            "started a fresh store holding the values still readable (" + std::to_string(carried.size()) +
                ")" +
                (written ? "" : " (which could not be written: " + std::string(sqlite3_errmsg(db_)) + ")")),
        kOrigin);
    return true;
}

bool SettingsStore::Heal(const std::string& reason) {
    // Statements hold read state on the damaged file; the scan below needs it released.
    for (sqlite3_stmt* statement : {select_, exists_, upsert_, delete_, deleteAll_})
        if (statement) sqlite3_reset(statement);
    if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return StartAfresh(reason);
}

bool SettingsStore::WriteValues(const Values& values) {
    if (values.empty()) return true;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    for (const auto& [key, value] : values) {
        BindText(upsert_, 1, key);
        BindText(upsert_, 2, value);
        const int rc = sqlite3_step(upsert_);
        ResetStatement(upsert_);
        if (rc != SQLITE_DONE) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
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

void SettingsStore::ReportFailure(const std::string& message) {
    if (failing_) return;  // said once; every save keeps trying
    failing_ = true;
    failure_ = message;
    Log::Error(message, kOrigin);
    if (failureListener_) failureListener_(message);
}

void SettingsStore::ReportSuccess() {
    if (!failing_) return;
    failing_ = false;
    failure_.clear();
    Log::Info("settings store " + path_ + " is saved again", kOrigin);
}

void SettingsStore::SetSaveFailureListener(SaveFailureListener listener) {
    failureListener_ = std::move(listener);
    if (failing_ && failureListener_) failureListener_(failure_);
}

std::string SettingsStore::CheckIntegrity() const {
    if (!db_) return "the store is not open";
    std::string result;
    auto keepFirst = [](void* out, int columns, char** values, char**) {
        auto* text = static_cast<std::string*>(out);
        if (text->empty() && columns > 0 && values[0]) *text = values[0];
        return 0;
    };
    if (sqlite3_exec(db_, "PRAGMA integrity_check(1)", keepFirst, &result, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db_);
    return result == "ok" ? std::string() : result;
}

bool SettingsStore::HandleReadFailure(int rc, const std::string& key) const {
    const std::string error = sqlite3_errmsg(db_);
    if (IsDamageCode(sqlite3_extended_errcode(db_)) || IsDamageCode(rc)) {
        // The values are the same after healing; only the file under them changes.
        return const_cast<SettingsStore*>(this)->Heal("reading '" + key + "': " + error) && db_;
    }
    Log::Error("cannot read '" + key + "' from settings store " + path_ + ": " + error, kOrigin);
    return false;
}

std::optional<std::string> SettingsStore::ReadStored(const std::string& key) const {
    std::optional<std::string> value;
    return TryGetString(key, value) ? value : std::nullopt;
}

bool SettingsStore::EnsureWritable() {
    if (db_ && !readOnly_) return true;
    CloseDatabase();
    if (Connect() && db_ && !readOnly_) return true;
    // A full disk opens read-only; with the space given back it may open for writing.
    if (path_.empty() || !spaceReliever_ || !spaceReliever_()) return false;
    CloseDatabase();
    return Connect() && db_ && !readOnly_;
}

bool SettingsStore::TryGetString(const std::string& key, std::optional<std::string>& value) const {
    value.reset();
    if (auto it = pending_.find(key); it != pending_.end()) {
        value = it->second;
        return true;
    }
    if (clearAll_) return true;
    if (!db_) return false;
    // A second attempt only after healing a damaged file.
    for (int attempt = 0; attempt < 2 && db_; ++attempt) {
        BindText(select_, 1, key);
        const int rc = sqlite3_step(select_);
        if (rc == SQLITE_ROW) {
            const auto* text = static_cast<const char*>(sqlite3_column_blob(select_, 0));
            const int size = sqlite3_column_bytes(select_, 0);
            value.emplace(text ? text : "", static_cast<size_t>(size));
        }
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
            ResetStatement(select_);
            return true;
        }
        if (!HandleReadFailure(rc, key)) {
            if (db_) ResetStatement(select_);
            return false;
        }
    }
    return false;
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
    if (clearAll_) return false;
    for (int attempt = 0; attempt < 2 && db_; ++attempt) {
        BindText(exists_, 1, key);
        const int rc = sqlite3_step(exists_);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
            ResetStatement(exists_);
            return rc == SQLITE_ROW;
        }
        if (!HandleReadFailure(rc, key)) {
            if (db_) ResetStatement(exists_);
            return false;
        }
    }
    return false;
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
    const auto [end, ec] = FloatFromChars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? value : defaultValue;
}

void SettingsStore::SetFloat(const std::string& key, float value) {
    // Shortest text that reads back as the same float.
    char text[32];
    const auto result = FloatToChars(text, text + sizeof text, value);
    SetString(key, std::string(text, result.ptr));
}

bool SettingsStore::Save() {
    if (path_.empty()) {
        ReportFailure("cannot save settings store: no file is open");
        return false;
    }
    // A store that could not be opened tries again at every save; Connect says why only once.
    if (!EnsureWritable()) {
        ReportFailure("cannot save settings store " + path_ + ": the store is not open");
        return false;
    }
    // Nothing written proves nothing about a failing store: it stays failing until a write succeeds.
    if (!HasUnsavedChanges()) return true;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (WritePending()) {
            pending_.clear();
            clearAll_ = false;
            ReportSuccess();
            NoteSaved();
            return true;
        }
        const int rc = sqlite3_extended_errcode(db_);
        const std::string error = sqlite3_errmsg(db_);
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // A damaged file is set aside and the same changes written to the fresh store.
        if (attempt == 0 && IsDamageCode(rc) && Heal("saving: " + error) && db_) continue;
        // Progress before anything else on the disk: what can be given back is, and the save tried again.
        if (attempt == 0 && (rc & 0xff) == SQLITE_FULL && spaceReliever_ && spaceReliever_()) {
            Log::Warning("settings store " + path_ + ": the disk was full; freed space and saving again",
                         kOrigin);
            continue;
        }
        ReportFailure("cannot save settings store " + path_ + ": " + error);
        return false;
    }
    return false;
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
