/*
 * Keeps a list of paths and one folder in QSettings, with an in-memory copy for the getters. Both
 * changing methods read the stored state afresh, alter it and write it back whole, so a copy gone
 * stale since construction never overwrites newer entries.
 */
#include "editor/window/recent_files.h"

#include <QFileInfo>
#include <QSettings>

namespace tama::editor {

namespace {

const QString kFilesKey = QStringLiteral("recentFiles");
const QString kFolderKey = QStringLiteral("lastFolder");

// An INI file under the user's configuration folder, the same on every desktop.
QSettings Settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope,
                     QStringLiteral("tama-dictionary-tools"), QStringLiteral("tamaedit"));
}

}  // namespace

RecentFiles::RecentFiles() { Read(); }

void RecentFiles::Read() {
    const QSettings settings = Settings();
    files_ = settings.value(kFilesKey).toStringList();
    // A missing key gives an empty list.
    files_.removeAll(QString());
    files_.removeDuplicates();
    while (files_.size() > kMaxFiles) files_.removeLast();
    lastFolder_ = settings.value(kFolderKey).toString();
}

void RecentFiles::Write() const {
    QSettings settings = Settings();
    settings.setValue(kFilesKey, files_);
    settings.setValue(kFolderKey, lastFolder_);
}

void RecentFiles::Add(const QString& path) {
    Read();
    // Removing before prepending moves a known path to the front: B added to A, B, C gives B, A,
    // C.
    files_.removeAll(path);
    files_.prepend(path);
    while (files_.size() > kMaxFiles) files_.removeLast();
    lastFolder_ = QFileInfo(path).absolutePath();
    Write();
}

// The last folder stays as stored, even if path was in it.
void RecentFiles::Remove(const QString& path) {
    Read();
    files_.removeAll(path);
    Write();
}

}  // namespace tama::editor
