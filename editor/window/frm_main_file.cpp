// The editor's File menu and toolbar: Open, Save, Save As and Exit.

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QUndoStack>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/dictionary_builder.h"
#include "core/dictionary_writer.h"
#include "core/message_text.h"
#include "core/write_backup.h"
#include "editor/model/dictionary_saver.h"
#include "editor/model/file_identity.h"
#include "editor/window/frm_main.h"
#include "editor/window/lock_wait_box.h"
#include "window/core_error_text.h"
#include "window/dialogs.h"
#include "window/file_names.h"
#include "window/status_panel.h"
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

bool frmMain::SaveChangesFirst() {
    // A correction still being typed is part of the changes the question is about.
    TakeOpenCorrection();
    if (dictionary_.Saved()) return true;
    window::Message question;
    question.text = UnsavedQuestion();
    question.buttons = MessageButtons::YesNoCancel;
    // Esc and the box's close button keep the changes and the window: only No drops them.
    question.escapeCancels = true;
    switch (MessageBox(dialogs_, this, question)) {
        case MessageAnswer::Yes:
            // A list that has no file yet gets its name first, or Save could only fail.
            return dictionary_.CurrentPath().empty() ? SaveAs() : Save();
        case MessageAnswer::No:
            return true;
        default:
            return false;
    }
}

void frmMain::Open() {
    if (!SaveChangesFirst()) return;
    window::YieldOnce();
    dlgCommonDialog.SetTitle(QStringLiteral("開く"));
    dlgCommonDialog.SetFilter(kFilter);
    dlgCommonDialog.SetHideReadOnly(true);
    if (!dlgCommonDialog.ShowOpen(this)) return;
    const QString fileName = dlgCommonDialog.FileName();
    const QString fileTitle = dlgCommonDialog.FileTitle();
    window::YieldOnce();
    LoadDictionary(window::ExistingPathOf(fileName), fileTitle);
}

bool frmMain::Save() {
    TakeOpenCorrection();
    if (dictionary_.EntryCount() == 0) {
        MessageBox(dialogs_, this, QStringLiteral("辞書データがありません。"));
        return false;
    }
    const std::filesystem::path path = dictionary_.CurrentPath();
    // What the file held when it was loaded or last saved here; after the user chose to
    // overwrite another program's change, what it holds now.
    FileIdentity expected = fileIdentity_;
    enum Phase { kBuilding, kWriting };
    for (;;) {
        window::PanelProgress shown(*panel1_, progressPacing_);
        LockWaitBox waiting(this, [this](const QString& text) { SetPanel1(text); });
        const SaveOutcome outcome = SaveDictionary(
            dictionary_, path, expected,
            [&](std::int32_t taken, std::int32_t entries) {
                shown.Show(kBuilding,
                           Progress(QStringLiteral("辞書ファイルを構築中"), taken, entries));
            },
            [&](std::int32_t index, std::int32_t last) {
                shown.Show(kWriting,
                           Progress(QStringLiteral("辞書ファイルを書き出し中"), index, last));
            },
            // A close asked for meanwhile (a stop signal) ends the wait: it waits for the
            // command, which would otherwise wait as long as the other program.
            [&] { return waiting.GoOn() && !busy_.ClosePending(); });
        waiting.End();
        shown.Finish();
        SetPanel1(QString());
        switch (outcome.status) {
            case SaveOutcome::Status::Cancelled:
                // キャンセル or a close while another program saved: nothing written, the
                // changes unsaved.
                return false;
            case SaveOutcome::Status::Saved:
                RememberFile(outcome.identity);
                undoStack_->setClean();
                dictionary_.SetSaved(true);
                return true;
            case SaveOutcome::Status::Refused: {
                // Nothing was written: the file and the saved flag stay as they were. The entry
                // is shown behind the box, so that the user can correct or delete it.
                if (outcome.refusedEntry >= 0 && outcome.refusedEntry < dictionary_.EntryCount())
                    SelectEntry(outcome.refusedEntry);
                QString text =
                    QStringLiteral("辞書ファイルの形式に収まらないため、保存できません。") +
                    QChar(13) + window::BuildErrorText(outcome.buildError);
                if (!outcome.buildError.reading.empty())
                    text += QChar(13) + QStringLiteral("読み = ") +
                            QString::fromStdU16String(MessageText(outcome.buildError.reading));
                MessageBox(dialogs_, this, text, MessageButtons::Ok, MessageIcon::Warning);
                return false;
            }
            case SaveOutcome::Status::Failed:
                MessageBox(dialogs_, this,
                           QStringLiteral("保存中にファイルアクセスエラーが発生しました。") +
                               QChar(13) + window::WriteFailureText(outcome.write),
                           MessageButtons::Ok, MessageIcon::Warning);
                return false;
            case SaveOutcome::Status::ChangedOutside:
                switch (AskAboutOutsideChange()) {
                    case OutsideChoice::Overwrite:
                        // Asked again should the file change once more before it is replaced.
                        expected = IdentityOf(path);
                        continue;
                    case OutsideChoice::SaveAs:
                        return SaveAs();
                    case OutsideChoice::Cancel:
                        return false;
                }
        }
        return false;
    }
}

void frmMain::OfferLeftoverBackup(const std::filesystem::path& path) {
    const std::optional<std::filesystem::path> backup = LeftoverBackupOf(path);
    if (!backup) return;
    window::Message question;
    question.text =
        QStringLiteral("%1 への書き込みが途中で中断されています。").arg(ShownName(path)) +
        QChar(13) +
        QStringLiteral("書き込み前の内容が %1 に残っています。").arg(ShownName(*backup)) +
        QChar(13) + QStringLiteral("書き込み前の内容に戻して読み込みますか？");
    question.buttons = MessageButtons::YesNo;
    question.icon = MessageIcon::Warning;
    // Either way something may be lost (the file may be whole and new): Enter and Esc keep both.
    question.defaultAnswer = MessageAnswer::No;
    if (MessageBox(dialogs_, this, question) != MessageAnswer::Yes) return;
    if (const int error = RestoreFromBackup(path, *backup); error != 0)
        MessageBox(
            dialogs_, this,
            QStringLiteral("書き込み前の内容に戻せませんでした（") +
                window::SystemErrorText(error) + QStringLiteral("）。") + QChar(13) +
                QStringLiteral("書き込み前の内容は %1 に残っています。").arg(ShownName(*backup)),
            MessageButtons::Ok, MessageIcon::Warning);
}

void frmMain::RememberFile(const FileIdentity& identity) {
    fileIdentity_ = identity;
    offeredIdentity_.reset();
    // Known only after a load or a save that went through: the file is a recent one.
    if (identity.known) NoteFileUsed(dictionary_.CurrentPath());
}

void frmMain::OpenFile(const QString& name) { OpenFile(window::ExistingPathOf(name)); }

void frmMain::OpenFile(const std::filesystem::path& path) {
    if (busy_.Busy()) return;
    RunCommand([&] {
        // The question of Open, before anything else; a save that failed stops here too.
        if (!SaveChangesFirst()) return;
        window::YieldOnce();
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(path, error);
        LoadDictionary(error ? path : absolute);
    });
}

QString frmMain::ShownTitle() const {
    // From the name's own bytes, so that one that is not UTF-8 still reads as what it is.
    const std::filesystem::path& path = dictionary_.CurrentPath();
    if (!path.empty() && path.has_filename())
        return QString::fromStdU16String(MessageFileName(path.filename().native()));
    return QString::fromStdU16String(
        MessageText(dictionary_.CurrentTitle(), dictionary_.CurrentTitle().size()));
}

frmMain::OutsideChoice frmMain::AskAboutOutsideChange() {
    window::Message message;
    message.text = QStringLiteral("%1 は、読み込んだ後に他のプログラムによって変更されています。")
                       .arg(ShownTitle()) +
                   QChar(13) + QStringLiteral("上書きすると、その変更は失われます。");
    message.buttons = MessageButtons::YesNoCancel;
    message.icon = MessageIcon::Warning;
    message.buttonTexts = {QStringLiteral("上書き保存"), QStringLiteral("名前を付けて保存"),
                           QStringLiteral("キャンセル")};
    // Enter must not throw the other program's change away.
    message.defaultAnswer = MessageAnswer::Cancel;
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
    // A correction being typed is an unsaved change too: a reload would drop it.
    if (busy_.Busy() || checkingOutside_ || !dictionary_.Saved() || OpenCorrectionChanges() ||
        !fileIdentity_.known || dictionary_.CurrentPath().empty())
        return;
    const std::filesystem::path path = dictionary_.CurrentPath();
    // The bytes are compared too: a rewrite can keep the size and the time.
    const FileIdentity now = IdentityOf(path);
    if (now.known && now.SameContent(fileIdentity_)) return;
    // Each state of the file is told once, whatever the answer and however a reload ended.
    if (offeredIdentity_ && offeredIdentity_->known == now.known &&
        (!now.known ||
         (now.SameContent(*offeredIdentity_) && now.modified == offeredIdentity_->modified)))
        return;
    offeredIdentity_ = now;
    checkingOutside_ = true;
    std::error_code error;
    if (!now.known && !std::filesystem::exists(path, error)) {
        // Nothing to load again; Save writes the file anew.
        MessageBox(dialogs_, this,
                   QStringLiteral("%1 は削除されたか、名前が変わっています。").arg(ShownTitle()),
                   MessageButtons::Ok, MessageIcon::Warning);
        checkingOutside_ = false;
        return;
    }
    const MessageAnswer answer =
        MessageBox(dialogs_, this,
                   QStringLiteral("%1 は他のプログラムによって変更されました。").arg(ShownTitle()) +
                       QChar(13) + QStringLiteral("読み込み直しますか？"),
                   MessageButtons::YesNo);
    checkingOutside_ = false;
    if (answer == MessageAnswer::Yes) {
        const QString title = QString::fromStdU16String(dictionary_.CurrentTitle());
        RunCommand([&] { LoadDictionary(path, title); });
    }
}

bool frmMain::SaveAs() {
    TakeOpenCorrection();
    if (dictionary_.EntryCount() == 0) {
        MessageBox(dialogs_, this, QStringLiteral("辞書データがありません。"));
        return false;
    }
    dlgCommonDialog.SetTitle(QStringLiteral("名前を付けて保存"));
    dlgCommonDialog.SetFilter(kFilter);
    if (!dlgCommonDialog.ShowSave(this)) return false;
    const std::filesystem::path chosen = window::PathOf(dlgCommonDialog.FileName());
    // The file that is loaded, under this or another of its names: what is remembered of it
    // still tells Save whether another program has written it since.
    const bool loadedFile = IsSameFile(chosen, dictionary_.CurrentPath());
    dictionary_.SetCurrentFile(chosen, dlgCommonDialog.FileTitle().toStdU16String());
    // Nothing is known of another file: Qt's dialog has asked before replacing it.
    if (!loadedFile) RememberFile(FileIdentity{});
    UpdateCaption();
    window::YieldOnce();
    return Save();
}

void frmMain::Exit() {
    if (!SaveChangesFirst()) return;
    // The question has been answered: the close that follows asks nothing more.
    closeConfirmed_ = true;
    // Closing is deferred until this command has returned.
    busy_.DeferClose();
}

}  // namespace tama::editor
