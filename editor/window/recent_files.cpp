#include "editor/window/recent_files.h"

#include <QByteArray>
#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <system_error>

#include "window/file_names.h"

namespace tama::editor {

namespace {

// Each name's bytes percent-encoded, so that the settings file (text in UTF-8) keeps a name
// that is not UTF-8 as it is; the folder separators stay as they are, for a reader of the file.
const QString kFilesKey = QStringLiteral("recentFileNames");
// The names as text, as earlier versions kept them: read when there is nothing newer.
const QString kOldFilesKey = QStringLiteral("recentFiles");
const QString kFolderKey = QStringLiteral("lastFolder");

// An INI file under the user's configuration folder, the same on every desktop.
QSettings Settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope,
                     QStringLiteral("tama-dictionary-tools"), QStringLiteral("tamaedit"));
}

QString Stored(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    return QString::fromLatin1(
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toPercentEncoding("/"));
}

std::filesystem::path FromStored(const QString& stored) {
    return std::filesystem::path(QByteArray::fromPercentEncoding(stored.toLatin1()).toStdString());
}

}  // namespace

RecentFiles::RecentFiles() { Read(); }

void RecentFiles::Read() {
    const QSettings settings = Settings();
    files_.clear();
    const auto take = [this](std::filesystem::path path) {
        if (!path.empty() && std::find(files_.begin(), files_.end(), path) == files_.end() &&
            files_.size() < static_cast<std::size_t>(kMaxFiles))
            files_.push_back(std::move(path));
    };
    if (settings.contains(kFilesKey)) {
        for (const QString& stored : settings.value(kFilesKey).toStringList())
            take(FromStored(stored));
    } else {
        for (const QString& name : settings.value(kOldFilesKey).toStringList())
            take(window::PathOf(name));
    }
    lastFolder_ = settings.value(kFolderKey).toString();
}

void RecentFiles::Write() const {
    QSettings settings = Settings();
    QStringList stored;
    for (const std::filesystem::path& path : files_) stored << Stored(path);
    settings.setValue(kFilesKey, stored);
    settings.remove(kOldFilesKey);
    settings.setValue(kFolderKey, lastFolder_);
}

void RecentFiles::Add(const std::filesystem::path& path) {
    Read();
    std::erase(files_, path);
    files_.insert(files_.begin(), path);
    if (files_.size() > static_cast<std::size_t>(kMaxFiles))
        files_.resize(static_cast<std::size_t>(kMaxFiles));
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    lastFolder_ = window::NameOf((error ? path : absolute).parent_path());
    Write();
}

void RecentFiles::Remove(const std::filesystem::path& path) {
    Read();
    std::erase(files_, path);
    Write();
}

}  // namespace tama::editor
