#include <QApplication>

#include "converter/window/form1.h"
#include "window/dialogs.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Ties the window to its desktop entry, so the desktop shows the entry's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tamaconv"));
    QApplication::setApplicationName(QStringLiteral("tamaconv"));
    tama::window::SetProgramTitle(QStringLiteral("TAMA辞書コンバーター"));

    tama::window::QtDialogs dialogs;
    tama::Form1 form(dialogs);
    form.show();
    return app.exec();
}
