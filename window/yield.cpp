#include "window/yield.h"

#include <QCoreApplication>
#include <stdexcept>

namespace tama::window {

Yield::Yield(YieldPacing pacing, YieldInput input)
    : interval_(pacing.interval.count()),
      callMask_(pacing.callsPerClockCheck - 1),
      flags_(input == YieldInput::HoldBack ? QEventLoop::ExcludeUserInputEvents
                                           : QEventLoop::AllEvents) {
    if (pacing.callsPerClockCheck == 0 || (pacing.callsPerClockCheck & callMask_) != 0) {
        throw std::invalid_argument("callsPerClockCheck must be a power of two");
    }
    Restart();
}

void Yield::Process() {
    QCoreApplication::processEvents(flags_);
    Restart();
}

void Yield::Restart() {
    // The coarse clock's resolution, or none where it has none.
    static const qint64 resolution = [] {
#if defined(CLOCK_MONOTONIC_COARSE)
        timespec time{};
        if (clock_getres(CLOCK_MONOTONIC_COARSE, &time) == 0)
            return static_cast<qint64>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
#endif
        return qint64{-1};
    }();
    // Read before the exact start, so that it is not past it: until the coarse clock has gone
    // the interval less its resolution beyond it, the exact clock cannot have gone the interval.
    const qint64 coarse = CoarseNanoseconds();
    timer_.start();
    coarseDue_ = resolution < 0 || coarse == std::numeric_limits<qint64>::max()
                     ? 0
                     : coarse + interval_ * 1'000'000 - resolution;
}

}  // namespace tama::window

namespace tama::window {

void YieldOnce() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace tama::window
