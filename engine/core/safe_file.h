#pragma once

#include <string>

namespace engine {

// Opens a file of the save folder the safe way: never through a symbolic link (O_NOFOLLOW), never
// blocking (a FIFO in the file's place would stop the game before its first frame), and only a regular
// file. `flags` are open(2) flags (O_CREAT needs `mode`). The descriptor (close-on-exec, blocking again),
// or -1 with the reason in *error.
int OpenRegularFile(const std::string& path, int flags, int mode = 0644, std::string* error = nullptr);

// Holds an exclusive advisory lock (flock) on a file in a folder for as long as it lives, so that one
// game runs per save folder.
class FolderLock {
  public:
    enum class Result { Locked, HeldByAnother, Unavailable };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock on `fileName` in `folder`. Unavailable (with the reason in *error) when the lock file
    // cannot be made, as in a read-only folder, where nothing can be written anyway.
    Result Acquire(const std::string& folder, const std::string& fileName, std::string* error = nullptr);
    void Release();
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace engine
