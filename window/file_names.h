#pragma once

// File names cross between Qt's text and the system's bytes here, in the local 8-bit encoding
// Qt uses for file names, so a name that is not valid UTF-8 still opens the same file.

#include <QString>
#include <filesystem>
#include <string>

namespace tama::window {

std::filesystem::path PathOf(const QString& name);
// PathOf for a file to open. Qt's dialogs leave out names that are not valid UTF-8, and the
// windows show such a byte as "\xHH": a name typed that way, where no file has it literally,
// is taken as those bytes when a file has them.
std::filesystem::path ExistingPathOf(const QString& name);
QString NameOf(const std::filesystem::path& path);
QString NameOf(const std::string& name);

}  // namespace tama::window
