#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct sqlite3;

namespace engine {

// What every SQLite file of the save folder (settings.db, events.db) shares: it is opened safely and
// checked, and a damaged one is set aside, never worked around and never deleted.
//
// Damage kinds: a file that is not a database, damage anywhere past the first page (SQLite's quick
// check reads every page on open), a file cut short, and anything that is not a regular file in the
// store's place (a folder, a FIFO, a symbolic link, even a dangling one). The store's companions
// (-wal, -shm, -journal) are never followed through a link either.
namespace store_healing {

enum class OpenCheck { Ok, Damaged, Failed };

// True for SQLite's codes that mean the file itself is damaged (not a database, corrupt).
bool IsDamageCode(int rc);

// Why the file at path cannot be a store's file (a link, a folder, a FIFO...); empty when it is a
// regular file or absent.
std::string OddFileProblem(const std::string& path);

// "<path>.broken-YYYYMMDD-HHMMSS", or with "-N" appended for the first N naming no file (nor any
// companion of one) yet.
std::string BrokenFileName(const std::string& path);

// Moves each companion of path that is not a regular file (a link, a FIFO, a folder) aside, one error
// line each from `origin`, naming `label` ("settings store"). False, with `failure` set, when one
// cannot be moved.
bool SetAsideOddCompanions(const std::string& path, const std::string& label, const char* origin,
                           std::string& failure);

// The name SQLite is given for the store at path: its folder resolved through any links, its own file
// name kept. SQLite's no-follow open refuses a link anywhere in the name, so a save folder reached
// through a link (a home folder on another disk, a folder mounted late behind one) would never open;
// the file itself is still never opened through a link. The path as given while its folder cannot be
// resolved (absent yet): the open then fails and is tried again later.
std::string SqliteName(const std::string& path);

// Opens path read-write (creating it), never through a link, and checks it before anything writes to
// it: the header and schema read, then the quick check of every page. On Damaged, `problem` says what
// is wrong and db stays open so what is readable can be carried over. On Failed, `problem` says why the
// file could not be opened (db may be open but unusable; the caller closes it). Checkpoint on close is
// left off, so closing a damaged file never writes its WAL into it: the caller turns it back on once
// the file is in use.
OpenCheck OpenChecked(const std::string& path, sqlite3*& db, std::string& problem);

// The quick check's first complaint on one line: empty when the file passes, nullopt when the check
// could not run (the connection's error says why).
std::optional<std::string> QuickCheckProblem(sqlite3* db);

// Moves the damaged file (already closed) and its companions aside to BrokenFileName(path). On failure
// `failure` is the line to report (naming `label`) and nothing more is moved.
bool SetAside(const std::string& path, const std::string& label, const std::string& reason,
              std::string& broken, std::string& failure);

// The one line that says a damaged store was set aside: "<label> <path> is damaged (<reason>); moved
// it aside to <broken> and <then>".
std::string DamagedLine(const std::string& label, const std::string& path, const std::string& reason,
                        const std::string& broken, const std::string& then);

// A read-only in-memory copy of a file cut short, padded with empty pages back to the length its header
// gives, so the pages that are there can be read (SQLite refuses the short file outright). Null when
// the file is not a database cut short, or would be larger than maxBytes. Close with sqlite3_close_v2.
sqlite3* OpenTruncatedCopy(const std::string& path, uint64_t maxBytes);

}  // namespace store_healing
}  // namespace engine
