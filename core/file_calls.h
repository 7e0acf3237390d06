#pragma once

// The system calls the core's file writer makes, gathered in one table so that a test can
// make any one of them fail (or write only part of its bytes) and see what the writer leaves.
// The programs always use the system's own calls.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace tama {

struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*mkostemp)(char* pattern, int flags);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    ssize_t (*pwrite)(int fd, const void* data, std::size_t size, off_t offset);
    ssize_t (*pread)(int fd, void* data, std::size_t size, off_t offset);
    int (*fchmod)(int fd, mode_t mode);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    int (*rename)(const char* from, const char* to);
    // As posix_fallocate: returns the error number instead of setting errno.
    int (*fallocate)(int fd, off_t offset, off_t length);
    int (*ftruncate)(int fd, off_t length);
    int (*flock)(int fd, int operation);
    int (*unlink)(const char* path);
    int (*stat)(const char* path, struct stat* info);
    int (*fstat)(int fd, struct stat* info);
    mode_t (*umask)(mode_t mask);
};

// The calls as the system makes them.
const FileCalls& SystemFileCalls();

// The table the writer uses now: the system's, unless a test has put another in its place.
const FileCalls& CurrentFileCalls();

// The writer's whole transfers over the current calls: each goes on after a short transfer and
// retries after EINTR, and returns false (or -1) with errno set by the call that failed.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size);
bool WriteAllAt(int fd, const std::uint8_t* data, std::size_t size, off_t at);
int FsyncRetryingInterrupts(int fd);

// For tests: calls is used instead of the system's while this object lives. Not for use while
// another thread writes a file.
class ReplacedFileCalls {
  public:
    explicit ReplacedFileCalls(const FileCalls& calls);
    ~ReplacedFileCalls();
    ReplacedFileCalls(const ReplacedFileCalls&) = delete;
    ReplacedFileCalls& operator=(const ReplacedFileCalls&) = delete;

  private:
    const FileCalls* previous_;
};

}  // namespace tama
