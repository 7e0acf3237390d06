#pragma once

// The grid's view, telling its keys and clicks as the window's handlers take them: Delete, F2
// or Enter (the correction in place, as a double-click on the word starts it), Alt+Up and
// Alt+Down (a word moved among its reading's words), a right button let go over the rows or
// the header row, a double-click with its cell made current first, as the grid's own click
// would make it. The word column takes the width the reading column leaves in the viewport, so
// the columns always fit and a click never scrolls the grid sideways.
//
// A grid with no current row (after a right-click on the header row or below the last row)
// keeps it that way when the focus comes back, from a pop-up menu or another window, so that
// the commands on the current entry do nothing until the user picks a row; QAbstractItemView
// would make the first row current on such a focus.

#include <QPoint>
#include <QTableView>

namespace tama::editor {

class EntryGrid final : public QTableView {
    Q_OBJECT

  public:
    explicit EntryGrid(QWidget* parent = nullptr);

    // The word column gets the width the reading column leaves in the viewport.
    void FitColumns();

    // Hands the focus on to the next control in the tab order (forward) or the one before.
    void PassFocusOn(bool forward) { focusNextPrevChild(forward); }

  Q_SIGNALS:
    // reason: how the focus came, e.g. by the Tab key or a click.
    void gotFocus(Qt::FocusReason reason);
    void deletePressed();
    void editPressed();
    // Alt+Up (step -1) or Alt+Down (step 1); the grid's own Up and Down do not move then.
    void movePressed(int step);
    // position is in the viewport; none on the header row.
    void rightButtonUp(const QPoint& position, bool onHeader);
    void cellDoubleClicked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tama::editor
