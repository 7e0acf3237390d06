#include "editor/window/editor_program.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>
#include <filesystem>
#include <optional>

#include "editor/window/frm_main.h"
#include "window/command_line.h"
#include "window/program_info.h"
#include "window/stop_signals.h"
#include "window/translations.h"

namespace tama::editor {

int RunEditorProgram(int argc, char* argv[],
                     const std::function<std::unique_ptr<window::Dialogs>()>& makeDialogs) {
    const QString name = QStringLiteral("tamaedit");
    // Answered before Qt opens a display, so --help works on a terminal without one.
    const window::StartUp start = window::ReadCommandLine(
        window::ArgumentsOf(argc, argv),
        {name, QStringLiteral("Edits a TAMA input method dictionary (TAMA.DIC) in a window."),
         window::VersionStatement(name, kEditorVersion), QStringLiteral("[FILE.DIC]"),
         QStringLiteral("The dictionary to open, as File > Open would; further names are "
                        "ignored.")});
    if (start.exitCode) return *start.exitCode;
    if (!window::HaveDisplay(name, start)) return 1;
    // Taken before QApplication removes its own options from argv and moves the rest.
    const std::optional<std::filesystem::path> file =
        start.fileArgument > 0 ? std::optional(std::filesystem::path(argv[start.fileArgument]))
                               : std::nullopt;

    QApplication app(argc, argv);
    window::InstallQtTranslations();
    // Ties the window to its desktop entry, so the desktop shows the entry's name and icon.
    QGuiApplication::setDesktopFileName(name);
    window::SetProgramTitle(QStringLiteral("TAMA辞書エディタ"));
    const std::unique_ptr<window::Dialogs> dialogs = makeDialogs();
    frmMain form(*dialogs);
    form.show();
    // Ctrl+C, kill and a closed terminal ask about unsaved changes as the close box does.
    window::CloseOnStopSignals(form);
    // A session that ends asks about unsaved changes as a close does, where it lets us ask.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form](QSessionManager& manager) {
                         if (manager.allowsInteraction()) {
                             if (!form.QueryClose()) manager.cancel();
                             manager.release();
                         }
                     });
    // A file named on the command line opens as Open would open it, so a file manager or a
    // desktop entry can hand a dictionary to the editor. The name is taken as the system's
    // bytes, so one that is not UTF-8 opens too. It opens once the event loop runs: a close
    // asked for while its box shows (a stop signal) then ends the loop, and so the program,
    // once the box is answered, where before the loop it would only have hidden the window.
    if (file) QTimer::singleShot(0, &form, [&form, &file] { form.OpenFile(*file); });
    return QApplication::exec();
}

}  // namespace tama::editor
