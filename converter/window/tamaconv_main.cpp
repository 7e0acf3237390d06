#include <QApplication>
#include <cstdio>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <cstring>
#include <filesystem>

#include "converter/window/form1.h"
#include "converter/window/working_folder.h"
#include "core/message_text.h"
#include "core/unicode_text.h"
#include "window/command_line.h"
#include "window/dialogs.h"
#include "window/program_info.h"
#include "window/stop_signals.h"
#include "window/translations.h"

int main(int argc, char** argv) {
    namespace window = tama::window;
#ifdef __linux__
    // No large pages for the conversion's tables: on a virtual machine that hands freed memory
    // back to its host, a large page is as a rule made of such memory, and clearing it cost
    // the window's run half as much again as the whole conversion (some 20 ms); small pages
    // come from memory in use.
    ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
#endif
    const QString name = QStringLiteral("tamaconv");
    // Answered before Qt opens a display, so --help works on a terminal without one.
    const window::StartUp start = window::ReadCommandLine(
        window::ArgumentsOf(argc, argv),
        {name,
         QStringLiteral("Converts text dictionaries into a TAMA input method dictionary "
                        "(TAMA.DIC) in a window."),
         window::VersionStatement(name, window::Version()), QStringLiteral("[DIR]"),
         QStringLiteral("The folder to work in, as if started there: its *.u files are "
                        "offered and TAMA.DIC is written there.")});
    if (start.exitCode) return *start.exitCode;
    if (start.files.size() > 1) {
        std::fputs("tamaconv: give one folder only (try --help)\n", stderr);
        return 1;
    }
    // The folder's own bytes, as a name need not be valid in the local encoding.
    if (start.fileArgument > 0) {
        const char* folder = argv[start.fileArgument];
        const std::string shown = tama::ToUtf8(tama::MessageFileName(folder));
        const tama::WorkingFolderChange entered = tama::EnterWorkingFolder(folder);
        switch (entered.status) {
            case tama::WorkingFolderChange::Status::Entered:
                break;
            case tama::WorkingFolderChange::Status::NotAFolder:
                std::fprintf(stderr,
                             "tamaconv: cannot work in %s: it is not a folder (give the folder "
                             "that holds the text dictionaries, and choose them in the window)\n",
                             shown.c_str());
                return 1;
            case tama::WorkingFolderChange::Status::Failed:
                std::fprintf(stderr, "tamaconv: cannot work in %s: %s\n", shown.c_str(),
                             std::strerror(entered.errorNumber));
                return 1;
        }
    }
    if (!window::HaveDisplay(name, start)) return 1;

    QApplication app(argc, argv);
    window::InstallQtTranslations();
    // Ties the window to its desktop entry, so the desktop shows the entry's name and icon.
    QGuiApplication::setDesktopFileName(name);
    QApplication::setApplicationName(name);
    window::SetProgramTitle(QStringLiteral("TAMA辞書コンバーター"));

    window::QtDialogs dialogs;
    tama::Form1 form(dialogs);
    form.show();
    // Ctrl+C, kill and a closed terminal stop a running conversion as the close box does, so
    // the old dictionary is kept whole and no temporary file is left behind.
    window::CloseOnStopSignals(form);
    return app.exec();
}
