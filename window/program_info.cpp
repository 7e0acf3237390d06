/*
 * Builds a program's icon and its version texts from the caller's version and the project's
 * constants; VersionText without an argument gives the project's own version.
 */
#include "window/program_info.h"

#include "core/project_info.h"

namespace tama::window {

QIcon ProgramIcon(const QString& name) {
    // "tamaedit" becomes ":/tama/icons/tamaedit.svg", a path in the built-in resources, and Qt
    // needs its SVG support to draw it.
    return QIcon(QStringLiteral(":/tama/icons/%1.svg").arg(name));
}

QString VersionStatement(const QString& program, const ProgramVersion& version) {
    return program + u' ' + VersionText(version) + u'\n' + QString::fromUtf8(kProjectName) + u' ' +
           VersionText() + u'\n' + QString::fromUtf8(kCopyright) + QStringLiteral("\nLicence: ") +
           QString::fromUtf8(kLicenceShortName);
}

QString AboutText(const QString& program, const ProgramVersion& version) {
    const QString project = QString::fromUtf8(kProjectName);
    return program + QStringLiteral(" バージョン ") + VersionText(version) + u'\n' + project +
           QStringLiteral(" バージョン ") + VersionText() + u'\n' + QStringLiteral("© ") +
           QString::fromUtf8(kCopyrightYear) + u' ' + project + QStringLiteral(" の作者") +
           QStringLiteral("\nライセンス：") + QString::fromUtf8(kLicenceShortName) +
           QStringLiteral(" ライセンス");
}

}  // namespace tama::window
