/*
 * Opens files by checking the descriptor rather than the path, and builds a folder lock on top of
 * that. A lock attempt goes through OpenRegularFile, then flock; the descriptor is stored only
 * once both succeed, so a nonnegative fd_ means the lock is held.
 */
#include "engine/core/safe_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

int OpenRegularFile(const std::string& path, int flags, int mode, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return -1;
    };
    const int fd =
        ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) {
        if (errno == ELOOP) return fail("it is a symbolic link");
        return fail(std::strerror(errno));
    }
    struct stat info {};
    // Checks the descriptor already open, so a path swapped after the open cannot change which
    // file is judged.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail("it is not a regular file");
    }
    // Only the open had to be non-blocking; reads and writes of a regular file never are anyway.
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

FolderLock::~FolderLock() {
    Release();
}

FolderLock::Result FolderLock::Acquire(const std::string& folder, const std::string& fileName,
                                       std::string* error) {
    // Drops a lock already held, so a failed attempt leaves this object holding none.
    Release();
    const int fd = OpenRegularFile(folder + "/" + fileName, O_RDWR | O_CREAT, 0644, error);
    if (fd < 0) return Result::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may overwrite errno.
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK) return Result::HeldByAnother;
        if (error) *error = std::strerror(why);
        return Result::Unavailable;
    }
    fd_ = fd;
    return Result::Locked;
}

void FolderLock::Release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    // Makes a repeated Release, such as the destructor's, do nothing.
    fd_ = -1;
}

}  // namespace engine
