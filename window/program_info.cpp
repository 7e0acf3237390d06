#include "window/program_info.h"

namespace tama::window {

QIcon ProgramIcon(const QString& name) {
    return QIcon(QStringLiteral(":/tama/icons/%1.svg").arg(name));
}

QString VersionStatement(const QString& program, const ProgramVersion& version) {
    return program + u' ' + VersionText(version) + QStringLiteral("\nTAMA dictionary tools ") +
           VersionText() +
           QStringLiteral(
               "\nCopyright (c) 2026 the TAMA dictionary tools authors"
               "\nLicence: MIT");
}

}  // namespace tama::window
