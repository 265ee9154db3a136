/*
 * Keeps the data folder in step with one build by comparing bytes before writing and by
 * remembering each path asked for. Write and CopyFolder collect those paths in files_; Finish then
 * compares them with the record of the previous build, deletes what is no longer listed and stores
 * the new record. Finish therefore has to come after the last Write.
 */
#include "output_folder.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "content_error.h"
#include "engine/assets/asset_path.h"
#include "sources.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRecordName = ".content-files";

// Compares sizes first, so most changed files need no reading. A missing or unreadable file counts
// as different, which leads to a write.
bool SameBytes(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) != bytes.size() || ec) return false;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream existing;
    existing << in.rdbuf();
    return in.good() || in.eof() ? existing.str() == bytes : false;
}

// The temporary file lies beside its target, so the rename stays within one file system and
// replaces the old file in one step.
void WriteAtomically(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) throw ContentError(path.parent_path().string() + ": cannot create the folder: " + ec.message());
    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw ContentError(temporary.string() + ": cannot write the file");
    }
    fs::rename(temporary, path, ec);
    if (ec) throw ContentError(path.string() + ": cannot write the file: " + ec.message());
}

}  // namespace

OutputFolder::OutputFolder(fs::path folder) : folder_(std::move(folder)) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec || !fs::is_directory(folder_, ec))
        throw ContentError(folder_.string() + ": cannot create the data folder");
}

void OutputFolder::Write(const std::string& relative, const std::string& bytes) {
    // Must happen before the early return: an unchanged file that was not listed would be deleted
    // as stale by Finish.
    files_.insert(relative);
    const fs::path path = folder_ / relative;
    if (SameBytes(path, bytes)) return;
    WriteAtomically(path, bytes);
    ++written_;
}

// Collects all paths before the first write, so writing cannot disturb the iteration. Subfolders
// are kept: a/b.png in the source becomes relative/a/b.png. The dot test looks at the file's own
// name only.
void OutputFolder::CopyFolder(const fs::path& source, const std::string& relative) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(source))
        if (entry.is_regular_file() && !entry.path().filename().string().starts_with('.'))
            files.push_back(entry.path());
    for (const fs::path& file : files)
        Write(relative + "/" + fs::relative(file, source).generic_string(), ReadFileBytes(file));
}

void OutputFolder::Finish() {
    const fs::path record = folder_ / kRecordName;
    std::error_code ec;
    if (fs::is_regular_file(record, ec)) {
        std::istringstream previous(ReadFileBytes(record));
        for (std::string line; std::getline(previous, line);) {
            // Only paths this class could have written are removed, whatever the record says.
            if (files_.count(line) || !engine::asset_path::IsSafeRelativePath(line)) continue;
            // A listed file that is already gone returns false and is not counted.
            if (fs::remove(folder_ / line, ec)) ++removed_;
            // Folders the stale file leaves empty go too, never the data folder itself.
            for (fs::path dir = fs::path(line).parent_path(); !dir.empty(); dir = dir.parent_path()) {
                // For a/b/c.png this tries a/b, then a, and stops at the first folder that still
                // holds something.
                if (!fs::is_empty(folder_ / dir, ec) || ec) break;
                fs::remove(folder_ / dir, ec);
            }
        }
    }
    std::string list;
    // The set is sorted, so the same files give the same record whatever order they were written
    // in.
    for (const std::string& file : files_) list += file + "\n";
    // Bypasses Write so that the record is neither listed in itself nor counted as a written file.
    if (!SameBytes(record, list)) WriteAtomically(record, list);
}
