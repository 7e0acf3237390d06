/*
 * Raw Qt events become the grid's signals on three paths: the header's mouse events through an
 * event filter, the rows' through viewportEvent, and keys through keyPressEvent. An event that is
 * reported stops here, and the others go on to QTableView. Focus is different: it is reported
 * first and then still handled by the base class.
 */
#include "editor/window/entry_grid.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

#include "editor/window/entry_table_model.h"

namespace tama::editor {

namespace {

bool IsRightRelease(const QEvent* event) {
    return event->type() == QEvent::MouseButtonRelease &&
           static_cast<const QMouseEvent*>(event)->button() == Qt::RightButton;
}

}  // namespace

EntryGrid::EntryGrid(QWidget* parent) : QTableView(parent) {
    // A header receives its mouse events on its own viewport, so the grid's viewportEvent does not
    // see them.
    horizontalHeader()->viewport()->installEventFilter(this);
}

void EntryGrid::FitColumns() {
    QHeaderView* header = horizontalHeader();
    // A viewport of 400 pixels with a reading column of 212 leaves 188. When nothing is left, the
    // word column keeps its width.
    const int left = viewport()->width() - header->sectionSize(EntryTableModel::kReadingColumn);
    if (left > 0 && header->sectionSize(EntryTableModel::kWordColumn) != left)
        header->resizeSection(EntryTableModel::kWordColumn, left);
}

bool EntryGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalHeader()->viewport() && IsRightRelease(event)) {
        Q_EMIT rightButtonUp({}, true);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

bool EntryGrid::viewportEvent(QEvent* event) {
    // The vertical scroll bar comes and goes with the rows: the viewport's width changes.
    if (event->type() == QEvent::Resize) FitColumns();
    if (IsRightRelease(event)) {
        Q_EMIT rightButtonUp(static_cast<QMouseEvent*>(event)->position().toPoint(), false);
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The handler chooses its action by the current column, so the cell under the pointer must
        // be current before the signal goes out.
        const QModelIndex under = indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (under.isValid() && selectionModel() != nullptr) {
            selectionModel()->setCurrentIndex(
                under, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        Q_EMIT cellDoubleClicked();
        return true;
    }
    return QTableView::viewportEvent(event);
}

void EntryGrid::focusInEvent(QFocusEvent* event) {
    // The handler first: it may hand the focus on at once.
    Q_EMIT gotFocus(event->reason());
    // Read after the handler and before the base class, so that only a current row set by the base
    // class is cleared again.
    const bool hadCurrent = currentIndex().isValid();
    QTableView::focusInEvent(event);
    if (!hadCurrent && currentIndex().isValid() && selectionModel() != nullptr)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
}

void EntryGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        Q_EMIT deletePressed();
        return;
    }
    // The keypad flag is masked out because macOS sets it on arrow keys; with Shift or Ctrl added
    // the key goes to the base class.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier &&
        (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        Q_EMIT movePressed(event->key() == Qt::Key_Up ? -1 : 1);
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that flag is accepted beside no modifier at
    // all.
    if ((event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) &&
        (event->key() == Qt::Key_F2 || enter)) {
        Q_EMIT editPressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace tama::editor
