#pragma once

// What each window says about its program: the icon the package installs, built into the
// program, and the version, project and licence for --version and the about box.

#include <QIcon>
#include <QString>

#include "window/version.h"

namespace tama::window {

// The program's own icon (name as installed: "tamaconv", "tamaedit").
QIcon ProgramIcon(const QString& name);

// Lines separated by '\n': the program and its version, the project and its version, the
// copyright and the licence.
QString VersionStatement(const QString& program, const ProgramVersion& version);

// The same for a window's about box, in Japanese: the names stay as they are, the version, the
// copyright and the licence are said in Japanese.
QString AboutText(const QString& program, const ProgramVersion& version);

}  // namespace tama::window
