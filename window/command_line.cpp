/*
 * Answers what a window program can settle on the terminal before a QApplication exists. The
 * argument list is parsed once into a StartUp, which either carries an exit code, its text already
 * printed, or the file names and the platform flag for the window to come. A caller has to look at
 * exitCode first, since the early returns leave the other fields at their defaults. The display
 * check then relies on the platform flag from that same StartUp, so it comes after the parsing.
 */
#include "window/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>

namespace tama::window {

namespace {

// Adds a newline only where the text lacks one, so the help text, which ends in its own, gets no
// blank line after it.
void Print(std::FILE* to, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), to);
    if (!text.endsWith(u'\n')) std::fputc('\n', to);
    std::fflush(to);
}

// A variable that is present but empty counts as not set, so DISPLAY="" alone does not pass for a
// display.
bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

// Keeps argv's order and the program name at index 0, so an index into this list, such as
// fileArgument, is also valid for argv.
QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

StartUp ReadCommandLine(const QStringList& arguments, const ProgramUsage& usage) {
    QCommandLineParser parser;
    // Qt's options are written with one dash ("-platform offscreen"), as QApplication reads them.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(usage.description);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and licence and exit."));
    parser.addOption(help);
    parser.addOption(version);
    // Each of these is declared with a value so that the parser takes the next argument along with
    // it; otherwise the "offscreen" of "-platform offscreen" would be read as a file name.
    for (const char* name : {"platform", "display", "style", "stylesheet", "qwindowgeometry",
                             "qwindowtitle", "qwindowicon", "platformtheme", "plugin"}) {
        QCommandLineOption qtOption(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qtOption);
    }
    // These take no value, so an argument after "-sync" is still read as a file name.
    for (const char* name : {"reverse", "nograb", "dograb", "sync"}) {
        QCommandLineOption qtFlag{QString::fromLatin1(name)};
        qtFlag.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qtFlag);
    }
    if (!usage.fileSyntax.isEmpty())
        parser.addPositionalArgument(QStringLiteral("file"), usage.fileHelp, usage.fileSyntax);

    StartUp start;
    // parse() reports an error back, where process() would end the program itself. An error is
    // handled before help, so an unknown option next to --help still gives exit code 1.
    if (!parser.parse(arguments)) {
        Print(stderr, usage.name + QStringLiteral(": ") + parser.errorText() +
                          QStringLiteral(" (try --help)"));
        start.exitCode = 1;
        return start;
    }
    if (parser.isSet(help)) {
        QString text = QStringLiteral("Usage: ") + usage.name + QStringLiteral(" [options]");
        if (!usage.fileSyntax.isEmpty()) text += u' ' + usage.fileSyntax;
        text += QStringLiteral("\n") + usage.description + QStringLiteral("\n\nOptions:\n") +
                QStringLiteral("  -h, --help     Show this help and exit.\n") +
                QStringLiteral("  -v, --version  Show the version and licence and exit.\n");
        if (!usage.fileSyntax.isEmpty())
            text += QStringLiteral(
                        "  --             Take what follows as a file name, even when "
                        "it begins with '-'.\n\nArguments:\n  ") +
                    usage.fileSyntax + QStringLiteral("  ") + usage.fileHelp + u'\n';
        text += QStringLiteral("\nQt's own options, such as -platform NAME, are passed to Qt.\n");
        Print(stdout, text);
        start.exitCode = 0;
        return start;
    }
    if (parser.isSet(version)) {
        Print(stdout, usage.version);
        start.exitCode = 0;
        return start;
    }
    start.files = parser.positionalArguments();
    if (!start.files.isEmpty()) {
        // After "--" the first argument is the name; before it, the first that is no option.
        const qsizetype dashes = arguments.indexOf(QStringLiteral("--"), 1);
        // Starts at 1 to pass over the program name. For "tamaedit -platform offscreen a.dic" the
        // match is at 3; for "tamaedit -- -x.dic", dashes is 1 and the match is at 2, where the
        // leading '-' no longer matters.
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            const bool afterDashes = dashes > 0 && i > dashes;
            const bool beforeDashes = dashes < 0 || i < dashes;
            if (arguments[i] == start.files.front() &&
                (afterDashes || (beforeDashes && !arguments[i].startsWith(u'-')))) {
                start.fileArgument = static_cast<int>(i);
                break;
            }
        }
    }
    start.platformNamed = parser.isSet(QStringLiteral("platform"));
    return start;
}

// Any one of the four is enough. Only their presence is checked; no connection is tried, so Qt can
// still fail to open the display named.
bool HaveDisplay(const QString& program, const StartUp& start) {
    if (start.platformNamed || Set("QT_QPA_PLATFORM") || Set("DISPLAY") || Set("WAYLAND_DISPLAY"))
        return true;
    Print(stderr, program + QStringLiteral(": no display to open a window on (neither DISPLAY "
                                           "nor WAYLAND_DISPLAY is set); see --help"));
    return false;
}

}  // namespace tama::window
