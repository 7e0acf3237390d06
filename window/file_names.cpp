/*
 * Converts file names between QString and the system's bytes through QFile's encoding functions,
 * and can turn typed \xHH escapes back into bytes.
 */
#include "window/file_names.h"

#include <QFile>
#include <cctype>
#include <system_error>

namespace tama::window {

std::filesystem::path PathOf(const QString& name) {
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

std::filesystem::path ExistingPathOf(const QString& name) {
    std::filesystem::path path = PathOf(name);
    std::error_code error;
    // A literal match wins, so a file whose name really contains "\x" stays reachable.
    if (std::filesystem::exists(path, error) || !name.contains(QStringLiteral("\\x"))) return path;
    const std::string given = path.string();
    std::string bytes;
    for (std::size_t i = 0; i < given.size(); ++i) {
        // The bound guarantees two characters after the x. "a\x82b" becomes a, the byte 0x82 and
        // b; an incomplete escape is copied unchanged.
        if (given[i] == '\\' && i + 3 < given.size() && given[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(given[i + 2])) != 0 &&
            std::isxdigit(static_cast<unsigned char>(given[i + 3])) != 0) {
            bytes.push_back(static_cast<char>(std::stoi(given.substr(i + 2, 2), nullptr, 16)));
            i += 3;
        } else {
            bytes.push_back(given[i]);
        }
    }
    std::filesystem::path decoded(bytes);
    // When neither name exists, the name as typed is returned.
    return std::filesystem::exists(decoded, error) ? decoded : path;
}

QString NameOf(const std::string& name) {
    return QFile::decodeName(QByteArray::fromStdString(name));
}

QString NameOf(const std::filesystem::path& path) { return NameOf(path.string()); }

}  // namespace tama::window
