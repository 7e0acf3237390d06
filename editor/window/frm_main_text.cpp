// The editor's import and export of text dictionaries (the converter's *.u files).

#include <QStringList>
#include <QUndoStack>
#include <algorithm>
#include <filesystem>

#include "core/file_writer.h"
#include "core/message_text.h"
#include "core/unicode_text.h"
#include "editor/model/dictionary_export.h"
#include "editor/model/text_import.h"
#include "editor/window/edit_commands.h"
#include "editor/window/frm_main.h"
#include "window/core_error_text.h"
#include "window/dialogs.h"
#include "window/file_names.h"
#include "window/text_view.h"
#include "window/yield.h"

namespace tama::editor {

namespace {

using window::MessageAnswer;
using window::MessageBox;
using window::MessageButtons;
using window::MessageIcon;

const QString kTextFilter = QStringLiteral("ﾃｷｽﾄ辞書 (*.u)|*.u|すべて(*.*)|*.*");
// A box lists this many places; the rest are counted.
constexpr std::size_t kPlacesListed = 10;
constexpr QChar kCr = QChar(13);

// A reading or word as a message shows it: escaped as tamadic's messages show it, a long one
// cut, so that a line break or a bidirectional override in it cannot pass for the box's text.
QString Shown(std::u16string_view text) { return QString::fromStdU16String(MessageText(text)); }

QString CodePoint(char32_t c) {
    return QStringLiteral("U+%1").arg(static_cast<unsigned>(c), 4, 16, QChar(u'0')).toUpper();
}

QString ProblemText(const ImportProblem& problem) {
    const QString place = window::NameOf(problem.fileName) + u':' + QString::number(problem.line) +
                          QStringLiteral(": ");
    switch (problem.kind) {
        case ImportProblem::Kind::NoReading:
            return place + QStringLiteral("読みがありません");
        case ImportProblem::Kind::NoSlot:
            return place + QStringLiteral("読み「%1」の先頭の文字は辞書に登録できません")
                               .arg(Shown(problem.reading));
        case ImportProblem::Kind::NoWord:
            return place +
                   QStringLiteral("読み「%1」に語句がありません").arg(Shown(problem.reading));
        case ImportProblem::Kind::Unencodable:
            return place + QStringLiteral("辞書に保存できない文字 %1 があります")
                               .arg(CodePoint(problem.character));
    }
    return place;
}

QString DifferenceText(const BuildBackDifference& difference) {
    const QString place = QString::number(difference.line) + QStringLiteral(" 行目: ");
    switch (difference.kind) {
        case BuildBackDifference::Kind::NotStored:
            return place +
                   QStringLiteral("読み「%1」は変換されません").arg(Shown(difference.reading));
        case BuildBackDifference::Kind::ReadingAgain:
            return place + QStringLiteral("読み「%1」が前にもあり、一つにまとめられます")
                               .arg(Shown(difference.reading));
        case BuildBackDifference::Kind::WordAgain:
            return place + QStringLiteral("語句「%1」が同じ読みに重複しています")
                               .arg(Shown(difference.word));
        case BuildBackDifference::Kind::TooManyWords:
            return place + QStringLiteral("読み「%1」の 102 語目以降は変換されません")
                               .arg(Shown(difference.reading));
        case BuildBackDifference::Kind::OutOfOrder:
            return place + QStringLiteral("読み「%1」は別の順序に並べ替えられます")
                               .arg(Shown(difference.reading));
    }
    return place;
}

// The name the export proposes: the dictionary's own with ".u" in place of its extension,
// beside it (TAMA.DIC gives TAMA.u); none for a list that has no file yet. Never the file
// last imported, which Enter and Yes would replace.
QString ExportName(const std::filesystem::path& dictionary) {
    if (dictionary.empty()) return {};
    std::filesystem::path name = dictionary;
    name.replace_extension(".u");
    return window::NameOf(name);
}

// Why an export was not written, and what became of the file that stood there.
QString ExportFailureText(const std::filesystem::path& path, const WriteResult& result) {
    QString text = QStringLiteral("書き出し中にファイルアクセスエラーが発生しました。") + kCr +
                   QStringLiteral("ﾌｧｲﾙ名 = ") +
                   QString::fromStdU16String(MessageFileName(path.native())) + kCr +
                   QStringLiteral("ｴﾗｰ情報 = ") + window::WriteFailureText(result);
    // A failed write leaves the old file, unless it was written in place and could not be put
    // back, which the error text says.
    std::error_code error;
    if (!result.oldFileLost && std::filesystem::is_regular_file(path, error))
        text += kCr + QStringLiteral("元のﾌｧｲﾙは変更されていません。");
    return text;
}

// The first places, and how many more there are.
QString Listed(const QStringList& places) {
    QStringList shown = places.mid(0, static_cast<qsizetype>(kPlacesListed));
    if (places.size() > shown.size())
        shown << QStringLiteral("ほか %1 件").arg(places.size() - shown.size());
    return shown.join(kCr);
}

}  // namespace

void frmMain::mnuToolsImport_Click() {
    if (busy_.Busy()) return;
    RunCommand([this] {
        textDialog_.SetTitle(QStringLiteral("ﾃｷｽﾄ辞書の取り込み"));
        textDialog_.SetFilter(kTextFilter);
        if (!textDialog_.ShowOpen(this)) return;
        const ImportReading read =
            ReadTextDictionaries({window::PathOf(textDialog_.FileName()).string()});

        QStringList places;
        for (const UnreadableTextDictionary& file : read.unreadable)
            places << window::NameOf(file.fileName) + QStringLiteral(": ") +
                          window::FileReadErrorText(file.error);
        for (const ImportProblem& problem : read.problems) places << ProblemText(problem);
        if (read.pairs.empty()) {
            QString text = QStringLiteral("取り込める語句がありません。");
            if (!places.isEmpty()) text += kCr + Listed(places);
            MessageBox(dialogs_, this, text, MessageButtons::Ok, MessageIcon::Warning);
            return;
        }
        // Everything that will be left out is told before anything changes.
        if (!places.isEmpty() &&
            MessageBox(dialogs_, this,
                       QStringLiteral("次の行は取り込めません。") + kCr + Listed(places) + kCr +
                           kCr +
                           QStringLiteral("残りの %1 語を取り込みますか？").arg(read.pairs.size()),
                       MessageButtons::YesNo, MessageIcon::Warning) != MessageAnswer::Yes)
            return;

        SetPanel1(QStringLiteral("語句登録中"));
        window::YieldOnce();
        ImportResult result = ApplyImport(dictionary_, read.pairs);
        SetPanel1(QString());
        if (!result.applied()) {
            MessageBox(
                dialogs_, this,
                result.check.outcome == ImportCheck::Outcome::ListFull
                    ? QStringLiteral("辞書の語句数が上限の %1 を超えるため、取り込めません。")
                          .arg(kMaxEntries)
                    : QStringLiteral("1つの行の語句数が上限の %1 を超えるため、取り込めません。")
                          .arg(kMaxSlotEntries),
                MessageButtons::Ok, MessageIcon::Warning);
            return;
        }
        std::vector<DicEntry> pairs;
        std::vector<std::int32_t> positions;
        for (AddedEntry& added : result.added) {
            positions.push_back(added.position);
            pairs.push_back(std::move(added.entry));
        }
        const auto count = static_cast<qsizetype>(pairs.size());
        if (!pairs.empty()) {
            pushing_ = true;
            undoStack_->push(new AddManyCommand(
                dictionary_, [this](std::int32_t e) { ShowChangedEntry(e); },
                QStringLiteral("取り込み %1 語").arg(count), std::move(pairs), positions));
            pushing_ = false;
            ShowChangedEntry(positions.back());
        }
        MessageBox(dialogs_, this,
                   QStringLiteral("%1 語を取り込みました。").arg(count) +
                       (result.check.alreadyPresent > 0
                            ? kCr + QStringLiteral("登録済みの %1 語はそのままです。")
                                        .arg(result.check.alreadyPresent)
                            : QString()));
    });
}

void frmMain::ExportText(TextEncoding encoding) {
    if (busy_.Busy()) return;
    RunCommand([this, encoding] {
        if (dictionary_.EntryCount() == 0) {
            MessageBox(dialogs_, this, QStringLiteral("辞書データがありません。"));
            return;
        }
        textDialog_.SetTitle(QStringLiteral("ﾃｷｽﾄ辞書へ書き出し"));
        textDialog_.SetFilter(kTextFilter);
        textDialog_.SetFileName(ExportName(dictionary_.CurrentPath()));
        if (!textDialog_.ShowSave(this)) return;
        const DictionaryExport exported = ExportTextDictionary(dictionary_, encoding);

        QStringList places;
        for (const TextExportWarning& warning : exported.text.warnings) {
            const QString place = QString::number(warning.at) + QStringLiteral(" 行目: ");
            places << (warning.kind == TextExportWarning::Kind::Unencodable
                           ? place + QStringLiteral("文字 %1 は「?」として書き出されます")
                                         .arg(CodePoint(warning.character))
                           : place + QStringLiteral("読み「%1」の行は読み直すと別の語句になります")
                                         .arg(Shown(warning.reading)));
        }
        for (const BuildBackDifference& difference : exported.differences)
            places << DifferenceText(difference);
        if (!places.isEmpty() &&
            MessageBox(
                dialogs_, this,
                QStringLiteral("書き出した辞書を変換し直しても、この辞書と同じにはなりません。") +
                    kCr + Listed(places) + kCr + kCr + QStringLiteral("書き出しますか？"),
                MessageButtons::YesNo, MessageIcon::Warning) != MessageAnswer::Yes)
            return;

        // Through the writer Save uses: the same refusals (a read-only file, a device or FIFO,
        // a link to nothing), and the old file kept whatever fails.
        const std::filesystem::path path = window::PathOf(textDialog_.FileName());
        const std::string& text = exported.text.text;
        const WriteResult result = WriteFileSafely(
            path,
            FileContent{
                {}, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())});
        if (!result.ok()) {
            MessageBox(dialogs_, this, ExportFailureText(path, result), MessageButtons::Ok,
                       MessageIcon::Warning);
            return;
        }
        const auto lines = std::count(text.begin(), text.end(), '\n');
        SetPanel1(QStringLiteral("%1 行を書き出しました。").arg(lines));
    });
}

}  // namespace tama::editor
