/*
 * Builds the version from the project's constants and formats versions as text.
 */
#include "window/version.h"

#include "core/project_info.h"

namespace tama::window {

ProgramVersion Version() { return ProgramVersion{kVersionMajor, kVersionMinor, kVersionPatch}; }

QString VersionText() { return VersionText(Version()); }

QString VersionText(const ProgramVersion& version) {
    // Numbers are not padded: 1, 10 and 0 give 1.10.0.
    return QString::number(version.majorNumber) + u'.' + QString::number(version.minorNumber) +
           u'.' + QString::number(version.revision);
}

}  // namespace tama::window
