// The editor window's own controls on their own: what each tells the window, and what it keeps
// from it.

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "editor/window/enter_button.h"
#include "editor/window/entry_box.h"
#include "editor/window/entry_grid.h"
#include "editor/window/grid_wheel.h"

using tama::editor::EnterButton;
using tama::editor::EntryBox;
using tama::editor::EntryGrid;
using tama::editor::GridWheel;

namespace {

// Counts the presses of Enter and Esc that reach it from its children.
class KeyCounter final : public QWidget {
  public:
    int presses = 0;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Escape)
            ++presses;
        // Accepted for other keys too, so that nothing travels on from here.
        event->accept();
    }
};

// Delivers the event straight to the widget's handler, so the reason is the test's choice and no
// window has to be shown or active. The application's real focus widget does not change.
void SendFocus(QWidget* widget, QEvent::Type type, Qt::FocusReason reason) {
    QFocusEvent event(type, reason);
    QApplication::sendEvent(widget, &event);
}

void Wheel(QWidget* target, int delta) {
    // The empty point is the pixel delta. The movement is in the angle delta, in eighths of a
    // degree, so 120 is one notch of 15 degrees, and a negative value turns the wheel towards the
    // user.
    QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, delta),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// test named before the ending, which then runs once per row. The widgets are made inside the
// tests, so no row sees what another left.
class TestEditorControls : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Focus that another application's window or a menu takes for a moment comes back to the
    // box: the box has not lost it. Every focus that comes is told.
    void boxLosesTheFocusOnlyToAnotherControl_data() {
        // The second column speaks of the focus leaving. The test sends the same reason with the
        // coming focus too, and there a row of false still expects one gotFocus.
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("lost");
        QTest::addRow("menu") << int(Qt::PopupFocusReason) << false;
        QTest::addRow("other window") << int(Qt::ActiveWindowFocusReason) << false;
        QTest::addRow("Tab") << int(Qt::TabFocusReason) << true;
        QTest::addRow("Shift+Tab") << int(Qt::BacktabFocusReason) << true;
        QTest::addRow("mouse") << int(Qt::MouseFocusReason) << true;
        QTest::addRow("shortcut") << int(Qt::ShortcutFocusReason) << true;
        QTest::addRow("program") << int(Qt::OtherFocusReason) << true;
    }
    void boxLosesTheFocusOnlyToAnotherControl() {
        QFETCH(int, reason);
        QFETCH(bool, lost);
        EntryBox box;
        QSignalSpy gotFocus(&box, &EntryBox::gotFocus);
        QSignalSpy lostFocus(&box, &EntryBox::lostFocus);
        SendFocus(&box, QEvent::FocusIn, static_cast<Qt::FocusReason>(reason));
        SendFocus(&box, QEvent::FocusOut, static_cast<Qt::FocusReason>(reason));
        QCOMPARE(gotFocus.count(), 1);
        QCOMPARE(lostFocus.count(), lost ? 1 : 0);
    }

    // Enter and Esc are the box's: told, and kept from the window around it.
    void boxKeepsEnterAndEscapeAndTypesTheRest() {
        KeyCounter parent;
        // The box belongs to parent, which stands on the stack and deletes it at the end of the
        // test. Being its child also makes parent the next receiver of a key press the box
        // ignores.
        auto* box = new EntryBox(&parent);
        QSignalSpy enter(box, &EntryBox::enterPressed);
        QSignalSpy escape(box, &EntryBox::escapePressed);
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(box, Qt::Key_Escape);
        // Return, the keypad's Enter and Return with Shift make three. A key let through would
        // show in parent.presses.
        QCOMPARE(enter.count(), 3);
        QCOMPARE(escape.count(), 1);
        QCOMPARE(parent.presses, 0);
        QTest::keyClicks(box, QStringLiteral("ab"));
        QCOMPARE(box->text(), QStringLiteral("ab"));
        // Still 3 + 1 after the two letters, which were typed and not told.
        QCOMPARE(enter.count() + escape.count(), 4);
    }

    void enterPressesTheButtonAsSpaceDoes_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("clicks");
        QTest::addRow("Enter") << int(Qt::Key_Return) << 0 << 1;
        QTest::addRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
        QTest::addRow("Space") << int(Qt::Key_Space) << 0 << 1;
        QTest::addRow("a letter") << int(Qt::Key_A) << 0 << 0;
    }
    void enterPressesTheButtonAsSpaceDoes() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, clicks);
        EnterButton button(QStringLiteral("追加"));
        QSignalSpy clicked(&button, &QPushButton::clicked);
        // keyClick sends a press and a release. A push button clicks on Space at the release, so
        // the row for Space needs both halves.
        QTest::keyClick(&button, static_cast<Qt::Key>(key),
                        static_cast<Qt::KeyboardModifiers>(modifiers));
        QCOMPARE(clicked.count(), clicks);
    }

    // F2 and Enter alone start the correction; with Shift, Ctrl or Alt they are the grid's own
    // keys. Delete is the grid's delete whatever is held with it.
    void gridTellsItsEditAndDeleteKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("edits");
        QTest::addColumn<int>("deletes");
        QTest::addRow("F2") << int(Qt::Key_F2) << 0 << 1 << 0;
        QTest::addRow("Enter") << int(Qt::Key_Return) << 0 << 1 << 0;
        QTest::addRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1 << 0;
        QTest::addRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 0 << 0;
        QTest::addRow("Ctrl+F2") << int(Qt::Key_F2) << int(Qt::ControlModifier) << 0 << 0;
        QTest::addRow("Alt+Enter") << int(Qt::Key_Return) << int(Qt::AltModifier) << 0 << 0;
        QTest::addRow("Delete") << int(Qt::Key_Delete) << 0 << 0 << 1;
        QTest::addRow("Shift+Delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << 0 << 1;
        QTest::addRow("Down") << int(Qt::Key_Down) << 0 << 0 << 0;
    }
    void gridTellsItsEditAndDeleteKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, edits);
        QFETCH(int, deletes);
        // Three rows give Down a second row to move to; with one row the last check could not tell
        // a cell that moved from one that stayed.
        QStandardItemModel model(3, 2);
        EntryGrid grid;
        grid.setModel(&model);
        grid.setCurrentIndex(model.index(0, 0));
        QSignalSpy edit(&grid, &EntryGrid::editPressed);
        QSignalSpy deleted(&grid, &EntryGrid::deletePressed);
        QTest::keyClick(&grid, static_cast<Qt::Key>(key),
                        static_cast<Qt::KeyboardModifiers>(modifiers));
        QCOMPARE(edit.count(), edits);
        QCOMPARE(deleted.count(), deletes);
        // The grid's own keys still move the current cell.
        QCOMPARE(grid.currentIndex().row(), key == Qt::Key_Down ? 1 : 0);
    }

    // The wheel belongs to the grid only inside its own window: another window's list
    // scrolls as ever.
    void wheelInAnotherWindowIsThatWindowsOwn() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // 200 rows in a window 200 pixels high, and as many items in a list 100 pixels high, leave
        // both with something to scroll.
        QStandardItemModel model(200, 2);
        auto* grid = new EntryGrid(&window);
        grid->setModel(&model);
        layout->addWidget(grid);
        new GridWheel(*grid);
        QListWidget other;
        for (int i = 0; i < 200; ++i) other.addItem(QString::number(i));
        other.resize(200, 100);
        window.resize(300, 200);
        window.show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        window.activateWindow();
        grid->setFocus();
        // The window system hands over the focus some time after it is asked, so this polls. The
        // grid must have the focus before the wheel turns: the point is that even a focused grid
        // gets nothing from a wheel over the other window.
        QTRY_VERIFY(grid->hasFocus());

        Wheel(other.viewport(), -120);
        QVERIFY(other.verticalScrollBar()->value() > 0);
        QCOMPARE(grid->verticalScrollBar()->value(), 0);
        Wheel(grid->viewport(), -120);
        // One notch moves the grid three rows, from 0 to 3, since its scroll bar counts rows.
        QCOMPARE(grid->verticalScrollBar()->value(), 3);
    }
};

QTEST_MAIN(TestEditorControls)
#include "tst_editor_controls.moc"
