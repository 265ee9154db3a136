#include "engine/store/store_healing.h"

#include <sqlite3.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/log.h"

namespace engine::store_healing {
namespace {

namespace fs = std::filesystem;

// SQLite's companions of a database file; they belong to whichever file sits at the main path.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};
// Another process of the game may hold the write lock for the length of its own save.
constexpr int kBusyTimeoutMs = 200;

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

int KeepFirstColumn(void* out, int columns, char** values, char**) {
    auto* text = static_cast<std::string*>(out);
    if (text->empty() && columns > 0 && values[0]) *text = values[0];
    return 0;
}

}  // namespace

bool IsDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string OddFileProblem(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status) || fs::is_regular_file(status)) return {};
    if (fs::is_symlink(status)) return "a symbolic link is in its place";
    if (fs::is_directory(status)) return "a folder is in its place";
    return "it is not a regular file";
}

std::string BrokenFileName(const std::string& path) {
    const std::string base = path + ".broken-" + Timestamp();
    auto taken = [](const std::string& name) {
        if (PathTaken(name)) return true;
        for (const char* suffix : kCompanionSuffixes) {
            if (PathTaken(name + suffix)) return true;
        }
        return false;
    };
    std::string name = base;
    for (int counter = 2; taken(name); ++counter) name = base + "-" + std::to_string(counter);
    return name;
}

bool SetAsideOddCompanions(const std::string& path, const std::string& label, const char* origin,
                           std::string& failure) {
    for (const char* suffix : kCompanionSuffixes) {
        const std::string companion = path + suffix;
        if (OddFileProblem(companion).empty()) continue;
        const std::string aside = BrokenFileName(companion);
        std::error_code ec;
        fs::rename(companion, aside, ec);
        if (ec) {
            failure = label + " " + path + ": " + companion +
                      " is not a regular file and cannot be moved aside: " + ec.message();
            return false;
        }
        Log::Error(
            label + " " + path + ": " + companion + " is not a regular file; moved it aside to " + aside,
            origin);
    }
    return true;
}

std::optional<std::string> QuickCheckProblem(sqlite3* db) {
    std::string check;
    if (sqlite3_exec(db, "PRAGMA quick_check(1)", KeepFirstColumn, &check, nullptr) != SQLITE_OK)
        return std::nullopt;
    if (check == "ok") return std::string();
    for (char& c : check) c = c == '\n' ? ' ' : c;  // one log line
    return "integrity check: " + check;
}

std::string SqliteName(const std::string& path) {
    const fs::path file(path);
    std::error_code ec;
    const fs::path folder =
        fs::canonical(file.parent_path().empty() ? fs::path(".") : file.parent_path(), ec);
    if (ec) return path;
    return (folder / file.filename()).string();
}

OpenCheck OpenChecked(const std::string& path, sqlite3*& db, std::string& problem) {
    // A link (even a dangling one) would make SQLite read or create a file outside the save folder, and
    // a FIFO would block the open for ever; neither is opened.
    if (std::string odd = OddFileProblem(path); !odd.empty()) {
        problem = odd;
        return OpenCheck::Damaged;
    }
    const int openRc =
        sqlite3_open_v2(SqliteName(path).c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (openRc != SQLITE_OK) {
        problem = db ? sqlite3_errmsg(db) : sqlite3_errstr(openRc);
        return OpenCheck::Failed;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Closing the last connection normally checkpoints and deletes a WAL file found beside the main
    // file, even when the main file turns out to be broken; that WAL must go aside intact with it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // The header and schema are read lazily: this read finds a file that is not a database (or is cut
    // short) before anything could write to it.
    const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        problem = sqlite3_errmsg(db);
        return IsDamageCode(rc) ? OpenCheck::Damaged : OpenCheck::Failed;
    }
    // The schema read touches the first page only; damage further in is found here, not by a later
    // write that would then fail for ever.
    const std::optional<std::string> check = QuickCheckProblem(db);
    if (!check) {
        problem = sqlite3_errmsg(db);
        return IsDamageCode(sqlite3_extended_errcode(db)) ? OpenCheck::Damaged : OpenCheck::Failed;
    }
    if (!check->empty()) {
        problem = *check;
        return OpenCheck::Damaged;
    }
    return OpenCheck::Ok;
}

bool SetAside(const std::string& path, const std::string& label, const std::string& reason,
              std::string& broken, std::string& failure) {
    broken = BrokenFileName(path);
    std::error_code ec;
    // Only a companion may have been odd, with no main file beside it.
    if (PathTaken(path)) fs::rename(path, broken, ec);
    if (ec) {
        failure = label + " " + path + " is damaged (" + reason + ") and cannot be moved aside to " + broken +
                  ": " + ec.message();
        return false;
    }
    // A journal left beside the broken file must not be replayed into the fresh one.
    for (const char* suffix : kCompanionSuffixes) {
        if (!PathTaken(path + suffix)) continue;
        fs::rename(path + suffix, broken + suffix, ec);
        if (ec) {
            failure = label + " " + path + " is damaged (" + reason + "); moved it aside to " + broken +
                      " but cannot move " + path + suffix + ": " + ec.message();
            return false;
        }
    }
    return true;
}

std::string DamagedLine(const std::string& label, const std::string& path, const std::string& reason,
                        const std::string& broken, const std::string& then) {
    return label + " " + path + " is damaged (" + reason + "); moved it aside to " + broken + " and " + then;
}

sqlite3* OpenTruncatedCopy(const std::string& path, uint64_t maxBytes) {
    std::error_code ec;
    // Only the regular file itself: a link's target is not this store's to read.
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) return nullptr;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec || size < 100 || size > maxBytes) return nullptr;
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return nullptr;
    if (bytes.compare(0, 16, std::string("SQLite format 3\0", 16)) != 0) return nullptr;
    auto byte = [&](size_t i) { return static_cast<uint64_t>(static_cast<uint8_t>(bytes[i])); };
    const uint64_t pageSize = byte(16) << 8 | byte(17);
    const uint64_t pages = byte(28) << 24 | byte(29) << 16 | byte(30) << 8 | byte(31);
    const uint64_t expected = (pageSize == 1 ? 65536 : pageSize) * pages;
    if (expected <= size || expected > maxBytes) return nullptr;

    sqlite3* copy = nullptr;
    if (sqlite3_open_v2(":memory:", &copy, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(copy);
        return nullptr;
    }
    auto* image = static_cast<unsigned char*>(sqlite3_malloc64(expected));
    if (!image) {
        sqlite3_close_v2(copy);
        return nullptr;
    }
    std::memset(image, 0, static_cast<size_t>(expected));
    std::memcpy(image, bytes.data(), bytes.size());
    image[18] = image[19] = 1;  // read as a rollback-journal file: a memory copy has no WAL
    // FREEONCLOSE hands the image to SQLite even when the call fails.
    if (sqlite3_deserialize(copy, "main", image, static_cast<sqlite3_int64>(expected),
                            static_cast<sqlite3_int64>(expected),
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
        sqlite3_close_v2(copy);
        return nullptr;
    }
    return copy;
}

}  // namespace engine::store_healing
