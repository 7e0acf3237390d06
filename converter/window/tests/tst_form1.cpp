/*
 * Drives a real Form1 by mouse and key events and checks its controls, its scripted message boxes
 * and the bytes it leaves in TAMA.DIC. For each test init() enters a fresh temporary folder, the
 * test writes its dictionaries there by relative names, and only then OpenForm() builds the
 * window, which reads the folder when it is made. A run happens inside the click on the start
 * button, so whatever a test does during a run comes from an EveryPass timer, a PaintWatch or a
 * SlowFlush hook set up before that click. The replaced operator new at the end lets
 * FailingAllocations imitate a lack of memory.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "converter/window/form1.h"
#include "converter/window/working_folder.h"
#include "core/dictionary_builder.h"
#include "core/dictionary_writer.h"
#include "testing/sanitizers.h"
#include "testing/scripted_dialogs.h"
#include "testing/slow_flush.h"
#include "testing/text_fixtures.h"
#include "window/dialogs.h"
#include "window/twips.h"

using namespace std::chrono_literals;
using tama::Form1;
using tama::window::Message;
using tama::window::MessageAnswer;
using tama::window::MessageButtons;
using tama::window::MessageIcon;

namespace {

// Every yield of a run processes events, so the tests can act at any report.
constexpr tama::window::YieldPacing kEveryYield{0ms, 1};

using tama::testing::ScriptedDialogs;

#if !TAMA_ADDRESS_SANITIZER
// While set, every operator new of at least this many bytes fails, as when memory runs out.
std::atomic<std::size_t> failAllocationsFrom{0};
#endif

// Makes large allocations fail for its lifetime.
class FailingAllocations {
  public:
    // Sets the threshold that the replaced operator new reads at each allocation. With
    // AddressSanitizer there is neither threshold nor replacement, so the object does nothing and
    // from is unused.
    explicit FailingAllocations([[maybe_unused]] std::size_t from) {
#if !TAMA_ADDRESS_SANITIZER
        failAllocationsFrom = from;
#endif
    }
    // Stores 0, which switches the failures off, and not the value found at construction. Two of
    // these objects must therefore not overlap: the end of the inner one would also end the outer
    // one.
    ~FailingAllocations() {
#if !TAMA_ADDRESS_SANITIZER
        failAllocationsFrom = 0;
#endif
    }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

// Copies the bytes with their explicit length, so zero bytes inside a dictionary do not end the
// array early and the source may go away afterwards.
QByteArray ToByteArray(const tama::testing::Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

QByteArray EucJp(const QString& text) {
    return ToByteArray(tama::testing::EucJp(text.toStdU16String()));
}

// Replaces the whole content of name, which is relative to the working directory that init() set.
// A failed check here returns from this helper only: the test is marked as failed, but its next
// lines still run.
void WriteFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void WriteText(const QString& name, const QString& text) { WriteFile(name, EucJp(text)); }

// Gives an empty array for a file that cannot be opened, so a missing file and an empty one look
// alike. Tests that need to tell them apart ask QFile::exists() or QFileInfo as well.
QByteArray ReadFile(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// What the writer makes of these groups: the bytes a run must leave in TAMA.DIC.
QByteArray DictionaryOf(const std::vector<tama::ReadingGroup>& groups) {
    return ToByteArray(tama::testing::DictionaryFileBytes(groups));
}

// Lines "あぁ 語", "ああ 語", ...: each its own reading.
QString ManyReadings(int count) {
    QString text;
    for (int i = 0; i < count; ++i) {
        // The second character moves one code point per line, from ぁ (U+3041) for i = 0 to と
        // (U+3068) for i = 39. The readings differ because these characters do, so a count of 40
        // gives 40 readings with one word each.
        text += QStringLiteral("あ") + QChar(0x3041 + i) + QStringLiteral(" 語\n");
    }
    return text;
}

// Runs action on every pass of the event loop, so from inside a run's yields.
class EveryPass {
  public:
    explicit EveryPass(std::function<void()> action) {
        QObject::connect(&timer_, &QTimer::timeout, std::move(action));
        // An interval of 0 makes the timer fire whenever the event loop has handled its pending
        // events. The start button's click returns only after the run, so the action gets its turn
        // when the run processes events. The timer stops with this object, which has to go before
        // the locals that the action captures by reference.
        timer_.start(0);
    }

  private:
    QTimer timer_;
};

// A click at a place of the window, queued from any thread as the window system queues one
// that the user made while the window was busy: it arrives when events are processed.
void QueueClick(QWindow* window, QPoint at) {
    // The window is the context object, so the click is carried out in the window's thread
    // whichever thread queued it. The lambda holds copies of the pointer and the place, since the
    // caller may have moved on by the time it runs.
    QMetaObject::invokeMethod(
        window, [window, at] { QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at); },
        Qt::QueuedConnection);
}

// How many files of folder the program has open, named or not yet.
int FilesOpenIn(const QString& folder) {
    int open = 0;
    // Each entry of this folder is a link from a descriptor to its file. QDir::System is needed
    // too: links whose target has no name in the file system, such as sockets or files without a
    // name, would otherwise be left out.
    const QFileInfoList fds =
        QDir(QStringLiteral("/proc/self/fd"))
            .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fd : fds) {
        // The added slash keeps a neighbouring folder whose name merely begins the same from being
        // counted. The kernel gives resolved paths here, so folder must be canonical or nothing
        // will match.
        if (fd.symLinkTarget().startsWith(folder + u'/')) ++open;
    }
    return open;
}

// Records what a label showed each time it was painted.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(QLabel* label, std::function<void(const QString&)> painted)
        : label_(label), painted_(std::move(painted)) {
        label_->installEventFilter(this);
    }
    // Uses the label, so the label must outlive the watch. In a test this holds because the watch
    // is a local and the window lives until cleanup().
    ~PaintWatch() override { label_->removeEventFilter(this); }

  protected:
    // Called before the label handles the event, so painted sees the state of the program just
    // ahead of the drawing. Returning false passes the event on; with true the label would not be
    // painted.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == label_ && event->type() == QEvent::Paint) painted_(label_->text());
        return false;
    }

  private:
    QLabel* label_;
    std::function<void(const QString&)> painted_;
};

QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
}

}  // namespace

// The fixture and its tests. Qt Test calls the private slots by name and takes the rows of a test
// from the slot with the same name and the suffix _data. The helpers above the slots look controls
// up in form_, so they may be used only after OpenForm().
class TestForm1 : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString previousDir_;
    ScriptedDialogs dialogs_;
    // Holds a reference to dialogs_, so it is declared after it and is destroyed before it.
    std::unique_ptr<Form1> form_;

    // The window, made after the test has put its files into the working directory.
    Form1& OpenForm(tama::window::YieldPacing pacing = kEveryYield) {
        form_ = std::make_unique<Form1>(dialogs_, pacing);
        form_->show();
        // Clicks are sent to the native window, which must be on the screen before it can pass
        // them to its controls. The check ends the program with qFatal because QVERIFY returns
        // without a value and cannot stand in a function that returns one.
        if (!QTest::qWaitForWindowExposed(form_.get())) qFatal("window not shown");
        return *form_;
    }

    // Finds a control by object name at any depth, so List1 is found although it sits inside
    // Frame2. A control of another type than T counts as missing, and a missing one ends the
    // program at once instead of handing a null pointer to the test.
    template <typename T>
    T* Control(const char* name) {
        T* control = form_->findChild<T*>(QLatin1String(name));
        if (control == nullptr) qFatal("no control %s", name);
        return control;
    }
    QListWidget* File1() { return Control<QListWidget>("File1"); }
    QListWidget* List1() { return Control<QListWidget>("List1"); }
    QPushButton* Command(int n) {
        // The temporary byte array lives until the end of the full expression, so the pointer
        // taken from it stays valid throughout the lookup.
        return Control<QPushButton>(QByteArray("Command" + QByteArray::number(n)).constData());
    }
    QString LabelText(int n) {
        return Control<QLabel>(QByteArray("Label" + QByteArray::number(n)).constData())->text();
    }

    // A click at a place of the window, as the user makes it: it reaches whatever is there.
    void ClickAt(QPoint inWindow) {
        // The click goes to the window and not to a control. Qt then decides what receives it from
        // the position, so hidden, disabled and stacked controls behave as they do for a user.
        QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
    }
    void ClickControl(QWidget* control) {
        ClickAt(control->mapTo(form_.get(), control->rect().center()));
    }
    // The text has to match exactly one item, as with two equal names the click could go to the
    // wrong one. The item's rectangle is in the coordinates of the list's viewport, hence the
    // mapping from the viewport and not from the list.
    void ClickItem(QListWidget* list, const QString& text) {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        if (found.size() != 1) qFatal("no single item %s", qPrintable(text));
        const QRect rect = list->visualItemRect(found.front());
        ClickAt(list->viewport()->mapTo(form_.get(), rect.center()));
    }
    // The start button's place: during a run the cancel button stands there.
    void ClickStartPlace() { ClickAt(tama::window::TwipsRect(2220, 2580, 2175, 495).center()); }

    // The state the window must have before and after a run: start button shown, cancel button
    // hidden, lists and their buttons usable, progress line empty. A failed check leaves only this
    // helper, but the test still counts as failed.
    void VerifyIdle() {
        QVERIFY(!form_->Running());
        QVERIFY(Command(1)->isVisible());
        QVERIFY(!Command(4)->isVisible());
        QVERIFY(File1()->isEnabled());
        QVERIFY(List1()->isEnabled());
        QVERIFY(Command(2)->isEnabled());
        QVERIFY(Command(3)->isEnabled());
        QCOMPARE(LabelText(5), QString());
    }

  private Q_SLOTS:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Remembered before the change of directory, so that cleanup() can go back to it.
        previousDir_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_->path()));
        // Clears the messages of the test before and also its onMessage handler, which may hold
        // references to locals that no longer exist.
        dialogs_ = ScriptedDialogs();
    }

    // Runs after failed tests too. The window goes first, while its folder still exists; then the
    // process leaves the folder, and only then is the folder deleted. In another order the process
    // would stand in a deleted directory, and the next init() would have no valid path to
    // remember.
    void cleanup() {
        form_.reset();
        QDir::setCurrent(previousDir_);
        dir_.reset();
    }

    void controlsStandWhereTheDesignPutsThem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("twips");
        // The QRect merely carries the four design numbers, still in twips and relative to the
        // parent named in the row. The test converts them. Command1 and Command4 have the same
        // rectangle, which is what lets ClickStartPlace() hit whichever of the two is visible.
        const auto row = [](const char* name, const char* kind, const char* parent,
                            const QString& caption, int l, int t, int w, int h) {
            QTest::newRow(name) << name << kind << parent << caption << QRect(l, t, w, h);
        };
        row("Frame1", "QGroupBox", "Form1", "辞書候補", 120, 180, 2595, 2295);
        row("File1", "QListWidget", "Frame1", "", 180, 240, 2235, 1890);
        row("Frame2", "QGroupBox", "Form1", "変換する辞書ファイル", 3840, 180, 2595, 2295);
        row("List1", "QListWidget", "Frame2", "", 180, 240, 2235, 1860);
        row("Command2", "QPushButton", "Form1", "全て追加", 2820, 660, 915, 375);
        row("Command3", "QPushButton", "Form1", "全て削除", 2820, 1440, 915, 375);
        row("Command1", "QPushButton", "Form1", "変換開始", 2220, 2580, 2175, 495);
        row("Command4", "QPushButton", "Form1", "キャンセル", 2220, 2580, 2175, 495);
        row("Frame3", "QGroupBox", "Form1", "TAMA.DIC", 120, 3180, 6315, 1515);
        row("Label4", "QLabel", "Frame3", "処理中の辞書名", 180, 300, 1515, 195);
        row("Label3", "QLabel", "Frame3", "", 1740, 300, 1995, 195);
        row("Label7", "QLabel", "Frame3", "登録済み読み数", 180, 540, 1515, 195);
        row("Label6", "QLabel", "Frame3", "0", 1740, 540, 1095, 195);
        row("Label1", "QLabel", "Frame3", "登録済み総語数", 180, 780, 1515, 195);
        row("Label2", "QLabel", "Frame3", "0", 1740, 780, 1095, 195);
        row("Label5", "QLabel", "Frame3", "", 180, 1140, 5955, 195);
    }
    void controlsStandWhereTheDesignPutsThem() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, parent);
        QFETCH(QString, caption);
        QFETCH(QRect, twips);
        OpenForm();
        auto* control = form_->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        QVERIFY(control->inherits(kind.toLatin1().constData()));
        QCOMPARE(control->parentWidget()->objectName(), parent);
        // geometry() is relative to the parent widget, as the rows are, so controls inside a frame
        // need no mapping. The expected value goes through TwipsRect as a whole, so both sides
        // have the same rounding.
        QCOMPARE(control->geometry(),
                 tama::window::TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
        if (auto* label = qobject_cast<QLabel*>(control)) QCOMPARE(label->text(), caption);
        if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), caption);
        if (auto* frame = qobject_cast<QGroupBox*>(control)) QCOMPARE(frame->title(), caption);
    }

    void windowIsFixedWithItsVersionedCaption() {
        Form1& form = OpenForm();
        QCOMPARE(form.windowTitle(), QStringLiteral("TAMA辞書コンバーター Ver1.1.0"));
        QCOMPARE(form.size(), QSize(437, 322));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    }

    void toolTipsColoursAndFocusOrder() {
        OpenForm();
        QCOMPARE(File1()->toolTip(), QStringLiteral("クリックで追加"));
        QCOMPARE(List1()->toolTip(), QStringLiteral("クリックで削除"));
        QVERIFY(!Command(4)->isVisible());
        QCOMPARE(List1()->count(), 0);

        // The four labels that show values are filled with the colours of an input field; the
        // three caption labels checked after them must let the window's background through.
        for (const char* name : {"Label3", "Label6", "Label2", "Label5"}) {
            auto* label = Control<QLabel>(name);
            QVERIFY2(label->autoFillBackground(), name);
            QCOMPARE(label->backgroundRole(), QPalette::Base);
            QCOMPARE(label->foregroundRole(), QPalette::Text);
        }
        for (const char* name : {"Label4", "Label7", "Label1"}) {
            QVERIFY2(!Control<QLabel>(name)->autoFillBackground(), name);
        }
        QVERIFY(Control<QLabel>("Label6")->alignment().testFlag(Qt::AlignRight));
        QVERIFY(Control<QLabel>("Label2")->alignment().testFlag(Qt::AlignRight));

        const QList<QWidget*> expected{File1(),    List1(),    Command(1),
                                       Command(2), Command(3), Command(4)};
        QList<QWidget*> order;
        QWidget* widget = File1();
        // The focus chain is a ring that also holds widgets outside the expected list, such as the
        // frames. The walk starts at File1, keeps only the expected controls and ends when it
        // comes round to File1 again; the condition stands at the end because it would be false at
        // the start.
        do {
            if (expected.contains(widget)) order << widget;
            widget = widget->nextInFocusChain();
        } while (widget != File1());
        QCOMPARE(order, expected);
    }

    void file1ListsTextDictionariesInCodeUnitOrder() {
        for (const char* name :
             {"b.u", "A.u", "a.u", "_x.u", "あ.u", "c.U", "d.ux", "e.u.bak", ".hidden.u"}) {
            WriteText(QString::fromUtf8(name), QStringLiteral("あ 亜\n"));
        }
        QVERIFY(QDir().mkdir(QStringLiteral("folder.u")));
        OpenForm();
        // The order follows the character codes: A is 0x41, _ is 0x5F, a is 0x61, b is 0x62 and あ
        // is U+3042. The ending is matched with its case, so c.U is left out, as are longer
        // endings, the hidden file and the folder named folder.u.
        QCOMPARE(Items(File1()), (QStringList{"A.u", "_x.u", "a.u", "b.u", "あ.u"}));
    }

    // tamaconv DIR: the window works in DIR as if started there; a file is refused unchanged.
    void aNamedFolderIsTheWorkingFolderAndAFileIsRefused() {
        QVERIFY(QDir().mkdir(QStringLiteral("dictionaries")));
        WriteText(QStringLiteral("dictionaries/in.u"), QStringLiteral("あ 亜\n"));
        WriteText(QStringLiteral("out.u"), QStringLiteral("か 蚊\n"));
        const QString started = QDir::currentPath();
        using Status = tama::WorkingFolderChange::Status;
        tama::WorkingFolderChange change = tama::EnterWorkingFolder("out.u");
        QCOMPARE(change.status, Status::NotAFolder);
        change = tama::EnterWorkingFolder("gone");
        QCOMPARE(change.status, Status::Failed);
        QCOMPARE(change.errorNumber, ENOENT);
        // Neither refusal may have moved the process, or the relative name entered next would be
        // looked up in the wrong place.
        QCOMPARE(QDir::currentPath(), started);
        QCOMPARE(tama::EnterWorkingFolder("dictionaries").status, Status::Entered);
        OpenForm();
        QCOMPARE(Items(File1()), QStringList{"in.u"});
    }

    void tamaconvRefusesAFileOrTwoNamesInOneLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("a file") << QStringList{"out.u"}
                                << QStringLiteral(
                                       "tamaconv: cannot work in out.u: it is not a folder (give "
                                       "the folder that holds the text dictionaries, and choose "
                                       "them in the window)\n");
        QTest::newRow("a missing folder")
            << QStringList{"gone"}
            << QStringLiteral("tamaconv: cannot work in gone: No such file or directory\n");
        // The folder given twice is one that could be entered, so the refusal can come only from
        // the number of names.
        QTest::newRow("two folders")
            << QStringList{".", "."}
            << QStringLiteral("tamaconv: give one folder only (try --help)\n");
    }
    void tamaconvRefusesAFileOrTwoNamesInOneLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        WriteText(QStringLiteral("out.u"), QStringLiteral("か 蚊\n"));
        QProcess program;
        program.start(QStringLiteral(TAMACONV_PATH), arguments);
        // A window that opened instead would never end by itself.
        if (!program.waitForFinished(30000)) {
            program.kill();
            program.waitForFinished();
            QFAIL("tamaconv opened its window");
        }
        // These refusals happen in main() before the QApplication is made, so the program ends
        // without showing a window. Standard error is compared as a whole, so any additional
        // output fails the test as well.
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()), error);
    }

    void clickingANameTwiceAddsItOnce() {
        for (const char* name : {"a.u", "A.u", "b.u"}) WriteText(name, QStringLiteral("あ 亜\n"));
        OpenForm();
        ClickItem(File1(), "a.u");
        ClickItem(File1(), "a.u");
        ClickItem(File1(), "A.u");  // differs only in case: another file
        ClickItem(File1(), "a.u");
        QCOMPARE(Items(List1()), (QStringList{"a.u", "A.u"}));

        // The space bar picks the current item of either list.
        File1()->setCurrentRow(2);
        QTest::keyClick(File1(), Qt::Key_Space);
        QCOMPARE(Items(List1()), (QStringList{"a.u", "A.u", "b.u"}));
        List1()->setCurrentRow(0);
        QTest::keyClick(List1(), Qt::Key_Space);
        QCOMPARE(Items(List1()), (QStringList{"A.u", "b.u"}));
    }

    void addAllReplacesACustomOrder() {
        for (const char* name : {"a.u", "b.u", "c.u"}) WriteText(name, QStringLiteral("あ 亜\n"));
        OpenForm();
        ClickItem(File1(), "c.u");
        ClickItem(File1(), "a.u");
        ClickControl(Command(2));
        // The chosen order was c.u, a.u. The button replaces it by the order of the candidates
        // instead of adding the missing b.u at the end, and pressing it again adds no duplicates.
        QCOMPARE(Items(List1()), (QStringList{"a.u", "b.u", "c.u"}));
        ClickControl(Command(2));
        QCOMPARE(Items(List1()), (QStringList{"a.u", "b.u", "c.u"}));
    }

    void addAllWithoutFilesLeavesTheListEmpty() {
        WriteText("other.txt", QStringLiteral("あ 亜\n"));
        OpenForm();
        QCOMPARE(File1()->count(), 0);
        ClickControl(Command(2));
        QCOMPARE(List1()->count(), 0);
    }

    void clickingAnItemOfTheChosenListRemovesIt() {
        for (const char* name : {"a.u", "b.u", "c.u", "d.u"}) {
            WriteText(name, QStringLiteral("あ 亜\n"));
        }
        OpenForm();
        ClickControl(Command(2));
        ClickItem(List1(), "b.u");
        QCOMPARE(Items(List1()), (QStringList{"a.u", "c.u", "d.u"}));
        ClickItem(List1(), "d.u");
        QCOMPARE(Items(List1()), (QStringList{"a.u", "c.u"}));
        ClickControl(Command(3));
        QCOMPARE(List1()->count(), 0);
    }

    void runConvertsTheChosenFilesInListOrder() {
        WriteText("a.u", QStringLiteral("あい 愛\nあい 藍\n   \n"));
        WriteText("b.u", QStringLiteral("かき 柿\nあい 藍\n"));
        OpenForm();
        ClickItem(File1(), "b.u");
        ClickItem(File1(), "a.u");

        QStringList label3Seen;
        QStringList label5Seen;
        // Notes a label's text only when it differs from the last one noted, since a text can stay
        // for several passes. A text that returns after another one is noted again, which is why
        // あい 藍 can appear twice. The checks inside return from the lambda only.
        EveryPass watch([&] {
            if (!form_->Running()) return;
            QVERIFY(!Command(1)->isVisible());
            QVERIFY(Command(4)->isVisible());
            QVERIFY(!File1()->isEnabled() && !List1()->isEnabled());
            QVERIFY(!Command(2)->isEnabled() && !Command(3)->isEnabled());
            if (label3Seen.isEmpty() || label3Seen.back() != LabelText(3))
                label3Seen << LabelText(3);
            if (label5Seen.isEmpty() || label5Seen.back() != LabelText(5))
                label5Seen << LabelText(5);
        });
        ClickControl(Command(1));

        QCOMPARE(label3Seen, (QStringList{"b.u", "a.u"}));
        // The blank third line of a.u is not shown. The build counts readings, not words, so it
        // runs to 2 for あい and かき.
        QCOMPARE(label5Seen, (QStringList{"かき 柿", "あい 藍", "あい 愛", "あい 藍",
                                          "辞書ファイルを構築中 1 / 2",
                                          "辞書ファイルを構築中 2 / 2", "TAMA.DIC を書き出し中"}));
        VerifyIdle();
        QCOMPARE(LabelText(3), QStringLiteral("a.u"));
        QCOMPARE(LabelText(6), QStringLiteral("2"));
        // Four word lines were read, but あい 藍 stands in both files and is registered once, which
        // leaves 柿, 藍 and 愛. In the expected file 藍 comes before 愛 because b.u was chosen, and so
        // read, first.
        QCOMPARE(LabelText(2), QStringLiteral("3"));
        QVERIFY(dialogs_.messages.empty());
        QCOMPARE(ReadFile("TAMA.DIC"),
                 DictionaryOf({{u"あい", {u"藍", u"愛"}}, {u"かき", {u"柿"}}}));
    }

    void runWithAnEmptyListChangesNothing() {
        WriteText("a.u", QStringLiteral("あい 愛\nかき 柿\nかき 牡蠣\n"));
        OpenForm();
        ClickItem(File1(), "a.u");
        ClickControl(Command(1));
        // The file of the first run is removed, so one that exists later could only come from the
        // run with the empty list. The labels are checked for the opposite: they must still show
        // the first run's a.u, 2 readings and 3 words.
        QVERIFY(QFile::remove("TAMA.DIC"));

        ClickControl(Command(3));
        ClickControl(Command(1));
        VerifyIdle();
        QVERIFY(!QFile::exists("TAMA.DIC"));
        QVERIFY(dialogs_.messages.empty());
        QCOMPARE(LabelText(3), QStringLiteral("a.u"));
        QCOMPARE(LabelText(6), QStringLiteral("2"));
        QCOMPARE(LabelText(2), QStringLiteral("3"));
    }

    void cancelOrCloseDuringARunWritesNothing_data() {
        QTest::addColumn<QString>("when");  // Label5 shows this text (a prefix) ...
        QTest::addColumn<bool>("close");    // ... and then the user cancels or closes
        QTest::addColumn<bool>("stopsReading");
        const int readings = 41;  // those of a.u and b.u below
        // arg() replaces both places of %1, which gives 41 / 41: 40 readings from a.u and かき from
        // b.u. The line 漢字 x adds no reading. This number has to follow any change to the files
        // below, or the text is never seen and the test fails on acted.
        const QString lastRecord = QStringLiteral("辞書ファイルを構築中 %1 / %1").arg(readings);
        for (const bool close : {false, true}) {
            const char* action = close ? "close" : "cancel";
            QTest::addRow("%s while reading", action) << "あ" << close << true;
            QTest::addRow("%s during the build", action)
                << "辞書ファイルを構築中 3 /" << close << false;
            QTest::addRow("%s after the last record", action) << lastRecord << close << false;
            QTest::addRow("%s while writing", action) << "TAMA.DIC を書き出し中" << close << false;
        }
    }
    void cancelOrCloseDuringARunWritesNothing() {
        QFETCH(QString, when);
        QFETCH(bool, close);
        QFETCH(bool, stopsReading);
        // A line that would be told at the end of a run that is not stopped.
        WriteText("a.u", ManyReadings(40) + QStringLiteral("漢字 x\n"));
        WriteText("b.u", QStringLiteral("かき 柿\n"));
        const QByteArray old("the dictionary the user had");
        WriteFile("TAMA.DIC", old);
        OpenForm();
        ClickItem(File1(), "a.u");
        ClickItem(File1(), "a.u");
        ClickItem(File1(), "b.u");
        QCOMPARE(List1()->count(), 2);

        bool acted = false;
        std::optional<bool> closeAccepted;
        EveryPass watch([&] {
            // The timer keeps firing after the action, so acted limits it to one. It is set before
            // the action because closing or clicking may itself process events and bring the timer
            // back in here.
            if (!form_->Running() || acted || !LabelText(5).startsWith(when)) return;
            acted = true;
            if (close) {
                closeAccepted = form_->close();
            } else {
                ClickStartPlace();
            }
        });
        ClickControl(Command(1));

        QVERIFY(acted);
        QCOMPARE(ReadFile("TAMA.DIC"), old);
        // Holds even where reading was complete and the line 漢字 x had been met: a stopped run does
        // not report the problems it found.
        QVERIFY(dialogs_.messages.empty());
        QVERIFY(!form_->Running());
        QCOMPARE(Items(List1()), (QStringList{"a.u", "b.u"}));
        if (stopsReading) {
            QCOMPARE(LabelText(3), QStringLiteral("a.u"));
            // Fewer than the 40 words of a.u shows that reading stopped inside the file and not at
            // its end.
            QVERIFY(LabelText(2).toInt() < 40);
        }
        if (close) {
            // The optional tells a refused close from one that was not tried. The window refuses
            // while the run is on, remembers the wish and is hidden once the run has ended.
            QCOMPARE(closeAccepted, std::optional<bool>(false));  // refused while running...
            QVERIFY(!form_->isVisible());                         // ... and done after it
        } else {
            VerifyIdle();
        }
        QStringList files = QDir().entryList(QDir::Files | QDir::Hidden);
        files.sort();
        QCOMPARE(files, (QStringList{"TAMA.DIC", "a.u", "b.u"}));  // no temporary file left
    }

    void aClickDuringASlowFlushIsTakenByTheRunAndStartsNoOther() {
        WriteText("a.u", QStringLiteral("あい 愛\n"));
        const QByteArray old("the dictionary the user had");
        WriteFile("TAMA.DIC", old);
        OpenForm(tama::window::YieldPacing{});  // as the program paces its yields
        ClickItem(File1(), "a.u");
        QWindow* const window = form_->windowHandle();
        const QPoint startPlace = tama::window::TwipsRect(2220, 2580, 2175, 495).center();
        // Worked out here, in the window's thread, because the flush hook below runs in another
        // thread and must not touch widgets.
        const QPoint removeAllPlace = Command(3)->geometry().center();

        // While the disk flushes, the user clicks キャンセル and the disabled 全て削除; the disk
        // takes until the window has taken both clicks, or two seconds.
        std::atomic<bool> taken{false};
        bool takenWhileFlushing = false;
        bool runningWhenTaken = false;
        QString label5WhenTaken;
        // The hook runs when the new file is flushed. It can wait for the window only because it
        // is in another thread; on the window's own thread the queued clicks could not arrive.
        // Once the clicks have been taken, further flushes return at once, and each returns 0 for
        // success.
        const tama::testing::SlowFlush slow([&] {
            if (taken) return 0;
            QueueClick(window, startPlace);
            QueueClick(window, removeAllPlace);
            // Queued behind the two clicks for the same receiver, so it runs after both and sees
            // their effect. It sets taken last, after the values it has noted, because the waiting
            // thread goes on as soon as it sees taken.
            QMetaObject::invokeMethod(
                window,
                [&] {
                    runningWhenTaken = form_->Running();
                    label5WhenTaken = LabelText(5);
                    taken = true;
                },
                Qt::QueuedConnection);
            for (int i = 0; i < 2000 && !taken; ++i) std::this_thread::sleep_for(1ms);
            takenWhileFlushing = taken;
            return 0;
        });
        ClickControl(Command(1));
        // After the run the start button is back where the cancel button was. A click left in the
        // queue would then start a second run, and the count of flushed files below would show it.
        QTest::qWait(50);  // anything still queued arrives now

        QVERIFY(takenWhileFlushing);
        QVERIFY(runningWhenTaken);
        QCOMPARE(label5WhenTaken, QStringLiteral("TAMA.DIC を書き出し中"));
        QCOMPARE(slow.regularFiles(), 1);  // one run wrote one file
        // キャンセル before the new file replaced the old one: the old one stays.
        QCOMPARE(ReadFile("TAMA.DIC"), old);
        QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"TAMA.DIC", "a.u"}));  // and no temporary file
        QCOMPARE(Items(List1()), QStringList{"a.u"});
        VerifyIdle();
    }

    void theWritingTextAndTheFinalCountsArePaintedBeforeTheFileIsOpened() {
        WriteText("a.u", ManyReadings(40) + QStringLiteral("あぁ 亜\n"));
        OpenForm(tama::window::YieldPacing{});  // as the program paces its yields
        ClickItem(File1(), "a.u");
        // Canonical, because FilesOpenIn() compares it with resolved paths and the temporary
        // folder may be reached through a link.
        const QString folder = QDir::current().canonicalPath();
        bool painted = false;
        // The starting values true and -1 are the failing ones, so the checks below cannot pass
        // unless the label was really painted.
        bool dictionaryThen = true;
        int filesOpenThen = -1;
        QString label6Then;
        QString label2Then;
        const PaintWatch watch(Control<QLabel>("Label5"), [&](const QString& text) {
            if (painted || text != QStringLiteral("TAMA.DIC を書き出し中")) return;
            painted = true;
            dictionaryThen = QFile::exists("TAMA.DIC");
            filesOpenThen = FilesOpenIn(folder);
            label6Then = LabelText(6);
            label2Then = LabelText(2);
        });
        ClickControl(Command(1));
        QVERIFY(painted);
        QVERIFY(!dictionaryThen);
        QCOMPARE(filesOpenThen, 0);
        QCOMPARE(label6Then, QStringLiteral("40"));
        // The extra line あぁ 亜 gives a second word to the first of the 40 readings, so the two
        // counts differ: 40 readings and 41 words. With the program's own pacing many reports are
        // not painted, so this also shows that the final counts are brought up to date before
        // writing starts.
        QCOMPARE(label2Then, QStringLiteral("41"));
        QVERIFY(QFile::exists("TAMA.DIC"));
        VerifyIdle();
    }

    void duringARunOnlyCancelActs() {
        WriteText("a.u", ManyReadings(10));
        WriteText("b.u", QStringLiteral("かき 柿\n"));
        OpenForm();
        ClickItem(File1(), "a.u");

        bool tried = false;
        EveryPass watch([&] {
            if (!form_->Running() || tried) return;
            // Set first, as the clicks and keys below can process events and let the timer fire
            // again in the middle of them.
            tried = true;
            ClickItem(File1(), "b.u");
            ClickItem(List1(), "a.u");
            ClickControl(Command(2));
            ClickControl(Command(3));
            QTest::keyClick(File1(), Qt::Key_Space);
            QTest::keyClick(List1(), Qt::Key_Space);
            QTest::keyClick(form_.get(), Qt::Key_Return);
        });
        ClickControl(Command(1));

        QVERIFY(tried);
        // Shows that no attempt got through: b.u was not added, a.u was not removed, and neither
        // button changed the list. The full count of 10 readings shows that the Return key did not
        // cancel the run either.
        QCOMPARE(Items(List1()), QStringList{"a.u"});
        QCOMPARE(LabelText(6), QStringLiteral("10"));
        QVERIFY(QFile::exists("TAMA.DIC"));
        VerifyIdle();
    }

    void unreadableFileIsToldAndTheRunGoesOn() {
        WriteText("a.u", QStringLiteral("あい 愛\n"));
        WriteText("gone.u", QStringLiteral("いぬ 犬\n"));
        WriteText("b.u", QStringLiteral("かき 柿\n"));
        OpenForm();
        ClickItem(File1(), "a.u");
        ClickItem(File1(), "gone.u");
        ClickItem(File1(), "b.u");
        // Removed only after it was listed and chosen, so the run is the first to notice that it
        // is gone.
        QVERIFY(QFile::remove("gone.u"));

        QString label3AtMessage;
        dialogs_.onMessage = [&](const Message&) { label3AtMessage = LabelText(3); };
        ClickControl(Command(1));

        QCOMPARE(dialogs_.messages.size(), 1u);
        const Message& message = dialogs_.messages.front();
        // Matches the whole message from \A to \z. Only the reason in the brackets is left open,
        // since that text comes from the system.
        const QRegularExpression pieces(
            QStringLiteral("\\Aﾌｧｲﾙ名 = gone\\.u\\rｴﾗｰ情報 = ﾌｧｲﾙを開けません（[^\\r]+）。\\r"
                           "このファイルは処理されません。\\z"));
        QVERIFY2(pieces.match(message.text).hasMatch(), qPrintable(message.text));
        QCOMPARE(message.title, QStringLiteral("ｴﾗｰ発生"));
        QCOMPARE(message.icon, MessageIcon::Critical);
        QCOMPARE(message.buttons, MessageButtons::Ok);
        QCOMPARE(label3AtMessage, QStringLiteral("gone.u"));

        VerifyIdle();
        QCOMPARE(LabelText(3), QStringLiteral("b.u"));
        QCOMPARE(ReadFile("TAMA.DIC"), DictionaryOf({{u"あい", {u"愛"}}, {u"かき", {u"柿"}}}));
    }

    // Runs as the test tst_form1_failing_read, under tama_failing_read, which fails the reads
    // of a.u after its first piece.
    void aFileWhoseReadFailsPartWayAddsNothing() {
        if (qgetenv("TAMA_TEST_FAILING_READ").isEmpty()) QSKIP("runs under tama_failing_read only");
        // A line that the end of the run would tell, a word for b.u's reading, and enough new
        // readings to go past the first piece.
        QString a = QStringLiteral("漢字 x\nあい 藍\n");
        for (int i = 0; i < 4000; ++i) {
            // The last two characters are i % 80 and i / 80 counted from ぁ, so the 4000 readings
            // all differ; i = 81 gives さぁ followed by two steps past the first character in
            // neither place, but one step in each, that is さああ. Each line takes 10 bytes in
            // EUC-JP, some 40,000 bytes in all.
            a += QStringLiteral("さ") + QChar(0x3041 + i % 80) + QChar(0x3041 + i / 80) +
                 QStringLiteral(" 語\n");
        }
        WriteText("a.u", a);
        WriteText("b.u", QStringLiteral("あい 愛\n"));
        WriteText("c.u", QStringLiteral("かき 柿\n"));
        OpenForm();
        ClickControl(Command(2));
        QCOMPARE(Items(List1()), (QStringList{"a.u", "b.u", "c.u"}));

        QString countsAtMessage;
        dialogs_.onMessage = [&](const Message&) {
            countsAtMessage = LabelText(6) + u'/' + LabelText(2);
        };
        ClickControl(Command(1));

        // The file's box, and no other: what its lines met is left out with them.
        QCOMPARE(dialogs_.messages.size(), 1u);
        const QRegularExpression pieces(QStringLiteral(
            "\\Aﾌｧｲﾙ名 = a\\.u\\rｴﾗｰ情報 = [^\\r]+\\rこのファイルは処理されません。\\z"));
        QVERIFY2(pieces.match(dialogs_.messages[0].text).hasMatch(),
                 qPrintable(dialogs_.messages[0].text));
        // The words read from a.u before the failure have already been taken back when the box
        // appears, so the counts are those from before the file.
        QCOMPARE(countsAtMessage, QStringLiteral("0/0"));
        VerifyIdle();
        QCOMPARE(LabelText(6), QStringLiteral("2"));
        QCOMPARE(LabelText(2), QStringLiteral("2"));
        // あい has only 愛, from b.u. Had the 藍 of a.u been kept, it would stand before it.
        QCOMPARE(ReadFile("TAMA.DIC"), DictionaryOf({{u"あい", {u"愛"}}, {u"かき", {u"柿"}}}));
    }

    // Each row gives the text of a.u, what stands at TAMA.DIC before the run, the icon of the one
    // message box, the pieces its text must contain and whether a new dictionary is written. The
    // message separates its lines with a carriage return.
    void problemsAreToldOnceAtTheEnd_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("oldDictionary");  // what stands at TAMA.DIC before the run
        QTest::addColumn<MessageIcon>("icon");
        QTest::addColumn<QStringList>("says");
        QTest::addColumn<bool>("written");

        QTest::newRow("lines without a slot")
            << EucJp("あい 愛\n漢字 かんじ\nカナ 仮名\nかき 柿\n") << QString()
            << MessageIcon::Warning
            << QStringList{"読みの先頭の文字が辞書に登録できない行 = 2 行\r場所 = a.u:2, a.u:3\r",
                           "TAMA.DIC は書き出されました。"}
            << true;

        QString sevenLines;
        for (int i = 0; i < 7; ++i) sevenLines += QStringLiteral("漢字 x\n");
        // Seven bad lines, of which the message names the first five and counts the other 7 - 5 =
        // 2. No line can be registered, so no file is written.
        QTest::newRow("first five places, nothing to write")
            << EucJp(sevenLines) << QString() << MessageIcon::Warning
            << QStringList{"= 7 行\r場所 = a.u:1, a.u:2, a.u:3, a.u:4, a.u:5 ほか 2 件\r",
                           "登録できる行がないため、TAMA.DIC は書き出されていません。"}
            << false;

        // Characters and lines are counted apart: three characters on the first line and one on
        // the second make 4 characters on 2 lines.
        QTest::newRow("characters without a code page 932 form")
            << EucJp("あい éèé\nかき ü\n") << QString() << MessageIcon::Warning
            << QStringList{"辞書に保存できない文字 = 4 文字 (2 行)\r場所 = a.u:1, a.u:2\r"
                           "これらの文字は「?」に置き換えて登録されます。"}
            << true;

        // The offset counts bytes from 0 within the line: あ takes 0 and 1, い takes 2 and 3, the
        // space 4, and the byte 0xFF is at 5.
        QTest::newRow("bytes that are not EUC-JP")
            << QByteArray("\xA4\xA2\xA4\xA4 \xFF\n") << QString() << MessageIcon::Warning
            << QStringList{"EUC-JP の文字ではないバイトを含む行 = 1 行\r場所 = a.u:1 (オフセット 5)\r"
                           "これらのバイトは「?」に置き換えて登録されます。"}
            << true;

        // The carriage return in the middle separates items like a space, so the first line has
        // the items あい, 愛, かき and 柿, and the last two are dropped. One directly before the line
        // feed is not reported, which is why くり 栗 is not among the places.
        QTest::newRow("text after a carriage return left out")
            << EucJp("あい 愛\rかき 柿\r\nくり 栗\r\n") << QString() << MessageIcon::Warning
            << QStringList{"行の途中の CR (復帰) の後の文字が 3 番目以降の項目になる行 = 1 行\r"
                           "場所 = a.u:1\r行の区切りは LF だけのため、CR は項目の区切りとして扱われ、"
                           "3 番目以降の項目は処理されません。",
                           "TAMA.DIC は書き出されました。"}
            << true;

        // Here the carriage return stands between reading and word. There is no third item, so
        // nothing is lost and the message is the milder one.
        QTest::newRow("text after a carriage return, nothing left out")
            << EucJp("あい\r愛\n") << QString() << MessageIcon::Warning
            << QStringList{"行の途中の CR (復帰) の後に文字が続く行 = 1 行\r場所 = a.u:1\r"
                           "行の区切りは LF だけのため、CR は項目の区切りとして扱われます。\r\r"
                           "TAMA.DIC は書き出されました。"}
            << true;

        QString manyWords;
        for (int i = 0; i < 102; ++i) manyWords += QStringLiteral("あい 語%1\n").arg(i);
        QTest::newRow("a 102nd word")
            << EucJp(manyWords) << QString() << MessageIcon::Warning
            << QStringList{"登録されない語句 = 1 語\r場所 = a.u:102\r"} << true;

        QString longRecord;
        // The 101 words stay within the number one reading takes, so it is their length that
        // breaks the format: 101 words of 340 two-byte characters make 68,680 bytes even before
        // the digits.
        const QString longWord(340, QChar(u'語'));
        for (int i = 0; i < 101; ++i)
            longRecord += QStringLiteral("あい ") + longWord + QString::number(i) + u'\n';
        longRecord += QStringLiteral("いぬ 犬\n");
        QTest::newRow("table beyond the format")
            << EucJp(longRecord) << QString() << MessageIcon::Critical
            << QStringList{"TAMA.DIC の形式に収まらないため、書き出されません。\rｴﾗｰ情報 = ",
                           "\r読み = あい"}
            << false;

        // One word more under あ than the editor takes: written, and the box says so.
        QString fullSlot;
        for (int n = 0; n < 32768; ++n) {
            fullSlot += u'あ';
            // Writes n as three digits to the base 83, each digit a character from ぁ (U+3041) to ん
            // (U+3093). For n = 100 the digits are 0, 1 and 17, which gives the reading あぁあげ. As
            // 83 * 83 * 83 is far above 32768, the readings all differ, and each adds one word
            // under あ.
            for (const int place : {83 * 83, 83, 1})
                fullSlot += QChar(static_cast<char16_t>(u'ぁ' + n / place % 83));
            fullSlot += QStringLiteral(" x\n");
        }
        QTest::newRow("a slot the editor cannot hold")
            << EucJp(fullSlot) << QString() << MessageIcon::Warning
            << QStringList{"書き出した TAMA.DIC は辞書エディタでは開けません。\rｴﾗｰ情報 = "
                           "読みの先頭が「あ」の語句数 32768 が辞書エディタの上限の 32767 を"
                           "超えています。\r\rTAMA.DIC は書き出されました。"}
            << true;

        QTest::newRow("a folder where TAMA.DIC goes")
            << EucJp("あい 愛\n") << QStringLiteral("folder") << MessageIcon::Critical
            << QStringList{"TAMA.DIC を書き出せませんでした。\rﾌｧｲﾙ名 = TAMA.DIC\rｴﾗｰ情報 = "
                           "通常のﾌｧｲﾙではないため置き換えられません。"}
            << false;

        QTest::newRow("read-only dictionary")
            << EucJp("あい 愛\n") << QStringLiteral("read-only") << MessageIcon::Critical
            << QStringList{"TAMA.DIC を書き出せませんでした。\rﾌｧｲﾙ名 = TAMA.DIC\rｴﾗｰ情報 = "
                           "ﾌｧｲﾙが読み取り専用のため置き換えられません",
                           "\r元のﾌｧｲﾙは変更されていません。"}
            << false;
    }
    void problemsAreToldOnceAtTheEnd() {
        QFETCH(QByteArray, text);
        QFETCH(QString, oldDictionary);
        QFETCH(MessageIcon, icon);
        QFETCH(QStringList, says);
        QFETCH(bool, written);
        WriteFile("a.u", text);
        const QByteArray old("the dictionary the user had");
        if (oldDictionary == u"folder") QVERIFY(QDir().mkdir("TAMA.DIC"));
        if (oldDictionary == u"read-only") {
            WriteFile("TAMA.DIC", old);
            QVERIFY(QFile::setPermissions("TAMA.DIC", QFile::ReadOwner | QFile::ReadGroup));
        }
        OpenForm();
        ClickItem(File1(), "a.u");

        bool idleAtMessage = false;
        // The box may come only after the run has ended, when the window is usable again.
        dialogs_.onMessage = [&](const Message&) { idleAtMessage = !form_->Running(); };
        ClickControl(Command(1));

        QCOMPARE(dialogs_.messages.size(), 1u);
        const Message& message = dialogs_.messages.front();
        QCOMPARE(message.title, QStringLiteral("ｴﾗｰ発生"));
        QCOMPARE(message.icon, icon);
        for (const QString& part : says) {
            QVERIFY2(message.text.contains(part), qPrintable(message.text));
        }
        QVERIFY(idleAtMessage);
        VerifyIdle();
        // A regular file alone is not enough, since the old dictionary is one too; its content
        // must also differ from the old text. A folder at that name counts as not written.
        QCOMPARE(QFileInfo("TAMA.DIC").isFile() && ReadFile("TAMA.DIC") != old, written);
        if (oldDictionary == u"read-only") QCOMPARE(ReadFile("TAMA.DIC"), old);
        // Only a file that stood there can have been kept.
        if (oldDictionary == u"folder") QVERIFY(!message.text.contains(QStringLiteral("元の")));
    }

    void namesThatAreNotUtf8AreListedReadablyAndReadByTheirBytes() {
        // 辞書.u in EUC-JP, bytes that are neither UTF-8 nor EUC-JP, and an escape character.
        const std::string eucJp = "\xBC\xAD\xBD\xF1.u";
        const std::string neither = "\xFF\xFE.u";
        const std::string control = "c\x1B.u";
        tama::testing::WriteFile(eucJp, tama::testing::EucJp(u"あい 愛\n"));
        tama::testing::WriteFile(neither, tama::testing::EucJp(u"かき 柿\n"));
        tama::testing::WriteFile(control, tama::testing::EucJp(u"さけ 酒\n"));
        OpenForm();
        // The order is that of the shown text: a backslash is 0x5C, c is 0x63 and 辞 is far above
        // both. Sorted by the bytes of the names, the one that starts with c would come first.
        const QStringList shown{"\\xFF\\xFE.u", "c\\x1B.u", "辞書.u"};
        QCOMPARE(Items(File1()), shown);
        ClickItem(File1(), shown[2]);
        ClickItem(File1(), shown[2]);
        ClickItem(File1(), shown[0]);
        QCOMPARE(Items(List1()), (QStringList{shown[2], shown[0]}));
        ClickControl(Command(2));
        QCOMPARE(Items(List1()), shown);

        QStringList label3Seen;
        EveryPass watch([&] {
            if (form_->Running() && (label3Seen.isEmpty() || label3Seen.back() != LabelText(3)))
                label3Seen << LabelText(3);
        });
        ClickControl(Command(1));
        QCOMPARE(dialogs_.messages.size(), 0u);
        QCOMPARE(label3Seen, shown);
        // The three words come from three different files, so their presence shows that each shown
        // name led back to the right bytes on disk.
        QCOMPARE(ReadFile("TAMA.DIC"),
                 DictionaryOf({{u"あい", {u"愛"}}, {u"かき", {u"柿"}}, {u"さけ", {u"酒"}}}));
    }

    void readingsAndWordsAreShownEscapedAndCut() {
        const QString longWord(100, QChar(u'語'));
        WriteText("a.u", QStringLiteral("あ\x1B[2J ") + longWord + QStringLiteral("\nカ\a x\n"));
        OpenForm();
        ClickItem(File1(), "a.u");
        QStringList label5Seen;
        EveryPass watch([&] {
            if (form_->Running() && (label5Seen.isEmpty() || label5Seen.back() != LabelText(5)))
                label5Seen << LabelText(5);
        });
        ClickControl(Command(1));
        QVERIFY(label5Seen.size() >= 2);
        // The escape character is shown as four visible characters, and the word of 100 characters
        // is cut to 40 with an ellipsis. The size check above comes first because indexing a
        // shorter list would be invalid.
        QCOMPARE(label5Seen[0], QStringLiteral("あ\\x1B[2J ") + longWord.left(40) + u'…');
        QCOMPARE(label5Seen[1], QStringLiteral("カ\\x07 x"));
    }

    void aChosenFileThatIsTheOutputIsRefused() {
        WriteText("a.u", QStringLiteral("あい 愛\n"));
        WriteText("b.u", QStringLiteral("かき 柿\n"));
        QVERIFY(QFile::link("b.u", "TAMA.DIC"));  // writing TAMA.DIC would replace b.u
        const QByteArray b = ReadFile("b.u");
        OpenForm();
        ClickControl(Command(2));
        bool ran = false;
        EveryPass watch([&] { ran = ran || form_->Running(); });
        ClickControl(Command(1));
        // The refusal comes before the run starts, so the window does not enter its running state
        // at all.
        QVERIFY(!ran);
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(
            dialogs_.messages[0].text,
            QStringLiteral(
                "変換する辞書ファイル b.u は TAMA.DIC と同じファイルのため、変換できません。"));
        QCOMPARE(dialogs_.messages[0].icon, MessageIcon::Critical);
        QCOMPARE(dialogs_.messages[0].title, QStringLiteral("ｴﾗｰ発生"));
        VerifyIdle();
        QCOMPARE(ReadFile("b.u"), b);
        // The link must still be a link: neither it nor the b.u it points to has been replaced.
        QVERIFY(QFileInfo("TAMA.DIC").isSymLink());
    }

    void runningOutOfMemoryIsToldAndTheWindowReturnsToIdle() {
        if (tama::testing::kAddressSanitizer) QSKIP("AddressSanitizer cannot run out of memory");
        WriteText("a.u", QStringLiteral("あい 愛\n"));
        const QByteArray old("the dictionary the user had");
        WriteFile("TAMA.DIC", old);
        OpenForm();
        ClickItem(File1(), "a.u");
        bool idleAtMessage = false;
        dialogs_.onMessage = [&](const Message&) { idleAtMessage = !form_->Running(); };
        {
            // The text reader's buffers alone are this large.
            const FailingAllocations failing(std::size_t{64} << 10);
            // Only the click is inside the scope, so the test's own later allocations are not
            // affected. Allocations below 64 KiB (65536 bytes) still succeed, which leaves the
            // window able to put its message together.
            ClickControl(Command(1));
        }
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].text,
                 QStringLiteral("メモリが不足したため、変換を中止しました。\r"
                                "TAMA.DIC は書き出されていません。"));
        QCOMPARE(dialogs_.messages[0].icon, MessageIcon::Critical);
        QVERIFY(idleAtMessage);
        VerifyIdle();
        QCOMPARE(ReadFile("TAMA.DIC"), old);
        // The two files are a.u and the old TAMA.DIC; a temporary file left by the run would make
        // it three.
        QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // Runs as the test tst_form1_without_cp932, under tama_hidden_charset.
    void aMissingCharacterSetIsToldAndNothingRuns() {
        // The variable holds the name of the character set that is hidden, and the expected
        // message has to repeat that name.
        const QByteArray hidden = qgetenv("TAMA_TEST_HIDDEN_CHARSET");
        if (hidden.isEmpty()) QSKIP("runs under tama_hidden_charset only");
        WriteFile("a.u", QByteArray("\xA4\xA2 x\n"));
        OpenForm();
        ClickItem(File1(), "a.u");
        bool ran = false;
        EveryPass watch([&] { ran = ran || form_->Running(); });
        ClickControl(Command(1));
        QVERIFY(!ran);
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(
            dialogs_.messages[0].text,
            QStringLiteral("文字コード %1 の変換がこのシステムでは使えないため、変換できません。")
                .arg(QString::fromLatin1(hidden)));
        QCOMPARE(dialogs_.messages[0].icon, MessageIcon::Critical);
        VerifyIdle();
        QVERIFY(!QFile::exists("TAMA.DIC"));
    }

    void theWindowShowsTheProgramsOwnIcon() {
        Form1& form = OpenForm();
        // Has to hold before the comparison below means anything: an icon that failed to load
        // would also differ from the editor's.
        QVERIFY(!form.windowIcon().pixmap(32).isNull());
        // Not the editor's: each window has the icon of its desktop entry.
        QVERIFY(form.windowIcon().pixmap(32).toImage() !=
                QIcon(QStringLiteral(":/tama/icons/tamaedit.svg")).pixmap(32).toImage());
    }
};

#if !TAMA_ADDRESS_SANITIZER
// The program's allocation functions, replaced so that a test can make large ones fail; the
// other forms of new and delete go through these.
void* operator new(std::size_t size) {
    // A relaxed load is enough, as the number stands alone and no other data is handed over with
    // it. The value 0 means that no allocation is made to fail.
    const std::size_t from = failAllocationsFrom.load(std::memory_order_relaxed);
    if (from != 0 && size >= from) throw std::bad_alloc();
    // malloc(0) may return null, but operator new must give a valid pointer for size 0, so one
    // byte is asked for instead.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both forms of delete must hand it to
// free. They have to be replaced together with it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

// The application object must exist before the first widget and is destroyed after the fixture,
// which may still own one. The exit code is the result of qExec, which is 0 only if no test
// failed.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestForm1 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_form1.moc"
