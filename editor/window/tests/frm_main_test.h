#pragma once

// What the window tests of frmMain share: a window made fresh for each test, with scripted
// boxes and a folder of its own, and the helpers that drive it as a user would.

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

inline QByteArray Bytes(const tama::testing::Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

inline QString ToQ(std::u16string_view text) { return tama::window::ToQString(text); }

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes) {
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
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// The save failure box: its fixed text, then the reason on a line of its own.
inline bool IsSaveFailure(const QString& text) {
    const QStringList lines = text.split(QChar(13));
    return lines.size() == 2 &&
           lines[0] == QStringLiteral("保存中にファイルアクセスエラーが発生しました。") &&
           !lines[1].isEmpty();
}

// Runs action once the event loop next runs, e.g. from inside a command's yield; not at all
// once context is gone.
inline void Soon(QObject* context, std::function<void()> action) {
    QTimer::singleShot(0, context, std::move(action));
}

class FrmMainTest : public QObject {
    Q_OBJECT

  protected:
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

  protected Q_SLOTS:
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

    void initTestCase() {
        static QTemporaryDir settingsDir;
        QVERIFY(settingsDir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    }
};
