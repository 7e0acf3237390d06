#include "window/version.h"

namespace tama::window {

ProgramVersion Version() {
    return ProgramVersion{TAMA_VERSION_MAJOR, TAMA_VERSION_MINOR, TAMA_VERSION_PATCH};
}

QString VersionText() { return VersionText(Version()); }

QString VersionText(const ProgramVersion& version) {
    return QString::number(version.majorNumber) + u'.' + QString::number(version.minorNumber) +
           u'.' + QString::number(version.revision);
}

}  // namespace tama::window
