/*
 * Sends the core's fsync calls through a static function, which finds the test's hook by one
 * process-wide pointer that the constructor claims and the destructor clears.
 */
#include "testing/slow_flush.h"

#include <sys/stat.h>

#include <cerrno>
#include <stdexcept>

namespace tama::testing {
namespace {

std::atomic<SlowFlush*> current{nullptr};

FileCalls WithFsync(int (*fsync)(int)) {
    FileCalls calls = SystemFileCalls();
    calls.fsync = fsync;
    return calls;
}

}  // namespace

SlowFlush::SlowFlush(std::function<int()> hook)
    : hook_(std::move(hook)), calls_(WithFsync(&SlowFlush::Fsync)), replaced_(calls_) {
    SlowFlush* none = nullptr;
    // A throw here skips the destructor, so the SlowFlush already alive keeps its claim.
    if (!current.compare_exchange_strong(none, this))
        throw std::logic_error("one SlowFlush at a time");
}

SlowFlush::~SlowFlush() { current.store(nullptr); }

int SlowFlush::Fsync(int fd) {
    SlowFlush* slow = current.load();
    struct stat info {};
    if (slow != nullptr && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        ++slow->regularFiles_;
        if (const int error = slow->hook_()) {
            // Fails the way fsync does, and the system's flush is not run.
            errno = error;
            return -1;
        }
    }
    return SystemFileCalls().fsync(fd);
}

}  // namespace tama::testing
