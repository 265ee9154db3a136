/*
 * Turns JSON into save text and back, and handles that text in the settings store and in plain
 * files. ParseObject checks a text and trims overlong lists. The SetAside methods keep an original
 * that was unreadable or needed repair under a time-stamped ".broken-" name, for the store and for
 * files alike. WriteFileAtomically builds new text in a temporary file and renames it over the old
 * one, and SetAsideRepairedFile uses it to put the repaired record in place.
 */
#include "save/save_data_utility.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/logger.h"
#include "engine/core/saved_notice.h"
#include "engine/platform/paths.h"

namespace cubefill {

namespace fs = std::filesystem;

namespace {

// Same form as the settings store uses for a database it moves aside, so both sort together.
std::string BrokenSuffix() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return std::string(".broken-") + text;
}

// The stamp counts whole seconds, so two backups of one base can collide; the first free name of
// X, X-2, X-3 and so on is taken, where X is the base with its stamp. isTaken decides what counts
// as used, for store keys or for files.
template <class IsTaken>
std::string FreeBrokenName(const std::string& base, IsTaken isTaken) {
    const std::string plain = base + BrokenSuffix();
    std::string name = plain;
    for (int n = 2; isTaken(name); ++n) name = plain + "-" + std::to_string(n);
    return name;
}

// Reads errno, so it has to run before another system call can change it.
std::string ErrnoText() {
    return std::strerror(errno);
}

// write may take only part of the text: if 4 of 10 bytes go out, the view shrinks to the other 6
// and the loop goes on. A call interrupted by a signal is repeated, and any other error ends it
// with errno still set for the caller's message.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// The rename is only durable once the folder entry is on disk too.
bool SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::string SaveDataUtility::GetSavaDataRootPath() {
    return (fs::path(engine::Paths::SaveFolder()) / "Sava Files").string();
}

bool SaveDataUtility::CreateDirectory(const std::string& path) {
    return engine::Paths::EnsureFolder(path);
}

// Gives one line without indentation and leaves non-ASCII characters as UTF-8. Bytes that are not
// valid UTF-8 become the replacement character instead of raising an exception, so such a name
// does not come back byte for byte.
std::string SaveDataUtility::Dump(const nlohmann::ordered_json& json) {
    // Level names may carry any bytes; a save must not fail on them.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// On failure error holds the reason and cut is left untouched; cut is assigned only once the text
// has proved to be a JSON object. Trimmed lists are therefore reported only for a record that is
// returned.
std::optional<nlohmann::json> SaveDataUtility::ParseObject(std::string_view text, std::string& error,
                                                           JsonIssues& cut) {
    // The JSON reader stops at a NUL byte as at the end of the text; what follows would be lost unseen.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        error = "a NUL byte at offset " + std::to_string(nul);
        return std::nullopt;
    }
    // Entries of a list at the record's top level past kMaxListEntries are dropped as they are read (the
    // reader's depth: 1 for the record's keys and values, 2 for a list's entries), so a crafted list of
    // millions costs the scan of its text and no more.
    using Event = nlohmann::json::parse_event_t;
    std::string key;
    bool inList = false;
    size_t entries = 0;
    JsonIssues lists;
    auto keep = [&](int depth, Event event, nlohmann::json& parsed) {
        if (depth == 1 && event == Event::key) {
            key = parsed.is_string() ? parsed.get<std::string>() : std::string();
        } else if (depth == 1 && event == Event::array_start) {
            inList = true;
            entries = 0;
        } else if (depth == 1 && event == Event::array_end && inList) {
            inList = false;
            // entries also counted the dropped ones, so a list three longer than the limit is
            // reported as 3 left out.
            if (entries > kMaxListEntries)
                lists.push_back(key + ": " + std::to_string(entries - kMaxListEntries) +
                                " entries past the first " + std::to_string(kMaxListEntries) + " left out");
        } else if (depth == 2 && inList &&
                   (event == Event::value || event == Event::object_end || event == Event::array_end)) {
            // Returning false makes the parser discard the entry. Nested objects and lists are
            // counted when they end, so each entry counts once whatever it contains.
            return ++entries <= kMaxListEntries;
        }
        return true;
    };
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text, keep);
    } catch (const nlohmann::json::exception& e) {
        error = e.what();
        return std::nullopt;
    }
    if (!json.is_object()) {
        error = std::string("a JSON ") + json.type_name() + " instead of an object";
        return std::nullopt;
    }
    cut = std::move(lists);
    return json;
}

std::string SaveDataUtility::JoinIssues(const JsonIssues& issues) {
    std::string joined;
    for (const std::string& issue : issues) joined += (joined.empty() ? "" : "; ") + issue;
    return joined;
}

// Copies the text to a free key and removes the original key. PlayerDataKeeper::ReadStored relies
// on that removal: a missing key after loading tells it that no usable record was stored.
void SaveDataUtility::SetAsideUnreadable(engine::SettingsStore& store, const std::string& key,
                                         const std::string& text, const std::string& reason) {
    const std::string backup = FreeBrokenName(key, [&](const std::string& k) { return store.HasKey(k); });
    // The move is one commit, so the text is never in neither place nor written twice on later starts.
    store.SetString(backup, text);
    store.DeleteKey(key);
    const bool saved = store.Save();
    Logger::Error("the stored " + key + " cannot be read (" + reason +
                  "); starting from a fresh record. The old text is kept under \"" + backup + "\"" +
                  (saved ? "" : " (not yet saved: the settings store could not be written)"));
}

// Unlike an unreadable record, the key stays and gets the repaired text, so a later read finds the
// repaired record and not the damaged one.
void SaveDataUtility::SetAsideRepaired(engine::SettingsStore& store, const std::string& key,
                                       const std::string& original, const std::string& repaired,
                                       const JsonIssues& issues) {
    const std::string backup = FreeBrokenName(key, [&](const std::string& k) { return store.HasKey(k); });
    store.SetString(backup, original);
    store.SetString(key, repaired);
    const bool saved = store.Save();
    Logger::Warning("some fields of the stored " + key + " cannot be read and take their defaults (" +
                    JoinIssues(issues) + "). The old text is kept under \"" + backup + "\"" +
                    (saved ? "" : " (not yet saved: the settings store could not be written)"));
}

void SaveDataUtility::LogStoreSaveFailure(const std::string& key) {
    Logger::Error("cannot save " + key + ": the settings store could not be written; the next save retries");
}

void SaveDataUtility::LogException(const std::string& what, const std::exception& e) {
    Logger::Error(what + ": " + e.what());
}

std::optional<std::string> SaveDataUtility::FilePathIn(const std::string& folder,
                                                       const std::string& fileName) {
    // A name such as "a/b" or "a/" differs from its own filename part and is refused. "." and ".."
    // equal theirs, so they need tests of their own.
    const fs::path name(fileName);
    // Only a plain name, so a record can never be written outside its folder.
    if (fileName.empty() || name.filename() != name || fileName == "." || fileName == "..") {
        Logger::Error("\"" + fileName + "\" is not a plain file name for a save file in " + folder);
        return std::nullopt;
    }
    if (!CreateDirectory(folder)) return std::nullopt;
    return (fs::path(folder) / name).string();
}

// The target is touched only by the rename, after the new text has been written, flushed and
// closed; a failure before that leaves the old file as it was. The temporary file sits beside the
// target because rename cannot cross file systems.
bool SaveDataUtility::WriteFileAtomically(const std::string& path, std::string_view text) {
    const std::string temp = path + ".tmp";
    // O_TRUNC lets a temporary file left by an interrupted run be reused, and O_NOFOLLOW makes the
    // open fail if that name is a symbolic link.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        Logger::Error("cannot write " + path + ": cannot create " + temp + ": " + ErrnoText());
        return false;
    }
    std::string failure;
    if (!WriteAll(fd, text)) {
        failure = "cannot write " + temp + ": " + ErrnoText();
    } else if (::fsync(fd) != 0) {
        failure = "cannot flush " + temp + ": " + ErrnoText();
    }
    // close can report a late write error, so it counts as a failure too, but an earlier reason is
    // kept. The descriptor is closed in either case.
    if (::close(fd) != 0 && failure.empty()) failure = "cannot close " + temp + ": " + ErrnoText();
    if (failure.empty() && std::rename(temp.c_str(), path.c_str()) != 0) {
        failure = "cannot replace it with " + temp + ": " + ErrnoText();
    }
    if (!failure.empty()) {
        ::unlink(temp.c_str());
        Logger::Error("cannot write " + path + ": " + failure + "; the old file is unchanged");
        return false;
    }
    // The new file is already in place here, so a failed folder flush is only a warning and the
    // write still counts as done.
    if (!SyncFolder(fs::path(path).parent_path())) {
        Logger::Warning("wrote " + path + " but could not flush its folder: " + ErrnoText());
    }
    engine::NoteSaved();
    return true;
}

std::optional<std::string> SaveDataUtility::ReadFile(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A missing file is an ordinary case and is not logged, unlike the other ways to get no text.
    if (status.type() == fs::file_type::not_found) return std::nullopt;
    // Opening a named pipe could block until a writer appears, so anything but a regular file is
    // turned away before the open.
    if (status.type() != fs::file_type::regular) {
        Logger::Error("cannot read " + path + ": not a regular file");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    // A failed open sets the fail state without end of file, which tells it from an empty file;
    // that one gives an empty string.
    if (!in && !in.eof()) {
        Logger::Error("cannot read " + path);
        return std::nullopt;
    }
    return text;
}

void SaveDataUtility::SetAsideUnreadableFile(const std::string& path, const std::string& reason) {
    const std::string backup = FreeBrokenName(path, [](const std::string& p) {
        std::error_code ec;
        // symlink_status looks at the link itself, so a dangling link also counts as taken. That
        // matters because rename would silently replace whatever has the backup name.
        return fs::exists(fs::symlink_status(p, ec));
    });
    std::error_code ec;
    fs::rename(path, backup, ec);
    if (ec) {
        Logger::Error(path + " cannot be read (" + reason + ") and cannot be moved aside to " + backup +
                      ": " + ec.message() + "; it stays in place");
        return;
    }
    Logger::Error(path + " cannot be read (" + reason + "); it was moved aside to " + backup);
}

void SaveDataUtility::SetAsideRepairedFile(const std::string& path, const std::string& repaired,
                                           const JsonIssues& issues) {
    const std::string backup = FreeBrokenName(path, [](const std::string& p) {
        std::error_code ec;
        return fs::exists(fs::symlink_status(p, ec));
    });
    std::error_code ec;
    fs::rename(path, backup, ec);
    // Nothing is written when the move fails, since the repaired record would then replace the
    // only copy of the original.
    if (ec) {
        Logger::Warning("some fields of " + path + " cannot be read and take their defaults (" +
                        JoinIssues(issues) + "); the file cannot be kept aside (" + ec.message() +
                        ") and stays as it was");
        return;
    }
    // The path is vacant after the move, so if this write fails there is no file under it and the
    // old text exists only in the backup.
    const bool written = WriteFileAtomically(path, repaired);
    Logger::Warning("some fields of " + path + " cannot be read and take their defaults (" +
                    JoinIssues(issues) + "). The old file is kept as " + backup +
                    (written ? "" : " (the repaired record could not be written)"));
}

}  // namespace cubefill
