#include <QApplication>
#include <QSessionManager>
#include <filesystem>
#include <system_error>

#include "editor/window/frm_main.h"
#include "window/dialogs.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Ties the window to its desktop entry, so the desktop shows the entry's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tamaedit"));
    tama::window::SetProgramTitle(QStringLiteral("TAMA辞書エディタ"));
    tama::window::QtDialogs dialogs;
    tama::editor::frmMain window(dialogs);
    window.show();
    // A session that ends asks about unsaved changes as a close does, where it lets us ask.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager& manager) {
                         if (manager.allowsInteraction()) {
                             if (!window.QueryClose()) manager.cancel();
                             manager.release();
                         }
                     });
    // A file named on the command line opens as Open would open it, so a file manager or a
    // desktop entry can hand a dictionary to the editor.
    // The name is taken as the system's bytes, so one that is not UTF-8 opens too.
    if (argc > 1) {
        std::error_code error;
        std::filesystem::path path = std::filesystem::absolute(argv[1], error);
        if (error) path = argv[1];
        window.LoadDictionary(path);
    }
    return QApplication::exec();
}
