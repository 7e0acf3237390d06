#pragma once

// File names cross between Qt's text and the system's bytes here, in the local 8-bit encoding
// Qt uses for file names, so a name that is not valid UTF-8 still opens the same file.

#include <QString>
#include <filesystem>
#include <string>

namespace tama::window {

std::filesystem::path PathOf(const QString& name);
QString NameOf(const std::filesystem::path& path);
QString NameOf(const std::string& name);

}  // namespace tama::window
