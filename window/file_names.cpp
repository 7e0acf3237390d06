#include "window/file_names.h"

#include <QFile>

namespace tama::window {

std::filesystem::path PathOf(const QString& name) {
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

QString NameOf(const std::string& name) {
    return QFile::decodeName(QByteArray::fromStdString(name));
}

QString NameOf(const std::filesystem::path& path) { return NameOf(path.string()); }

}  // namespace tama::window
