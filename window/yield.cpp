/*
 * Runs the event loop inside long commands, paced by a Yield or just once.
 */
#include "window/yield.h"

#include <QCoreApplication>
#include <stdexcept>

namespace tama::window {

Yield::Yield(YieldPacing pacing, YieldInput input)
    : interval_(pacing.interval.count()),
      callMask_(pacing.callsPerClockCheck - 1),
      flags_(input == YieldInput::HoldBack ? QEventLoop::ExcludeUserInputEvents
                                           : QEventLoop::AllEvents) {
    // 64 & 63 is 0, while 48 & 47 leaves 32; zero would pass the mask test, so it is checked
    // separately.
    if (pacing.callsPerClockCheck == 0 || (pacing.callsPerClockCheck & callMask_) != 0) {
        throw std::invalid_argument("callsPerClockCheck must be a power of two");
    }
    timer_.start();
}

void Yield::Process() {
    QCoreApplication::processEvents(flags_);
    // Restarted last, so time spent handling events does not count towards the next interval.
    timer_.restart();
}

}  // namespace tama::window

namespace tama::window {

void YieldOnce() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace tama::window
