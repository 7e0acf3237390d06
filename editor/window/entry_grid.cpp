#include "editor/window/entry_grid.h"

#include <QFocusEvent>
#include <QItemSelectionModel>

namespace tama::editor {

void EntryGrid::focusInEvent(QFocusEvent* event) {
    const bool hadCurrent = currentIndex().isValid();
    QTableView::focusInEvent(event);
    if (!hadCurrent && currentIndex().isValid() && selectionModel() != nullptr)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
}

}  // namespace tama::editor
