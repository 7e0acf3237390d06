// The editor's ways to a dictionary besides the Open dialog: the File menu's recent files and
// a file dropped on the window. Both open the file as Open does once its dialog has a name.

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "editor/window/frm_main.h"
#include "window/dialogs.h"

namespace tama::editor {

namespace {

// The one local file a drag carries, or nothing.
QString DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
    return urls.front().toLocalFile();
}

}  // namespace

void frmMain::NoteFileUsed(const QString& path) {
    recentFiles_.Add(path);
    dlgCommonDialog.SetFolder(recentFiles_.LastFolder());
    FillRecentMenu();
}

void frmMain::FillRecentMenu() {
    // The item chosen may be the one running now: its action goes once the event loop is back.
    for (QAction* old : mnuFileRecent->actions()) {
        mnuFileRecent->removeAction(old);
        old->deleteLater();
    }
    const QStringList& files = recentFiles_.Files();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        // A '&' in a name is shown, not taken as a mnemonic.
        QString caption = QDir::toNativeSeparators(path);
        caption.replace(u'&', QStringLiteral("&&"));
        QAction* item = mnuFileRecent->addAction(QStringLiteral("&%1 ").arg(i + 1) + caption);
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, path] { OpenRecent(path); });
    }
    mnuFileRecent->setEnabled(!files.isEmpty());
}

void frmMain::OpenRecent(const QString& path) {
    if (Busy()) return;
    if (!QFileInfo(path).isFile()) {
        window::MessageBox(
            dialogs_, this,
            QStringLiteral("%1 が見つかりません。").arg(QDir::toNativeSeparators(path)) +
                QChar(13) + QStringLiteral("最近使ったファイルの一覧から削除します。"),
            window::MessageButtons::Ok, window::MessageIcon::Warning);
        recentFiles_.Remove(path);
        FillRecentMenu();
        return;
    }
    OpenFile(path);
}

void frmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (!Busy() && !DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void frmMain::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (Busy() || path.isEmpty()) return;
    event->acceptProposedAction();
    // After the drop has finished: the question and the load must not run inside the drag.
    QTimer::singleShot(0, this, [this, path] { OpenFile(path); });
}

}  // namespace tama::editor
