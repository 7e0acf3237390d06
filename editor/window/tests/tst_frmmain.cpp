#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <QUrl>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/dictionary_builder.h"
#include "core/dictionary_reader.h"
#include "core/dictionary_writer.h"
#include "core/formats/text_encoding.h"
#include "editor/window/frm_main.h"
#include "editor/window/search_dialog.h"
#include "testing/scripted_dialogs.h"
#include "testing/text_fixtures.h"
#include "window/core_error_text.h"
#include "window/status_panel.h"
#include "window/text_view.h"
#include "window/twips.h"

using tama::ReadingGroup;
using tama::editor::frmMain;
using tama::testing::ScriptedDialogs;
using tama::window::MessageAnswer;
using tama::window::MessageButtons;
using tama::window::MessageIcon;
using namespace std::chrono_literals;

namespace {

QByteArray Bytes(const tama::testing::Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

QString ToQ(std::u16string_view text) { return tama::window::ToQString(text); }

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Records every text a status panel painted, to see that a status text was really on screen.
class PaintedTexts final : public QObject {
  public:
    explicit PaintedTexts(tama::window::StatusPanel* label) : label_(label) {
        label->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !label_->text().isEmpty() &&
            (texts.isEmpty() || texts.back() != label_->text()))
            texts << label_->text();
        return false;
    }
    QStringList texts;

  private:
    tama::window::StatusPanel* label_;
};

// Types text into widget as key presses carrying the characters, as an input method would
// deliver them (QTest's own key clicks know only ASCII).
void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// The save failure box: its fixed text, then the reason on a line of its own.
bool IsSaveFailure(const QString& text) {
    const QStringList lines = text.split(QChar(13));
    return lines.size() == 2 &&
           lines[0] == QStringLiteral("保存中にファイルアクセスエラーが発生しました。") &&
           !lines[1].isEmpty();
}

// Runs action once the event loop next runs, e.g. from inside a command's yield; not at all
// once context is gone.
void Soon(QObject* context, std::function<void()> action) {
    QTimer::singleShot(0, context, std::move(action));
}

}  // namespace

class TestFrmMain : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<frmMain> form_;

    frmMain& Form() { return *form_; }
    template <typename T>
    T* Control(const char* name) {
        T* control = form_->findChild<T*>(QLatin1String(name));
        if (control == nullptr) qFatal("no control %s", name);
        return control;
    }
    QLineEdit* Text1() { return Control<QLineEdit>("Text1"); }
    QLineEdit* Text2() { return Control<QLineEdit>("Text2"); }
    QLineEdit* Text3() { return Control<QLineEdit>("Text3"); }
    QPushButton* Command1() { return Control<QPushButton>("Command1"); }
    QTabWidget* TabStrip1() { return Control<QTabWidget>("TabStrip1"); }
    QTableView* Grid() { return Control<QTableView>("MSFlexGrid1"); }
    QString Panel(int n) {
        return Control<tama::window::StatusPanel>(n == 1 ? "Panel1" : "Panel2")->text();
    }
    QWidget* Focus() { return QApplication::focusWidget(); }
    bool HasFocus(QWidget* widget) {
        return widget == Focus() || (widget->focusProxy() && widget->focusProxy() == Focus());
    }

    int Rows() { return Grid()->model()->rowCount(); }
    QString Cell(int row, int column) {
        return Grid()->model()->index(row - 1, column).data().toString();
    }
    int CurrentRow() {
        const QModelIndex i = Grid()->currentIndex();
        return i.isValid() ? i.row() + 1 : 0;
    }
    int TopRow() { return Grid()->verticalScrollBar()->value() + 1; }

    QString Path(const QString& name) { return dir_->filePath(name); }

    void TriggerMenu(const char* name) { Control<QAction>(name)->trigger(); }

    // Adds through the boxes and the button, as a user would.
    void AddDirect(const std::u16string& reading, const std::u16string& word) {
        Text1()->setText(QString::fromStdU16String(reading));
        Text2()->setText(QString::fromStdU16String(word));
        Command1()->click();
    }

    // Writes groups as a dictionary file and loads it.
    void Load(const std::vector<ReadingGroup>& groups, const QString& name = "TEST.DIC") {
        QVERIFY(WriteAll(Path(name), Bytes(tama::testing::DictionaryFileBytes(groups))));
        Form().LoadDictionary(Path(name), name);
    }

    // Types text into a box the way the keyboard would.
    void Type(QWidget* box, const QString& text) {
        box->setFocus();
        TypeText(box, text);
    }

    void AddByKeyboard(const QString& reading, const QString& word) {
        Type(Text1(), reading);
        QTest::keyClick(Text1(), Qt::Key_Return);
        TypeText(Focus(), word);
        QTest::keyClick(Focus(), Qt::Key_Return);
        QTest::keyClick(Focus(), Qt::Key_Return);
    }

    void ClickCell(int row, int column, Qt::MouseButton button = Qt::LeftButton,
                   Qt::KeyboardModifiers modifiers = {}) {
        const QRect r = Grid()->visualRect(Grid()->model()->index(row - 1, column));
        QTest::mouseClick(Grid()->viewport(), button, modifiers, r.center());
    }
    // A copy of every entry of the list, to compare the list before and after.
    std::vector<tama::editor::DicEntry> EntryCopies() {
        std::vector<tama::editor::DicEntry> entries;
        entries.reserve(static_cast<std::size_t>(Form().Dictionary().EntryCount()));
        for (std::int32_t i = 0; i < Form().Dictionary().EntryCount(); ++i)
            entries.push_back(Form().Dictionary().Entry(i).Copy());
        return entries;
    }
    void DoubleClickCell(int row, int column) {
        const QRect r = Grid()->visualRect(Grid()->model()->index(row - 1, column));
        QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Many readings under one tab, so the grid can scroll.
    static std::vector<ReadingGroup> ManyReadings(int count) {
        std::vector<ReadingGroup> groups;
        for (int i = 0; i < count; ++i) {
            std::u16string reading = u"か";
            reading += static_cast<char16_t>(u'ぁ' + i / 80);
            reading += static_cast<char16_t>(u'ぁ' + i % 80);
            groups.push_back({reading, {u"語"}});
        }
        return groups;
    }

  private Q_SLOTS:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        dialogs_ = ScriptedDialogs();
        // Every progress text painted, so the tests see each at its moment.
        form_ = std::make_unique<frmMain>(dialogs_, tama::window::YieldPacing{0ms, 1});
        form_->show();
        QApplication::setActiveWindow(form_.get());
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }
    void cleanup() { form_.reset(); }

    void startsEmptyWithTheFocusOnTheTabStrip() {
        QCOMPARE(Form().windowTitle(), QStringLiteral("TAMA辞書エディタ Ver1.0.0"));
        QCOMPARE(Rows(), 0);
        QCOMPARE(Grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("読み"));
        QCOMPARE(Grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("語句"));
        QVERIFY(HasFocus(TabStrip1()));
        QCOMPARE(Panel(2), QString());
        QCOMPARE(TabStrip1()->count(), 12);
        QStringList captions;
        for (int i = 0; i < 12; ++i) captions << TabStrip1()->tabText(i);
        QCOMPARE(captions.join(u' '), QStringLiteral("記号 あ か さ た な は ま や ら わ ヴ"));
        QVERIFY(!Text3()->isVisible());
        QVERIFY(!Command1()->isDefault() && !Command1()->autoDefault());
    }

    void layoutFollowsTheTwipsOfTheDesign() {
        using tama::window::TwipsRect;
        QCOMPARE(Form().centralWidget()->size(), QSize(452, 451));
        QCOMPARE(Form().size().height(), 451 + Form().menuBar()->height());
        QVERIFY(!(Form().windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(Grid()->geometry(), TwipsRect(180, 1980, 6375, 4335));
        QCOMPARE(TabStrip1()->geometry(), TwipsRect(60, 1620, 6615, 4815));
        QCOMPARE(Text1()->geometry(), TwipsRect(2640, 300, 2955, 270));
        QCOMPARE(Command1()->geometry(), TwipsRect(5700, 240, 735, 675));
        QCOMPARE(Grid()->horizontalHeader()->sectionSize(0), tama::window::TwipsToPixels(3188));
        // The word column takes the rest of the grid's inside, so that nothing scrolls sideways.
        QCOMPARE(
            Grid()->horizontalHeader()->sectionSize(0) + Grid()->horizontalHeader()->sectionSize(1),
            Grid()->viewport()->width());
    }

    void tabKeyFollowsTheTabOrder() {
        // Tab strip, grid, word box, reading box, button; the hidden in-place editor is skipped.
        Load({{u"あ", {u"亜"}}});
        TabStrip1()->setCurrentIndex(1);
        Text1()->setText(QStringLiteral("あ"));
        TabStrip1()->setFocus();
        QWidget* const expected[] = {Grid(), Text2(), Text1(), Command1(), TabStrip1()};
        for (QWidget* next : expected) {
            QTest::keyClick(Focus(), Qt::Key_Tab);
            QVERIFY2(HasFocus(next), qPrintable(Focus()->objectName()));
        }
        // An empty tab's grid is passed over both ways, so Tab reaches the boxes.
        TabStrip1()->setCurrentIndex(2);
        QCOMPARE(Rows(), 0);
        QVERIFY(HasFocus(TabStrip1()));
        QWidget* const pastEmpty[] = {Text2(), Text1(), Command1(), TabStrip1(), Text2()};
        for (QWidget* next : pastEmpty) {
            QTest::keyClick(Focus(), Qt::Key_Tab);
            QVERIFY2(HasFocus(next), qPrintable(Focus()->objectName()));
        }
        QTest::keyClick(Focus(), Qt::Key_Backtab);
        QVERIFY2(HasFocus(TabStrip1()), qPrintable(Focus()->objectName()));
    }

    void readingFilterRunsWhenTheFocusLeavesTheBox() {
        Type(Text1(), QStringLiteral("カタカナabc１２漢ヴー、"));
        QTest::keyClick(Text1(), Qt::Key_Tab);
        QCOMPARE(Text1()->text(), QStringLiteral("かたかなヴー、"));

        // A reading the filter empties: the focus comes back from the word box.
        Text1()->clear();
        Type(Text1(), QStringLiteral("ABC"));
        QTest::keyClick(Text1(), Qt::Key_Return);
        QCOMPARE(Text1()->text(), QString());
        QVERIFY(HasFocus(Text1()));
    }

    void wordBoxCutsToThirtyTwoBytesAndHandlesEnter() {
        Type(Text1(), QStringLiteral("あ"));
        QTest::keyClick(Text1(), Qt::Key_Return);
        QVERIFY(HasFocus(Text2()));
        QTest::keyClick(Text2(), Qt::Key_Return);  // empty word: nothing
        QVERIFY(HasFocus(Text2()));
        TypeText(Text2(), QString(20, QChar(u'語')));
        QTest::keyClick(Text2(), Qt::Key_Return);
        QVERIFY(HasFocus(Command1()));
        QCOMPARE(Text2()->text(), QString(16, QChar(u'語')));

        Text1()->clear();
        Text2()->setFocus();  // an empty reading box takes the focus back
        QVERIFY(HasFocus(Text1()));
        Type(Text2(), QString());
        QVERIFY(HasFocus(Text1()));
    }

    void keyboardSequenceAddsEntriesAndComesBackForTheNextWord() {
        PaintedTexts painted(Control<tama::window::StatusPanel>("Panel1"));
        AddByKeyboard(QStringLiteral("あい"), QStringLiteral("愛"));
        QCOMPARE(Form().Dictionary().EntryCount(), 1);
        QVERIFY(!Form().Dictionary().Saved());
        QCOMPARE(TabStrip1()->currentIndex(), 1);
        QCOMPARE(Cell(1, 0), QStringLiteral("あい"));
        QCOMPARE(Cell(1, 1), QStringLiteral("愛"));
        QCOMPARE(Panel(1), QString());
        QCOMPARE(Panel(2), QStringLiteral("語句数：1"));
        QVERIFY(HasFocus(Text2()));
        QCOMPARE(Text2()->text(), QString());
        QCOMPARE(Text1()->text(), QStringLiteral("あい"));
        QVERIFY(painted.texts.contains(QStringLiteral("語句登録中")));
        QVERIFY(painted.texts.contains(QStringLiteral("一覧準備中")));

        TypeText(Text2(), QStringLiteral("藍"));
        QTest::keyClick(Text2(), Qt::Key_Return);
        QTest::keyClick(Command1(), Qt::Key_Return);
        QCOMPARE(Cell(1, 1), QStringLiteral("藍"));  // a new word stands first
        QCOMPARE(Panel(2), QStringLiteral("語句数：2"));
    }

    void addSelectsTheTabOfTheReading() {
        const std::vector<std::pair<QString, int>> cases = {{QStringLiteral("がっこう"), 3},
                                                            {QStringLiteral("ー"), 1},
                                                            {QStringLiteral("ヴぃ"), 12}};
        for (const auto& [reading, tab] : cases) {
            Text1()->setText(reading);
            Text2()->setText(QStringLiteral("語"));
            Command1()->click();
            QCOMPARE(TabStrip1()->currentIndex() + 1, tab);
            QCOMPARE(Cell(1, 0), reading);
        }
    }

    void addingAnExistingPairKeepsTheSavedFlagButShowsIt() {
        Load(ManyReadings(100));
        QVERIFY(Form().Dictionary().Saved());
        const QString reading = QString::fromStdU16String(ManyReadings(100)[60].reading);
        Text1()->setText(reading);
        Text2()->setText(QStringLiteral("語"));
        Command1()->click();
        QVERIFY(Form().Dictionary().Saved());
        QCOMPARE(Form().Dictionary().EntryCount(), 100);
        QCOMPARE(TopRow(), 61);     // scrolled to the existing entry
        QCOMPARE(CurrentRow(), 1);  // the current cell does not move
        QCOMPARE(Panel(2), QStringLiteral("語句数：100"));
        QCOMPARE(Text2()->text(), QString());
    }

    void addWithAnEmptyBoxOnlyMovesTheFocus() {
        PaintedTexts painted(Control<tama::window::StatusPanel>("Panel1"));
        Command1()->click();
        QVERIFY(HasFocus(Text1()));
        Text1()->setText(QStringLiteral("あ"));
        Command1()->click();
        QVERIFY(HasFocus(Text2()));
        QCOMPARE(Form().Dictionary().EntryCount(), 0);
        QVERIFY(painted.texts.isEmpty());
    }

    void addFiltersACopiedReadingOutsideTheSlotDomain() {
        // A loaded reading that begins with a katakana, copied by a double-click.
        Load({{u"あ", {u"亜"}}});
        Text1()->setText(QStringLiteral("カキ"));
        Text2()->setText(QStringLiteral("柿"));
        Command1()->click();
        QCOMPARE(Text1()->text(), QStringLiteral("かき"));
        QCOMPARE(Form().Dictionary().EntryCount(), 2);

        Text1()->setText(QStringLiteral("ABC"));
        Text2()->setText(QStringLiteral("語"));
        Command1()->click();
        QCOMPARE(Form().Dictionary().EntryCount(), 2);
        QVERIFY(HasFocus(Text1()));
    }

    void doubleClickCopiesTheReadingOrEditsTheWord() {
        Load({{u"あい", {u"愛"}}, {u"あお", {u"青"}}});
        TabStrip1()->setCurrentIndex(1);
        DoubleClickCell(2, 0);
        QCOMPARE(Text1()->text(), QStringLiteral("あお"));
        QVERIFY(HasFocus(Text2()));

        DoubleClickCell(1, 1);
        QVERIFY(Text3()->isVisible());
        QVERIFY(HasFocus(Text3()));
        QCOMPARE(Text3()->text(), QStringLiteral("愛"));
        QCOMPARE(Text3()->cursorPosition(), 1);
        const QRect cell = Grid()->visualRect(Grid()->model()->index(0, 1));
        const QPoint inWindow = Grid()->viewport()->mapTo(Form().centralWidget(), cell.topLeft());
        QCOMPARE(Text3()->geometry(),
                 QRect(inWindow.x() + 3, inWindow.y(), cell.width() - 23, cell.height()));
    }

    void inPlaceEditCommitsOnEnterOnly() {
        Load({{u"あい", {u"愛", u"藍"}}});
        TabStrip1()->setCurrentIndex(1);
        struct Case {
            QList<QKeySequence> keys;
            QString typed;
            QString stored;
            bool saved;
        };
        const std::vector<Case> cases = {
            {{QKeySequence(Qt::Key_Escape)}, QStringLiteral("x"), QStringLiteral("愛"), true},
            {{QKeySequence(Qt::Key_Return)},
             QString(),
             QStringLiteral("愛"),
             false},  // unchanged word
            {{QKeySequence(Qt::Key_Return)}, QStringLiteral("哀"), QStringLiteral("愛哀"), false},
        };
        for (const Case& c : cases) {
            Form().findChild<QObject*>();  // keep the window alive between cases
            ClickCell(1, 0);
            DoubleClickCell(1, 1);
            QVERIFY(Text3()->isVisible());
            TypeText(Text3(), c.typed);
            for (const QKeySequence& key : c.keys) QTest::keyClick(Text3(), key[0].key());
            QVERIFY(!Text3()->isVisible());
            QVERIFY(HasFocus(Grid()));
            QCOMPARE(ToQ(Form().Dictionary().Entry(0).word), c.stored);
            QCOMPARE(Cell(1, 1), c.stored);
            QCOMPARE(Form().Dictionary().Saved(), c.saved);
        }

        // Empty editor: nothing changes. Over-long: stored cut to 32 bytes.
        DoubleClickCell(2, 1);
        Text3()->clear();
        QTest::keyClick(Text3(), Qt::Key_Return);
        QCOMPARE(ToQ(Form().Dictionary().Entry(1).word), QStringLiteral("藍"));
        DoubleClickCell(2, 1);
        Text3()->setText(QString(40, QChar(u'a')));
        QTest::keyClick(Text3(), Qt::Key_Return);
        QCOMPARE(ToQ(Form().Dictionary().Entry(1).word), QString(32, QChar(u'a')));
        QCOMPARE(Cell(2, 1), QString(32, QChar(u'a')));
    }

    void deleteKeepsTheRowPosition() {
        Load({{u"あ", {u"一", u"二", u"三"}}, {u"い", {u"胃"}}});
        TabStrip1()->setCurrentIndex(1);
        ClickCell(2, 0);
        QTest::keyClick(Grid(), Qt::Key_Delete);  // middle row
        QCOMPARE(Rows(), 3);
        QCOMPARE(CurrentRow(), 2);
        QCOMPARE(Cell(2, 1), QStringLiteral("三"));
        QCOMPARE(Panel(2), QStringLiteral("語句数：3"));
        QVERIFY(!Form().Dictionary().Saved());

        ClickCell(3, 1);
        QTest::keyClick(Grid(), Qt::Key_Delete);  // last row: the new last row is current
        QCOMPARE(Rows(), 2);
        QCOMPARE(CurrentRow(), 2);
        QCOMPARE(Grid()->currentIndex().column(), 1);

        Form().tbToolBar_ButtonClick(QStringLiteral("削除"));
        Form().tbToolBar_ButtonClick(QStringLiteral("削除"));
        QCOMPARE(Rows(), 0);  // the tab's only entries are gone
        QCOMPARE(CurrentRow(), 0);
        QVERIFY(HasFocus(TabStrip1()));
        QCOMPARE(Form().Dictionary().EntryCount(), 0);

        // On an empty grid, or with the header row current, nothing happens.
        Form().tbToolBar_ButtonClick(QStringLiteral("削除"));
        Form().tbToolBar_ButtonClick(QStringLiteral("ほか"));  // no such key
        QCOMPARE(Panel(2), QStringLiteral("語句数：0"));
    }

    void rightClickMakesTheCellCurrentBeforeThePopUp() {
        Load({{u"あい", {u"愛"}}, {u"あお", {u"青"}}});
        TabStrip1()->setCurrentIndex(1);
        QMenu* popup = Form().findChild<QMenu*>(QStringLiteral("mnuEdit"));
        QVERIFY(popup != nullptr);
        // Choose 修正(&E) as soon as the pop-up is open.
        Soon(form_.get(), [popup] {
            QTRY_VERIFY(popup->isVisible());
            QTest::keyClick(popup, Qt::Key_E);
        });
        ClickCell(2, 0, Qt::RightButton);
        QVERIFY(Text3()->isVisible());
        QCOMPARE(Text3()->text(), QStringLiteral("青"));  // the word of the clicked row

        // On the header row, 削除(&D) does nothing.
        bool shown = false;
        Soon(form_.get(), [popup, &shown] {
            QTRY_VERIFY(popup->isVisible());
            shown = true;
            QTest::keyClick(popup, Qt::Key_D);
        });
        QTest::mouseClick(Grid()->horizontalHeader()->viewport(), Qt::RightButton, {},
                          QPoint(10, 5));
        QVERIFY(shown);
        QCOMPARE(CurrentRow(), 0);
        QCOMPARE(Form().Dictionary().EntryCount(), 2);
    }

    // After a right-click on the header row or below the last row no entry row is current,
    // also once the focus comes back from the pop-up or from another window, so that the
    // commands on the current entry do nothing until the user picks a row.
    void noRowIsCurrentAfterARightClickOutsideTheRows_data() {
        QTest::addColumn<bool>("onHeader");
        QTest::addColumn<int>("focusReason");
        QTest::addColumn<int>("then");  // 0 Delete key, 1 toolbar 削除, 2 F2-like edit via menu
        for (const bool onHeader : {true, false}) {
            for (const Qt::FocusReason reason :
                 {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason, Qt::OtherFocusReason}) {
                for (int then = 0; then < 3; ++then)
                    QTest::addRow("%s, reason %d, then %d", onHeader ? "header" : "below", reason,
                                  then)
                        << onHeader << int(reason) << then;
            }
        }
    }
    void noRowIsCurrentAfterARightClickOutsideTheRows() {
        QFETCH(bool, onHeader);
        QFETCH(int, focusReason);
        QFETCH(int, then);
        Load({{u"あい", {u"愛"}}, {u"あお", {u"青"}}});
        TabStrip1()->setCurrentIndex(1);
        QMenu* popup = Form().findChild<QMenu*>(QStringLiteral("mnuEdit"));
        bool shown = false;
        Soon(form_.get(), [popup, &shown] {
            QTRY_VERIFY(popup->isVisible());
            shown = true;
            QTest::keyClick(popup, Qt::Key_Escape);
        });
        if (onHeader) {
            QTest::mouseClick(Grid()->horizontalHeader()->viewport(), Qt::RightButton, {},
                              QPoint(10, 5));
        } else {
            QTest::mouseClick(Grid()->viewport(), Qt::RightButton, {},
                              QPoint(10, Grid()->viewport()->height() - 5));
        }
        QVERIFY(shown);
        // The focus comes back, as the window manager gives it back under X.
        Form().activateWindow();
        QFocusEvent focusOut(QEvent::FocusOut, static_cast<Qt::FocusReason>(focusReason));
        QApplication::sendEvent(Grid(), &focusOut);
        QFocusEvent focusIn(QEvent::FocusIn, static_cast<Qt::FocusReason>(focusReason));
        QApplication::sendEvent(Grid(), &focusIn);
        QCOMPARE(CurrentRow(), 0);
        if (then == 0) QTest::keyClick(Grid(), Qt::Key_Delete);
        if (then == 1) Form().tbToolBar_ButtonClick(QStringLiteral("削除"));
        if (then == 2) Control<QAction>("mnuEditEdit")->trigger();
        QCOMPARE(Form().Dictionary().EntryCount(), 2);
        QVERIFY(!Text3()->isVisible());
        QVERIFY(Form().Dictionary().Saved());

        // Picking a row makes it current again.
        QTest::keyClick(Grid(), Qt::Key_Down);
        QCOMPARE(CurrentRow(), 1);
    }

    void anEmptyTabHandsTheFocusBackToTheTabStrip() {
        Load({{u"あ", {u"亜"}}});
        TabStrip1()->setCurrentIndex(2);  // か: empty
        QCOMPARE(Rows(), 0);
        QVERIFY(HasFocus(TabStrip1()));
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(HasFocus(TabStrip1()));
        TabStrip1()->setCurrentIndex(1);
        QVERIFY(HasFocus(Grid()));
        QCOMPARE(Rows(), 1);
    }

    void gridModelPassesTheModelTester() {
        Load(ManyReadings(50));
        QAbstractItemModelTester tester(Grid()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        TabStrip1()->setCurrentIndex(1);
        TabStrip1()->setCurrentIndex(2);
        ClickCell(1, 0);
        QTest::keyClick(Grid(), Qt::Key_Delete);
        QCOMPARE(Rows(), 49);
    }

    void wheelScrollsThreeLinesOnlyWhileTheGridHasTheFocus() {
        Load(ManyReadings(100));
        TabStrip1()->setCurrentIndex(2);
        QVERIFY(HasFocus(Grid()));
        const auto wheel = [](QWidget* target, int delta) {
            QWheelEvent event(QPointF(20, 20), target->mapToGlobal(QPointF(20, 20)), {},
                              QPoint(0, delta), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &event);
        };
        wheel(Grid()->viewport(), 120);  // away from the user at the top: nothing
        QCOMPARE(TopRow(), 1);
        wheel(Grid()->viewport(), -120);
        QCOMPARE(TopRow(), 4);
        QCOMPARE(CurrentRow(), 1);        // the current cell stays
        wheel(Grid()->viewport(), -240);  // a double-size report is still one step
        QCOMPARE(TopRow(), 7);
        wheel(Text1(), -120);  // wherever the pointer is
        QCOMPARE(TopRow(), 10);
        wheel(Grid()->viewport(), 120);
        QCOMPARE(TopRow(), 7);

        Text1()->setFocus();
        wheel(Grid()->viewport(), -120);
        QCOMPARE(TopRow(), 7);
        TabStrip1()->setFocus();
        wheel(TabStrip1()->tabBar(), -120);
        QCOMPARE(TopRow(), 7);
        QCOMPARE(TabStrip1()->currentIndex(), 2);  // the wheel does not switch tabs either
    }

    void loadFilesRecordsUnderTheHeadersSlotsAndShowsTheCount() {
        PaintedTexts painted(Control<tama::window::StatusPanel>("Panel1"));
        Load({{u"あ", {u"亜", u"阿"}}, {u"か", {u"蚊"}}}, QStringLiteral("SAMPLE.DIC"));
        QCOMPARE(Form().windowTitle(), QStringLiteral("TAMA辞書エディタ Ver1.0.0 - SAMPLE.DIC"));
        QCOMPARE(Panel(1), QString());
        QCOMPARE(Panel(2), QStringLiteral("語句数：3"));
        QVERIFY(Form().Dictionary().Saved());
        QCOMPARE(Form().Dictionary().Slots()[2].count, 2);
        QCOMPARE(Form().Dictionary().Slots()[11].first, 2);
        QVERIFY(painted.texts.contains(QStringLiteral("一覧準備中")));
    }

    void aRejectedOrUnreadableFileKeepsEverything() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("OLD.DIC"));
        Text1()->setText(QStringLiteral("い"));
        Text2()->setText(QStringLiteral("胃"));
        Command1()->click();  // an unsaved edit
        const QString caption = Form().windowTitle();

        struct Case {
            QByteArray bytes;  // null: no file at all
            QString message;
        };
        QByteArray badHeader = Bytes(tama::testing::DictionaryFileBytes({{u"あ", {u"亜"}}}));
        badHeader[8] = 0x7F;  // slot 2 points far past the body
        const std::vector<Case> cases = {
            {QByteArray(), QStringLiteral("ファイルアクセスでエラーが発生しました。")},
            {QByteArray(100, '\0'),
             QStringLiteral("指定された辞書ファイルに異常が見つかりました。")},
            {badHeader, QStringLiteral("指定された辞書ファイルに異常が見つかりました。")},
        };
        for (const Case& c : cases) {
            dialogs_.messages.clear();
            const QString path = Path(QStringLiteral("BAD.DIC"));
            QFile::remove(path);
            if (!c.bytes.isNull()) QVERIFY(WriteAll(path, c.bytes));
            Form().LoadDictionary(path, QStringLiteral("BAD.DIC"));
            QCOMPARE(dialogs_.messages.size(), 1u);
            QCOMPARE(dialogs_.messages[0].text, c.message);
            QCOMPARE(dialogs_.messages[0].icon, MessageIcon::Warning);
            QCOMPARE(dialogs_.messages[0].title, tama::window::ProgramTitle());
            QCOMPARE(Form().windowTitle(), caption);
            QCOMPARE(Form().Dictionary().EntryCount(), 2);
            QVERIFY(!Form().Dictionary().Saved());
            QCOMPARE(Panel(1), QString());
            QCOMPARE(Panel(2), QStringLiteral("語句数：2"));
        }
    }

    // A file the reader takes but the check does not pass opens, with a warning that names its
    // first problem as `tamadic check` finds it; saved, it is in the format again.
    void aDamagedDictionaryOpensWithAWarning() {
        const tama::testing::Bytes built = tama::testing::DictionaryFileBytes(
            {{u"ごはん", {u"飯"}}, {u"ごま", {u"胡麻"}}, {u"さかな", {u"魚"}}});
        const tama::testing::Bytes body(built.begin() + 340, built.end());
        // さ's header entry repeats ご's: the さ tab would list ごま as if it were a さ word.
        QVERIFY(WriteAll(Path("D.DIC"),
                         Bytes(tama::testing::DictionaryFileOf({{20, 0}, {21, 0}}, body))));
        Form().OpenFile(Path("D.DIC"));
        QCOMPARE(Form().Dictionary().EntryCount(), 3);
        QCOMPARE(Form().windowTitle(), QStringLiteral("TAMA辞書エディタ Ver1.0.0 - D.DIC"));
        QCOMPARE(dialogs_.messages.size(), 1u);
        const QStringList lines = dialogs_.messages[0].text.split(QChar(13));
        QCOMPARE(lines.value(0),
                 QStringLiteral("D.DIC には辞書の形式に合わない箇所が 2 か所あります。"));
        QCOMPARE(lines.value(1), QStringLiteral("最初の箇所 (ｵﾌｾｯﾄ 84): ﾍｯﾀﾞｰの「さ」の値 0 が"
                                                "「ご」の値より後ろを指していない。"));
        QCOMPARE(dialogs_.messages[0].icon, MessageIcon::Warning);
        QVERIFY(Form().Dictionary().Saved());

        // Save writes each record under its reading's slot.
        AddDirect(u"しお", u"塩");
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(ReadAll(Path("D.DIC")),
                 Bytes(tama::testing::DictionaryFileBytes({{u"ごはん", {u"飯"}},
                                                           {u"ごま", {u"胡麻"}},
                                                           {u"さかな", {u"魚"}},
                                                           {u"しお", {u"塩"}}})));
        Form().OpenFile(Path("D.DIC"));
        QCOMPARE(dialogs_.messages.size(), 1u);  // a sound file opens without a word
    }

    // When Save refuses an entry, the entry is shown: its tab selected, its row current and at
    // the top, so that the user can delete or correct it.
    void aRefusedSaveShowsTheEntryItRefuses() {
        std::vector<ReadingGroup> groups = ManyReadings(100);
        groups.push_back({u"きき", {u"字"}});
        for (int i = 0; i < 40; ++i)
            groups.push_back({std::u16string{u'く', static_cast<char16_t>(u'ぁ' + i)}, {u"句"}});
        tama::testing::Bytes file = tama::testing::DictionaryFileBytes(groups);
        // The reading きき (82 AB 82 AB) becomes 漢字 (8A BF 8E 9A), which has no slot.
        const tama::testing::Bytes kiki = {0x82, 0xAB, 0x82, 0xAB, 0x00};
        const auto at = std::search(file.begin(), file.end(), kiki.begin(), kiki.end());
        QVERIFY(at != file.end());
        const tama::testing::Bytes kanji = {0x8A, 0xBF, 0x8E, 0x9A};
        std::copy(kanji.begin(), kanji.end(), at);
        QVERIFY(WriteAll(Path("K.DIC"), Bytes(file)));
        const QByteArray before = ReadAll(Path("K.DIC"));
        Form().OpenFile(Path("K.DIC"));
        QCOMPARE(dialogs_.messages.size(), 1u);  // the check's warning
        QVERIFY(dialogs_.messages[0].text.contains(QStringLiteral("読み「漢字」")));

        AddDirect(u"あ", u"亜");  // the あ tab is shown, and there is something to save
        QCOMPARE(TabStrip1()->currentIndex(), 1);
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 2u);
        QVERIFY(dialogs_.messages[1].text.contains(QStringLiteral("読み = 漢字")));
        QCOMPARE(ReadAll(Path("K.DIC")), before);
        QCOMPARE(TabStrip1()->currentIndex(), 2);
        QCOMPARE(CurrentRow(), 101);
        QCOMPARE(Cell(CurrentRow(), 0), QStringLiteral("漢字"));
        QCOMPARE(TopRow(), 101);
        QVERIFY(HasFocus(Grid()));

        // Deleted there, the list saves.
        QTest::keyClick(Grid(), Qt::Key_Delete);
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 2u);
        QVERIFY(Form().Dictionary().Saved());
    }

    void saveRefusesAnEmptyListAndAnEmptyPathFailsAfterTheBuild() {
        Form().tbToolBar_ButtonClick(QStringLiteral("上書き保存"));
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].text, QStringLiteral("辞書データがありません。"));
        QCOMPARE(dialogs_.messages[0].icon, MessageIcon::None);
        QVERIFY(dialogs_.requests.empty());
        TriggerMenu("mnuFileSaveAs");  // no dialog either
        QCOMPARE(dialogs_.messages.size(), 2u);
        QVERIFY(dialogs_.requests.empty());

        // Entries that were never loaded or saved under a name.
        std::vector<ReadingGroup> groups = ManyReadings(700);
        for (const ReadingGroup& g : groups) AddDirect(g.reading, g.words[0]);
        PaintedTexts painted(Control<tama::window::StatusPanel>("Panel1"));
        dialogs_.messages.clear();
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QVERIFY(IsSaveFailure(dialogs_.messages[0].text));
        QCOMPARE(dialogs_.messages[0].icon, MessageIcon::Warning);
        QVERIFY(!Form().Dictionary().Saved());
        QCOMPARE(Panel(1), QString());
        QVERIFY(painted.texts.contains(QStringLiteral("辞書ファイルを構築中（600/700）")));
        QVERIFY(!std::any_of(painted.texts.begin(), painted.texts.end(), [](const QString& t) {
            return t.startsWith(QStringLiteral("辞書ファイルを書き出し中"));
        }));
    }

    void saveShowsItsProgressAtItsMultiples() {
        Load(ManyReadings(700));
        PaintedTexts painted(Control<tama::window::StatusPanel>("Panel1"));
        const QByteArray before = ReadAll(Path("TEST.DIC"));
        Text1()->setText(QStringLiteral("ん"));
        Text2()->setText(QStringLiteral("語"));
        Command1()->click();
        TriggerMenu("mnuFileSave");
        QVERIFY(dialogs_.messages.empty());
        QVERIFY(Form().Dictionary().Saved());
        QCOMPARE(Panel(1), QString());
        std::vector<ReadingGroup> expected = ManyReadings(700);
        expected.push_back({u"ん", {u"語"}});
        QCOMPARE(ReadAll(Path("TEST.DIC")), Bytes(tama::testing::DictionaryFileBytes(expected)));
        QVERIFY(ReadAll(Path("TEST.DIC")) != before);

        QStringList build, write;
        for (const QString& t : painted.texts) {
            if (t.startsWith(QStringLiteral("辞書ファイルを構築中"))) build << t;
            if (t.startsWith(QStringLiteral("辞書ファイルを書き出し中"))) write << t;
        }
        QCOMPARE(build, QStringList({QStringLiteral("辞書ファイルを構築中（300/701）"),
                                     QStringLiteral("辞書ファイルを構築中（600/701）")}));
        const qsizetype last = ReadAll(Path("TEST.DIC")).size() - 340 - 1;
        QStringList expectedWrite;
        for (qsizetype i = 0; i <= last; i += 3000)
            expectedWrite << QStringLiteral("辞書ファイルを書き出し中（%1/%2）").arg(i).arg(last);
        QCOMPARE(write, expectedWrite);
    }

    void saveAndExportWaitForAnotherProgramsSaveWithCancelOffered() {
        Load({{u"あ", {u"亜"}}});
        AddDirect(u"い", u"胃");
        const QByteArray before = ReadAll(Path("TEST.DIC"));
        // Another program's save holds the folder's lock.
        int held =
            ::open(QFile::encodeName(dir_->path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX), 0);
        // Runs once the wait's box is up, the window painting and answering meanwhile. The
        // looks are kept here, not by themselves, so that none outlives the test.
        std::vector<std::shared_ptr<std::function<void()>>> looks;
        const auto onceWaiting = [&](std::function<void(QDialog*)> then) {
            auto look = std::make_shared<std::function<void()>>();
            looks.push_back(look);
            *look = [this, look = look.get(), then] {
                auto* box = form_->findChild<QDialog*>(QStringLiteral("LockWait"));
                if (box == nullptr || !box->isVisible()) {
                    Soon(form_.get(), *look);
                    return;
                }
                then(box);
            };
            Soon(form_.get(), *look);
        };

        // キャンセル: nothing is written and the changes stay unsaved.
        bool waited = false;
        onceWaiting([&](QDialog* box) {
            waited = true;
            QCOMPARE(Panel(1), QStringLiteral("他のﾌﾟﾛｸﾞﾗﾑの保存を待っています"));
            QCOMPARE(box->windowModality(), Qt::ApplicationModal);
            QVERIFY(Form().Busy());
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("LockWaitCancel")),
                              Qt::LeftButton);
        });
        TriggerMenu("mnuFileSave");
        QVERIFY(waited);
        QVERIFY(dialogs_.messages.empty());
        QVERIFY(!Form().Dictionary().Saved());
        QCOMPARE(Form().Dictionary().EntryCount(), 2);
        QCOMPARE(ReadAll(Path("TEST.DIC")), before);
        QCOMPARE(Panel(1), QString());

        // A close asked for meanwhile, as a stop signal asks for it, ends the wait, and then
        // asks about the unsaved changes.
        waited = false;
        onceWaiting([&](QDialog*) {
            waited = true;
            form_->close();
        });
        dialogs_.answers = {MessageAnswer::Cancel};
        TriggerMenu("mnuFileSave");
        QVERIFY(waited);
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].text, QStringLiteral("データが保存されていません。") +
                                                QChar(13) + QStringLiteral("保存しますか？"));
        QVERIFY(form_->isVisible());
        QVERIFY(!Form().Dictionary().Saved());
        QCOMPARE(ReadAll(Path("TEST.DIC")), before);
        dialogs_.messages.clear();

        // An export into the folder waits the same way, and キャンセル writes nothing.
        waited = false;
        onceWaiting([&](QDialog* box) {
            waited = true;
            QCOMPARE(Panel(1), QStringLiteral("他のﾌﾟﾛｸﾞﾗﾑの保存を待っています"));
            QTest::keyClick(box, Qt::Key_Escape);
        });
        dialogs_.files = {Path("out.u")};
        TriggerMenu("mnuToolsExport");
        QVERIFY(waited);
        QVERIFY(dialogs_.messages.empty());
        QVERIFY(!QFileInfo::exists(Path("out.u")));
        QCOMPARE(Panel(1), QString());

        // The other program lets go while the box is up: the save goes through.
        waited = false;
        onceWaiting([&](QDialog*) {
            waited = true;
            ::close(std::exchange(held, -1));
        });
        TriggerMenu("mnuFileSave");
        QVERIFY(waited);
        QVERIFY(dialogs_.messages.empty());
        QVERIFY(Form().Dictionary().Saved());
        QCOMPARE(ReadAll(Path("TEST.DIC")),
                 Bytes(tama::testing::DictionaryFileBytes({{u"あ", {u"亜"}}, {u"い", {u"胃"}}})));
        QVERIFY(form_->findChild<QDialog*>(QStringLiteral("LockWait")) == nullptr);
    }

    void openOffersToPutBackTheBytesAnInterruptedWriteLeft() {
        // As a write in place killed after its new bytes were complete leaves the file: new
        // and whole, with the old bytes still in the backup beside it.
        const QByteArray old = Bytes(tama::testing::DictionaryFileBytes({{u"あ", {u"亜"}}}));
        const QByteArray fresh =
            Bytes(tama::testing::DictionaryFileBytes({{u"か", {u"蚊"}}, {u"き", {u"木"}}}));
        const QString backup = Path(QStringLiteral(".X.DIC.tama-backup"));
        for (const bool restore : {false, true}) {
            QVERIFY(WriteAll(Path("X.DIC"), fresh));
            QVERIFY(WriteAll(backup, old));
            const QString backupName = QFileInfo(backup).canonicalFilePath();
            dialogs_.messages.clear();
            dialogs_.answers = {restore ? MessageAnswer::Yes : MessageAnswer::No};
            Form().LoadDictionary(Path("X.DIC"), QStringLiteral("X.DIC"));
            QCOMPARE(dialogs_.messages.size(), 1u);
            const tama::window::Message& asked = dialogs_.messages[0];
            const QStringList lines = asked.text.split(QChar(13));
            QCOMPARE(lines.size(), 3);
            QCOMPARE(lines[0], QStringLiteral("%1 への書き込みが途中で中断されています。")
                                   .arg(QFileInfo(Path("X.DIC")).canonicalFilePath()));
            QCOMPARE(lines[1],
                     QStringLiteral("書き込み前の内容が %1 に残っています。").arg(backupName));
            QCOMPARE(lines[2], QStringLiteral("書き込み前の内容に戻して読み込みますか？"));
            QCOMPARE(asked.buttons, MessageButtons::YesNo);
            QCOMPARE(asked.defaultAnswer, MessageAnswer::No);
            // はい: the old bytes, back in the file, are what is loaded; いいえ: the file as it
            // is, and the backup kept.
            QCOMPARE(Form().Dictionary().EntryCount(), restore ? 1 : 2);
            QCOMPARE(ReadAll(Path("X.DIC")), restore ? old : fresh);
            QCOMPARE(QFileInfo::exists(backup), !restore);
            QVERIFY(Form().Dictionary().Saved());
        }
        // With no backup left, Open asks nothing.
        dialogs_.messages.clear();
        Form().LoadDictionary(Path("X.DIC"), QStringLiteral("X.DIC"));
        QVERIFY(dialogs_.messages.empty());
    }

    void aGroupSteppingOverTheMultiplesShowsNoBuildText() {
        std::vector<ReadingGroup> groups = {{u"あ", {}}, {u"い", {u"胃", u"井"}}, {u"う", {}}};
        for (int i = 0; i < 255; ++i)
            groups[0].words.push_back(std::u16string(1, char16_t(0x4E00 + i)));
        for (int i = 0; i < 44; ++i)
            groups[2].words.push_back(std::u16string(1, char16_t(0x4F00 + i)));
        // Entries after each group: 255, 257, 301: none is a multiple of 300.
        Load(groups);
        PaintedTexts painted(Control<tama::window::StatusPanel>("Panel1"));
        TriggerMenu("mnuFileSave");
        QVERIFY(Form().Dictionary().Saved());
        QVERIFY(!std::any_of(painted.texts.begin(), painted.texts.end(), [](const QString& t) {
            return t.startsWith(QStringLiteral("辞書ファイルを構築中"));
        }));
    }

    void openAsksAboutUnsavedChanges() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("FIRST.DIC"));
        QVERIFY(WriteAll(Path("SECOND.DIC"), Bytes(tama::testing::DictionaryFileBytes(
                                                 {{u"か", {u"蚊"}}, {u"き", {u"木"}}}))));
        AddDirect(u"い", u"胃");

        // Cancel: nothing happens, no dialog.
        dialogs_.answers = {MessageAnswer::Cancel};
        TriggerMenu("mnuFileOpen");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].text, QStringLiteral("データが保存されていません。") +
                                                QChar(13) + QStringLiteral("保存しますか？"));
        QCOMPARE(dialogs_.messages[0].buttons, MessageButtons::YesNoCancel);
        QVERIFY(dialogs_.requests.empty());
        QVERIFY(!Form().Dictionary().Saved());

        // No, then the dialog cancelled: the edits remain.
        dialogs_.answers = {MessageAnswer::No};
        dialogs_.files = {QString()};
        TriggerMenu("mnuFileOpen");
        QCOMPARE(dialogs_.requests.size(), 1u);
        const auto& request = dialogs_.requests[0];
        QCOMPARE(request.title, QStringLiteral("開く"));
        QCOMPARE(request.kind, tama::window::FileDialogKind::Open);
        QCOMPARE(request.filters.size(), 2u);
        QCOMPARE(request.filters[0].label, QStringLiteral("辞書ﾌｧｲﾙ (*.DIC)"));
        QCOMPARE(request.filters[1].label, QStringLiteral("すべて(*.*)"));
        QCOMPARE(Form().Dictionary().EntryCount(), 2);
        QVERIFY(!Form().Dictionary().Saved());

        // Yes: saved first, then the chosen file opens.
        dialogs_.answers = {MessageAnswer::Yes};
        dialogs_.files = {Path("SECOND.DIC")};
        TriggerMenu("mnuFileOpen");
        QCOMPARE(ReadAll(Path("FIRST.DIC")),
                 Bytes(tama::testing::DictionaryFileBytes({{u"あ", {u"亜"}}, {u"い", {u"胃"}}})));
        QCOMPARE(Form().Dictionary().EntryCount(), 2);
        QCOMPARE(ToQ(Form().Dictionary().Entry(0).reading), QStringLiteral("か"));
        QCOMPARE(Form().windowTitle(), QStringLiteral("TAMA辞書エディタ Ver1.0.0 - SECOND.DIC"));
        dialogs_.files = {QString()};
        TriggerMenu("mnuFileOpen");  // the dialog offers the name chosen last
        QCOMPARE(dialogs_.requests.back().fileName, Path("SECOND.DIC"));
    }

    // A save that failed or was cancelled stops the command that ran it, with the entries and
    // the saved flag as they were: Open shows no dialog, Exit and the close box keep the window.
    void aFailedOrCancelledSaveStopsTheCommandThatRanIt_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("changedOutside");  // else: a read-only file, so the write fails
        for (const char* command : {"open", "exit", "close"}) {
            QTest::addRow("%s, failed save", command) << QString::fromLatin1(command) << false;
            QTest::addRow("%s, outside change cancelled", command)
                << QString::fromLatin1(command) << true;
        }
    }
    void aFailedOrCancelledSaveStopsTheCommandThatRanIt() {
        QFETCH(QString, command);
        QFETCH(bool, changedOutside);
        if (changedOutside) {
            Load({{u"あ", {u"亜"}}}, QStringLiteral("O.DIC"));
            QVERIFY(WriteAll(Path("O.DIC"),
                             Bytes(tama::testing::DictionaryFileBytes({{u"う", {u"雨"}}}))));
            // Yes to the unsaved-changes question, then キャンセル in the outside-change box.
            dialogs_.answers = {MessageAnswer::Yes, MessageAnswer::Cancel};
        } else {
            Load({{u"あ", {u"亜"}}}, QStringLiteral("RO.DIC"));
            QVERIFY(QFile::setPermissions(Path("RO.DIC"), QFile::ReadOwner | QFile::ReadGroup));
            dialogs_.answers = {MessageAnswer::Yes};
        }
        AddDirect(u"い", u"胃");
        const int entries = Form().Dictionary().EntryCount();
        dialogs_.files = {Path("OTHER.DIC")};
        if (command == QStringLiteral("open")) TriggerMenu("mnuFileOpen");
        if (command == QStringLiteral("exit")) TriggerMenu("mnuFileExit");
        if (command == QStringLiteral("close")) QVERIFY(!Form().close());
        QCOMPARE(dialogs_.messages.size(), 2u);
        if (!changedOutside) QVERIFY(IsSaveFailure(dialogs_.messages[1].text));
        QVERIFY(dialogs_.requests.empty());
        QVERIFY(Form().isVisible());
        QCOMPARE(Form().Dictionary().EntryCount(), entries);
        QVERIFY(!Form().Dictionary().Saved());
    }

    void saveAsTakesTheNewNameEvenWhenItsSaveFails() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("OLD.DIC"));
        const QString caption = Form().windowTitle();
        dialogs_.files = {QString()};  // cancelled
        TriggerMenu("mnuFileSaveAs");
        QCOMPARE(dialogs_.requests.size(), 1u);
        QCOMPARE(dialogs_.requests[0].title, QStringLiteral("名前を付けて保存"));
        QCOMPARE(dialogs_.requests[0].kind, tama::window::FileDialogKind::Save);
        QCOMPARE(Form().windowTitle(), caption);
        QVERIFY(Form().Dictionary().Saved());

        const QString missing = Path(QStringLiteral("no/such/folder/NEW.DIC"));
        dialogs_.files = {missing};
        TriggerMenu("mnuFileSaveAs");
        QCOMPARE(Form().windowTitle(), QStringLiteral("TAMA辞書エディタ Ver1.0.0 - NEW.DIC"));
        QVERIFY(IsSaveFailure(dialogs_.messages.back().text));
        QCOMPARE(QString::fromStdString(Form().Dictionary().CurrentPath().string()), missing);

        dialogs_.files = {Path("COPY.DIC")};
        TriggerMenu("mnuFileSaveAs");
        QCOMPARE(ReadAll(Path("COPY.DIC")), ReadAll(Path("OLD.DIC")));
        QCOMPARE(Form().windowTitle(), QStringLiteral("TAMA辞書エディタ Ver1.0.0 - COPY.DIC"));
    }

    void aFailedSaveLeavesTheOldFileAndTheFlag() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("RO.DIC"));
        const QByteArray before = ReadAll(Path("RO.DIC"));
        QVERIFY(QFile::setPermissions(Path("RO.DIC"), QFile::ReadOwner | QFile::ReadGroup));
        AddDirect(u"い", u"胃");
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QVERIFY(IsSaveFailure(dialogs_.messages.back().text));
        QCOMPARE(ReadAll(Path("RO.DIC")), before);
        QVERIFY(!Form().Dictionary().Saved());
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void inputDuringASaveDoesNotReachTheList() {
        Load(ManyReadings(3000));
        TabStrip1()->setCurrentIndex(2);
        AddDirect(u"ん", u"語");
        bool arrived = false;
        Soon(form_.get(), [&] {
            QVERIFY(Form().Busy());
            ClickCell(1, 0);
            QTest::keyClick(Grid(), Qt::Key_Delete);
            arrived = true;
        });
        TriggerMenu("mnuFileSave");
        QVERIFY(arrived);
        QCOMPARE(Form().Dictionary().EntryCount(), 3001);
        QVERIFY(Form().Dictionary().Saved());
    }

    void exitAsksOnlyWithUnsavedChanges() {
        TriggerMenu("mnuFileExit");
        QVERIFY(dialogs_.messages.empty());
        QVERIFY(!Form().isVisible());

        for (const MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
            init();
            Load({{u"あ", {u"亜"}}});
            AddDirect(u"い", u"胃");
            dialogs_.answers = {answer};
            TriggerMenu("mnuFileExit");
            QCOMPARE(dialogs_.messages.size(), 1u);
            QCOMPARE(dialogs_.messages[0].buttons, MessageButtons::YesNoCancel);
            QCOMPARE(Form().Dictionary().Saved(), answer == MessageAnswer::Yes);
            QVERIFY(!Form().isVisible());
        }
    }

    // However the window is closed, unsaved changes are asked about as Exit asks; キャンセル, Esc
    // or the box's own close button keeps the window and the changes.
    void closingAsksAboutUnsavedChangesAsExitDoes_data() {
        QTest::addColumn<bool>("byExit");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        for (const bool byExit : {false, true}) {
            const char* how = byExit ? "exit" : "close box";
            QTest::addRow("%s, Yes", how) << byExit << MessageAnswer::Yes << true << true;
            QTest::addRow("%s, No", how) << byExit << MessageAnswer::No << true << false;
            QTest::addRow("%s, Esc", how) << byExit << MessageAnswer::Cancel << false << false;
        }
    }
    void closingAsksAboutUnsavedChangesAsExitDoes() {
        QFETCH(bool, byExit);
        QFETCH(MessageAnswer, answer);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        Load({{u"あ", {u"亜"}}}, QStringLiteral("C.DIC"));
        AddDirect(u"い", u"胃");
        dialogs_.answers = {answer};
        if (byExit) {
            TriggerMenu("mnuFileExit");
        } else {
            QCOMPARE(Form().close(), closes);
        }
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].text, QStringLiteral("データが保存されていません。") +
                                                QChar(13) + QStringLiteral("保存しますか？"));
        QCOMPARE(dialogs_.messages[0].buttons, MessageButtons::YesNoCancel);
        QVERIFY(dialogs_.messages[0].escapeCancels);
        QCOMPARE(Form().isVisible(), !closes);
        QCOMPARE(Form().Dictionary().Saved(), saved);
        QCOMPARE(Form().Dictionary().EntryCount(), 2);
    }

    // A correction still open in the grid when a command runs is taken first, as Enter takes
    // it: whatever writes, asks or closes sees the word as typed.
    void anOpenCorrectionIsTakenBeforeEveryFileCommand_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("otherChange");  // an unsaved add before the correction
        for (const char* command : {"save", "save as", "open", "exit", "close", "export"}) {
            for (const bool other : {false, true})
                QTest::addRow("%s%s", command, other ? ", after an add" : "")
                    << QString::fromLatin1(command) << other;
        }
    }
    void anOpenCorrectionIsTakenBeforeEveryFileCommand() {
        QFETCH(QString, command);
        QFETCH(bool, otherChange);
        Load({{u"あい", {u"愛"}}}, QStringLiteral("T.DIC"));
        TabStrip1()->setCurrentIndex(1);
        std::vector<ReadingGroup> expected = {{u"あい", {u"愛哀"}}};
        if (otherChange) {
            AddDirect(u"い", u"胃");
            expected.push_back({u"い", {u"胃"}});
        }
        ClickCell(1, 0);
        DoubleClickCell(1, 1);
        TypeText(Text3(), QStringLiteral("哀"));
        QVERIFY(HasFocus(Text3()));
        // Yes to the unsaved-changes question; Open's dialog then cancelled.
        dialogs_.answers = {MessageAnswer::Yes};
        QString written = Path("T.DIC");
        if (command == QStringLiteral("save")) {
            QTest::keyClick(Text3(), Qt::Key_S, Qt::ControlModifier);
        } else if (command == QStringLiteral("save as")) {
            written = Path("AS.DIC");
            dialogs_.files = {written};
            TriggerMenu("mnuFileSaveAs");
        } else if (command == QStringLiteral("open")) {
            dialogs_.files = {QString()};
            TriggerMenu("mnuFileOpen");
        } else if (command == QStringLiteral("exit")) {
            TriggerMenu("mnuFileExit");
        } else if (command == QStringLiteral("close")) {
            QVERIFY(Form().close());
        } else {
            written = Path("T.u");
            dialogs_.files = {written};
            TriggerMenu("mnuToolsExportUtf8");
        }
        QCOMPARE(ToQ(Form().Dictionary().Entry(0).word), QStringLiteral("愛哀"));
        if (command == QStringLiteral("export")) {
            QCOMPARE(QString::fromUtf8(ReadAll(written)),
                     otherChange ? QStringLiteral("あい\t愛哀\nい\t胃\n")
                                 : QStringLiteral("あい\t愛哀\n"));
            QVERIFY(dialogs_.messages.empty());
        } else {
            QCOMPARE(ReadAll(written), Bytes(tama::testing::DictionaryFileBytes(expected)));
            QVERIFY(Form().Dictionary().Saved());
            // Save and Save As write what they are told; the others asked first.
            const bool asked =
                command != QStringLiteral("save") && command != QStringLiteral("save as");
            QCOMPARE(dialogs_.messages.size(), asked ? 1u : 0u);
        }
        QVERIFY(Text3()->isHidden());
    }

    // The close box with nothing but an open correction asks, and キャンセル keeps the word; a
    // correction that changes nothing is only closed, and the window closes without a question.
    void theCloseBoxAsksAboutAnOpenCorrection() {
        Load({{u"あい", {u"愛"}}}, QStringLiteral("T.DIC"));
        const QByteArray before = ReadAll(Path("T.DIC"));
        TabStrip1()->setCurrentIndex(1);
        ClickCell(1, 0);
        DoubleClickCell(1, 1);
        TypeText(Text3(), QStringLiteral("哀"));
        dialogs_.answers = {MessageAnswer::Cancel};
        QVERIFY(!Form().close());
        QCOMPARE(dialogs_.messages.size(), 1u);
        QVERIFY(Form().isVisible());
        QCOMPARE(Cell(1, 1), QStringLiteral("愛哀"));
        QVERIFY(!Form().Dictionary().Saved());
        QCOMPARE(ReadAll(Path("T.DIC")), before);

        QVERIFY(Form().UndoStack().canUndo());
        Form().UndoStack().undo();
        QVERIFY(Form().Dictionary().Saved());
        DoubleClickCell(1, 1);
        QVERIFY(Text3()->isVisible());
        QVERIFY(Form().close());
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(ReadAll(Path("T.DIC")), before);
    }

    // A list that has no file yet, closed, exited or opened over with Yes, is saved as Save As
    // saves it; a cancelled Save As dialog stops the command with everything kept.
    void yesGivesAListWithoutANameItsNameFirst_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("named");  // a name chosen in the Save As dialog
        for (const char* command : {"exit", "close", "open"}) {
            QTest::addRow("%s, named", command) << QString::fromLatin1(command) << true;
            QTest::addRow("%s, cancelled", command) << QString::fromLatin1(command) << false;
        }
    }
    void yesGivesAListWithoutANameItsNameFirst() {
        QFETCH(QString, command);
        QFETCH(bool, named);
        AddDirect(u"あ", u"亜");
        dialogs_.answers = {MessageAnswer::Yes};
        // The Save As dialog; then Open's, cancelled.
        dialogs_.files = {named ? Path("NEW.DIC") : QString(), QString()};
        if (command == QStringLiteral("exit")) TriggerMenu("mnuFileExit");
        if (command == QStringLiteral("close")) QCOMPARE(Form().close(), named);
        if (command == QStringLiteral("open")) TriggerMenu("mnuFileOpen");
        QCOMPARE(dialogs_.messages.size(), 1u);  // the question only: no failure
        QVERIFY(!dialogs_.requests.empty());
        QCOMPARE(dialogs_.requests[0].title, QStringLiteral("名前を付けて保存"));
        QCOMPARE(dialogs_.requests[0].kind, tama::window::FileDialogKind::Save);
        QCOMPARE(dialogs_.requests.size(), command == QStringLiteral("open") && named ? 2u : 1u);
        QCOMPARE(Form().Dictionary().Saved(), named);
        QCOMPARE(Form().isVisible(), !named || command == QStringLiteral("open"));
        QCOMPARE(Form().Dictionary().EntryCount(), 1);
        if (named) {
            QCOMPARE(ReadAll(Path("NEW.DIC")),
                     Bytes(tama::testing::DictionaryFileBytes({{u"あ", {u"亜"}}})));
        } else {
            QVERIFY(!QFileInfo::exists(Path("NEW.DIC")));
        }
    }

    void theCloseBoxAsksNothingWhenAllIsSaved() {
        Load({{u"あ", {u"亜"}}});
        QVERIFY(Form().close());
        QVERIFY(dialogs_.messages.empty());
    }

    void fileMenuAndToolBarCarryTheirCaptionsAndKeys() {
        QMenu* file = Control<QMenu>("mnuFile");
        QCOMPARE(file->title(), QStringLiteral("ﾌｧｲﾙ(&F)"));
        QStringList items;
        // The four commands in order; the recent files' submenu stands between them.
        for (QAction* a : file->actions()) {
            if (!a->isSeparator() && a->menu() == nullptr) items << a->text();
        }
        QCOMPARE(
            items,
            QStringList({QStringLiteral("開く(&O)..."), QStringLiteral("上書き保存(&S)"),
                         QStringLiteral("名前を付けて保存(&A)..."), QStringLiteral("終了(&X)")}));
        QToolBar* bar = Control<QToolBar>("tbToolBar");
        QStringList keys;
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) {
                keys << QStringLiteral("|");
                continue;
            }
            keys << a->data().toString();
            QCOMPARE(a->toolTip(), a->data().toString());
            QVERIFY(!a->icon().isNull());
        }
        QCOMPARE(keys.join(u' '), QStringLiteral("開く 上書き保存 | 削除"));
    }

    void undoAndRedoEveryChangeWithTheSavedFlagFollowing() {
        Load({{u"あ", {u"亜"}}, {u"か", {u"蚊", u"課"}}}, QStringLiteral("U.DIC"));
        const auto original = EntryCopies();
        AddDirect(u"い", u"胃");
        TabStrip1()->setCurrentIndex(2);
        ClickCell(1, 0);
        QTest::keyClick(Grid(), Qt::Key_Delete);  // 蚊
        DoubleClickCell(1, 1);
        Text3()->setText(QStringLiteral("化"));
        QTest::keyClick(Text3(), Qt::Key_Return);
        DoubleClickCell(1, 1);
        Text3()->setText(QStringLiteral("科"));
        QTest::keyClick(Text3(), Qt::Key_Return);  // merges with the correction before
        QCOMPARE(Form().UndoStack().count(), 3);
        const auto edited = EntryCopies();
        QVERIFY(!Form().Dictionary().Saved());

        // Ctrl+Z from the grid, three times: back to the file as loaded.
        for (int i = 0; i < 3; ++i) QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(EntryCopies() == original);
        QVERIFY(Form().Dictionary().Saved());
        QCOMPARE(Panel(2), QStringLiteral("語句数：3"));
        TriggerMenu("mnuFileExit");  // nothing unsaved: no question
        QVERIFY(dialogs_.messages.empty());
    }

    void redoAfterUndoAndSavingMarksTheCleanState() {
        Load({{u"か", {u"蚊"}}}, QStringLiteral("R.DIC"));
        AddDirect(u"き", u"木");
        AddDirect(u"く", u"区");
        const QByteArray twoAdded = [&] {
            TriggerMenu("mnuFileSave");
            return ReadAll(Path("R.DIC"));
        }();
        QVERIFY(Form().Dictionary().Saved());
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!Form().Dictionary().Saved());
        QCOMPARE(Form().Dictionary().EntryCount(), 2);
        QTest::keyClick(Grid(), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(Form().Dictionary().Saved());
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(Form().Dictionary().EntryCount(), 3);
        QVERIFY(Form().Dictionary().Saved());
        TriggerMenu("mnuFileSave");
        QCOMPARE(ReadAll(Path("R.DIC")), twoAdded);

        // The redone entry is shown: its tab selected and its row current.
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(Grid(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(TabStrip1()->currentIndex(), 2);
        QCOMPARE(Cell(CurrentRow(), 0), QStringLiteral("く"));

        // A load starts a new history.
        Load({{u"あ", {u"亜"}}});
        QCOMPARE(Form().UndoStack().count(), 0);
        QVERIFY(!Control<QAction>("mnuToolsUndo")->isEnabled());
    }

    void aSaveOverAFileChangedOutsideAsksFirst() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("O.DIC"));
        AddDirect(u"い", u"胃");
        const QByteArray theirs =
            Bytes(tama::testing::DictionaryFileBytes({{u"う", {u"雨", u"羽"}}}));
        QVERIFY(WriteAll(Path("O.DIC"), theirs));

        dialogs_.answers = {MessageAnswer::Cancel};
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QVERIFY(dialogs_.messages[0].text.startsWith(QStringLiteral("O.DIC は、")));
        QCOMPARE(dialogs_.messages[0].buttonTexts.size(), 3);
        // Enter keeps the other program's change.
        QCOMPARE(dialogs_.messages[0].defaultAnswer, MessageAnswer::Cancel);
        QCOMPARE(ReadAll(Path("O.DIC")), theirs);
        QVERIFY(!Form().Dictionary().Saved());

        dialogs_.answers = {MessageAnswer::No};  // under another name
        dialogs_.files = {Path("MINE.DIC")};
        TriggerMenu("mnuFileSave");
        QCOMPARE(ReadAll(Path("O.DIC")), theirs);
        QCOMPARE(ReadAll(Path("MINE.DIC")),
                 Bytes(tama::testing::DictionaryFileBytes({{u"あ", {u"亜"}}, {u"い", {u"胃"}}})));
        QVERIFY(Form().Dictionary().Saved());
        QCOMPARE(dialogs_.messages.size(), 2u);  // no question about the new name

        // A file that was only touched, not changed, saves without a question.
        AddDirect(u"え", u"絵");
        QVERIFY(WriteAll(Path("MINE.DIC"), ReadAll(Path("MINE.DIC"))));
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 2u);

        // Overwrite.
        QVERIFY(WriteAll(Path("MINE.DIC"), theirs));
        AddDirect(u"お", u"尾");
        dialogs_.answers = {MessageAnswer::Yes};
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 3u);
        QVERIFY(Form().Dictionary().Saved());
        QVERIFY(ReadAll(Path("MINE.DIC")) != theirs);
    }

    void activationOffersToReloadAFileChangedOutside() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("A.DIC"));
        const auto activate = [this] {
            QEvent event(QEvent::WindowActivate);
            QApplication::sendEvent(&Form(), &event);
            QCoreApplication::processEvents();
        };
        activate();
        QVERIFY(dialogs_.messages.empty());  // unchanged: nothing asked

        QVERIFY(WriteAll(Path("A.DIC"), Bytes(tama::testing::DictionaryFileBytes(
                                            {{u"か", {u"蚊"}}, {u"き", {u"木"}}}))));
        dialogs_.answers = {MessageAnswer::No};
        activate();
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].buttons, MessageButtons::YesNo);
        activate();  // the same change is not offered again
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(Form().Dictionary().EntryCount(), 1);

        QVERIFY(WriteAll(Path("A.DIC"), Bytes(tama::testing::DictionaryFileBytes(
                                            {{u"く", {u"区", u"句", u"苦"}}}))));
        dialogs_.answers = {MessageAnswer::Yes};
        activate();
        QCOMPARE(dialogs_.messages.size(), 2u);
        QCOMPARE(Form().Dictionary().EntryCount(), 3);

        // Nor while a correction is being typed, which a reload would drop.
        TabStrip1()->setCurrentIndex(2);
        ClickCell(1, 0);
        DoubleClickCell(1, 1);
        TypeText(Text3(), QStringLiteral("x"));
        QVERIFY(WriteAll(Path("A.DIC"),
                         Bytes(tama::testing::DictionaryFileBytes({{u"く", {u"区", u"句"}}}))));
        activate();
        QCOMPARE(dialogs_.messages.size(), 2u);
        QVERIFY(Text3()->isVisible());
        QTest::keyClick(Text3(), Qt::Key_Escape);

        // With unsaved changes nothing is offered: the save will ask instead.
        AddDirect(u"け", u"毛");
        QVERIFY(
            WriteAll(Path("A.DIC"), Bytes(tama::testing::DictionaryFileBytes({{u"こ", {u"子"}}}))));
        activate();
        QCOMPARE(dialogs_.messages.size(), 2u);
    }

    // Each outside state is told once, however the reload ends; a deleted file is told as
    // deleted, is not offered for reload, and Save writes it anew.
    void eachOutsideStateIsToldOnce() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("R.DIC"));
        const auto activate = [this] {
            QEvent event(QEvent::WindowActivate);
            QApplication::sendEvent(&Form(), &event);
            QCoreApplication::processEvents();
        };
        QVERIFY(WriteAll(Path("R.DIC"), QByteArray("damaged")));
        dialogs_.answers = {MessageAnswer::Yes};  // reload, which fails
        activate();
        QCOMPARE(dialogs_.messages.size(), 2u);  // the offer, then the failure
        activate();                              // the failure box's OK activates again
        activate();
        QCOMPARE(dialogs_.messages.size(), 2u);
        QCOMPARE(Form().Dictionary().EntryCount(), 1);

        QVERIFY(QFile::remove(Path("R.DIC")));
        activate();
        QCOMPARE(dialogs_.messages.size(), 3u);
        QCOMPARE(dialogs_.messages[2].text,
                 QStringLiteral("R.DIC は削除されたか、名前が変わっています。"));
        QCOMPARE(dialogs_.messages[2].buttons, MessageButtons::Ok);
        activate();
        QCOMPARE(dialogs_.messages.size(), 3u);

        TriggerMenu("mnuFileSave");  // written again, without a question
        QCOMPARE(dialogs_.messages.size(), 3u);
        QCOMPARE(ReadAll(Path("R.DIC")),
                 Bytes(tama::testing::DictionaryFileBytes({{u"あ", {u"亜"}}})));
    }

    // A rewrite that keeps the size and the time is still another program's change.
    void aSameSizeRewriteThatKeepsTheTimeIsAskedAbout() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("S.DIC"));
        const QByteArray theirs = Bytes(tama::testing::DictionaryFileBytes({{u"う", {u"雨"}}}));
        QCOMPARE(theirs.size(), ReadAll(Path("S.DIC")).size());
        const QDateTime time = QFileInfo(Path("S.DIC")).lastModified();
        QVERIFY(WriteAll(Path("S.DIC"), theirs));
        {
            QFile file(Path("S.DIC"));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
        }
        AddDirect(u"い", u"胃");
        dialogs_.answers = {MessageAnswer::Cancel};
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].defaultAnswer, MessageAnswer::Cancel);
        QCOMPARE(ReadAll(Path("S.DIC")), theirs);
        QVERIFY(!Form().Dictionary().Saved());
    }

    // Names reach the boxes and the caption escaped, never as raw text or raw bytes.
    void namesAreShownEscaped() {
        const QString name = QStringLiteral("a\nb") + QChar(0x202E) + QStringLiteral("c.DIC");
        Load({{u"あ", {u"亜"}}}, name);
        const QString shown = QStringLiteral("a\\nb\\u202Ec.DIC");
        QVERIFY(Form().windowTitle().endsWith(shown));
        QVERIFY(
            WriteAll(Path(name), Bytes(tama::testing::DictionaryFileBytes({{u"う", {u"雨"}}}))));
        AddDirect(u"い", u"胃");
        dialogs_.answers = {MessageAnswer::Cancel};
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QVERIFY(dialogs_.messages[0].text.startsWith(shown + QStringLiteral(" は、")));
    }

    // A name that is not UTF-8 opens, saves and reads as its bytes.
    void aNameThatIsNotUtf8OpensAndSavesByItsBytes() {
        const std::string folder = QFile::encodeName(dir_->path()).toStdString();
        const std::string bytes = folder + "/bad\xff.DIC";
        const std::vector<std::uint8_t> before =
            tama::testing::DictionaryFileBytes({{u"か", {u"蚊"}}});
        {
            std::FILE* file = std::fopen(bytes.c_str(), "wb");
            QVERIFY(file != nullptr);
            QCOMPARE(std::fwrite(before.data(), 1, before.size(), file), before.size());
            std::fclose(file);
        }
        Form().LoadDictionary(std::filesystem::path(bytes));
        QVERIFY(dialogs_.messages.empty());
        QCOMPARE(Form().Dictionary().EntryCount(), 1);
        QVERIFY(Form().windowTitle().endsWith(QStringLiteral("bad\\xFF.DIC")));
        AddDirect(u"き", u"木");
        TriggerMenu("mnuFileSave");
        QVERIFY(dialogs_.messages.empty());
        QVERIFY(Form().Dictionary().Saved());
        const tama::DictionaryFileRead back =
            tama::ReadDictionaryFileBytes(std::filesystem::path(bytes));
        QVERIFY(back.bytes ==
                tama::testing::DictionaryFileBytes({{u"か", {u"蚊"}}, {u"き", {u"木"}}}));

        // Qt's dialog does not list it; its name typed as the window shows it opens it.
        Load({{u"さ", {u"差"}}});
        dialogs_.files = {Path(QStringLiteral("bad\\xFF.DIC"))};
        TriggerMenu("mnuFileOpen");
        QCOMPARE(Form().Dictionary().EntryCount(), 2);
        QVERIFY(Form().Dictionary().CurrentPath() == std::filesystem::path(bytes));
    }

    void searchFindsAcrossTabsAndShowsTheChosenHit() {
        std::vector<ReadingGroup> groups = ManyReadings(300);  // か tab
        groups.insert(groups.begin(), {u"あいす", {u"アイス", u"氷"}});
        groups.push_back({u"さかな", {u"魚"}});
        Load(groups);
        QTest::keyClick(TabStrip1(), Qt::Key_F, Qt::ControlModifier);
        auto* dialog = Form().findChild<QDialog*>(QStringLiteral("SearchDialog"));
        QVERIFY(dialog != nullptr && dialog->isVisible());
        auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("SearchText"));
        auto* field = dialog->findChild<QComboBox*>(QStringLiteral("SearchField"));
        auto* hits = dialog->findChild<QTableView*>(QStringLiteral("SearchHits"));
        auto* count = dialog->findChild<QLabel*>(QStringLiteral("SearchCount"));
        const auto hit = [hits](int row, int column) {
            return hits->model()->index(row, column).data().toString();
        };

        // Half-width katakana find the hiragana reading; a substring search finds さかな too.
        text->setText(QStringLiteral("ｶ"));
        field->setCurrentIndex(1);
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(count->text(), QStringLiteral("301 件"));
        QCOMPARE(hit(300, 0), QStringLiteral("さ"));
        hits->setCurrentIndex(hits->model()->index(300, 1));
        Q_EMIT hits->activated(hits->model()->index(300, 1));
        QCOMPARE(TabStrip1()->currentIndex(), 3);
        QCOMPARE(Cell(CurrentRow(), 0), QStringLiteral("さかな"));

        // By word; choosing the hit scrolls the grid to it.
        text->setText(QStringLiteral("ｱｲｽ"));
        field->setCurrentIndex(2);
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(count->text(), QStringLiteral("1 件"));
        QCOMPARE(hits->model()->rowCount(), 1);  // the 301 rows before are gone
        QCOMPARE(hit(0, 1), QStringLiteral("あいす"));
        QCOMPARE(hit(0, 2), QStringLiteral("アイス"));
        Q_EMIT hits->activated(hits->model()->index(0, 0));
        QCOMPARE(TabStrip1()->currentIndex(), 1);
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("アイス"));
        QVERIFY(Form().Dictionary().Saved());  // searching changes nothing
    }

    // A reading is not cut short while the words leave room; when both are long, each keeps
    // half at least.
    void searchHitsGiveTheReadingsTheRoomTheyNeed() {
        const std::u16string longReading = u"あいうえおかきくけこさしすせそた";
        const std::u16string longWord(32, u'語');
        Load({{longReading, {u"字"}}, {u"あか", {longWord}}, {u"あさ", {u"麻"}}});
        TriggerMenu("mnuToolsFind");
        auto* dialog = Form().findChild<QDialog*>(QStringLiteral("SearchDialog"));
        auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("SearchText"));
        auto* hits = dialog->findChild<QTableView*>(QStringLiteral("SearchHits"));
        const int room = [hits] { return hits->viewport()->width() - hits->columnWidth(0); }();
        // Whole in its cell: the text, the style's margin on both sides and the grid line.
        const int margin = 2 * (hits->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 1;
        const auto fits = [hits, margin](int column, const QString& shown) {
            return hits->fontMetrics().horizontalAdvance(shown) + margin <=
                   hits->columnWidth(column);
        };
        const auto search = [text](const QString& query) {
            text->setText(query);
            QTest::keyClick(text, Qt::Key_Return);
        };
        search(QStringLiteral("あい"));
        QVERIFY(fits(1, ToQ(longReading)));
        QVERIFY(fits(2, QStringLiteral("字")));
        search(QStringLiteral("あさ"));  // a short one: the words get the room
        QVERIFY(hits->columnWidth(1) < room / 2);
        // Both long: the words keep half.
        search(QStringLiteral("あ"));
        QVERIFY(hits->columnWidth(2) >= room / 2);
        QVERIFY(hits->columnWidth(1) >= room / 2 - 1);
        // A wider dialog gives the reading its whole width.
        dialog->resize(dialog->width() * 3, dialog->height());
        QVERIFY(QTest::qWaitFor([&] { return fits(1, ToQ(longReading)); }));
        QVERIFY(fits(2, ToQ(longWord)));
    }

    void searchListsAThousandHitsAgainAndItsTabColumnFitsEveryCaption() {
        std::vector<ReadingGroup> groups = ManyReadings(1500);
        groups.insert(groups.begin(), {u"ー", {u"長音"}});  // 記号, the widest caption
        Load(groups);
        Form().findChild<QAction*>(QStringLiteral("mnuToolsFind"))->trigger();
        auto* dialog = Form().findChild<QDialog*>(QStringLiteral("SearchDialog"));
        auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("SearchText"));
        auto* hits = dialog->findChild<QTableView*>(QStringLiteral("SearchHits"));
        auto* count = dialog->findChild<QLabel*>(QStringLiteral("SearchCount"));
        QAbstractItemModelTester tester(hits->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int tabWidth = hits->columnWidth(0);
        for (int tab = 1; tab <= tama::editor::kTabCount; ++tab) {
            QVERIFY(hits->fontMetrics().horizontalAdvance(ToQ(tama::editor::TabCaption(tab))) <
                    tabWidth);
        }

        text->setText(QStringLiteral("か"));
        for (int search = 0; search < 2; ++search) {  // the second refills a full list
            QTest::keyClick(text, Qt::Key_Return);
            QCOMPARE(count->text(), QStringLiteral("1500 件（最初の 1000 件を表示）"));
            QCOMPARE(hits->model()->rowCount(), 1000);
            QCOMPARE(hits->model()->index(999, 1).data().toString(),
                     ToQ(ManyReadings(1500)[999].reading));
            QCOMPARE(hits->currentIndex().row(), 0);
        }
        text->setText(QStringLiteral("ー"));
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(hits->model()->rowCount(), 1);
        QCOMPARE(hits->model()->index(0, 0).data().toString(), QStringLiteral("記号"));
        QCOMPARE(hits->columnWidth(0), tabWidth);  // measured once, not per list
        text->setText(QStringLiteral("ん"));
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(hits->model()->rowCount(), 0);
        QCOMPARE(count->text(), QStringLiteral("0 件"));
    }

    void importListsWhatItLeavesOutAndUndoesAtOnce() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("I.DIC"));
        const QString text = Path("words.u");
        QVERIFY(
            WriteAll(text, Bytes(tama::testing::EucJp(
                               u"かき\t柿\nカキ\t牡蠣\nかき\t柿\nあ\t亜\nさくら\t桜\nそら\n"))));
        dialogs_.files = {text};
        dialogs_.answers = {MessageAnswer::Yes};
        TriggerMenu("mnuToolsImport");
        QCOMPARE(dialogs_.messages.size(), 2u);
        // First the lines left out, with their places, before anything changed.
        QVERIFY(dialogs_.messages[0].text.contains(QStringLiteral("words.u:2:")));
        QVERIFY(dialogs_.messages[0].text.contains(QStringLiteral("words.u:6:")));
        QCOMPARE(dialogs_.messages[0].buttons, MessageButtons::YesNo);
        QCOMPARE(Form().Dictionary().EntryCount(), 3);  // 柿, 桜 new; 亜 and the repeat present
        QVERIFY(dialogs_.messages[1].text.startsWith(QStringLiteral("2 語を取り込みました。")));
        QCOMPARE(Panel(2), QStringLiteral("語句数：3"));

        const auto imported = EntryCopies();
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);  // one step
        QCOMPARE(Form().Dictionary().EntryCount(), 1);
        QVERIFY(Form().Dictionary().Saved());
        QCOMPARE(Panel(2), QStringLiteral("語句数：1"));
        // Redone as one step too, with the last word it added shown.
        QTest::keyClick(Focus(), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(EntryCopies() == imported);
        QVERIFY(!Form().Dictionary().Saved());
        QCOMPARE(TabStrip1()->currentIndex(), 3);
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("桜"));
        QTest::keyClick(Focus(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(Form().Dictionary().Saved());

        // Answered No: nothing changes.
        dialogs_.files = {text};
        dialogs_.answers = {MessageAnswer::No};
        TriggerMenu("mnuToolsImport");
        QCOMPARE(Form().Dictionary().EntryCount(), 1);
    }

    void exportWritesWhatTamadicDumpWrites() {
        const std::vector<ReadingGroup> groups = {
            {u"ー", {u"長音"}}, {u"あい", {u"愛", u"藍"}}, {u"かき", {u"柿"}}};
        Load(groups, QStringLiteral("E.DIC"));
        dialogs_.files = {Path("out.u")};
        TriggerMenu("mnuToolsExport");
        QVERIFY(dialogs_.messages.empty());
        QCOMPARE(ReadAll(Path("out.u")),
                 Bytes(tama::testing::EucJp(u"ー\t長音\nあい\t愛\nあい\t藍\nかき\t柿\n")));
        dialogs_.files = {Path("out8.u")};
        TriggerMenu("mnuToolsExportUtf8");
        QCOMPARE(QString::fromUtf8(ReadAll(Path("out8.u"))),
                 QStringLiteral("ー\t長音\nあい\t愛\nあい\t藍\nかき\t柿\n"));
    }

    void progressPaintsOncePerFrameAndTheLastTextOfEachKind() {
        QVERIFY(WriteAll(Path("BIG.DIC"),
                         Bytes(tama::testing::DictionaryFileBytes(ManyReadings(3000)))));
        const auto loadAndSave = [this](frmMain& form) {
            PaintedTexts painted(form.findChild<tama::window::StatusPanel*>("Panel1"));
            form.LoadDictionary(Path("BIG.DIC"), QStringLiteral("BIG.DIC"));
            form.tbToolBar_ButtonClick(QStringLiteral("上書き保存"));
            return painted.texts;
        };
        // With a frame at every text, each is painted: what the load and the save show in turn.
        const QStringList every = loadAndSave(Form());
        const auto kind = [](const QString& text) { return text.section(u'（', 0, 0); };
        QStringList lastOfEachKind;
        for (qsizetype i = 0; i < every.size(); ++i) {
            if (i + 1 == every.size() || kind(every[i]) != kind(every[i + 1]))
                lastOfEachKind << every[i];
        }
        QCOMPARE(lastOfEachKind.size(), 5);  // read, parse, 一覧準備中, build, write
        QVERIFY(every.size() > 3 * lastOfEachKind.size());

        // No frame passes: only the last text of each kind is painted, in the same order.
        dialogs_.messages.clear();
        frmMain paced(dialogs_, tama::window::YieldPacing{std::chrono::hours(1), 1});
        paced.show();
        QVERIFY(QTest::qWaitForWindowExposed(&paced));
        QCOMPARE(loadAndSave(paced), lastOfEachKind);
        QVERIFY(dialogs_.messages.empty());
        QVERIFY(paced.Dictionary().Saved());
    }

    void inputDuringALoadDoesNotReachTheDictionary() {
        Load(ManyReadings(10), QStringLiteral("OLD.DIC"));
        TabStrip1()->setCurrentIndex(2);
        // Large enough that the load reports progress, so its yields run.
        QVERIFY(WriteAll(Path("BIG.DIC"),
                         Bytes(tama::testing::DictionaryFileBytes(ManyReadings(3000)))));
        PaintedTexts painted(Control<tama::window::StatusPanel>("Panel1"));
        bool arrived = false;
        Soon(form_.get(), [&] {
            // A Delete that slips into a yield finds the window busy.
            QVERIFY(Form().Busy());
            ClickCell(1, 0);
            QTest::keyClick(Grid(), Qt::Key_Delete);
            arrived = true;
        });
        Form().LoadDictionary(Path("BIG.DIC"), QStringLiteral("BIG.DIC"));
        QVERIFY(arrived);
        QCOMPARE(Form().Dictionary().EntryCount(), 3000);
        QVERIFY(Form().Dictionary().Saved());
        QVERIFY(std::any_of(painted.texts.begin(), painted.texts.end(), [](const QString& t) {
            return t.startsWith(QStringLiteral("辞書ファイルロード中（3000/"));
        }));
        QVERIFY(std::any_of(painted.texts.begin(), painted.texts.end(), [](const QString& t) {
            return t.startsWith(QStringLiteral("辞書解析中（"));
        }));
    }

    void exportRefusesWhatItMustNotReplaceAndSaysWhyInJapanese() {
        Load({{u"あい", {u"愛"}}}, QStringLiteral("E.DIC"));
        const QByteArray old("old lines\n");
        QVERIFY(WriteAll(Path("readonly.u"), old));
        QVERIFY(QFile::setPermissions(Path("readonly.u"), QFile::ReadOwner | QFile::ReadGroup));
        // A name that would break the box's lines and turn its text around.
        const QString oddFifo = Path(QStringLiteral("odd\n\u202Efifo.u"));
        QCOMPARE(::mkfifo(QFile::encodeName(oddFifo).constData(), 0644), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), Path("full.u")));
        QVERIFY(QFile::link(Path("gone.u"), Path("dangling.u")));
        const QString kHead = QStringLiteral("書き出し中にファイルアクセスエラーが発生しました。");
        const QString kKept = QStringLiteral("元のﾌｧｲﾙは変更されていません。");
        struct Case {
            QString path;
            QString shownName;
            QString reason;
            bool oldFileStands;
        };
        const Case cases[] = {
            {Path("readonly.u"), Path("readonly.u"),
             QStringLiteral("ﾌｧｲﾙが読み取り専用のため置き換えられません"), true},
            {oddFifo, Path(QStringLiteral("odd\\n\\u202Efifo.u")),
             QStringLiteral("通常のﾌｧｲﾙではないため置き換えられません。"), false},
            {Path("full.u"), Path("full.u"),
             QStringLiteral("通常のﾌｧｲﾙではないため置き換えられません。"), false},
            {Path("dangling.u"), Path("dangling.u"),
             QStringLiteral("ｼﾝﾎﾞﾘｯｸﾘﾝｸの先のﾌｧｲﾙがありません（") +
                 tama::window::SystemErrorText(ENOENT) + QStringLiteral("）。"),
             false},
            {Path("missing/out.u"), Path("missing/out.u"),
             QStringLiteral("書き出し用の一時ﾌｧｲﾙを作成できません（") +
                 tama::window::SystemErrorText(ENOENT) + QStringLiteral("）。"),
             false},
        };
        for (const Case& c : cases) {
            dialogs_.messages.clear();
            dialogs_.files = {c.path};
            TriggerMenu("mnuToolsExport");
            QCOMPARE(dialogs_.messages.size(), 1u);
            const QStringList lines = dialogs_.messages[0].text.split(QChar(13));
            QCOMPARE(lines.value(0), kHead);
            QCOMPARE(lines.value(1), QStringLiteral("ﾌｧｲﾙ名 = ") + c.shownName);
            QVERIFY2(lines.value(2).startsWith(QStringLiteral("ｴﾗｰ情報 = ") + c.reason),
                     qPrintable(lines.value(2)));
            QCOMPARE(lines.contains(kKept), c.oldFileStands);
            QCOMPARE(dialogs_.messages[0].icon, MessageIcon::Warning);
            QCOMPARE(Panel(1), QString());
        }
        QCOMPARE(ReadAll(Path("readonly.u")), old);
        QVERIFY(QFileInfo(oddFifo).exists() && !QFileInfo(oddFifo).isFile());
        QVERIFY(!QFileInfo::exists(Path("gone.u")));
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(),
                 5);  // E.DIC and the four targets: no temporary file is left
    }

    // No export writes text over the binary dictionary that is open, under any of its names;
    // it is refused before anything is asked or written.
    void anExportOntoTheOpenDictionaryIsRefused() {
        Load({{u"あい", {u"愛"}}}, QStringLiteral("E.DIC"));
        const QByteArray before = ReadAll(Path("E.DIC"));
        QVERIFY(QFile::link(Path("E.DIC"), Path("soft.u")));
        QCOMPARE(::link(QFile::encodeName(Path("E.DIC")).constData(),
                        QFile::encodeName(Path("hard.u")).constData()),
                 0);
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("sub")));
        struct Case {
            QString name;
            QString shown;
        };
        const Case cases[] = {
            {Path("E.DIC"), QStringLiteral("E.DIC")},
            {Path("soft.u"), QStringLiteral("soft.u")},
            {Path("hard.u"), QStringLiteral("hard.u")},
            {Path("sub/../E.DIC"), QStringLiteral("E.DIC")},
        };
        for (const char* menu :
             {"mnuToolsExport", "mnuToolsExportUtf8", "mnuToolsExportTsv", "mnuToolsExportSkk"}) {
            for (const Case& c : cases) {
                const QString what = QString::fromLatin1(menu) + u' ' + c.name;
                dialogs_.messages.clear();
                dialogs_.choiceRequests.clear();
                dialogs_.files = {c.name};
                TriggerMenu(menu);
                QVERIFY2(dialogs_.messages.size() == 1u, qPrintable(what));
                const QStringList lines = dialogs_.messages[0].text.split(QChar(13));
                QCOMPARE(lines.value(0),
                         c.shown + QStringLiteral(" は開いている辞書ファイル E.DIC と同じファイル"
                                                  "のため、書き出せません。"));
                QCOMPARE(dialogs_.messages[0].icon, MessageIcon::Warning);
                QVERIFY2(dialogs_.choiceRequests.empty(), qPrintable(what));
                QVERIFY2(ReadAll(Path("E.DIC")) == before, qPrintable(what));
            }
        }
        QVERIFY(Form().Dictionary().Saved());
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(),
                 3);  // E.DIC and its two links: nothing else was written
        // Another file still takes the export.
        dialogs_.messages.clear();
        dialogs_.files = {Path("E.u")};
        TriggerMenu("mnuToolsExportUtf8");
        QVERIFY(dialogs_.messages.empty());
        QCOMPARE(QString::fromUtf8(ReadAll(Path("E.u"))), QStringLiteral("あい\t愛\n"));
    }

    // Save As onto the file that is loaded, by its name or another of its names, asks about
    // another program's change as Save does.
    void saveAsOntoTheLoadedFileAsksAboutAnOutsideChange() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("O.DIC"));
        QCOMPARE(::link(QFile::encodeName(Path("O.DIC")).constData(),
                        QFile::encodeName(Path("LINK.DIC")).constData()),
                 0);
        AddDirect(u"い", u"胃");
        const QByteArray theirs = Bytes(tama::testing::DictionaryFileBytes({{u"う", {u"雨"}}}));
        QVERIFY(WriteAll(Path("O.DIC"), theirs));
        for (const QString& name : {Path("O.DIC"), Path("LINK.DIC")}) {
            dialogs_.messages.clear();
            dialogs_.answers = {MessageAnswer::Cancel};
            dialogs_.files = {name};
            TriggerMenu("mnuFileSaveAs");
            QCOMPARE(dialogs_.messages.size(), 1u);
            QCOMPARE(dialogs_.messages[0].buttonTexts.size(), 3);
            QCOMPARE(dialogs_.messages[0].defaultAnswer, MessageAnswer::Cancel);
            QCOMPARE(ReadAll(Path("O.DIC")), theirs);
            QVERIFY(!Form().Dictionary().Saved());
        }
        // 上書き保存 in the box writes.
        dialogs_.messages.clear();
        dialogs_.answers = {MessageAnswer::Yes};
        dialogs_.files = {Path("O.DIC")};
        TriggerMenu("mnuFileSaveAs");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(ReadAll(Path("O.DIC")),
                 Bytes(tama::testing::DictionaryFileBytes({{u"あ", {u"亜"}}, {u"い", {u"胃"}}})));
        QVERIFY(Form().Dictionary().Saved());
    }

    void exportProposesTheDictionarysNameAndSaysHowManyLinesItWrote() {
        Load({{u"あい", {u"愛", u"藍"}}, {u"かき", {u"柿"}}}, QStringLiteral("TAMA.DIC"));
        // An import first: its file must not be what the export proposes.
        QVERIFY(WriteAll(Path("words.u"), Bytes(tama::testing::EucJp(u"さくら\t桜\n"))));
        dialogs_.files = {Path("words.u")};
        TriggerMenu("mnuToolsImport");
        dialogs_.files = {Path("TAMA.u")};
        TriggerMenu("mnuToolsExportUtf8");
        QCOMPARE(dialogs_.requests.back().kind, tama::window::FileDialogKind::Save);
        QCOMPARE(dialogs_.requests.back().fileName, Path("TAMA.u"));
        QCOMPARE(QString::fromUtf8(ReadAll(Path("TAMA.u"))),
                 QStringLiteral("あい\t愛\nあい\t藍\nかき\t柿\nさくら\t桜\n"));
        QCOMPARE(Panel(1), QStringLiteral("4 行を書き出しました。"));

        // A list that has no file yet proposes no name, whatever was chosen before.
        form_ = std::make_unique<frmMain>(dialogs_);
        AddDirect(u"あ", u"亜");
        dialogs_.files = {QString()};  // cancelled
        TriggerMenu("mnuToolsExport");
        QCOMPARE(dialogs_.requests.back().fileName, QString());
    }

    // Every run keeps its recent files in a settings file of its own, never the user's.
    // A stop signal while the box of a file named on the command line shows (a missing file,
    // one that is not a dictionary) ends the program once the box is answered: the window
    // closes and the process ends, in a real process with a real signal.
    void aStopDuringTheStartUpBoxEndsTheProgram_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("missing");
        for (const auto& [name, signal] :
             {std::pair{"SIGTERM", SIGTERM}, std::pair{"SIGHUP", SIGHUP},
              std::pair{"SIGINT", SIGINT}}) {
            QTest::addRow("%s, missing file", name) << signal << true;
            QTest::addRow("%s, not a dictionary", name) << signal << false;
        }
    }
    void aStopDuringTheStartUpBoxEndsTheProgram() {
        QFETCH(int, signal);
        QFETCH(bool, missing);
        QVERIFY(WriteAll(Path("NOT.DIC"), QByteArray("not a dictionary\n")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Its recent files and settings stay in the test's folder.
        environment.insert(QStringLiteral("HOME"), dir_->path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_->path());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(STARTUP_STOP_PROBE),
                      {QString::number(signal), Path(missing ? "GONE.DIC" : "NOT.DIC")});
        // A process left without its window would run on until it is killed here.
        QVERIFY2(process.waitForFinished(20000), "the program went on after the box");
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
                 QStringLiteral("box: ") +
                     (missing ? QStringLiteral("ファイルアクセスでエラーが発生しました。")
                              : QStringLiteral("指定された辞書ファイルに異常が見つかりました。")) +
                     u'\n');
    }

    void initTestCase() {
        static QTemporaryDir settingsDir;
        QVERIFY(settingsDir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    }

    void columnsFitBesideTheScrollBarSoAClickNeverShiftsTheGrid() {
        Load(ManyReadings(300));
        TabStrip1()->setCurrentIndex(2);
        QTRY_VERIFY(Grid()->verticalScrollBar()->isVisible());
        QHeaderView* header = Grid()->horizontalHeader();
        QCOMPARE(header->sectionSize(0), tama::window::TwipsToPixels(3188));
        QVERIFY(header->sectionSize(1) > 0);
        QCOMPARE(header->sectionSize(0) + header->sectionSize(1), Grid()->viewport()->width());
        // Clicks and double-clicks on words, then the edit left: the readings stay in place.
        for (const int row : {1, 7, 12}) {
            ClickCell(row, 1);
            DoubleClickCell(row, 1);
            QVERIFY(Text3()->isVisible());
            QTest::keyClick(Text3(), Qt::Key_Escape);
            QCOMPARE(header->offset(), 0);
            QCOMPARE(Grid()->horizontalScrollBar()->value(), 0);
            QCOMPARE(Grid()->visualRect(Grid()->model()->index(row - 1, 0)).left(), 0);
        }
    }

    void undoKeysReachTheListWhenTheBoxHasNothingToUndo() {
        AddByKeyboard(QStringLiteral("あい"), QStringLiteral("愛"));
        QCOMPARE(Form().Dictionary().EntryCount(), 1);
        QVERIFY(HasFocus(Text2()));
        QCOMPARE(Control<QAction>("mnuToolsUndo")->text(),
                 QStringLiteral("元に戻す(&U): 追加 あい/愛"));

        // What the box has of its own comes first: its typing.
        TypeText(Text2(), QStringLiteral("藍"));
        QTest::keyClick(Text2(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Text2()->text(), QString());
        QCOMPARE(Form().Dictionary().EntryCount(), 1);

        // Then the add.
        QTest::keyClick(Focus(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Form().Dictionary().EntryCount(), 0);
        QCOMPARE(Control<QAction>("mnuToolsUndo")->text(), QStringLiteral("元に戻す(&U)"));
        QCOMPARE(Control<QAction>("mnuToolsRedo")->text(),
                 QStringLiteral("やり直し(&R): 追加 あい/愛"));

        // Redo from an empty reading box, with either key.
        Text1()->setText(QString());
        Text1()->setFocus();
        QTest::keyClick(Text1(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Form().Dictionary().EntryCount(), 1);
        QTest::keyClick(Focus(), Qt::Key_Z, Qt::ControlModifier);
        Text1()->setFocus();
        QTest::keyClick(Text1(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Form().Dictionary().EntryCount(), 1);
    }

    void keysRunTheirCommandsFromAnywhereInTheWindow() {
        Load({{u"あい", {u"愛"}}, {u"あお", {u"青"}}, {u"かき", {u"柿"}}});
        struct Case {
            const char* name;
            std::function<QWidget*()> from;
            QKeyCombination key;
            std::function<void()> prepare;
            std::function<bool()> effect;
        };
        const auto grid = [this]() -> QWidget* { return Grid(); };
        const auto reading = [this]() -> QWidget* { return Text1(); };
        const auto tabs = [this]() -> QWidget* { return TabStrip1(); };
        const auto onTab = [this](int index) {
            return [this, index] { TabStrip1()->setCurrentIndex(index); };
        };
        const auto tabIs = [this](int index) {
            return [this, index] { return TabStrip1()->currentIndex() == index; };
        };
        const auto editing = [this](const QString& word) {
            return [this, word] { return Text3()->isVisible() && Text3()->text() == word; };
        };
        const auto asked = [this](const QString& title) {
            return [this, title] {
                return !dialogs_.requests.empty() && dialogs_.requests.back().title == title;
            };
        };
        const auto atRow = [this](int row) {
            return [this, row] {
                TabStrip1()->setCurrentIndex(1);
                ClickCell(row, 0);
                dialogs_.files = {QString()};
            };
        };
        const std::vector<Case> cases = {
            {"F2 on the grid corrects the word", grid, Qt::Key_F2, atRow(2), editing("青")},
            {"Enter on the grid corrects the word", grid, Qt::Key_Return, atRow(1), editing("愛")},
            {"Keypad Enter", grid, Qt::KeypadModifier | Qt::Key_Enter, atRow(2), editing("青")},
            {"Ctrl+O opens", grid, Qt::CTRL | Qt::Key_O, atRow(1), asked("開く")},
            {"Ctrl+Shift+S saves as", grid, Qt::CTRL | Qt::SHIFT | Qt::Key_S, atRow(1),
             asked("名前を付けて保存")},
            {"Ctrl+S saves", reading, Qt::CTRL | Qt::Key_S,
             [this] {
                 AddDirect(u"あか", u"赤");
                 Text1()->setFocus();
             },
             [this] { return Form().Dictionary().Saved(); }},
            {"Ctrl+Tab from a box", reading, Qt::CTRL | Qt::Key_Tab, onTab(1), tabIs(2)},
            {"Ctrl+Tab wraps", grid, Qt::CTRL | Qt::Key_Tab, onTab(11), tabIs(0)},
            {"Ctrl+Shift+Tab", grid, Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, onTab(2), tabIs(1)},
            {"Ctrl+Shift+Tab wraps", tabs, Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, onTab(0),
             tabIs(11)},
            {"Ctrl+PgDn", grid, Qt::CTRL | Qt::Key_PageDown, onTab(1), tabIs(2)},
            {"Ctrl+PgUp", reading, Qt::CTRL | Qt::Key_PageUp, onTab(2), tabIs(1)},
        };
        for (const Case& c : cases) {
            Text3()->hide();
            c.prepare();
            QWidget* target = c.from();
            target->setFocus();
            QTest::keyClick(target, c.key.key(), c.key.keyboardModifiers());
            QVERIFY2(c.effect(), c.name);
        }
        // The keys are shown beside their items.
        QCOMPARE(Control<QAction>("mnuFileOpen")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        QCOMPARE(Control<QAction>("mnuFileSave")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(Control<QAction>("mnuFileSaveAs")->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        QCOMPARE(Control<QAction>("mnuEditDel")->shortcut(), QKeySequence(Qt::Key_Delete));
        QVERIFY(Control<QAction>("mnuEditDel")->isShortcutVisibleInContextMenu());
    }

    void smallDeparturesFromTheDescriptionAreMended() {
        // A minimise button; still no maximise button.
        QVERIFY(Form().windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!Form().windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

        // A file opened by name offers its name to Save As, as one opened by the dialog does.
        QVERIFY(WriteAll(Path("NAMED.DIC"),
                         Bytes(tama::testing::DictionaryFileBytes(ManyReadings(40)))));
        Form().OpenFile(Path("NAMED.DIC"));
        QCOMPARE(Form().Dictionary().EntryCount(), 40);
        dialogs_.files = {QString()};
        TriggerMenu("mnuFileSaveAs");
        QCOMPARE(dialogs_.requests.size(), 1u);
        QCOMPARE(dialogs_.requests[0].fileName, QFileInfo(Path("NAMED.DIC")).absoluteFilePath());

        // A click on the tab already selected refills its grid: back to the top, row 1 current.
        TabStrip1()->setCurrentIndex(2);
        ClickCell(5, 0);
        Grid()->verticalScrollBar()->setValue(10);
        QTabBar* bar = TabStrip1()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
        QCOMPARE(TopRow(), 1);
        QCOMPARE(CurrentRow(), 1);
        // Another button on it does not.
        Grid()->verticalScrollBar()->setValue(10);
        QTest::mouseClick(bar, Qt::MiddleButton, {}, bar->tabRect(2).center());
        QCOMPARE(TopRow(), 11);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QCOMPARE(TabStrip1()->currentIndex(), 1);
    }

    void aFullInitialNamesTheInitialNotTheRow() {
        std::vector<ReadingGroup> groups;
        std::int32_t left = tama::editor::kMaxSlotEntries;
        for (char16_t second = u'ぁ'; left > 0; ++second) {
            ReadingGroup group{std::u16string(u"あ") + second, {}};
            for (int w = 0; w < 255 && left > 0; ++w, --left)
                group.words.push_back(u"語" + QString::number(w).toStdU16String());
            groups.push_back(std::move(group));
        }
        Load(groups);
        QCOMPARE(Form().Dictionary().EntryCount(), tama::editor::kMaxSlotEntries);
        AddDirect(u"あ", u"新");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].text,
                 QStringLiteral("この読みの最初の文字の語句数が上限の 32767 に達しているため、"
                                "登録できません。"));
        AddDirect(u"い", u"胃");  // another initial of the same kana row still takes words
        QCOMPARE(Form().Dictionary().EntryCount(), tama::editor::kMaxSlotEntries + 1);
    }

    void searchDialogStandsBesideTheWindowAndEnterOnlyJumps() {
        Load(ManyReadings(300));
        Form().move(0, 0);
        QTest::keyClick(TabStrip1(), Qt::Key_F, Qt::ControlModifier);
        auto* dialog = Form().findChild<QDialog*>(QStringLiteral("SearchDialog"));
        QVERIFY(dialog != nullptr && dialog->isVisible());
        const QRect room = Form().screen()->availableGeometry();
        QVERIFY(room.contains(dialog->frameGeometry()));
        if (room.width() >= Form().frameGeometry().width() + dialog->frameGeometry().width())
            QVERIFY(!dialog->frameGeometry().intersects(Form().frameGeometry()));
        // Where the user puts it, it comes back.
        dialog->move(dialog->pos() + QPoint(0, 20));
        const QPoint moved = dialog->pos();
        dialog->close();
        QTest::keyClick(TabStrip1(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(dialog->pos(), moved);

        auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("SearchText"));
        auto* hits = dialog->findChild<QAbstractItemView*>(QStringLiteral("SearchHits"));
        auto* count = dialog->findChild<QLabel*>(QStringLiteral("SearchCount"));
        text->setText(QStringLiteral("か"));
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(count->text(), QStringLiteral("300 件"));
        for (const int hit : {40, 41, 250}) {
            hits->setFocus();
            hits->setCurrentIndex(hits->model()->index(hit, 1));
            QTest::keyClick(hits, Qt::Key_Return);
            QCOMPARE(Cell(CurrentRow(), 0), hits->model()->index(hit, 1).data().toString());
            QCOMPARE(Cell(CurrentRow(), 1), hits->model()->index(hit, 2).data().toString());
            QCOMPARE(TopRow(), hit + 1);
            // The list keeps the chosen hit; nothing was searched again.
            QCOMPARE(hits->currentIndex().row(), hit);
            QCOMPARE(count->text(), QStringLiteral("300 件"));
        }
    }

    // The hits follow every change of the list, and every click on one leads to its entry.
    void searchHitsFollowTheListAndTheFirstClickJumps() {
        Load({{u"あい", {u"愛", u"藍"}}, {u"あお", {u"青"}}, {u"かい", {u"貝"}}});
        TriggerMenu("mnuToolsFind");
        auto* dialog = Form().findChild<tama::editor::SearchDialog*>();
        QVERIFY(dialog != nullptr && dialog->isVisible());
        auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("SearchText"));
        auto* hits = dialog->findChild<QTableView*>(QStringLiteral("SearchHits"));
        auto* count = dialog->findChild<QLabel*>(QStringLiteral("SearchCount"));
        const auto words = [hits] {
            QStringList texts;
            for (int row = 0; row < hits->model()->rowCount(); ++row)
                texts << hits->model()->index(row, 2).data().toString();
            return texts.join(u' ');
        };
        // A click on a hit, and back to the main window, as the user goes back to edit there.
        const auto clickHit = [this, hits, dialog](int row) {
            QApplication::setActiveWindow(dialog);
            QTest::mouseClick(hits->viewport(), Qt::LeftButton, {},
                              hits->visualRect(hits->model()->index(row, 2)).center());
            QApplication::setActiveWindow(form_.get());
        };
        text->setText(QStringLiteral("あ"));
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(words(), QStringLiteral("愛 藍 青"));

        // A deleted hit leaves the list at once.
        TabStrip1()->setCurrentIndex(1);
        ClickCell(2, 1);
        QTest::keyClick(Grid(), Qt::Key_Delete);  // 藍
        QCOMPARE(words(), QStringLiteral("愛 青"));
        QCOMPARE(count->text(), QStringLiteral("2 件"));

        // The first click after the change jumps, to the entry's new place.
        TabStrip1()->setCurrentIndex(2);
        clickHit(1);
        QCOMPARE(TabStrip1()->currentIndex(), 1);
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("青"));
        QCOMPARE(CurrentRow(), 2);

        // Undone, added, corrected twice (one merged step), moved: each is listed as it is,
        // and the hit that was current stays current.
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(words(), QStringLiteral("愛 藍 青"));
        QCOMPARE(hits->currentIndex().row(), 2);
        AddDirect(u"あお", u"碧");
        QCOMPARE(words(), QStringLiteral("愛 藍 碧 青"));
        for (const QString& word : {QStringLiteral("蒼"), QStringLiteral("襖")}) {
            ClickCell(3, 1);
            QTest::keyClick(Grid(), Qt::Key_F2);
            Text3()->setText(word);
            QTest::keyClick(Text3(), Qt::Key_Return);
            QCOMPARE(words(), QStringLiteral("愛 藍 %1 青").arg(word));
        }
        ClickCell(1, 1);
        QTest::keyClick(Grid(), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(words(), QStringLiteral("藍 愛 襖 青"));
        QCOMPARE(hits->currentIndex().row(), 3);
        clickHit(1);
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("愛"));
        QCOMPARE(CurrentRow(), 2);

        // Hidden, the dialog catches up when it shows again.
        dialog->close();
        ClickCell(1, 1);
        QTest::keyClick(Grid(), Qt::Key_Delete);  // 藍
        TriggerMenu("mnuToolsFind");
        QCOMPARE(words(), QStringLiteral("愛 襖 青"));
        // A change it was not told of: the click finds the hit chosen in the list as it is.
        dialog->close();
        ClickCell(1, 1);
        QTest::keyClick(Grid(), Qt::Key_Delete);  // 愛
        TabStrip1()->setCurrentIndex(2);
        dialog->Choose(2);  // 青
        QCOMPARE(words(), QStringLiteral("襖 青"));
        QCOMPARE(TabStrip1()->currentIndex(), 1);
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("青"));

        // Another file: its own hits.
        TriggerMenu("mnuToolsFind");
        Load({{u"あさ", {u"朝", u"麻"}}}, QStringLiteral("OTHER.DIC"));
        QCOMPARE(words(), QStringLiteral("朝 麻"));
    }

    void severalSelectedRowsAreDeletedAsOneStep() {
        Load({{u"あ", {u"一", u"二", u"三", u"四", u"五", u"六"}}, {u"い", {u"胃"}}});
        const auto before = EntryCopies();
        TabStrip1()->setCurrentIndex(1);
        // Rows 2 to 4 by Shift, and row 6 by Ctrl.
        ClickCell(2, 0);
        ClickCell(4, 1, Qt::LeftButton, Qt::ShiftModifier);
        ClickCell(6, 0, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(Grid()->selectionModel()->selectedRows().size(), 4);
        QTest::keyClick(Grid(), Qt::Key_Delete);
        QCOMPARE(Rows(), 3);
        QCOMPARE(Cell(1, 1), QStringLiteral("一"));
        QCOMPARE(Cell(2, 1), QStringLiteral("五"));
        QCOMPARE(Cell(3, 1), QStringLiteral("胃"));
        QCOMPARE(CurrentRow(), 2);  // where the first of them stood
        QCOMPARE(Panel(2), QStringLiteral("語句数：3"));
        QCOMPARE(Form().UndoStack().count(), 1);

        // One undo brings all four back where they were.
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(EntryCopies() == before);
        QVERIFY(Form().Dictionary().Saved());
        QTest::keyClick(Grid(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Form().Dictionary().EntryCount(), 3);
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);

        // A right-click inside the selection keeps it for the pop-up's 削除, and the toolbar's
        // button takes the selection too.
        TabStrip1()->setCurrentIndex(1);
        ClickCell(1, 0);
        ClickCell(2, 0, Qt::LeftButton, Qt::ShiftModifier);
        QMenu* popup = Form().findChild<QMenu*>(QStringLiteral("mnuEdit"));
        Soon(form_.get(), [popup] {
            QTRY_VERIFY(popup->isVisible());
            QTest::keyClick(popup, Qt::Key_D);
        });
        ClickCell(2, 1, Qt::RightButton);
        QCOMPARE(Form().Dictionary().EntryCount(), 5);
        QCOMPARE(Cell(1, 1), QStringLiteral("三"));
        ClickCell(1, 0);
        ClickCell(3, 0, Qt::LeftButton, Qt::ControlModifier);
        Form().tbToolBar_ButtonClick(QStringLiteral("削除"));
        QCOMPARE(Form().Dictionary().EntryCount(), 3);
        QCOMPARE(Cell(1, 1), QStringLiteral("四"));

        // After a right-click on the header row nothing is selected: Delete deletes nothing.
        ClickCell(1, 0);
        ClickCell(3, 0, Qt::LeftButton, Qt::ShiftModifier);
        Soon(form_.get(), [popup] {
            QTRY_VERIFY(popup->isVisible());
            QTest::keyClick(popup, Qt::Key_Escape);
        });
        QTest::mouseClick(Grid()->horizontalHeader()->viewport(), Qt::RightButton, {},
                          QPoint(10, 5));
        QVERIFY(Grid()->selectionModel()->selectedRows().isEmpty());
        QTest::keyClick(Grid(), Qt::Key_Delete);
        QCOMPARE(Form().Dictionary().EntryCount(), 3);
    }

    void headerClicksSortTheViewAndLeaveTheList() {
        const std::vector<ReadingGroup> groups = {
            {u"あい", {u"藍", u"愛"}}, {u"あお", {u"青"}}, {u"あか", {u"赤", u"朱"}}};
        Load(groups);
        const auto before = EntryCopies();
        TabStrip1()->setCurrentIndex(1);
        QHeaderView* header = Grid()->horizontalHeader();
        const auto clickHeader = [&](int section) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(section) + 10, 5));
        };
        const auto column = [this](int c) {
            QStringList texts;
            for (int row = 1; row <= Rows(); ++row) texts << Cell(row, c);
            return texts.join(u' ');
        };
        const QString listOrder = QStringLiteral("藍 愛 青 赤 朱");
        QCOMPARE(column(1), listOrder);
        ClickCell(4, 1);  // 赤 current: it stays current through the sorts

        const struct {
            int section;
            QString words;
            bool indicator;
            Qt::SortOrder order;
        } clicks[] = {
            {1, QStringLiteral("愛 朱 藍 赤 青"), true, Qt::AscendingOrder},
            {1, QStringLiteral("青 赤 藍 朱 愛"), true, Qt::DescendingOrder},
            {1, listOrder, false, Qt::AscendingOrder},
            // By reading: equal readings keep their list order, either way.
            {0, QStringLiteral("藍 愛 青 赤 朱"), true, Qt::AscendingOrder},
            {0, QStringLiteral("赤 朱 青 藍 愛"), true, Qt::DescendingOrder},
            {1, QStringLiteral("愛 朱 藍 赤 青"), true, Qt::AscendingOrder},
        };
        for (const auto& click : clicks) {
            clickHeader(click.section);
            QCOMPARE(column(1), click.words);
            QCOMPARE(header->isSortIndicatorShown(), click.indicator);
            if (click.indicator) {
                QCOMPARE(header->sortIndicatorSection(), click.section);
                QCOMPARE(header->sortIndicatorOrder(), click.order);
            }
            QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("赤"));
            QVERIFY(EntryCopies() == before);
            QVERIFY(Form().Dictionary().Saved());
        }

        // Commands work on the entry a row shows; the list keeps its order.
        ClickCell(1, 0);  // 愛
        QTest::keyClick(Grid(), Qt::Key_Delete);
        QCOMPARE(column(1), QStringLiteral("朱 藍 赤 青"));
        QCOMPARE(ToQ(Form().Dictionary().Entry(0).word), QStringLiteral("藍"));
        QCOMPARE(ToQ(Form().Dictionary().Entry(1).word), QStringLiteral("青"));
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(EntryCopies() == before);
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("愛"));  // shown where the sort has it
        ClickCell(3, 1);                                        // 藍, corrected in place
        QTest::keyClick(Grid(), Qt::Key_F2);
        Text3()->setText(QStringLiteral("相"));
        QTest::keyClick(Text3(), Qt::Key_Return);
        QCOMPARE(ToQ(Form().Dictionary().Entry(0).word), QStringLiteral("相"));
        AddDirect(u"あい", u"哀");
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("哀"));
        QCOMPARE(Cell(1, 1), QStringLiteral("哀"));
        QCOMPARE(ToQ(Form().Dictionary().Entry(0).word), QStringLiteral("哀"));

        // Loading again shows the list order.
        Load(groups, QStringLiteral("AGAIN.DIC"));
        TabStrip1()->setCurrentIndex(1);
        QCOMPARE(column(1), listOrder);
        QVERIFY(!header->isSortIndicatorShown());
    }

    // The words of a reading are the input method's candidates in list order.
    void aWordMovesAmongItsReadingsWordsAndSaveWritesThatOrder() {
        Load({{u"あい", {u"愛", u"藍", u"相"}}, {u"あお", {u"青"}}}, QStringLiteral("M.DIC"));
        TabStrip1()->setCurrentIndex(1);
        auto* up = Control<QAction>("mnuEditMoveUp");
        auto* down = Control<QAction>("mnuEditMoveDown");
        // In the pop-up menu and beside undo and redo.
        QVERIFY(Control<QMenu>("mnuEdit")->actions().contains(up));
        QVERIFY(Control<QMenu>("mnuTools")->actions().contains(up));
        QVERIFY(Control<QMenu>("mnuTools")->actions().contains(down));
        QCOMPARE(up->text(), QStringLiteral("上へ移動"));
        QCOMPARE(down->text(), QStringLiteral("下へ移動"));
        QCOMPARE(up->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Up));
        QCOMPARE(down->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Down));
        const auto words = [this] {
            QStringList texts;
            for (int row = 1; row <= Rows(); ++row) texts << Cell(row, 1);
            return texts.join(u' ');
        };
        const auto listed = [this] {
            QStringList texts;
            for (const auto& entry : EntryCopies()) texts << ToQ(entry.word);
            return texts.join(u' ');
        };

        // Row by row with the keys: the items follow the current word's place in its reading.
        struct Step {
            int row;  // clicked first; 0 keeps the current row
            int key;  // Qt::Key_Up or Qt::Key_Down, with Alt
            QString after;
            int current;  // the row current afterwards
            bool upEnabled;
            bool downEnabled;
        };
        const Step steps[] = {
            {1, Qt::Key_Up, QStringLiteral("愛 藍 相 青"), 1, false, true},  // first: nothing
            {0, Qt::Key_Down, QStringLiteral("藍 愛 相 青"), 2, true, true},
            {0, Qt::Key_Down, QStringLiteral("藍 相 愛 青"), 3, true, false},
            {0, Qt::Key_Down, QStringLiteral("藍 相 愛 青"), 3, true, false},  // last: nothing
            {4, Qt::Key_Up, QStringLiteral("藍 相 愛 青"), 4, false, false},   // 青 alone
            {2, Qt::Key_Up, QStringLiteral("相 藍 愛 青"), 1, false, true},
        };
        for (const Step& step : steps) {
            if (step.row > 0) ClickCell(step.row, 1);
            QTest::keyClick(Grid(), Qt::Key(step.key), Qt::AltModifier);
            QCOMPARE(words(), step.after);
            QCOMPARE(listed(), step.after);
            QCOMPARE(CurrentRow(), step.current);
            QCOMPARE(up->isEnabled(), step.upEnabled);
            QCOMPARE(down->isEnabled(), step.downEnabled);
        }
        QCOMPARE(Form().UndoStack().count(), 3);
        QCOMPARE(Control<QAction>("mnuToolsUndo")->text(),
                 QStringLiteral("元に戻す(&U): 上へ移動 あい/相"));
        QVERIFY(!Form().Dictionary().Saved());

        // Save writes the order shown.
        TriggerMenu("mnuFileSave");
        QVERIFY(Form().Dictionary().Saved());
        QCOMPARE(ReadAll(Path("M.DIC")),
                 Bytes(tama::testing::DictionaryFileBytes(
                     {{u"あい", {u"相", u"藍", u"愛"}}, {u"あお", {u"青"}}})));

        // Undone one step at a time, the moved word shown each time.
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(listed(), QStringLiteral("藍 相 愛 青"));
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("相"));
        QVERIFY(!Form().Dictionary().Saved());
        QTest::keyClick(Grid(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(listed(), QStringLiteral("相 藍 愛 青"));
        QVERIFY(Form().Dictionary().Saved());

        // The pop-up, with the mouse: a right-click on 愛, then 上へ移動.
        QMenu* popup = Control<QMenu>("mnuEdit");
        bool chosen = false;
        Soon(form_.get(), [popup, up, &chosen] {
            QTRY_VERIFY(popup->isVisible());
            chosen = up->isEnabled();
            QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(up).center());
        });
        ClickCell(3, 0, Qt::RightButton);
        QVERIFY(chosen);
        QCOMPARE(listed(), QStringLiteral("相 愛 藍 青"));
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("愛"));

        // Sorted by readings, either way, a reading's words keep their list order: the items
        // act there. Sorted by words they stand apart, and the items are disabled.
        QHeaderView* header = Grid()->horizontalHeader();
        const auto clickHeader = [&](int section) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(section) + 10, 5));
        };
        clickHeader(0);
        clickHeader(0);  // descending: あお first
        QCOMPARE(words(), QStringLiteral("青 相 愛 藍"));
        ClickCell(3, 1);
        QTest::keyClick(Grid(), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(words(), QStringLiteral("青 相 藍 愛"));
        QCOMPARE(listed(), QStringLiteral("相 藍 愛 青"));
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("愛"));
        clickHeader(1);
        QCOMPARE(words(), QStringLiteral("愛 相 藍 青"));
        ClickCell(3, 1);  // 藍, between 相 and 愛 of its reading in the list
        QVERIFY(!up->isEnabled());
        QVERIFY(!down->isEnabled());
        QTest::keyClick(Grid(), Qt::Key_Up, Qt::AltModifier);
        up->trigger();
        QCOMPARE(listed(), QStringLiteral("相 藍 愛 青"));
        QCOMPARE(CurrentRow(), 3);

        // A correction still open goes in first, on its own word, which then moves.
        Load({{u"あい", {u"愛", u"藍"}}}, QStringLiteral("C.DIC"));
        TabStrip1()->setCurrentIndex(1);
        ClickCell(2, 0);
        DoubleClickCell(2, 1);
        TypeText(Text3(), QStringLiteral("哀"));
        up->trigger();
        QCOMPARE(listed(), QStringLiteral("藍哀 愛"));
        QCOMPARE(Form().UndoStack().count(), 2);
        QVERIFY(Text3()->isHidden());
    }

    void recentFilesAndTheLastFolderOutliveARestart() {
        QSettings(QSettings::IniFormat, QSettings::UserScope,
                  QStringLiteral("tama-dictionary-tools"), QStringLiteral("tamaedit"))
            .clear();
        form_ = std::make_unique<frmMain>(dialogs_);
        QVERIFY(!Control<QMenu>("mnuFileRecent")->isEnabled());
        const auto recent = [this] {
            QStringList texts;
            for (QAction* a : Control<QMenu>("mnuFileRecent")->actions())
                texts << a->text().section(u' ', 1);
            return texts;
        };
        QStringList names;
        for (int i = 1; i <= 9; ++i) {
            const QString name = QStringLiteral("R%1.DIC").arg(i);
            QVERIFY(WriteAll(Path(name), Bytes(tama::testing::DictionaryFileBytes(
                                             {{u"あ", {QString::number(i).toStdU16String()}}}))));
            Form().OpenFile(Path(name));
            names.prepend(QDir::toNativeSeparators(Path(name)));
        }
        // Saved under a new name: that one comes first. Opened again: it moves to the front.
        dialogs_.files = {Path("SAVED.DIC")};
        TriggerMenu("mnuFileSaveAs");
        Form().OpenFile(Path("R5.DIC"));
        QStringList expected = {QDir::toNativeSeparators(Path("R5.DIC")),
                                QDir::toNativeSeparators(Path("SAVED.DIC"))};
        for (const QString& name : names.mid(0, 7)) {
            if (!expected.contains(name)) expected << name;
        }
        expected = expected.mid(0, 8);
        QCOMPARE(recent(), expected);

        // A new window, as after a restart.
        form_ = std::make_unique<frmMain>(dialogs_);
        form_->show();
        QCOMPARE(recent(), expected);
        QCOMPARE(Control<QMenu>("mnuFileRecent")->actions().front()->text().left(3),
                 QStringLiteral("&1 "));
        // The Open dialog starts in the last folder.
        dialogs_.files = {QString()};
        TriggerMenu("mnuFileOpen");
        QCOMPARE(dialogs_.requests.back().fileName, QString());
        QCOMPARE(dialogs_.requests.back().folder, QFileInfo(Path("R5.DIC")).absolutePath());

        // Choosing one opens it; a missing one is said so and dropped.
        Control<QMenu>("mnuFileRecent")->actions().at(1)->trigger();
        QCOMPARE(ToQ(Form().Dictionary().CurrentTitle()), QStringLiteral("SAVED.DIC"));
        QVERIFY(QFile::remove(Path("R9.DIC")));
        const int messages = static_cast<int>(dialogs_.messages.size());
        for (QAction* a : Control<QMenu>("mnuFileRecent")->actions()) {
            if (a->text().endsWith(QStringLiteral("R9.DIC"))) a->trigger();
        }
        QCOMPARE(static_cast<int>(dialogs_.messages.size()), messages + 1);
        QVERIFY(dialogs_.messages.back().text.startsWith(QDir::toNativeSeparators(Path("R9.DIC"))));
        QVERIFY(!recent().contains(QDir::toNativeSeparators(Path("R9.DIC"))));
        QCOMPARE(ToQ(Form().Dictionary().CurrentTitle()), QStringLiteral("SAVED.DIC"));

        // With unsaved changes a recent file asks first; Cancel keeps everything.
        AddDirect(u"い", u"胃");
        dialogs_.answers = {MessageAnswer::Cancel};
        Control<QMenu>("mnuFileRecent")->actions().at(1)->trigger();
        QCOMPARE(dialogs_.messages.back().buttons, MessageButtons::YesNoCancel);
        QCOMPARE(ToQ(Form().Dictionary().CurrentTitle()), QStringLiteral("SAVED.DIC"));
        QVERIFY(!Form().Dictionary().Saved());
    }

    // A recent file is kept by its name's bytes and shown as the caption shows names.
    void recentFilesKeepTheNamesBytesAndShowThemEscaped() {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                           QStringLiteral("tama-dictionary-tools"), QStringLiteral("tamaedit"));
        settings.clear();
        // A list kept as text, as earlier versions kept it, is read.
        QVERIFY(WriteAll(Path("OLD.DIC"),
                         Bytes(tama::testing::DictionaryFileBytes({{u"お", {u"尾"}}}))));
        settings.setValue(QStringLiteral("recentFiles"), QStringList{Path("OLD.DIC")});
        settings.sync();
        form_ = std::make_unique<frmMain>(dialogs_);
        QMenu* menu = Control<QMenu>("mnuFileRecent");
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().front()->text(), QStringLiteral("&1 ") + Path("OLD.DIC"));

        const std::string folder = QFile::encodeName(dir_->path()).toStdString();
        struct Name {
            std::string bytes;
            QString shown;
        };
        const Name names[] = {
            {"bad\xff.DIC", QStringLiteral("bad\\xFF.DIC")},
            {"a\nb\u202E&c.DIC", QStringLiteral("a\\nb\\u202E&&c.DIC")},
        };
        for (const Name& name : names) {
            const std::string path = folder + "/" + name.bytes;
            const std::vector<std::uint8_t> bytes =
                tama::testing::DictionaryFileBytes({{u"か", {u"蚊"}}});
            std::FILE* file = std::fopen(path.c_str(), "wb");
            QVERIFY(file != nullptr);
            QCOMPARE(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
            std::fclose(file);
            Form().OpenFile(std::filesystem::path(path));
            QVERIFY(Form().Dictionary().CurrentPath() == std::filesystem::path(path));
        }
        // After a restart each is shown escaped and opens its own file, with no message;
        // chosen, it comes first.
        const QString shownFolder = QFile::decodeName(QByteArray::fromStdString(folder)) + u'/';
        for (int round = 0; round < 2; ++round) {
            form_ = std::make_unique<frmMain>(dialogs_);
            menu = Control<QMenu>("mnuFileRecent");
            QCOMPARE(menu->actions().size(), 3);
            for (int i = 0; i < 2; ++i) {
                const QString text = menu->actions().at(i)->text();
                QCOMPARE(text,
                         QStringLiteral("&%1 ").arg(i + 1) + shownFolder + names[1 - i].shown);
                QVERIFY(!text.contains(u'\n'));
                QVERIFY(!text.contains(QChar(0x202E)));
            }
            // The second one opened, then the other, which puts them back in order.
            for (const Name& name : names) {
                menu->actions().at(1)->trigger();
                QVERIFY(dialogs_.messages.empty());
                QVERIFY(Form().Dictionary().CurrentPath() ==
                        std::filesystem::path(folder + "/" + name.bytes));
                menu = Control<QMenu>("mnuFileRecent");
            }
        }
        // A missing one is named as the menu shows it, and dropped.
        QVERIFY(std::remove((folder + "/" + names[0].bytes).c_str()) == 0);
        menu->actions().at(1)->trigger();
        QCOMPARE(dialogs_.messages.size(), 1u);
        QVERIFY(dialogs_.messages.back().text.startsWith(
            QFile::decodeName(QByteArray::fromStdString(folder)) +
            QStringLiteral("/bad\\xFF.DIC が見つかりません。")));
        QCOMPARE(menu->actions().size(), 2);
        QVERIFY(!settings.contains(QStringLiteral("recentFiles")));
    }

    void aDroppedFileOpensAsOpenDoes() {
        QVERIFY(WriteAll(Path("DROP.DIC"),
                         Bytes(tama::testing::DictionaryFileBytes({{u"か", {u"蚊"}}}))));
        const auto drop = [this](const QList<QUrl>& urls) {
            QMimeData data;
            data.setUrls(urls);
            const QPoint at(100, 200);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form_.get(), &enter);
            if (!enter.isAccepted()) return false;
            QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form_.get(), &dropped);
            QTest::qWait(0);
            QApplication::processEvents();
            return dropped.isAccepted();
        };
        const QUrl file = QUrl::fromLocalFile(Path("DROP.DIC"));
        // The boxes leave a dropped file to the window.
        QVERIFY(!Text1()->acceptDrops() && !Text2()->acceptDrops());
        // Two files, or a link that is no file here, are refused.
        QVERIFY(!drop({file, file}));
        QVERIFY(!drop({QUrl(QStringLiteral("https://example.invalid/TAMA.DIC"))}));

        AddDirect(u"あ", u"亜");
        dialogs_.answers = {MessageAnswer::Cancel};
        QVERIFY(drop({file}));
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].buttons, MessageButtons::YesNoCancel);
        QCOMPARE(Form().Dictionary().EntryCount(), 1);
        QCOMPARE(ToQ(Form().Dictionary().Entry(0).word), QStringLiteral("亜"));

        // Yes, and the save does not happen (its name is asked for and not given): the drop
        // stops there.
        dialogs_.answers = {MessageAnswer::Yes};
        dialogs_.files = {QString()};
        QVERIFY(drop({file}));
        QCOMPARE(ToQ(Form().Dictionary().Entry(0).word), QStringLiteral("亜"));
        QVERIFY(!Form().Dictionary().Saved());

        dialogs_.answers = {MessageAnswer::No};
        QVERIFY(drop({file}));
        QCOMPARE(ToQ(Form().Dictionary().CurrentTitle()), QStringLiteral("DROP.DIC"));
        QCOMPARE(ToQ(Form().Dictionary().Entry(0).word), QStringLiteral("蚊"));
        QVERIFY(Form().Dictionary().Saved());
    }

    void aboutBoxAndIconNameTheProgram() {
        QStringList menus;
        for (QAction* a : Form().menuBar()->actions()) menus << a->text();
        QCOMPARE(menus, QStringList({QStringLiteral("ﾌｧｲﾙ(&F)"), QStringLiteral("ﾂｰﾙ(&T)"),
                                     QStringLiteral("ﾍﾙﾌﾟ(&H)")}));
        TriggerMenu("mnuHelpAbout");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].title, QStringLiteral("バージョン情報"));
        // In Japanese: only the names stay as they are.
        const QStringList lines = dialogs_.messages[0].text.split(QChar(13));
        QCOMPARE(lines, (QStringList{QStringLiteral("TAMA辞書エディタ バージョン 1.0.0"),
                                     QStringLiteral("TAMA dictionary tools バージョン ") +
                                         tama::window::VersionText(),
                                     QStringLiteral("© 2026 TAMA dictionary tools の作者"),
                                     QStringLiteral("ライセンス：MIT ライセンス")}));
        // Drawn from the icon built in, not a theme's.
        QVERIFY(!Form().windowIcon().pixmap(32).isNull());
    }

    void helpAndVersionNeedNoDisplay() {
        QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            bare.remove(QLatin1String(name));
        struct Run {
            int code;
            QString out;
            QString err;
        };
        const auto run = [&](const QString& program, const QStringList& arguments) {
            QProcess process;
            process.setProcessEnvironment(bare);
            process.start(program, arguments);
            if (!process.waitForFinished(20000)) return Run{-1, {}, {}};
            return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
                       QString::fromLocal8Bit(process.readAllStandardOutput()),
                       QString::fromLocal8Bit(process.readAllStandardError())};
        };
        const struct {
            const char* program;
            QStringList arguments;
            int code;
            const char* out;  // a line the output holds
            bool errorLine;   // one line on stderr
        } cases[] = {
            {TAMAEDIT_PROGRAM, {"--help"}, 0, "Usage: tamaedit [options] [FILE.DIC]", false},
            {TAMAEDIT_PROGRAM, {"-h"}, 0, "Usage: tamaedit [options] [FILE.DIC]", false},
            {TAMAEDIT_PROGRAM, {"--version"}, 0, "tamaedit 1.0.0", false},
            {TAMAEDIT_PROGRAM, {"--version"}, 0, "Licence: MIT", false},
            {TAMACONV_PROGRAM, {"--help"}, 0, "Usage: tamaconv [options] [DIR]", false},
            {TAMACONV_PROGRAM, {"--version"}, 0, "Licence: MIT", false},
            {TAMAEDIT_PROGRAM, {}, 1, "", true},
            {TAMAEDIT_PROGRAM, {"TAMA.DIC"}, 1, "", true},
            // After "--", "--help" is a file's name: there is no display to open it on.
            {TAMAEDIT_PROGRAM, {"--", "--help"}, 1, "", true},
            {TAMAEDIT_PROGRAM, {"--no-such-option"}, 1, "", true},
            {TAMACONV_PROGRAM, {}, 1, "", true},
        };
        for (const auto& c : cases) {
            const QString what =
                QFileInfo(QString::fromUtf8(c.program)).fileName() + u' ' + c.arguments.join(u' ');
            const Run result = run(QString::fromUtf8(c.program), c.arguments);
            QVERIFY2(result.code == c.code, qPrintable(what + u' ' + result.err));
            if (*c.out != '\0')
                QVERIFY2(result.out.split(u'\n').contains(QString::fromUtf8(c.out)),
                         qPrintable(what + u' ' + result.out));
            if (c.errorLine) {
                QVERIFY2(result.err.count(u'\n') == 1 && result.out.isEmpty(),
                         qPrintable(what + u' ' + result.err));
                QVERIFY(!result.err.contains(QStringLiteral("Usage")));
            }
        }
    }

    // The import's progress box, while an import shows it.
    QDialog* ImportBox() { return form_->findChild<QDialog*>(QStringLiteral("ImportProgress")); }

    void cancelledImportLeavesTheListUntouched() {
        Load({{u"あ", {u"亜"}}, {u"か", {u"蚊"}}}, QStringLiteral("C.DIC"));
        TabStrip1()->setCurrentIndex(1);
        const int rows = Rows();
        const QString text = Path("words.u");
        std::u16string lines;
        for (int i = 0; i < 3000; ++i)
            lines += u"さ" + std::u16string(1, static_cast<char16_t>(u'ぁ' + i % 80)) + u"\t" +
                     QString::number(i).toStdU16String() + u"\n";
        lines += u"カキ\t牡蠣\n";
        QVERIFY(WriteAll(text, Bytes(tama::testing::EucJp(lines))));
        const auto unchanged = [&] {
            QCOMPARE(Form().Dictionary().EntryCount(), 2);
            QVERIFY(Form().Dictionary().Saved());
            QCOMPARE(Form().UndoStack().count(), 0);
            QCOMPARE(Panel(1), QString());
            QVERIFY(ImportBox() == nullptr);  // gone with the command
        };

        // Esc while the file is read. The box is modal, and a command asked for meanwhile
        // finds the window busy.
        bool cancelled = false;
        Soon(form_.get(), [&] {
            QDialog* box = ImportBox();
            QVERIFY(box != nullptr && box->isVisible());
            QCOMPARE(box->windowModality(), Qt::ApplicationModal);
            QVERIFY(Form().Busy());
            TriggerMenu("mnuToolsImport");
            QTest::keyClick(box, Qt::Key_Escape);
            cancelled = true;
        });
        dialogs_.files = {text};
        TriggerMenu("mnuToolsImport");
        QVERIFY(cancelled);
        QCOMPARE(dialogs_.requests.size(), 1u);  // the second import never started
        QVERIFY(dialogs_.messages.empty());
        unchanged();

        // キャンセル while the words are checked against the list, before anything is asked.
        dialogs_.files = {text};
        std::function<void()> whileChecking = [&] {
            QDialog* box = ImportBox();
            if (box == nullptr || !box->isVisible() ||
                !box->findChild<QLabel*>()->text().contains(QStringLiteral("語句確認中（"))) {
                Soon(form_.get(), whileChecking);
                return;
            }
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("ImportCancel")),
                              Qt::LeftButton);
        };
        Soon(form_.get(), whileChecking);
        TriggerMenu("mnuToolsImport");
        QVERIFY(dialogs_.messages.empty());
        unchanged();
        QCOMPARE(Rows(), rows);

        // Not cancelled, the same import goes in, after the left-out line was told.
        dialogs_.files = {text};
        dialogs_.answers = {MessageAnswer::Yes};
        TriggerMenu("mnuToolsImport");
        QCOMPARE(dialogs_.messages.size(), 2u);
        QVERIFY(dialogs_.messages[0].text.contains(QStringLiteral("words.u:3001:")));
        QCOMPARE(Form().Dictionary().EntryCount(), 3002);
    }

    void theListStaysAsItIsWhileAnImportChecksItsWords() {
        Load({{u"あ", {u"亜"}}, {u"か", {u"蚊"}}}, QStringLiteral("C.DIC"));
        TabStrip1()->setCurrentIndex(1);
        // Enough words that the check lets events in while it goes on.
        const QString text = Path("many.u");
        std::u16string lines;
        for (int i = 0; i < 40000; ++i)
            lines += std::u16string(1, static_cast<char16_t>(u'ぁ' + i % 80)) +
                     QString::number(i).toStdU16String() + u"\t" +
                     QString::number(i).toStdU16String() + u"\n";
        QVERIFY(WriteAll(text, Bytes(tama::testing::EucJp(lines))));
        const auto before = EntryCopies();
        bool seen = false;
        std::function<void()> whileAdding = [&] {
            QDialog* box = ImportBox();
            if (box == nullptr || !box->isVisible()) return;
            const QString shown = box->findChild<QLabel*>()->text();
            if (!shown.contains(QStringLiteral("語句確認中（"))) {
                Soon(form_.get(), whileAdding);
                return;
            }
            // Only planned while events come in: the grid reads the list as it was.
            QVERIFY(EntryCopies() == before);
            QCOMPARE(Form().UndoStack().count(), 0);
            seen = true;
        };
        Soon(form_.get(), whileAdding);
        dialogs_.files = {text};
        TriggerMenu("mnuToolsImport");
        QVERIFY(seen);
        QCOMPARE(Form().Dictionary().EntryCount(), 40002);
        QCOMPARE(Form().UndoStack().count(), 1);
    }

    void importBoxesShowNamesAndLinesEscaped() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("N.DIC"));
        // A name and a reading that would break the box's lines or turn its text around.
        const QString name = QStringLiteral("a\nb\u202Ec.u");
        QVERIFY(WriteAll(Path(name), Bytes(tama::testing::EucJp(
                                         u"カ\x1Bキ 牡蠣\nあい\t愛\rかき\t柿\r\nさ 差\n"))));
        dialogs_.files = {Path(name)};
        dialogs_.answers = {MessageAnswer::Yes};
        TriggerMenu("mnuToolsImport");
        QCOMPARE(dialogs_.messages.size(), 2u);
        const QString& told = dialogs_.messages[0].text;
        QVERIFY2(told.contains(QStringLiteral(
                     "a\\nb\\u202Ec.u:1: 読み「カ\\x1Bキ」の先頭の文字は辞書に登録できません")),
                 qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("a\\nb\\u202Ec.u:2: 読み「あい」の行の CR")),
                 qPrintable(told));
        for (const QChar c : {QChar(u'\n'), QChar(u'\u202E'), QChar(u'\x1B')})
            QVERIFY(!told.contains(c));
        QCOMPARE(Form().Dictionary().EntryCount(), 3);  // 愛 of line 2, and 差
        QVERIFY(dialogs_.messages[1].text.startsWith(QStringLiteral("2 語を取り込みました。")));

        // A refusal names the line that passes the format's limit the same way.
        std::u16string words;
        // The reading's "%2" stays as it is.
        for (int i = 0; i < 256; ++i)
            words += u"か%2 " + QString::number(i).toStdU16String() + u"\n";
        QVERIFY(WriteAll(Path(name), Bytes(tama::testing::EucJp(words))));
        dialogs_.files = {Path(name)};
        TriggerMenu("mnuToolsImport");
        QCOMPARE(dialogs_.messages.size(), 3u);
        QVERIFY2(dialogs_.messages[2].text.contains(
                     QStringLiteral("読み「か%2」の語句数 256 が上限の 255 を超えるため")),
                 qPrintable(dialogs_.messages[2].text));
        QVERIFY(dialogs_.messages[2].text.contains(QStringLiteral("場所 = a\\nb\\u202Ec.u:256")));
        QCOMPARE(Form().Dictionary().EntryCount(), 3);

        // With lines left out as well, the refusal comes instead of the question whether to
        // take the rest: no box asks to take words that cannot go in, only whether to take
        // what fits of them.
        QVERIFY(WriteAll(Path(name), Bytes(tama::testing::EucJp(u"カキ 牡蠣\n" + words))));
        dialogs_.messages.clear();
        dialogs_.files = {Path(name)};
        dialogs_.answers = {MessageAnswer::No};
        TriggerMenu("mnuToolsImport");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].buttons, tama::window::MessageButtons::YesNo);
        QCOMPARE(dialogs_.messages[0].buttonTexts.value(0), QStringLiteral("入る分だけ取り込む"));
        QVERIFY2(dialogs_.messages[0].text.contains(
                     QStringLiteral("読み「か%2」の語句数 256 が上限の 255 を超えるため")),
                 qPrintable(dialogs_.messages[0].text));
        QVERIFY(dialogs_.messages[0].text.contains(QStringLiteral("場所 = a\\nb\\u202Ec.u:257")));
        QCOMPARE(Form().Dictionary().EntryCount(), 3);
    }

    // An import the dictionary cannot take whole offers to take what fits: whole readings
    // left out, the longest first; answered no, nothing changes.
    void importTakesWhatFitsWhenAsked_data() {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("why");
        QTest::addColumn<int>("entries");  // after the import, the one there included
        QTest::addColumn<QString>("leftOut");
        // 256 words of か: its record cannot hold them, so か goes whole.
        QString words;
        for (int i = 0; i < 256; ++i) words += QStringLiteral("か %1\n").arg(i);
        QTest::newRow("a record of 256 words")
            << QStringLiteral("さ 差\n") + words << QStringLiteral("読み「か」の語句数 256 が上限")
            << 2 << QStringLiteral("読み 1 個 (256 語)");
        // 40 records of 60,007 bytes: the read stops past 2,000,000; 33 of them fit.
        QString large;
        for (int i = 0; i < 20; ++i) {
            const QString kana(QChar(u'か' + i));
            large += kana + u' ' + QString(60000, u'x') + u'\n';
            large += kana + QStringLiteral("ん ") + QString(59998, u'x') + u'\n';
        }
        QTest::newRow("records past a body")
            << large << QStringLiteral("この行で読み込みを止めました。") << 34
            << QStringLiteral("読み 7 個 (7 語)");
    }
    void importTakesWhatFitsWhenAsked() {
        QFETCH(QString, lines);
        QFETCH(QString, why);
        QFETCH(int, entries);
        QFETCH(QString, leftOut);
        Load({{u"あ", {u"亜"}}}, QStringLiteral("F.DIC"));
        QVERIFY(WriteAll(Path("big.u"), Bytes(tama::testing::EucJp(lines.toStdU16String()))));
        for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
            dialogs_.messages.clear();
            dialogs_.files = {Path("big.u")};
            dialogs_.answers = {answer, MessageAnswer::Yes};
            TriggerMenu("mnuToolsImport");
            QVERIFY(!dialogs_.messages.empty());
            const tama::window::Message& asked = dialogs_.messages[0];
            QVERIFY2(asked.text.contains(why), qPrintable(asked.text));
            QCOMPARE(asked.buttons, MessageButtons::YesNo);
            QCOMPARE(asked.buttonTexts, (QStringList{QStringLiteral("入る分だけ取り込む"),
                                                     QStringLiteral("取り込まない")}));
            if (answer == MessageAnswer::No) {
                QCOMPARE(dialogs_.messages.size(), 1u);
                QCOMPARE(Form().Dictionary().EntryCount(), 1);
                continue;
            }
            // What is left out is asked about before anything changes, and told after.
            QCOMPARE(dialogs_.messages.size(), 3u);
            const QString& question = dialogs_.messages[1].text;
            QVERIFY2(question.contains(QStringLiteral("辞書に入りきらない") + leftOut),
                     qPrintable(question));
            QCOMPARE(dialogs_.messages[1].buttons, MessageButtons::YesNo);
            const QString& done = dialogs_.messages[2].text;
            QVERIFY2(done.startsWith(QStringLiteral("%1 語を取り込みました。").arg(entries - 1)),
                     qPrintable(done));
            QVERIFY2(done.contains(QStringLiteral("辞書に入りきらない") + leftOut),
                     qPrintable(done));
            QCOMPARE(Form().Dictionary().EntryCount(), entries);
        }
    }

    // The entries as reading and word pairs, in the list's order.
    std::vector<std::pair<QString, QString>> Entries() {
        std::vector<std::pair<QString, QString>> out;
        for (std::int32_t i = 0; i < Form().Dictionary().EntryCount(); ++i) {
            const auto entry = Form().Dictionary().Entry(i);
            out.emplace_back(QString::fromStdU16String(std::u16string(entry.reading)),
                             QString::fromStdU16String(std::u16string(entry.word)));
        }
        return out;
    }

    void WriteIn(const QString& name, std::u16string_view text, tama::CharacterEncoding encoding) {
        QVERIFY(WriteAll(Path(name), QByteArray::fromStdString(tama::EncodeText(text, encoding))));
    }

    void importShowsAnSkkFilesDetectedFormatAndWhatItLeavesOut() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("S.DIC"));
        QVERIFY(WriteAll(Path("SKK-JISYO.S"),
                         Bytes(tama::testing::EucJp(u";; okuri-ari entries.\n"
                                                    u"おおきi /大/\n"
                                                    u";; okuri-nasi entries.\n"
                                                    u"あい /愛/藍;植物/\n"
                                                    u"かき /柿/\n"
                                                    u"しごと /(skk-current-date)/\n"))));
        // Answered No: nothing changes, though nothing was left out but what SKK holds.
        dialogs_.files = {Path("SKK-JISYO.S")};
        dialogs_.answers = {MessageAnswer::No};
        dialogs_.requests.clear();
        TriggerMenu("mnuToolsImport");
        // The file dialog offers each format's names, beside all files.
        QCOMPARE(dialogs_.requests.size(), 1u);
        QStringList filters;
        for (const auto& filter : dialogs_.requests[0].filters)
            filters << filter.label + u'=' + filter.patterns;
        QCOMPARE(filters.join(u'|'),
                 QStringLiteral("ﾃｷｽﾄ辞書 (*.u)=*.u|SKK辞書 (SKK-JISYO.*)=SKK-JISYO.*|"
                                "ﾀﾌﾞ区切り (*.txt)=*.txt|CSV (*.csv)=*.csv|"
                                "Canna/Anthy (*.ctd, *.t)=*.ctd;*.t|辞書ﾌｧｲﾙ (*.DIC)=*.DIC|"
                                "すべて(*.*)=*.*"));
        QCOMPARE(dialogs_.choiceRequests.size(), 1u);
        QCOMPARE(
            dialogs_.choiceRequests[0].lists[0].items.join(u'|'),
            QStringLiteral("自動判別|TAMAテキスト辞書 (*.u)|SKK辞書|タブ区切り|CSV|Canna/Anthy|"
                           "TAMA辞書ﾌｧｲﾙ (*.DIC)|Anthy個人辞書 (anthy-dic-tool --dump)"));
        QCOMPARE(dialogs_.messages.size(), 1u);
        const QString& told = dialogs_.messages[0].text;
        QCOMPARE(dialogs_.messages[0].buttons, MessageButtons::YesNo);
        for (const QString& part :
             {QStringLiteral("形式 = SKK辞書 (自動判別)"),
              QStringLiteral("文字コード = EUC-JP (自動判別)"),
              QStringLiteral("送りありの項目 1 件は取り込みません。"),
              QStringLiteral("注釈・コメント 1 件は取り込みません。"),
              QStringLiteral("SKK-JISYO.S:6: 候補「(skk-current-date)」はﾌﾟﾛｸﾞﾗﾑのため"),
              QStringLiteral("残りの 3 語を取り込みますか？")})
            QVERIFY2(told.contains(part), qPrintable(told));
        QCOMPARE(Form().Dictionary().EntryCount(), 1);

        dialogs_.files = {Path("SKK-JISYO.S")};
        dialogs_.answers = {MessageAnswer::Yes};
        TriggerMenu("mnuToolsImport");
        QCOMPARE(Form().Dictionary().EntryCount(), 4);
        QVERIFY(dialogs_.messages.back().text.startsWith(QStringLiteral("3 語を取り込みました。")));

        // Cancelling the box of choices reads nothing.
        const std::size_t told2 = dialogs_.messages.size();
        dialogs_.files = {Path("SKK-JISYO.S")};
        dialogs_.choices = {std::nullopt};
        TriggerMenu("mnuToolsImport");
        QCOMPARE(dialogs_.messages.size(), told2);
    }

    void importDetectsAShiftJisTabSeparatedFile() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("T.DIC"));
        WriteIn(QStringLiteral("user.txt"),
                u"!Microsoft IME Dictionary Tool\r\nかき\t柿\t名詞\r\nそら\t空\t名詞\tメモ\r\n",
                tama::CharacterEncoding::ShiftJis);
        dialogs_.files = {Path("user.txt")};
        dialogs_.answers = {MessageAnswer::Yes};
        TriggerMenu("mnuToolsImport");
        QCOMPARE(dialogs_.messages.size(), 2u);
        const QString& told = dialogs_.messages[0].text;
        for (const QString& part : {QStringLiteral("形式 = タブ区切り (自動判別)"),
                                    QStringLiteral("文字コード = Shift_JIS (自動判別)"),
                                    QStringLiteral("品詞 2 件は取り込みません。"),
                                    QStringLiteral("注釈・コメント 1 件は取り込みません。")})
            QVERIFY2(told.contains(part), qPrintable(told));
        QVERIFY2(told.endsWith(QStringLiteral("2 語を取り込みますか？")), qPrintable(told));
        const std::vector<std::pair<QString, QString>> expected = {
            {QStringLiteral("あ"), QStringLiteral("亜")},
            {QStringLiteral("かき"), QStringLiteral("柿")},
            {QStringLiteral("そら"), QStringLiteral("空")}};
        QVERIFY(Entries() == expected);
    }

    void importReadsTheFormatAndEncodingNamedAndFoldsWhenAsked() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("C.DIC"));
        // Read as our own lines, the reading would be the whole line.
        WriteIn(QStringLiteral("words.csv"), u"かき,柿,名詞\nカキ,牡蠣,名詞\n",
                tama::CharacterEncoding::Utf8);
        using tama::window::ChoiceAnswer;
        struct Case {
            ChoiceAnswer choice;
            QStringList told;
            int entries;
        };
        const std::vector<Case> cases = {
            {ChoiceAnswer{{1, 3}, {false}},
             {QStringLiteral("形式 = TAMAテキスト辞書 (*.u)\r"),
              QStringLiteral("文字コード = UTF-8\r"),
              QStringLiteral("words.csv:1: 読み「かき,柿,名詞」に語句がありません")},
             1},
            {ChoiceAnswer{{4, 3}, {false}},
             {QStringLiteral("形式 = CSV\r"), QStringLiteral("文字コード = UTF-8\r"),
              QStringLiteral("words.csv:2: 読み「カキ」の先頭の文字は辞書に登録できません")},
             2},
            {ChoiceAnswer{{4, 0}, {true}},
             {QStringLiteral("形式 = CSV\r"), QStringLiteral("文字コード = UTF-8 (自動判別)"),
              QStringLiteral("読みのかなを 1 行で直しました。")},
             3},
            // Unquoted comma-separated fields are found as such.
            {ChoiceAnswer{{0, 0}, {false}},
             {QStringLiteral("形式 = CSV (自動判別)"),
              QStringLiteral("文字コード = UTF-8 (自動判別)"),
              QStringLiteral("words.csv:2: 読み「カキ」の先頭の文字は辞書に登録できません")},
             3},
        };
        for (const Case& c : cases) {
            dialogs_.messages.clear();
            dialogs_.files = {Path("words.csv")};
            dialogs_.choices = {c.choice};
            dialogs_.answers = {MessageAnswer::Yes};
            TriggerMenu("mnuToolsImport");
            QVERIFY(!dialogs_.messages.empty());
            const QString& told = dialogs_.messages[0].text;
            for (const QString& part : c.told) QVERIFY2(told.contains(part), qPrintable(told));
            QCOMPARE(Form().Dictionary().EntryCount(), c.entries);
        }
        const auto entries = Entries();
        QVERIFY(std::find(entries.begin(), entries.end(),
                          std::make_pair(QStringLiteral("かき"), QStringLiteral("牡蠣"))) !=
                entries.end());
    }

    void exportsForOtherInputMethodsReadBackToTheSamePairs() {
        const std::vector<ReadingGroup> groups = {
            {u"ー", {u"長音"}}, {u"あい", {u"愛", u"a/b"}}, {u"かき", {u"柿"}}};
        struct Case {
            const char* menu;
            QString title;  // of the dialog, as the menu item says
            QString name;   // proposed
            QString file;
            QByteArray start;
            int lines;
        };
        const std::vector<Case> cases = {
            // The header line and one line a word, in UTF-16LE with its byte order mark.
            {"mnuToolsExportTsv", QStringLiteral("ﾀﾌﾞ区切りのﾕｰｻﾞｰ辞書へ書き出し"),
             QStringLiteral("E.txt"), QStringLiteral("out.txt"), QByteArray("\xFF\xFE!\0", 4), 5},
            // One line a reading, after the coding line and the section's comment line.
            {"mnuToolsExportSkk", QStringLiteral("SKK辞書へ書き出し"),
             QStringLiteral("SKK-JISYO.E"), QStringLiteral("SKK-JISYO.out"), QByteArray(";;"), 5},
        };
        for (const Case& c : cases) {
            init();
            Load(groups, QStringLiteral("E.DIC"));
            const auto loaded = Entries();
            dialogs_.files = {Path(c.file)};
            TriggerMenu(c.menu);
            QCOMPARE(dialogs_.requests.back().kind, tama::window::FileDialogKind::Save);
            QCOMPARE(dialogs_.requests.back().title, c.title);
            QCOMPARE(QFileInfo(dialogs_.requests.back().fileName).fileName(), c.name);
            QVERIFY(dialogs_.messages.empty());
            const QByteArray written = ReadAll(Path(c.file));
            QVERIFY2(written.startsWith(c.start), written.left(8).toHex().constData());
            QCOMPARE(Panel(1), QStringLiteral("%1 行を書き出しました。").arg(c.lines));

            // Into a dictionary of one other word, it gives the same pairs (placed by AddEntry's
            // rule, which need not keep the words' order under a reading).
            Load({{u"ん", {u"運"}}}, QStringLiteral("OTHER.DIC"));
            dialogs_.files = {Path(c.file)};
            dialogs_.answers = {MessageAnswer::Yes};
            TriggerMenu("mnuToolsImport");
            auto imported = Entries();
            const auto other = std::make_pair(QStringLiteral("ん"), QStringLiteral("運"));
            QCOMPARE(std::count(imported.begin(), imported.end(), other), 1);
            imported.erase(std::find(imported.begin(), imported.end(), other));
            QStringList got;
            for (const auto& [r, w] : imported) got << r + u'=' + w;
            QStringList want;
            for (const auto& [r, w] : loaded) want << r + u'=' + w;
            got.sort();
            want.sort();
            QCOMPARE(got.join(u' '), want.join(u' '));
        }
        // The tab-separated form asks for its part of speech once, 名詞 first.
        init();
        Load(groups, QStringLiteral("E.DIC"));
        dialogs_.files = {Path("pos.txt")};
        dialogs_.choices = {tama::window::ChoiceAnswer{{1}, {}}};
        TriggerMenu("mnuToolsExportTsv");
        QCOMPARE(dialogs_.choiceRequests.size(), 1u);
        QCOMPARE(dialogs_.choiceRequests[0].lists[0].items.front(), QStringLiteral("名詞"));
        // The file's UTF-16 after its byte order mark, taken by its size: it ends in no NUL.
        const QByteArray utf16 = ReadAll(Path("pos.txt"));
        QVERIFY(utf16.size() >= 2 && utf16.size() % 2 == 0);
        const QString text = QString::fromUtf16(
            reinterpret_cast<const char16_t*>(utf16.constData() + 2), (utf16.size() - 2) / 2);
        QCOMPARE(text.count(QStringLiteral("\t固有名詞\r\n")), 4);
        // Cancelled, nothing is written.
        dialogs_.files = {Path("none.txt")};
        dialogs_.choices = {std::nullopt};
        TriggerMenu("mnuToolsExportTsv");
        QVERIFY(!QFileInfo::exists(Path("none.txt")));
    }
};

QTEST_MAIN(TestFrmMain)
#include "tst_frmmain.moc"
