#include <QApplication>

#include "converter/window/form1.h"
#include "window/command_line.h"
#include "window/dialogs.h"
#include "window/program_info.h"
#include "window/stop_signals.h"
#include "window/translations.h"

int main(int argc, char** argv) {
    namespace window = tama::window;
    const QString name = QStringLiteral("tamaconv");
    // Answered before Qt opens a display, so --help works on a terminal without one.
    const window::StartUp start = window::ReadCommandLine(
        window::ArgumentsOf(argc, argv),
        {name,
         QStringLiteral("Converts text dictionaries into a TAMA input method dictionary "
                        "(TAMA.DIC) in a window."),
         window::VersionStatement(name, window::Version()), QString(), QString()});
    if (start.exitCode) return *start.exitCode;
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
