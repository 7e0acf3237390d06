#pragma once

// A test's hand on the writer's flushes: while a SlowFlush lives, the core's writer flushes
// each regular file by first calling the hook, on the thread that flushes, which may take its
// time (slow media) or fail the flush. Not for use while another thread writes a file.

#include <atomic>
#include <functional>

#include "core/file_calls.h"

namespace tama::testing {

class SlowFlush {
  public:
    // hook returns 0 to go on with the system's flush, or the errno to fail it with.
    explicit SlowFlush(std::function<int()> hook);
    ~SlowFlush();
    SlowFlush(const SlowFlush&) = delete;
    SlowFlush& operator=(const SlowFlush&) = delete;

    // The flushes of regular files since it was made: one for each file written.
    int regularFiles() const { return regularFiles_.load(); }

  private:
    static int Fsync(int fd);

    std::function<int()> hook_;
    std::atomic<int> regularFiles_{0};
    FileCalls calls_;
    ReplacedFileCalls replaced_;
};

}  // namespace tama::testing
