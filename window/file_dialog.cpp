/*
 * Parses filter strings into label and pattern pairs and runs the dialog through Dialogs, storing
 * a chosen name so that the next use starts from it.
 */
#include "window/file_dialog.h"

#include <QFileInfo>
#include <QStringList>

namespace tama::window {

void FileDialog::SetFilter(const QString& filter) {
    filters_.clear();
    // Splitting an empty string would give one empty part, and so a filter without a label.
    if (filter.isEmpty()) return;
    const QStringList parts = filter.split(u'|');
    // "A|*.DIC|B" gives A with "*.DIC" and B with "*".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString patterns = i + 1 < parts.size() ? parts[i + 1] : QStringLiteral("*");
        filters_.push_back(
            FileFilter{parts[i], patterns.isEmpty() ? QStringLiteral("*") : patterns});
    }
}

QString FileDialog::FileTitle() const { return QFileInfo(fileName_).fileName(); }

bool FileDialog::Show(QWidget* parent, FileDialogKind kind) {
    std::optional<QString> chosen = dialogs_.ShowFileDialog(
        parent, FileDialogRequest{kind, title_, filters_, fileName_, folder_});
    if (!chosen || chosen->isEmpty()) return false;
    fileName_ = *chosen;
    return true;
}

}  // namespace tama::window
