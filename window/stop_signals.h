#pragma once

// A stop asked for from outside the window (Ctrl+C in the terminal that started it, `kill`,
// the terminal closing) ends a Qt program at once by default, and with it whatever the user
// had not saved. These signals become a close of the window instead, so the window asks about
// unsaved changes and defers to a running command exactly as its close box does.

class QWidget;

namespace tama::window {

// Turns SIGINT, SIGTERM and SIGHUP into `window.close()`, delivered from the event loop (a
// signal handler may do next to nothing, so it only writes a byte to a pipe). Call once,
// after the QApplication exists; the window must live until the event loop ends. Returns
// false, leaving the signals as they were, when the pipe cannot be made.
bool CloseOnStopSignals(QWidget& window);

}  // namespace tama::window
