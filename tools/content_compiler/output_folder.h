#pragma once

#include <filesystem>
#include <set>
#include <string>

// The data folder the compiler writes. Files are rewritten only when their bytes change, so a build that
// changes nothing touches nothing; files an earlier build wrote that this build no longer makes are
// removed (the list of written files is kept in the folder as ".content-files"). Nothing else in the
// folder is touched.
class OutputFolder {
  public:
    // Creates the folder; throws ContentError when it cannot.
    explicit OutputFolder(std::filesystem::path folder);

    // Writes one file (relative path, '/'-separated) atomically unless it already holds these bytes.
    void Write(const std::string& relative, const std::string& bytes);
    // Mirrors a source folder under `relative` (every regular file, '.'-files skipped).
    void CopyFolder(const std::filesystem::path& source, const std::string& relative);
    // Removes what the previous build wrote and this one did not, and records this build's files.
    void Finish();

    size_t WrittenCount() const { return written_; }
    size_t RemovedCount() const { return removed_; }
    const std::filesystem::path& Folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    std::set<std::string> files_;
    size_t written_ = 0;
    size_t removed_ = 0;
};
