#pragma once

// Letting the window breathe inside a long command. The engines yield after every line,
// record and byte; running the event loop that often would dominate the work, so a Yield
// processes events only when some milliseconds have passed since it last did, and reads the
// clock only every few calls. A repaint or a Cancel click is still seen within a frame.

#include <QElapsedTimer>
#include <QEventLoop>
#include <chrono>
#include <ctime>
#include <limits>

namespace tama::window {

struct YieldPacing {
    std::chrono::milliseconds interval{15};
    // Calls between two looks at the clock; a power of two.
    unsigned callsPerClockCheck = 64;
};

// For the yields after progress texts: a command shows at most a few thousand, so the clock
// is read at each.
inline constexpr YieldPacing kProgressTextPacing{std::chrono::milliseconds(15), 1};

// What a yield lets through: every event (a run waits for its Cancel click), or everything
// but the user's input, which then waits until the command has returned to the event loop.
enum class YieldInput { Process, HoldBack };

class Yield {
  public:
    explicit Yield(YieldPacing pacing = {}, YieldInput input = YieldInput::Process);

    // Counts one call; true when it is time to process events. The caller may then bring
    // what the window shows up to date before calling Process.
    bool Due() {
        if ((++calls_ & callMask_) != 0) return false;
        // A caller that looks at every call (a check that asks after each reading, tens of
        // thousands of times a second) would spend more on the exact clock than on its work:
        // the coarse one, a tenth of the cost, rules out most of the interval.
        if (CoarseNanoseconds() < coarseDue_) return false;
        return timer_.elapsed() >= interval_;
    }

    // Whether the interval has passed, by the clock alone: for calls that come seldom (a written
    // piece, a wait for the disk), which the count would keep from processing for too long.
    bool DueByClock() const { return timer_.elapsed() >= interval_; }

    // Processes the pending events now (repaints, clicks) and restarts the interval.
    void Process();

    void operator()() {
        if (Due()) Process();
    }

  private:
    // The monotonic clock as of the kernel's last tick: never ahead of the exact clock, and
    // behind it by less than its resolution. The largest time where it cannot be read, so that
    // the exact clock alone decides.
    static qint64 CoarseNanoseconds() {
#if defined(CLOCK_MONOTONIC_COARSE)
        timespec time{};
        if (clock_gettime(CLOCK_MONOTONIC_COARSE, &time) == 0)
            return static_cast<qint64>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
#endif
        return std::numeric_limits<qint64>::max();
    }
    void Restart();

    QElapsedTimer timer_;
    qint64 interval_;
    // A coarse time before which the interval cannot have passed.
    qint64 coarseDue_ = 0;
    unsigned callMask_;
    unsigned calls_ = 0;
    QEventLoop::ProcessEventsFlags flags_;
};

}  // namespace tama::window

namespace tama::window {

// One yield after a status text: processes the events waiting now, so the text is painted.
// User input waits until the running command has returned to the event loop, so it cannot
// reach what the command is working on; nothing typed or clicked is lost.
void YieldOnce();

}  // namespace tama::window
