// The editor's File menu and toolbar: Open, Save, Save As and Exit.

#include <QFile>
#include <QLabel>
#include <QUndoStack>

#include "core/dictionary_file.h"
#include "editor/model/dictionary_saver.h"
#include "editor/model/file_identity.h"
#include "editor/window/frm_main.h"
#include "window/core_error_text.h"
#include "window/dialogs.h"
#include "window/file_names.h"
#include "window/yield.h"

namespace tama::editor {

namespace {

using window::MessageAnswer;
using window::MessageBox;
using window::MessageButtons;
using window::MessageIcon;

const QString kFilter = QStringLiteral("辞書ﾌｧｲﾙ (*.DIC)|*.DIC|すべて(*.*)|*.*");

QString UnsavedQuestion() {
    return QStringLiteral("データが保存されていません。") + QChar(13) +
           QStringLiteral("保存しますか？");
}

QString Progress(const QString& what, std::int32_t done, std::int32_t total) {
    return what + QStringLiteral("（") + QString::number(done) + u'/' + QString::number(total) +
           QStringLiteral("）");
}

}  // namespace

void frmMain::mnuFileOpen_Click() {
    if (busy_.Busy()) return;
    RunCommand([this] { Open(); });
}

void frmMain::mnuFileSave_Click() {
    if (busy_.Busy()) return;
    RunCommand([this] { Save(); });
}

void frmMain::mnuFileSaveAs_Click() {
    if (busy_.Busy()) return;
    RunCommand([this] { SaveAs(); });
}

void frmMain::mnuFileExit_Click() {
    if (busy_.Busy()) return;
    RunCommand([this] { Exit(); });
}

void frmMain::tbToolBar_ButtonClick(const QString& key) {
    if (key == QStringLiteral("開く")) {
        mnuFileOpen_Click();
    } else if (key == QStringLiteral("上書き保存")) {
        mnuFileSave_Click();
    } else if (key == QStringLiteral("削除")) {
        DeleteCurrentEntry();
    }
}

void frmMain::Open() {
    if (!dictionary_.Saved()) {
        const MessageAnswer answer =
            MessageBox(dialogs_, this, UnsavedQuestion(), MessageButtons::YesNoCancel);
        if (answer == MessageAnswer::Cancel) return;
        if (answer == MessageAnswer::Yes) Save();
    }
    window::YieldOnce();
    dlgCommonDialog.SetTitle(QStringLiteral("開く"));
    dlgCommonDialog.SetFilter(kFilter);
    dlgCommonDialog.SetHideReadOnly(true);
    if (!dlgCommonDialog.ShowOpen(this)) return;
    const QString fileName = dlgCommonDialog.FileName();
    const QString fileTitle = dlgCommonDialog.FileTitle();
    window::YieldOnce();
    LoadDictionary(fileName, fileTitle);
}

void frmMain::Save() {
    const std::int32_t count = dictionary_.EntryCount();
    if (count == 0) {
        MessageBox(dialogs_, this, QStringLiteral("辞書データがありません。"));
        return;
    }

    const BuildResult built =
        BuildDictionaryForSave(dictionary_, [&](std::int32_t taken, std::int32_t entries) {
            SetPanel1(Progress(QStringLiteral("辞書ファイルを構築中"), taken, entries));
            window::YieldOnce();
        });
    if (built.status != BuildResult::Status::Built) {
        SetPanel1(QString());
        // Nothing was written: the file and the saved flag stay as they were.
        QString text = QStringLiteral("辞書ファイルの形式に収まらないため、保存できません。") +
                       QChar(13) + window::BuildErrorText(built.error);
        if (!built.error.reading.empty())
            text += QChar(13) + QStringLiteral("読み = ") +
                    QString::fromStdU16String(built.error.reading);
        MessageBox(dialogs_, this, text, MessageButtons::Ok, MessageIcon::Warning);
        return;
    }

    if (!dictionary_.CurrentPath().empty()) {
        switch (AskAboutOutsideChange()) {
            case OutsideChoice::Overwrite:
                break;
            case OutsideChoice::SaveAs:
                SetPanel1(QString());
                SaveAs();
                return;
            case OutsideChoice::Cancel:
                SetPanel1(QString());
                return;
        }
    }

    bool written = false;
    if (!dictionary_.CurrentPath().empty()) {
        const WriteResult result = WriteDictionaryFile(
            dictionary_.CurrentPath(), built.dictionary.header, built.dictionary.body,
            // Called once a piece has been written: each multiple of 3000 inside it is shown
            // in turn, index 0 first, as a byte-by-byte write would show them.
            [&, next = std::int32_t{0}](std::int32_t lastWritten, std::int32_t last) mutable {
                for (; next <= lastWritten; next += kWriteProgressStep) {
                    SetPanel1(Progress(QStringLiteral("辞書ファイルを書き出し中"), next, last));
                    window::YieldOnce();
                }
                return true;
            });
        written = result.ok();
        if (written) {
            // What was written, hashed where it lies rather than copied into one buffer.
            RememberFile(WithBytes(StatFile(dictionary_.CurrentPath()),
                                   EncodeIndexHeader(built.dictionary.header),
                                   built.dictionary.body));
        }
    }
    SetPanel1(QString());
    if (!written) {
        MessageBox(dialogs_, this, QStringLiteral("保存中にファイルアクセスエラーが発生しました。"),
                   MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    undoStack_->setClean();
    dictionary_.SetSaved(true);
}

void frmMain::RememberFile(const FileIdentity& identity) {
    fileIdentity_ = identity;
    dismissedIdentity_ = FileIdentity{};
}

frmMain::OutsideChoice frmMain::AskAboutOutsideChange() {
    // Only a file this editor loaded or saved has something to compare with.
    if (!fileIdentity_.known || StillTheSame(dictionary_.CurrentPath(), fileIdentity_))
        return OutsideChoice::Overwrite;
    const QString name = QString::fromStdU16String(dictionary_.CurrentTitle());
    window::Message message;
    message.text =
        QStringLiteral("%1 は、読み込んだ後に他のプログラムによって変更されています。").arg(name) +
        QChar(13) + QStringLiteral("上書きすると、その変更は失われます。");
    message.buttons = MessageButtons::YesNoCancel;
    message.icon = MessageIcon::Warning;
    message.buttonTexts = {QStringLiteral("上書き保存"), QStringLiteral("名前を付けて保存"),
                           QStringLiteral("キャンセル")};
    switch (MessageBox(dialogs_, this, message)) {
        case MessageAnswer::Yes:
            return OutsideChoice::Overwrite;
        case MessageAnswer::No:
            return OutsideChoice::SaveAs;
        default:
            return OutsideChoice::Cancel;
    }
}

void frmMain::CheckOutsideChangeOnActivation() {
    if (busy_.Busy() || checkingOutside_ || !dictionary_.Saved() || !fileIdentity_.known ||
        dictionary_.CurrentPath().empty())
        return;
    if (StillTheSame(dictionary_.CurrentPath(), fileIdentity_)) return;
    const FileIdentity now = StatFile(dictionary_.CurrentPath());
    if (dismissedIdentity_.known && now.size == dismissedIdentity_.size &&
        now.modified == dismissedIdentity_.modified)
        return;
    checkingOutside_ = true;
    const QString name = QString::fromStdU16String(dictionary_.CurrentTitle());
    const MessageAnswer answer =
        MessageBox(dialogs_, this,
                   QStringLiteral("%1 は他のプログラムによって変更されました。").arg(name) +
                       QChar(13) + QStringLiteral("読み込み直しますか？"),
                   MessageButtons::YesNo);
    checkingOutside_ = false;
    if (answer == MessageAnswer::Yes) {
        const QString path = window::NameOf(dictionary_.CurrentPath());
        RunCommand([&] { LoadDictionary(path, name); });
    } else {
        dismissedIdentity_ = now;
    }
}

void frmMain::SaveAs() {
    if (dictionary_.EntryCount() == 0) {
        MessageBox(dialogs_, this, QStringLiteral("辞書データがありません。"));
        return;
    }
    dlgCommonDialog.SetTitle(QStringLiteral("名前を付けて保存"));
    dlgCommonDialog.SetFilter(kFilter);
    if (!dlgCommonDialog.ShowSave(this)) return;
    dictionary_.SetCurrentFile(window::PathOf(dlgCommonDialog.FileName()),
                               dlgCommonDialog.FileTitle().toStdU16String());
    // Nothing is known of the file under the new name: Qt's dialog has asked before replacing it.
    RememberFile(FileIdentity{});
    UpdateCaption();
    window::YieldOnce();
    Save();
}

void frmMain::Exit() {
    if (!dictionary_.Saved()) {
        if (MessageBox(dialogs_, this, UnsavedQuestion(), MessageButtons::YesNo) ==
            MessageAnswer::Yes)
            Save();
    }
    // Closing is deferred until this command has returned.
    busy_.DeferClose();
}

}  // namespace tama::editor
