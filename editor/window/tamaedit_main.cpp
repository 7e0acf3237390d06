#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "editor/window/editor_program.h"
#include "window/dialogs.h"

int main(int argc, char* argv[]) {
#if defined(__GLIBC__)
    // An import or an open frees tens of megabytes between its steps and takes as much again
    // in the next: kept in the heap rather than handed back to the system, they are reused
    // without a page fault for every 4 KB touched again (about a tenth of an import's time).
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
#endif
    return tama::editor::RunEditorProgram(
        argc, argv, [] { return std::make_unique<tama::window::QtDialogs>(); });
}
