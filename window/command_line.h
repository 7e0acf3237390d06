#pragma once

// The start of a window program before it has a window: --help and --version answered on the
// terminal, and a clear line instead of Qt's abort when there is no display to open.

#include <QString>
#include <QStringList>
#include <optional>

namespace tama::window {

struct ProgramUsage {
    QString name;         // as typed: "tamaedit"
    QString description;  // a line for --help
    QString version;      // the --version text, lines separated by '\n'
    QString fileSyntax;   // "[FILE.DIC]" for a program that opens a named file; empty for none
    QString fileHelp;     // what that file is, for --help
};

struct StartUp {
    // Set when the program is done before its window: printed already, exit with this code.
    std::optional<int> exitCode;
    QStringList files;  // the names given, "--" letting a name begin with '-'
    // Where the first name stands in the arguments (0: none), so that its own bytes can be
    // taken from argv: a name need not be valid in the local encoding.
    int fileArgument = 0;
    bool platformNamed = false;  // -platform NAME: Qt is told where to show the window
};

// Reads the arguments as given to main, before any QApplication exists: prints the help or
// the version (exit 0) or a usage error (exit 1). Qt's own options (-platform, -display,
// -style, ...) pass through to QApplication.
StartUp ReadCommandLine(const QStringList& arguments, const ProgramUsage& usage);
QStringList ArgumentsOf(int argc, char** argv);

// Whether Qt has a display to open: a platform named in QT_QPA_PLATFORM (offscreen for the
// tests), or an X or Wayland display. Says so in one line on stderr when not.
bool HaveDisplay(const QString& program, const StartUp& start);

}  // namespace tama::window
