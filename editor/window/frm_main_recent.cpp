// The editor's ways to a dictionary besides the Open dialog: the File menu's recent files and
// a file dropped on the window. Both open the file as Open does once its dialog has a name.

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/message_text.h"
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

QString frmMain::ShownName(const std::filesystem::path& path) {
    return QString::fromStdU16String(MessageFileName(path.native()));
}

void frmMain::NoteFileUsed(const std::filesystem::path& path) {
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
    const std::vector<std::filesystem::path>& files = recentFiles_.Files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::filesystem::path path = files[i];
        // Shown as the caption shows a name; a '&' in it is shown, not taken as a mnemonic.
        QString caption = ShownName(path);
        caption.replace(u'&', QStringLiteral("&&"));
        QAction* item = mnuFileRecent->addAction(QStringLiteral("&%1 ").arg(i + 1) + caption);
        connect(item, &QAction::triggered, this, [this, path] { OpenRecent(path); });
    }
    mnuFileRecent->setEnabled(!files.empty());
}

void frmMain::OpenRecent(const std::filesystem::path& path) {
    if (Busy()) return;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        window::MessageBox(dialogs_, this,
                           QStringLiteral("%1 が見つかりません。").arg(ShownName(path)) +
                               QChar(13) +
                               QStringLiteral("最近使ったファイルの一覧から削除します。"),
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
