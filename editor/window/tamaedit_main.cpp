#include <memory>

#include "editor/window/editor_program.h"
#include "window/dialogs.h"

int main(int argc, char* argv[]) {
    return tama::editor::RunEditorProgram(
        argc, argv, [] { return std::make_unique<tama::window::QtDialogs>(); });
}
