#pragma once

// The grid's view. A grid with no current row (after a right-click on the header row or
// below the last row) keeps it that way when the focus comes back, from a pop-up menu or
// another window, so that the commands on the current entry do nothing until the user picks
// a row; QAbstractItemView would make the first row current on such a focus.

#include <QTableView>

namespace tama::editor {

class EntryGrid final : public QTableView {
  public:
    using QTableView::QTableView;

  protected:
    void focusInEvent(QFocusEvent* event) override;
};

}  // namespace tama::editor
