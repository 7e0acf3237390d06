#pragma once

// Letting the window breathe inside a long command. The engines yield after every line,
// record and byte; running the event loop that often would dominate the work, so a Yield
// processes events only when some milliseconds have passed since it last did, and reads the
// clock only every few calls. A repaint or a Cancel click is still seen within a frame.

#include <QElapsedTimer>
#include <QEventLoop>
#include <chrono>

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
    QElapsedTimer timer_;
    qint64 interval_;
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
