#pragma once

// A command that yields runs the event loop inside itself. BusyGuard marks the window busy for
// the command's length, so that a close asked for meanwhile waits until the command is done
// instead of destroying what it works on.

namespace tama::window {

class BusyState {
  public:
    bool Busy() const { return depth_ > 0; }

    // For a window's close handler: while busy, remembers the close and says to ignore it.
    bool DeferClose() {
        if (!Busy()) return false;
        closePending_ = true;
        return true;
    }
    // Whether a close was asked for while the command runs: a wait with no end of its own
    // (another program's lock) gives up then.
    bool ClosePending() const { return closePending_; }
    // After the command: whether a close was asked for while it ran (and forgets it).
    bool TakePendingClose() {
        const bool pending = closePending_ && !Busy();
        if (pending) closePending_ = false;
        return pending;
    }

  private:
    friend class BusyGuard;
    int depth_ = 0;
    bool closePending_ = false;
};

class BusyGuard {
  public:
    explicit BusyGuard(BusyState& state) : state_(state) { ++state_.depth_; }
    ~BusyGuard() { --state_.depth_; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

  private:
    BusyState& state_;
};

}  // namespace tama::window
