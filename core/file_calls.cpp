#include "core/file_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tama {

namespace {

int OpenFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int StatFile(const char* path, struct stat* info) { return ::stat(path, info); }
int StatOpenFile(int fd, struct stat* info) { return ::fstat(fd, info); }

const FileCalls kSystemCalls = {
    OpenFile, ::mkostemp, ::write,  ::pwrite,     ::pread,           ::fchmod,
    ::fsync,  ::close,    ::linkat, ::rename,     ::posix_fallocate, ::ftruncate,
    ::flock,  ::unlink,   StatFile, StatOpenFile, ::umask,
};

const FileCalls* current = &kSystemCalls;

}  // namespace

const FileCalls& SystemFileCalls() { return kSystemCalls; }

const FileCalls& CurrentFileCalls() { return *current; }

ReplacedFileCalls::ReplacedFileCalls(const FileCalls& calls) : previous_(current) {
    current = &calls;
}

ReplacedFileCalls::~ReplacedFileCalls() { current = previous_; }

}  // namespace tama
