#include <QApplication>
#include <QFileInfo>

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
    // A file named on the command line opens as Open would open it, so a file manager or a
    // desktop entry can hand a dictionary to the editor.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        const QFileInfo file(arguments.at(1));
        window.LoadDictionary(file.absoluteFilePath(), file.fileName());
    }
    return QApplication::exec();
}
