// The editor's import and export of text dictionaries (the converter's *.u files).

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/dictionary_builder.h"
#include "core/dictionary_writer.h"
#include "core/file_writer.h"
#include "core/message_text.h"
#include "core/unicode_text.h"
#include "editor/model/dictionary_export.h"
#include "editor/model/file_identity.h"
#include "editor/model/format_export.h"
#include "editor/model/text_import.h"
#include "editor/window/edit_commands.h"
#include "editor/window/frm_main.h"
#include "editor/window/lock_wait_box.h"
#include "window/core_error_text.h"
#include "window/dialogs.h"
#include "window/file_names.h"
#include "window/text_view.h"
#include "window/twips.h"
#include "window/yield.h"

namespace tama::editor {

namespace {

using window::MessageAnswer;
using window::MessageBox;
using window::MessageButtons;
using window::MessageIcon;

// The file filter of a format's usual names, then of all files.
QString FilterOf(TextFormat format) {
    return window::ToQString(TextFormatInfoOf(format).filter) + QStringLiteral("|すべて(*.*)|*.*");
}
// What the import reads: a filter for each format's usual names, beside all files.
QString ImportFilter() {
    QString filter;
    for (const TextFormatInfo& info : TextFormats()) {
        if (!info.filter.empty()) filter += window::ToQString(info.filter) + u'|';
    }
    return filter + QStringLiteral("すべて(*.*)|*.*");
}
// The parts of speech the tab-separated export offers, the first by default.
constexpr const char16_t* kPartsOfSpeech[] = {u"名詞",     u"固有名詞", u"人名", u"地名",
                                              u"短縮よみ", u"顔文字",   u"記号"};
// A box lists this many places; the rest are counted.
constexpr std::size_t kPlacesListed = 10;
constexpr QChar kCr = QChar(13);

// A reading or word as a message shows it: escaped as tamadic's messages show it, a long one
// cut, so that a line break or a bidirectional override in it cannot pass for the box's text.
QString Shown(std::u16string_view text) { return QString::fromStdU16String(MessageText(text)); }

QString CodePoint(char32_t c) {
    return QStringLiteral("U+%1").arg(static_cast<unsigned>(c), 4, 16, QChar(u'0')).toUpper();
}

// Texts from the input go into a sentence in one arg() with all its values: a chained arg()
// would take a "%2" inside a reading for its own marker.

// A file's name without its folder, escaped as tamadic's messages show names.
QString FileTitleShown(const std::string& fileName) {
    return QString::fromStdU16String(
        MessageFileName(std::filesystem::path(fileName).filename().string()));
}

QString PlaceText(const std::string& fileName, std::int32_t line) {
    return FileTitleShown(fileName) + u':' + QString::number(line);
}

QString ProblemText(const ImportProblem& problem) {
    QString place = PlaceText(problem.fileName, problem.line) + QStringLiteral(": ");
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
        case ImportProblem::Kind::RecordTooLong:
            return place + QStringLiteral(
                               "読み「%1」の行のﾃﾞｰﾀ %2 ﾊﾞｲﾄが上限の %3 ﾊﾞｲﾄを"
                               "超えています")
                               .arg(Shown(problem.reading), QString::number(problem.value),
                                    QString::number(kMaxRecordLength));
        case ImportProblem::Kind::TextAfterCarriageReturn:
            return place + QStringLiteral("読み「%1」の行の CR (復帰) の後に文字があります")
                               .arg(Shown(problem.reading));
    }
    return place;
}

// The first places, and how many more of total there are.
QString ListedProblems(const QStringList& places, std::int64_t total) {
    QStringList shown = places.mid(0, static_cast<qsizetype>(kPlacesListed));
    if (total > shown.size()) shown << QStringLiteral("ほか %1 件").arg(total - shown.size());
    return shown.join(kCr);
}

// The formats (TextFormats, in its order) and encodings the import offers, "自動判別" first.
constexpr CharacterEncoding kEncodingOffers[] = {
    CharacterEncoding::EucJp,   CharacterEncoding::ShiftJis, CharacterEncoding::Utf8,
    CharacterEncoding::Utf16Le, CharacterEncoding::Utf16Be,
};
const QString kDetected = QStringLiteral("自動判別");

QString EncodingLabel(CharacterEncoding encoding) {
    switch (encoding) {
        case CharacterEncoding::EucJp:
            return QStringLiteral("EUC-JP");
        case CharacterEncoding::ShiftJis:
            return QStringLiteral("Shift_JIS");
        case CharacterEncoding::Utf8:
            return QStringLiteral("UTF-8");
        case CharacterEncoding::Utf16Le:
            return QStringLiteral("UTF-16LE");
        case CharacterEncoding::Utf16Be:
            return QStringLiteral("UTF-16BE");
    }
    return {};
}

// Asks what to read the file as; nothing when the user cancelled.
std::optional<FormatChoice> AskFormatChoice(window::Dialogs& dialogs, QWidget* parent) {
    window::ChoiceRequest request;
    request.title = QStringLiteral("ﾃｷｽﾄ辞書の取り込み");
    QStringList formats{kDetected};
    for (const TextFormatInfo& info : TextFormats()) formats << window::ToQString(info.label);
    QStringList encodings{kDetected};
    for (const CharacterEncoding encoding : kEncodingOffers) encodings << EncodingLabel(encoding);
    request.lists = {{QStringLiteral("形式"), formats}, {QStringLiteral("文字コード"), encodings}};
    request.checks = {{QStringLiteral("読みのカタカナと半角カナをひらがなにする")}};
    const std::optional<window::ChoiceAnswer> answer = dialogs.ShowChoices(parent, request);
    if (!answer) return std::nullopt;
    FormatChoice choice;
    const int format = answer->selected.at(0);
    if (format > 0 && format <= static_cast<int>(TextFormats().size()))
        choice.format = TextFormats()[static_cast<std::size_t>(format - 1)].format;
    const int encoding = answer->selected.at(1);
    if (encoding > 0 && encoding <= static_cast<int>(std::size(kEncodingOffers)))
        choice.encoding = kEncodingOffers[encoding - 1];
    choice.foldKana = answer->checked.at(0);
    return choice;
}

// What the file was read as, and what its reader dropped.
QString FormatReadText(const ImportFormatRead& read) {
    const QString detected = QStringLiteral(" (自動判別)");
    QString text = QStringLiteral("形式 = ") +
                   window::ToQString(TextFormatInfoOf(read.format).label) +
                   (read.formatDetected ? detected : QString()) + kCr +
                   QStringLiteral("文字コード = ") + EncodingLabel(read.encoding) +
                   (read.byteOrderMark ? QStringLiteral(" (BOM付き)") : QString()) +
                   (read.encodingDetected ? detected : QString());
    const auto count = [&text](const QString& what, std::int32_t n) {
        if (n > 0) text += kCr + what.arg(n);
    };
    count(QStringLiteral("送りありの項目 %1 件は取り込みません。"), read.okuriAriLeftOut);
    count(QStringLiteral("接頭語・接尾語の項目 %1 件は取り込みません。"), read.affixesLeftOut);
    count(QStringLiteral("数値変換の項目 %1 件は取り込みません。"), read.numericTemplatesLeftOut);
    count(QStringLiteral("品詞 %1 件は取り込みません。"), read.partsOfSpeechDropped);
    count(QStringLiteral("注釈・コメント %1 件は取り込みません。"), read.commentsDropped);
    count(QStringLiteral("読みのかなを %1 行で直しました。"), read.foldedReadings);
    return text;
}

QString FormatProblemText(const std::string& fileName, const FormatProblem& problem) {
    QString place = PlaceText(fileName, problem.line) + QStringLiteral(": ");
    const QString text = Shown(problem.text);
    switch (problem.kind) {
        case FormatProblem::Kind::Undecodable:
            return place + QStringLiteral("文字コードに合わないﾊﾞｲﾄがあります");
        case FormatProblem::Kind::NotTheFormat:
            return place + QStringLiteral("形式に合わない行です「%1」").arg(text);
        case FormatProblem::Kind::NoWord:
            return place + QStringLiteral("語句がありません「%1」").arg(text);
        case FormatProblem::Kind::UnclosedQuote:
            return place + QStringLiteral("引用符が閉じていません「%1」").arg(text);
        case FormatProblem::Kind::Program:
            return place + QStringLiteral("候補「%1」はﾌﾟﾛｸﾞﾗﾑのため取り込みません").arg(text);
        case FormatProblem::Kind::UnknownEscape:
            return place +
                   QStringLiteral("候補「%1」に不明なｴｽｹｰﾌﾟがあり、そのまま取り込みます").arg(text);
    }
    return place;
}

QString LimitPassedText(const ImportLimitPassed& limit) {
    const QString reason =
        limit.kind == ImportLimitPassed::Kind::Entries
            ? QStringLiteral("語句数 %1 が上限の %2 を超えています。")
                  .arg(limit.value)
                  .arg(limit.most)
            : QStringLiteral("辞書のﾃﾞｰﾀ %1 ﾊﾞｲﾄ以上が上限の %2 ﾊﾞｲﾄを超えています。")
                  .arg(limit.value)
                  .arg(limit.most);
    return QStringLiteral("取り込む語句が辞書の形式に収まらないため、取り込めません。") + kCr +
           PlaceText(limit.fileName, limit.line) + QStringLiteral(": ") + reason + kCr +
           QStringLiteral("この行で読み込みを止めました。辞書は変更されていません。");
}

// Asks, below why the import cannot be taken whole, whether to take what fits of it.
bool AskToFit(window::Dialogs& dialogs, QWidget* parent, const QString& why) {
    window::Message message;
    message.text =
        why + kCr + kCr +
        QStringLiteral(
            "長い読みから順に、読みごと除いて、辞書に入る分だけを取り込むこともできます。");
    message.buttons = MessageButtons::YesNo;
    message.icon = MessageIcon::Warning;
    message.buttonTexts = {QStringLiteral("入る分だけ取り込む"), QStringLiteral("取り込まない")};
    message.defaultAnswer = MessageAnswer::No;
    return MessageBox(dialogs, parent, std::move(message)) == MessageAnswer::Yes;
}

// Why the dictionary cannot take the pairs read from fileName, and, for a limit of the format,
// the line whose pair passes it.
QString RefusalText(const ImportCheck& check, const ImportReading& read,
                    const std::string& fileName) {
    using Outcome = ImportCheck::Outcome;
    if (check.outcome == Outcome::ListFull)
        return QStringLiteral("辞書の語句数が上限の %1 を超えるため、取り込めません。")
            .arg(kMaxEntries);
    if (check.outcome == Outcome::SlotFull)
        return QStringLiteral("1つの行の語句数が上限の %1 を超えるため、取り込めません。")
            .arg(kMaxSlotEntries);
    const auto index = static_cast<std::size_t>(check.pair);
    const EntryView pair = read.pairs[index];
    QString reason;
    switch (check.outcome) {
        case Outcome::TooManyWords:
            reason = QStringLiteral(
                         "読み「%1」の語句数 %2 が上限の %3 を超えるため、"
                         "取り込めません。")
                         .arg(Shown(pair.reading), QString::number(check.value),
                              QString::number(kMaxWordsPerRecord));
            break;
        case Outcome::RecordTooLong:
            reason = QStringLiteral(
                         "読み「%1」のﾃﾞｰﾀ %2 ﾊﾞｲﾄが上限の %3 ﾊﾞｲﾄを超えるため、"
                         "取り込めません。")
                         .arg(Shown(pair.reading), QString::number(check.value),
                              QString::number(kMaxRecordLength));
            break;
        default:
            reason = QStringLiteral(
                         "辞書のﾃﾞｰﾀ %1 ﾊﾞｲﾄが上限の %2 ﾊﾞｲﾄを超えるため、"
                         "取り込めません。")
                         .arg(check.value)
                         .arg(kMaxRecordBytes);
            break;
    }
    return reason + kCr + QStringLiteral("場所 = ") + PlaceText(fileName, read.places[index].line) +
           kCr + QStringLiteral("辞書は変更されていません。");
}

// The import's progress box. It is modal while it shows, so no other input reaches the window
// while the import lets events in; キャンセル, Esc and its close box ask the import to stop, and
// the box stays until the import has stopped.
class ImportProgressDialog final : public QDialog {
  public:
    ImportProgressDialog(QWidget* parent, std::function<void(const QString&)> showInPanel)
        : QDialog(parent), showInPanel_(std::move(showInPanel)), yield_({.callsPerClockCheck = 1}) {
        setObjectName(QStringLiteral("ImportProgress"));
        setWindowTitle(QStringLiteral("ﾃｷｽﾄ辞書の取り込み"));
        setWindowModality(Qt::ApplicationModal);
        label_ = new QLabel(this);
        label_->setTextFormat(Qt::PlainText);
        label_->setMinimumWidth(window::TwipsToPixels(4500));
        cancel_ = new QPushButton(QStringLiteral("キャンセル"), this);
        cancel_->setObjectName(QStringLiteral("ImportCancel"));
        connect(cancel_, &QPushButton::clicked, this, &ImportProgressDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label_);
        layout->addWidget(cancel_, 0, Qt::AlignRight);
    }

    // Shows the box for a step of the import, and lets it paint before the work begins.
    void Begin(const QString& heading, const QString& progress) {
        heading_ = heading;
        Show(progress);
        if (!isVisible()) {
            show();
            cancel_->setFocus();
        }
        yield_.Process();
    }

    // Counts one step of work; once a frame has passed since the last time, shows the text
    // progress() gives and lets the events in. Whether the user asked to stop.
    template <typename Progress>
    bool Cancelled(Progress progress) {
        if (!cancelled_ && yield_.Due()) {
            Show(progress());
            yield_.Process();
        }
        return cancelled_;
    }

    void End() {
        // The window the box covered takes the keys again, also where no window manager
        // hands the activation back.
        const bool wasActive = isActiveWindow();
        hide();
        if (wasActive) parentWidget()->activateWindow();
        showInPanel_(QString());
    }

    void reject() override {
        cancelled_ = true;
        cancel_->setEnabled(false);
    }

  private:
    void Show(const QString& progress) {
        label_->setText(heading_ + u'\n' + progress);
        showInPanel_(progress);
    }

    std::function<void(const QString&)> showInPanel_;
    window::Yield yield_;
    QLabel* label_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QString heading_;
    bool cancelled_ = false;
};

QString ReadProgressText(std::uint64_t bytesRead, std::uint64_t fileBytes) {
    return QStringLiteral("ﾃｷｽﾄ辞書読み込み中（%1/%2）").arg(bytesRead).arg(fileBytes);
}

QString CheckProgressText(std::int32_t done, std::int32_t total) {
    return QStringLiteral("語句確認中（%1/%2）").arg(done).arg(total);
}

QString AddProgressText(std::int32_t done, std::int32_t total) {
    return QStringLiteral("語句登録中（%1/%2）").arg(done).arg(total);
}

// The read's progress, shown by the box when it repaints.
class ImportReadProgress final : public ImportReadReport {
  public:
    ImportReadProgress(ImportProgressDialog& box, bool pastLimits)
        : box_(box), pastLimits_(pastLimits) {}

    bool ReadsPastLimits() const override { return pastLimits_; }

    void Progress(const std::string&, std::uint64_t bytesRead, std::uint64_t fileBytes) override {
        bytesRead_ = bytesRead;
        fileBytes_ = fileBytes;
    }
    bool StopRequested() override {
        return box_.Cancelled([this] { return ReadProgressText(bytesRead_, fileBytes_); });
    }

  private:
    ImportProgressDialog& box_;
    bool pastLimits_;
    std::uint64_t bytesRead_ = 0;
    std::uint64_t fileBytes_ = 0;
};

QString DifferenceText(const BuildBackDifference& difference) {
    QString place = QString::number(difference.line) + QStringLiteral(" 行目: ");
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

// The name the export proposes: the dictionary's own with extension in place of its own,
// beside it (TAMA.DIC gives TAMA.u); none for a list that has no file yet. Never the file
// last imported, which Enter and Yes would replace.
QString ExportName(const std::filesystem::path& dictionary, const char* extension) {
    if (dictionary.empty()) return {};
    std::filesystem::path name = dictionary;
    name.replace_extension(extension);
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
        TakeOpenCorrection();
        textDialog_.SetTitle(QStringLiteral("ﾃｷｽﾄ辞書の取り込み"));
        textDialog_.SetFilter(ImportFilter());
        if (!textDialog_.ShowOpen(this)) return;
        const std::string fileName = window::ExistingPathOf(textDialog_.FileName()).string();
        const std::optional<FormatChoice> choice = AskFormatChoice(dialogs_, this);
        if (!choice) return;

        ImportProgressDialog box(this, [this](const QString& text) { SetPanel1(text); });
        const QString heading =
            QStringLiteral("ﾃｷｽﾄ辞書 %1 を取り込んでいます。").arg(FileTitleShown(fileName));
        // Whether whole readings are to be left out until the import fits: asked when it is
        // found not to, and the file is then read past one dictionary's limits.
        bool fit = false;
        ImportReading read;
        const auto readFile = [&] {
            box.Begin(heading, ReadProgressText(0, 0));
            {
                ImportReadProgress progress(box, fit);
                read = ReadFormattedDictionaryImport(fileName, *choice, progress);
            }
            box.End();
        };
        readFile();
        if (read.status == ImportReading::Status::LimitPassed && !fit &&
            AskToFit(dialogs_, this, LimitPassedText(read.limit))) {
            fit = true;
            readFile();
            if (read.status == ImportReading::Status::LimitPassed) {
                MessageBox(dialogs_, this, LimitPassedText(read.limit), MessageButtons::Ok,
                           MessageIcon::Warning);
                return;
            }
        }
        if (read.status != ImportReading::Status::Read) return;

        // Everything that will be left out is told before anything changes: the lines that
        // cannot be stored, then those taken only up to a carriage return.
        QStringList leftOut;
        QStringList carriageReturns;
        std::int64_t leftOutCount = 0;
        for (const UnreadableTextDictionary& file : read.unreadable) {
            leftOut << FileTitleShown(file.fileName) + QStringLiteral(": ") +
                           window::FileReadErrorText(file.error);
            ++leftOutCount;
        }
        for (const ImportProblem& problem : read.problems) {
            (problem.kind == ImportProblem::Kind::TextAfterCarriageReturn ? carriageReturns
                                                                          : leftOut)
                << ProblemText(problem);
        }
        for (std::size_t kind = 0; kind < kImportProblemKinds; ++kind) {
            if (static_cast<ImportProblem::Kind>(kind) !=
                ImportProblem::Kind::TextAfterCarriageReturn)
                leftOutCount += read.problemCounts[kind];
        }
        // Our own lines read as they always were are asked about only when some are left out;
        // a file read in another format or encoding always shows what it was read as.
        const ImportFormatRead& format = read.format;
        const bool ourOwn = format.format == TextFormat::Tama &&
                            format.encoding == CharacterEncoding::EucJp &&
                            format.foldedReadings == 0 && read.unreadable.empty();
        QStringList sections;
        if (!format.problems.empty()) {
            QStringList places;
            for (const FormatProblem& problem : format.problems)
                places << FormatProblemText(fileName, problem);
            sections << QStringLiteral("次の行は形式のとおりに読めません。") + kCr +
                            ListedProblems(places, format.problemCount);
        }
        if (!leftOut.isEmpty())
            sections << QStringLiteral("次の行は取り込めません。") + kCr +
                            ListedProblems(leftOut, leftOutCount);
        if (!carriageReturns.isEmpty()) {
            sections << QStringLiteral(
                            "次の行は CR (復帰) の後に文字が続いています。行の区切り"
                            "は LF だけのため、CR の後の文字は取り込まれません。") +
                            kCr +
                            ListedProblems(
                                carriageReturns,
                                read.ProblemCount(ImportProblem::Kind::TextAfterCarriageReturn));
        }
        if (read.unreadable.empty() && (!ourOwn || !sections.isEmpty()))
            sections.prepend(FormatReadText(format));
        if (read.pairs.empty()) {
            sections.prepend(QStringLiteral("取り込める語句がありません。"));
            MessageBox(dialogs_, this, sections.join(QString(2, kCr)), MessageButtons::Ok,
                       MessageIcon::Warning);
            return;
        }
        // Whether the dictionary can take the pairs is known before anything is asked: a box
        // that asks to take words the format then refuses would ask for nothing. When it
        // cannot take them whole, what fits of them may be taken instead.
        ImportFit fitted;
        // Whether what fits was found; false when the user stopped it.
        const auto fitPairs = [&] {
            const auto all = static_cast<std::int32_t>(read.pairs.size());
            box.Begin(heading, CheckProgressText(0, all));
            fitted =
                FitImport(dictionary_, read.pairs, [&box](std::int32_t done, std::int32_t total) {
                    return !box.Cancelled([=] { return CheckProgressText(done, total); });
                });
            box.End();
            return !fitted.stopped;
        };
        if (fit && !fitPairs()) return;
        const auto makePlan = [&] {
            const ImportPairs& pairs = fit ? fitted.pairs : read.pairs;
            box.Begin(heading, CheckProgressText(0, static_cast<std::int32_t>(pairs.size())));
            ImportPlan made =
                PlanImport(dictionary_, pairs, [&box](std::int32_t done, std::int32_t all) {
                    return !box.Cancelled([=] { return CheckProgressText(done, all); });
                });
            box.End();
            return made;
        };
        ImportPlan plan = makePlan();
        if (plan.stopped) return;
        if (!plan.check.fits() && !fit) {
            if (!AskToFit(dialogs_, this, RefusalText(plan.check, read, fileName))) return;
            fit = true;
            if (!fitPairs()) return;
            plan = makePlan();
            if (plan.stopped) return;
        }
        if (!plan.check.fits()) {
            // What fits was made to fit: a refusal of it would be the model's fault, not the
            // file's, and nothing was changed.
            MessageBox(dialogs_, this,
                       QStringLiteral("取り込めませんでした。辞書は変更されていません。"),
                       MessageButtons::Ok, MessageIcon::Warning);
            return;
        }
        const auto total = static_cast<std::int32_t>(fit ? fitted.pairs.size() : read.pairs.size());
        // What is left out to fit is told, and asked about, with the rest.
        if (fit && fitted.leftOutReadings > 0) {
            sections << QStringLiteral(
                            "辞書に入りきらない読み %1 個 (%2 語) は、長いものから除きます。")
                            .arg(fitted.leftOutReadings)
                            .arg(fitted.leftOutPairs);
        }
        if (!sections.isEmpty()) {
            sections << (sections.size() == 1 && format.problems.empty() && leftOut.isEmpty() &&
                                 carriageReturns.isEmpty()
                             ? QStringLiteral("%1 語を取り込みますか？")
                             : QStringLiteral("残りの %1 語を取り込みますか？"))
                            .arg(total);
            if (MessageBox(dialogs_, this, sections.join(QString(2, kCr)), MessageButtons::YesNo,
                           MessageIcon::Warning) != MessageAnswer::Yes)
                return;
        }

        // Made on a copy, which the step then puts in at once; the window is busy meanwhile,
        // so nothing else changes the list under the plan. The pairs go in in one pass.
        SetPanel1(AddProgressText(total, total));
        window::YieldOnce();
        EditorDictionary imported = dictionary_;
        const ImportResult result = ApplyImport(imported, plan);
        SetPanel1(QString());
        const auto count = static_cast<qsizetype>(result.added.size());
        if (count > 0) {
            const std::int32_t lastAdded = result.added.back();
            Push(std::make_unique<AddManyCommand>(dictionary_,
                                                  QStringLiteral("取り込み %1 語").arg(count),
                                                  std::move(imported), lastAdded));
            ShowChangedEntry(lastAdded);
        }
        QString done = QStringLiteral("%1 語を取り込みました。").arg(count);
        if (fit && fitted.leftOutReadings > 0)
            done += kCr + QStringLiteral(
                              "辞書に入りきらない読み %1 個 (%2 語) は、長いものから"
                              "除いて取り込みませんでした。")
                              .arg(fitted.leftOutReadings)
                              .arg(fitted.leftOutPairs);
        if (result.check.alreadyPresent > 0)
            done +=
                kCr +
                QStringLiteral("登録済みの %1 語はそのままです。").arg(result.check.alreadyPresent);
        if (read.repeats > 0)
            done +=
                kCr + QStringLiteral("前の行と同じ %1 行は1つにまとめました。").arg(read.repeats);
        MessageBox(dialogs_, this, done);
    });
}

void frmMain::ExportFile(const QString& title, const QString& filter, const QString& name,
                         const std::function<std::optional<PreparedExport>()>& prepare) {
    if (busy_.Busy()) return;
    RunCommand([&] {
        TakeOpenCorrection();
        if (dictionary_.EntryCount() == 0) {
            MessageBox(dialogs_, this, QStringLiteral("辞書データがありません。"));
            return;
        }
        textDialog_.SetTitle(title);
        textDialog_.SetFilter(filter);
        textDialog_.SetFileName(name);
        if (!textDialog_.ShowSave(this)) return;
        // Text over the binary dictionary that is open would lose it, under any of its names:
        // refused before anything is made or asked.
        const std::filesystem::path path = window::PathOf(textDialog_.FileName());
        const auto refuseOpenDictionary = [&] {
            MessageBox(dialogs_, this,
                       QStringLiteral("%1 は開いている辞書ファイル %2 と同じファイルのため、"
                                      "書き出せません。")
                               .arg(FileTitleShown(path.string()), ShownTitle()) +
                           kCr + QStringLiteral("別の名前を指定してください。"),
                       MessageButtons::Ok, MessageIcon::Warning);
        };
        if (IsOpenDictionary(dictionary_, path)) {
            refuseOpenDictionary();
            return;
        }
        const std::optional<PreparedExport> exported = prepare();
        if (!exported) return;
        if (!exported->places.isEmpty() &&
            MessageBox(dialogs_, this,
                       exported->heading + kCr + Listed(exported->places) + kCr + kCr +
                           QStringLiteral("書き出しますか？"),
                       MessageButtons::YesNo, MessageIcon::Warning) != MessageAnswer::Yes)
            return;

        LockWaitBox waiting(this, [this](const QString& text) { SetPanel1(text); });
        const ExportOutcome outcome = WriteExportFile(dictionary_, path, exported->bytes, [&] {
            return waiting.GoOn() && !busy_.ClosePending();
        });
        waiting.End();
        switch (outcome.status) {
            case ExportOutcome::Status::Written:
                break;
            case ExportOutcome::Status::OpenDictionary:
                refuseOpenDictionary();
                return;
            case ExportOutcome::Status::Failed:
                // Only the wait for another program's save stops an export: nothing was
                // written.
                if (outcome.write.status != WriteResult::Status::Stopped)
                    MessageBox(dialogs_, this, ExportFailureText(path, outcome.write),
                               MessageButtons::Ok, MessageIcon::Warning);
                return;
        }
        SetPanel1(QStringLiteral("%1 行を書き出しました。").arg(exported->lines));
    });
}

void frmMain::ExportText(TextEncoding encoding) {
    ExportFile(QStringLiteral("ﾃｷｽﾄ辞書へ書き出し"), FilterOf(TextFormat::Tama),
               ExportName(dictionary_.CurrentPath(), ".u"),
               [this, encoding]() -> std::optional<PreparedExport> {
                   DictionaryExport exported = ExportTextDictionary(dictionary_, encoding);
                   PreparedExport prepared;
                   for (const TextExportWarning& warning : exported.text.warnings) {
                       const QString place =
                           QString::number(warning.at) + QStringLiteral(" 行目: ");
                       prepared.places
                           << (warning.kind == TextExportWarning::Kind::Unencodable
                                   ? place + QStringLiteral("文字 %1 は「?」として書き出されます")
                                                 .arg(CodePoint(warning.character))
                                   : place + QStringLiteral(
                                                 "読み「%1」の行は読み直すと別の語句になります")
                                                 .arg(Shown(warning.reading)));
                   }
                   for (const BuildBackDifference& difference : exported.differences)
                       prepared.places << DifferenceText(difference);
                   prepared.heading = QStringLiteral(
                       "書き出した辞書を変換し直しても、この辞書と同じにはなりません。");
                   prepared.bytes = std::move(exported.text.text);
                   prepared.lines = std::count(prepared.bytes.begin(), prepared.bytes.end(), '\n');
                   return prepared;
               });
}

void frmMain::ExportOther(bool skk) {
    const std::filesystem::path& current = dictionary_.CurrentPath();
    QString name;
    if (skk && !current.empty())
        name = window::NameOf(current.parent_path() / ("SKK-JISYO." + current.stem().string()));
    else
        name = ExportName(current, ".txt");
    // Each dialog is titled as its menu item.
    const QString title = skk ? QStringLiteral("SKK辞書へ書き出し")
                              : QStringLiteral("ﾀﾌﾞ区切りのﾕｰｻﾞｰ辞書へ書き出し");
    ExportFile(
        title, FilterOf(skk ? TextFormat::Skk : TextFormat::Tsv), name,
        [this, skk, title]() -> std::optional<PreparedExport> {
            std::u16string partOfSpeech = u"名詞";
            if (!skk) {
                window::ChoiceRequest request;
                request.title = title;
                QStringList items;
                for (const char16_t* item : kPartsOfSpeech) items << QString::fromUtf16(item);
                request.lists = {{QStringLiteral("品詞"), items}};
                const std::optional<window::ChoiceAnswer> answer =
                    dialogs_.ShowChoices(this, request);
                if (!answer) return std::nullopt;
                partOfSpeech = kPartsOfSpeech[std::clamp<std::size_t>(
                    static_cast<std::size_t>(answer->selected.at(0)), 0,
                    std::size(kPartsOfSpeech) - 1)];
            }
            FormatWrite written = ExportOtherForm(
                dictionary_, skk ? OtherForm::Skk : OtherForm::WindowsUserDictionary, partOfSpeech);
            PreparedExport prepared;
            for (const FormatWriteWarning& warning : written.warnings) {
                const QString place = QString::number(warning.at) + QStringLiteral(" 語目: ");
                prepared.places
                    << (warning.kind == FormatWriteWarning::Kind::Unencodable
                            ? place + QStringLiteral("文字 %1 は「?」として書き出されます")
                                          .arg(CodePoint(warning.character))
                            : place + QStringLiteral("読み「%1」の語句「%2」は書き出せません")
                                          .arg(Shown(warning.reading), Shown(warning.word)));
            }
            prepared.heading =
                QStringLiteral("書き出したﾌｧｲﾙには、この辞書の語句が元のとおりには入りません。");
            prepared.bytes = std::move(written.bytes);
            // UTF-16 LF is 0A 00 at an even offset; EUC-JP's is the byte alone.
            const std::string& bytes = prepared.bytes;
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                if (bytes[i] != '\n') continue;
                if (skk || (i % 2 == 0 && i + 1 < bytes.size() && bytes[i + 1] == '\0'))
                    ++prepared.lines;
            }
            return prepared;
        });
}

}  // namespace tama::editor
