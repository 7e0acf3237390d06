/*
 * Sends system calls through a table pointer that starts at the system's own functions. The loops
 * fetch the table for each call, so a replacement acts from the next one. ReplacedFileCalls
 * restores the table it found, so nested ones must end in reverse order.
 */
#include "core/file_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tama {

namespace {

// ::open is variadic and cannot fill a pointer with three fixed parameters.
int OpenFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int StatFile(const char* path, struct stat* info) { return ::stat(path, info); }
int StatOpenFile(int fd, struct stat* info) { return ::fstat(fd, info); }

// Filled by position: swapping two entries of one type, such as fsync and close, would still
// compile.
const FileCalls kSystemCalls = {
    OpenFile, ::mkostemp, ::write,  ::pwrite,     ::pread,           ::fchmod,
    ::fsync,  ::close,    ::linkat, ::rename,     ::posix_fallocate, ::ftruncate,
    ::flock,  ::unlink,   StatFile, StatOpenFile, ::umask,
};

const FileCalls* current = &kSystemCalls;

}  // namespace

const FileCalls& SystemFileCalls() { return kSystemCalls; }

const FileCalls& CurrentFileCalls() { return *current; }

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = CurrentFileCalls().write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAllAt(int fd, const std::uint8_t* data, std::size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = CurrentFileCalls().pwrite(fd, data, size, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // With 4 of 10 bytes written at offset 100, 6 follow at 104.
        data += n;
        size -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

int FsyncRetryingInterrupts(int fd) {
    int r = 0;
    do {
        r = CurrentFileCalls().fsync(fd);
    } while (r != 0 && errno == EINTR);
    return r;
}

// Only the address is kept, so calls must outlive this object.
ReplacedFileCalls::ReplacedFileCalls(const FileCalls& calls) : previous_(current) {
    current = &calls;
}

ReplacedFileCalls::~ReplacedFileCalls() { current = previous_; }

}  // namespace tama
