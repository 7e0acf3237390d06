#include "converter/window/form1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "converter/engine/conversion_engine.h"
#include "converter/engine/run_preconditions.h"
#include "core/formats/text_dictionary_reader.h"
#include "core/message_text.h"
#include "window/core_error_text.h"
#include "window/dialogs.h"
#include "window/program_info.h"
#include "window/twips.h"
#include "window/version.h"

namespace tama {

namespace {

using window::MessageButtons;
using window::MessageIcon;
using window::PlaceControl;

const QString kCaption = QStringLiteral("TAMA辞書コンバーター");
const QString kErrorTitle = QStringLiteral("ｴﾗｰ発生");
constexpr QChar kCr = QChar(13);

// The end-of-run message names this many places of each kind of problem.
constexpr int kPlacesShown = 5;

// An item's real name, the bytes the engine opens; its text is only how the name is shown.
constexpr int kNameRole = Qt::UserRole;

// How a file name is shown: as UTF-8 where it is UTF-8; else as EUC-JP, as names of these
// legacy files often are, when its bytes are all EUC-JP characters; else with each byte that is
// not UTF-8 as \xHH. Control characters show escaped either way.
// Why the editor will not open the dictionary written; the format holds it, so it was written.
QString EditorRefusalText(const EditorRefusal& refusal) {
    switch (refusal.kind) {
        case EditorRefusal::Kind::BodyTooLarge:
            return QStringLiteral(
                       "辞書のﾃﾞｰﾀ %1 ﾊﾞｲﾄが辞書エディタの読める %2 ﾊﾞｲﾄを超えています。")
                .arg(refusal.value)
                .arg(kMaxReadBodyBytes);
        case EditorRefusal::Kind::TooManyEntries:
            return QStringLiteral("語句数 %1 が辞書エディタの上限の %2 を超えています。")
                .arg(refusal.value)
                .arg(kMaxEntries);
        case EditorRefusal::Kind::SlotTooFull: {
            // Slots 1 to 83 follow the hiragana from "ぁ" on.
            const QString initial = refusal.slot == kSymbolSlot ? QStringLiteral("記号")
                                    : refusal.slot == kVuSlot
                                        ? QStringLiteral("ヴ")
                                        : QString(QChar(u'ぁ' + refusal.slot - 1));
            return QStringLiteral(
                       "読みの先頭が「%1」の語句数 %2 が辞書エディタの上限の %3 を"
                       "超えています。")
                .arg(initial)
                .arg(refusal.value)
                .arg(kMaxSlotEntries);
        }
    }
    return {};
}

QString ShownName(const std::string& bytes) {
    if (!IsValidUtf8(bytes)) {
        const std::u16string eucJp = DecodeEucJp(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        if (eucJp.find(u'\uFFFD') == std::u16string::npos) {
            return QString::fromStdU16String(
                MessageText(eucJp, std::numeric_limits<std::size_t>::max()));
        }
    }
    return QString::fromStdU16String(MessageFileName(bytes));
}

// A reading or word as the labels and boxes show it: escaped, and cut when long.
QString Shown(std::u16string_view text) { return QString::fromStdU16String(MessageText(text)); }

QListWidgetItem* NameItem(const std::string& bytes) {
    auto* item = new QListWidgetItem(ShownName(bytes));
    item->setData(kNameRole, QByteArray::fromStdString(bytes));
    return item;
}

std::string BytesOf(const QListWidgetItem* item) {
    return item->data(kNameRole).toByteArray().toStdString();
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top,
                  int width, int height) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    // File names and dictionary text are shown as they are, never as rich text.
    label->setTextFormat(Qt::PlainText);
    PlaceControl(*label, left, top, width, height);
    return label;
}

// A label that looks like a read-only field: the window background and window text colours.
QLabel* MakeValueLabel(QWidget* parent, const char* name, const QString& caption, int left, int top,
                       int width, int height) {
    QLabel* label = MakeLabel(parent, name, caption, left, top, width, height);
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::Base);
    label->setForegroundRole(QPalette::Text);
    return label;
}

// The names of the working directory's "*.u" files (regular files, or links to them; hidden
// ones left out), as their bytes: a name that is not UTF-8 must still be listed and opened.
std::vector<std::string> TextDictionariesInWorkingDirectory() {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(".", error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.size() < 3 || name.front() == '.' || !name.ends_with(".u")) continue;
        std::error_code kindError;
        if (!std::filesystem::is_regular_file(it->path(), kindError)) continue;
        names.push_back(std::move(name));
    }
    // Name order by the shown names' code units, the same on every machine whatever its locale;
    // names shown alike keep their byte order.
    std::vector<std::pair<QString, std::string>> shown;
    shown.reserve(names.size());
    for (std::string& name : names) shown.emplace_back(ShownName(name), std::move(name));
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
        const int c = a.first.compare(b.first, Qt::CaseSensitive);
        return c != 0 ? c < 0 : a.second < b.second;
    });
    names.clear();
    for (auto& [text, name] : shown) names.push_back(std::move(name));
    return names;
}

}  // namespace

// The engine reports per line and per byte. Its reports only store the latest values; the
// labels are brought up to date when a yield really lets the window repaint, so a run shows
// the same texts for a tiny fraction of the label updates.
class Form1::EngineReport final : public ConversionReport {
  public:
    explicit EngineReport(Form1& form) : form_(form), yield_(form.pacing_) {}

    void FileStarted(const std::string& fileName) override {
        KeepFileTallies();
        fileName_ = fileName;
        fileDirty_ = true;
    }

    void FileUnreadable(const std::string& fileName, const FileReadError& error) override {
        // The file adds nothing, so what its lines met is no more the run's.
        fileTallies_ = {};
        ShowProgress();
        const QString text = QStringLiteral("ﾌｧｲﾙ名 = ") + ShownName(fileName) + kCr +
                             QStringLiteral("ｴﾗｰ情報 = ") + window::FileReadErrorText(error) + kCr +
                             QStringLiteral("このファイルは処理されません。");
        window::MessageBox(form_.dialogs_, &form_, text, MessageButtons::Ok, MessageIcon::Critical,
                           kErrorTitle);
    }

    void LineTaken(std::u16string_view reading, std::u16string_view word) override {
        // Kept as the engine's views, valid until the next line or record: only the line shown
        // at a repaint is made into a label's text.
        reading_ = reading;
        word_ = word;
        label5_ = Label5Text::Line;
        label5Dirty_ = true;
    }

    void ReadingCount(std::int32_t readings) override {
        readings_ = readings;
        readingsDirty_ = true;
    }

    void WordCount(std::int32_t words) override {
        words_ = words;
        wordsDirty_ = true;
    }

    void ProblemFound(const LineProblem& problem) override {
        Tally& tally = fileTallies_[static_cast<std::size_t>(problem.kind)];
        if (tally.count < kPlacesShown) {
            QString place = ShownName(problem.fileName) + u':' + QString::number(problem.line);
            if (problem.kind == LineProblem::Kind::NotEucJp)
                place += QStringLiteral(" (オフセット %1)").arg(problem.offset);
            tally.places << place;
        }
        ++tally.count;
        tally.characters += static_cast<std::int64_t>(problem.characters.size());
    }

    void RecordBuilt(std::int32_t number, std::int32_t readings) override {
        built_ = number;
        buildTotal_ = readings;
        label5_ = Label5Text::Build;
        label5Dirty_ = true;
    }

    void TableRefused(const BuildError& error) override { refusal_ = error; }

    // The counters' final values and the writing text are painted before the file is opened:
    // the write and the flush may take seconds. From now on the calls to Yield come seldom, a
    // piece or a wait for the disk each, so each looks at the clock.
    void WritingStarted() override {
        label5_ = Label5Text::Writing;
        label5Dirty_ = true;
        writing_ = true;
        ShowProgress();
        yield_.Process();
    }

    void WriteFailed(const std::string& path, const WriteResult& result) override {
        // A failed write leaves whatever stood at path as it was, unless it was written in
        // place and its old bytes could not be put back.
        std::error_code error;
        writeFailure_ = {ShownName(path), window::WriteFailureText(result),
                         !result.oldFileLost && std::filesystem::is_regular_file(path, error)};
    }

    void Yield() override {
        if (writing_ ? yield_.DueByClock() : yield_.Due()) {
            ShowProgress();
            yield_.Process();
        }
    }

    bool StopRequested() override { return form_.cancel_; }

    // After the run the line's texts are gone; Label5 is cleared then anyway.
    void ForgetLine() {
        if (label5_ == Label5Text::Line) label5Dirty_ = false;
    }

    // Shows the values reported since the last time.
    void ShowProgress() {
        if (fileDirty_) form_.Label3->setText(ShownName(fileName_));
        if (readingsDirty_) form_.Label6->setText(QString::number(readings_));
        if (wordsDirty_) form_.Label2->setText(QString::number(words_));
        if (label5Dirty_) {
            switch (label5_) {
                case Label5Text::Line:
                    form_.Label5->setText(Shown(reading_) + u' ' + Shown(word_));
                    break;
                case Label5Text::Build:
                    form_.Label5->setText(QStringLiteral("辞書ファイルを構築中 ") +
                                          QString::number(built_) + QStringLiteral(" / ") +
                                          QString::number(buildTotal_));
                    break;
                case Label5Text::Writing:
                    form_.Label5->setText(QStringLiteral("TAMA.DIC を書き出し中"));
                    break;
                case Label5Text::Unchanged:
                    break;
            }
        }
        fileDirty_ = readingsDirty_ = wordsDirty_ = label5Dirty_ = false;
    }

    // Tells, once, what the run left out or could not do.
    void TellProblems(const ConversionOutcome& outcome) {
        KeepFileTallies();
        QStringList sections;
        AddTally(sections, LineProblem::Kind::NoSlot,
                 QStringLiteral("読みの先頭の文字が辞書に登録できない行 = %1 行"),
                 QStringLiteral("これらの行は処理されません。"));
        AddTally(sections, LineProblem::Kind::TooManyWords,
                 QStringLiteral("1つの読みの語句数が %1 を超えたため登録されない語句 = %2 語")
                     .arg(kMaxWordsPerReading),
                 QStringLiteral("各読みの最初の %1 語が登録されます。").arg(kMaxWordsPerReading));
        const Tally& replaced = tallies_[static_cast<std::size_t>(LineProblem::Kind::Replaced)];
        AddTally(sections, LineProblem::Kind::Replaced,
                 QStringLiteral("辞書に保存できない文字 = ") +
                     QString::number(replaced.characters) + QStringLiteral(" 文字 (%1 行)"),
                 QStringLiteral("これらの文字は「?」に置き換えて登録されます。"));
        AddTally(sections, LineProblem::Kind::NotEucJp,
                 QStringLiteral("EUC-JP の文字ではないバイトを含む行 = %1 行"),
                 QStringLiteral("これらのバイトは「?」に置き換えて登録されます。"));
        AddTally(sections, LineProblem::Kind::TextLeftOutAfterCarriageReturn,
                 QStringLiteral("行の途中の CR (復帰) の後の文字が 3 番目以降の項目になる行 = "
                                "%1 行"),
                 QStringLiteral("行の区切りは LF だけのため、CR は項目の区切りとして扱われ、"
                                "3 番目以降の項目は処理されません。"));
        AddTally(sections, LineProblem::Kind::TextAfterCarriageReturn,
                 QStringLiteral("行の途中の CR (復帰) の後に文字が続く行 = %1 行"),
                 QStringLiteral("行の区切りは LF だけのため、CR は項目の区切りとして扱われます。"));
        if (refusal_) {
            QString text = QStringLiteral("TAMA.DIC の形式に収まらないため、書き出されません。") +
                           kCr + QStringLiteral("ｴﾗｰ情報 = ") + window::BuildErrorText(*refusal_);
            if (!refusal_->reading.empty()) {
                text += kCr + QStringLiteral("読み = ") + Shown(refusal_->reading);
            }
            sections << text;
        }
        if (outcome.editorRefusal) {
            sections << QStringLiteral("書き出した TAMA.DIC は辞書エディタでは開けません。") + kCr +
                            QStringLiteral("ｴﾗｰ情報 = ") +
                            EditorRefusalText(*outcome.editorRefusal);
        }
        if (writeFailure_) {
            QString text = QStringLiteral("TAMA.DIC を書き出せませんでした。") + kCr +
                           QStringLiteral("ﾌｧｲﾙ名 = ") + writeFailure_->path + kCr +
                           QStringLiteral("ｴﾗｰ情報 = ") + writeFailure_->error;
            if (writeFailure_->oldFileStands)
                text += kCr + QStringLiteral("元のﾌｧｲﾙは変更されていません。");
            sections << text;
        }
        if (sections.isEmpty()) return;
        if (outcome.result == ConversionOutcome::Result::Written) {
            sections << QStringLiteral("TAMA.DIC は書き出されました。");
        } else if (outcome.result == ConversionOutcome::Result::NothingToWrite) {
            sections << QStringLiteral("登録できる行がないため、TAMA.DIC は書き出されていません。");
        }
        const bool failed = refusal_.has_value() || writeFailure_.has_value();
        window::MessageBox(form_.dialogs_, &form_, sections.join(QString(2, kCr)),
                           MessageButtons::Ok,
                           failed ? MessageIcon::Critical : MessageIcon::Warning, kErrorTitle);
    }

  private:
    enum class Label5Text { Unchanged, Line, Build, Writing };

    struct Tally {
        std::int32_t count = 0;       // lines
        std::int64_t characters = 0;  // for Replaced
        QStringList places;           // the first kPlacesShown, as file:line
    };

    struct WriteFailure {
        QString path;
        QString error;
        bool oldFileStands = false;  // a regular file stood at the path, and still does
    };

    // The last file's problems count for the run once it has been read whole.
    void KeepFileTallies() {
        for (std::size_t k = 0; k < tallies_.size(); ++k) {
            Tally& run = tallies_[k];
            const Tally& file = fileTallies_[k];
            for (const QString& place : file.places) {
                if (run.places.size() < kPlacesShown) run.places << place;
            }
            run.count += file.count;
            run.characters += file.characters;
        }
        fileTallies_ = {};
    }

    void AddTally(QStringList& sections, LineProblem::Kind kind, const QString& heading,
                  const QString& consequence) const {
        const Tally& tally = tallies_[static_cast<std::size_t>(kind)];
        if (tally.count == 0) return;
        QString places = tally.places.join(QStringLiteral(", "));
        if (tally.count > tally.places.size()) {
            places += QStringLiteral(" ほか %1 件").arg(tally.count - tally.places.size());
        }
        sections << heading.arg(tally.count) + kCr + QStringLiteral("場所 = ") + places + kCr +
                        consequence;
    }

    Form1& form_;
    window::Yield yield_;

    std::string fileName_;
    std::int32_t readings_ = 0;
    std::int32_t words_ = 0;
    std::u16string_view reading_;
    std::u16string_view word_;
    std::int32_t built_ = 0;
    std::int32_t buildTotal_ = 0;
    Label5Text label5_ = Label5Text::Unchanged;
    bool writing_ = false;
    bool fileDirty_ = false;
    bool readingsDirty_ = false;
    bool wordsDirty_ = false;
    bool label5Dirty_ = false;

    std::array<Tally, LineProblem::kKinds> tallies_;      // by LineProblem::Kind
    std::array<Tally, LineProblem::kKinds> fileTallies_;  // the file being read
    std::optional<BuildError> refusal_;
    std::optional<WriteFailure> writeFailure_;
};

Form1::Form1(window::Dialogs& dialogs, window::YieldPacing pacing, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), pacing_(pacing) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kCaption);
    setWindowIcon(window::ProgramIcon(QStringLiteral("tamaconv")));
    window::MakeFixedWindow(*this, 6555, 4830);
    // The layout is made for a 12-pixel font, as the design's: larger ones would be clipped
    // by the 13-pixel labels.
    QFont smallFont = font();
    smallFont.setPixelSize(12);
    setFont(smallFont);
    CreateControls();
    Form_Load();
}

Form1::~Form1() = default;

void Form1::CreateControls() {
    frame1_ = new QGroupBox(QStringLiteral("辞書候補"), this);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    PlaceControl(*frame1_, 120, 180, 2595, 2295);

    File1 = new QListWidget(frame1_);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setToolTip(QStringLiteral("クリックで追加"));
    PlaceControl(*File1, 180, 240, 2235, 1890);
    for (const std::string& name : TextDictionariesInWorkingDirectory())
        File1->addItem(NameItem(name));

    frame2_ = new QGroupBox(QStringLiteral("変換する辞書ファイル"), this);
    frame2_->setObjectName(QStringLiteral("Frame2"));
    PlaceControl(*frame2_, 3840, 180, 2595, 2295);

    List1 = new QListWidget(frame2_);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setToolTip(QStringLiteral("クリックで削除"));
    PlaceControl(*List1, 180, 240, 2235, 1860);

    const auto makeButton = [this](const char* name, const QString& caption, int left, int top,
                                   int width, int height) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(name));
        button->setAutoDefault(false);
        PlaceControl(*button, left, top, width, height);
        return button;
    };
    Command2 = makeButton("Command2", QStringLiteral("全て追加"), 2820, 660, 915, 375);
    Command3 = makeButton("Command3", QStringLiteral("全て削除"), 2820, 1440, 915, 375);
    Command1 = makeButton("Command1", QStringLiteral("変換開始"), 2220, 2580, 2175, 495);
    Command4 = makeButton("Command4", QStringLiteral("キャンセル"), 2220, 2580, 2175, 495);
    Command4->hide();

    frame3_ = new QGroupBox(QStringLiteral("TAMA.DIC"), this);
    frame3_->setObjectName(QStringLiteral("Frame3"));
    PlaceControl(*frame3_, 120, 3180, 6315, 1515);

    Label4 = MakeLabel(frame3_, "Label4", QStringLiteral("処理中の辞書名"), 180, 300, 1515, 195);
    Label3 = MakeValueLabel(frame3_, "Label3", QString(), 1740, 300, 1995, 195);
    Label7 = MakeLabel(frame3_, "Label7", QStringLiteral("登録済み読み数"), 180, 540, 1515, 195);
    Label6 = MakeValueLabel(frame3_, "Label6", QStringLiteral("0"), 1740, 540, 1095, 195);
    Label6->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1 = MakeLabel(frame3_, "Label1", QStringLiteral("登録済み総語数"), 180, 780, 1515, 195);
    Label2 = MakeValueLabel(frame3_, "Label2", QStringLiteral("0"), 1740, 780, 1095, 195);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label5 = MakeValueLabel(frame3_, "Label5", QString(), 180, 1140, 5955, 195);

    setTabOrder(File1, List1);
    setTabOrder(List1, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, Command4);

    connect(File1, &QListWidget::itemClicked, this, &Form1::File1_Click);
    connect(List1, &QListWidget::itemClicked, this, &Form1::List1_Click);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    // The space bar picks the current item, so the lists also work from the keyboard.
    File1->installEventFilter(this);
    List1->installEventFilter(this);
}

void Form1::Form_Load() {
    setWindowTitle(windowTitle() + QStringLiteral(" Ver") + window::VersionText());
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        if (watched == File1) {
            File1_Click(File1->currentItem());
            return true;
        }
        if (watched == List1) {
            List1_Click(List1->currentItem());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::File1_Click(QListWidgetItem* item) {
    if (busy_.Busy() || item == nullptr) return;
    // Names are compared by their bytes: two names may be shown alike.
    const std::string name = BytesOf(item);
    bool listed = false;
    for (int i = 0; i < List1->count(); ++i) {
        if (BytesOf(List1->item(i)) == name) listed = true;
    }
    if (!listed) List1->addItem(NameItem(name));
}

void Form1::List1_Click(QListWidgetItem* item) {
    if (busy_.Busy() || item == nullptr) return;
    delete List1->takeItem(List1->row(item));
}

void Form1::Command2_Click() {
    if (busy_.Busy()) return;
    List1->clear();
    for (int i = 0; i < File1->count(); ++i) List1->addItem(NameItem(BytesOf(File1->item(i))));
}

void Form1::Command3_Click() {
    if (busy_.Busy()) return;
    List1->clear();
}

void Form1::Command4_Click() { cancel_ = true; }

void Form1::Command1_Click() {
    if (busy_.Busy()) return;
    std::vector<std::string> fileNames;
    fileNames.reserve(static_cast<std::size_t>(List1->count()));
    for (int i = 0; i < List1->count(); ++i) fileNames.push_back(BytesOf(List1->item(i)));
    if (!CanRun(fileNames)) return;

    // The report is made inside the run's scope so that, when memory runs out, what it holds
    // goes with the table before the box is shown.
    enum class Ending { Ran, OutOfMemory, Failed };
    Ending ending = Ending::Ran;
    std::optional<EngineReport> report;
    ConversionOutcome outcome;
    {
        window::BusyGuard busy(busy_);
        EnterRunning();
        cancel_ = false;
        try {
            report.emplace(*this);
            outcome = ConvertDictionaries(fileNames, *report);
            report->ForgetLine();
            report->ShowProgress();
        } catch (const std::bad_alloc&) {
            report.reset();
            ending = Ending::OutOfMemory;
        } catch (const std::exception&) {
            report.reset();
            ending = Ending::Failed;
        }
        // Input that came during the run reaches the Running state's controls now, where only
        // キャンセル acts and the disabled ones drop it, not the idle window's in their places.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        Label5->setText(QString());
        LeaveRunning();
    }
    if (busy_.TakePendingClose()) {
        close();
        return;
    }
    if (ending != Ending::Ran) {
        // Nothing was written: the writer replaces the old file only as its very last step.
        const QString what =
            ending == Ending::OutOfMemory
                ? QStringLiteral("メモリが不足したため、変換を中止しました。")
                : QStringLiteral("変換中にｴﾗｰが発生したため、変換を中止しました。");
        window::MessageBox(dialogs_, this,
                           what + kCr + QStringLiteral("TAMA.DIC は書き出されていません。"),
                           MessageButtons::Ok, MessageIcon::Critical, kErrorTitle);
        return;
    }
    // After a Cancel nothing was written, so what the partial run met does not matter.
    if (outcome.result != ConversionOutcome::Result::Stopped) report->TellProblems(outcome);
}

bool Form1::CanRun(const std::vector<std::string>& fileNames) {
    QString refusal;
    if (const std::optional<std::string> missing = MissingCharacterSet()) {
        refusal =
            QStringLiteral("文字コード %1 の変換がこのシステムでは使えないため、変換できません。")
                .arg(QString::fromStdString(*missing));
    } else if (const auto input = InputThatIsTheOutput(kDefaultDictionaryName, fileNames)) {
        refusal = QStringLiteral(
                      "変換する辞書ファイル %1 は TAMA.DIC と同じファイルのため、変換できません。")
                      .arg(ShownName(fileNames[*input]));
    }
    if (refusal.isEmpty()) return true;
    window::MessageBox(dialogs_, this, refusal, MessageButtons::Ok, MessageIcon::Critical,
                       kErrorTitle);
    return false;
}

void Form1::EnterRunning() {
    const bool hadFocus = isActiveWindow();
    File1->setEnabled(false);
    List1->setEnabled(false);
    Command1->hide();
    Command4->show();
    Command2->setEnabled(false);
    Command3->setEnabled(false);
    if (hadFocus) Command4->setFocus();
}

void Form1::LeaveRunning() {
    const bool hadFocus = isActiveWindow();
    Command1->show();
    Command4->hide();
    Command2->setEnabled(true);
    Command3->setEnabled(true);
    List1->setEnabled(true);
    File1->setEnabled(true);
    if (hadFocus) Command1->setFocus();
}

void Form1::closeEvent(QCloseEvent* event) {
    if (busy_.DeferClose()) {
        // The run uses this window to the end: stop it, and close once it has returned.
        cancel_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

}  // namespace tama
