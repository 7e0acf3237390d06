#include "window/version.h"

namespace tama::window {

ProgramVersion Version() {
    return ProgramVersion{TAMA_VERSION_MAJOR, TAMA_VERSION_MINOR, TAMA_VERSION_PATCH};
}

QString VersionText() {
    const ProgramVersion version = Version();
    return QString::number(version.majorNumber) + u'.' + QString::number(version.minorNumber) +
           u'.' + QString::number(version.revision);
}

}  // namespace tama::window
