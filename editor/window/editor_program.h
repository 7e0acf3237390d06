#pragma once

// tamaedit's whole run, from its command line to the end of its event loop, so that a test
// program can run the same start-up with boxes of its own.

#include <functional>
#include <memory>

#include "window/dialogs.h"

namespace tama::editor {

// Reads the command line, makes the application and the window, opens the file named there
// and runs the event loop; the program's exit status. makeDialogs gives the boxes the window
// shows, once the application exists.
int RunEditorProgram(int argc, char* argv[],
                     const std::function<std::unique_ptr<window::Dialogs>()>& makeDialogs);

}  // namespace tama::editor
