#pragma once

// The mouse wheel of the editor window: every wheel report anywhere in the window scrolls the
// grid three lines in the wheel's direction while the grid has the focus and the window is
// active, and does nothing else, whatever the pointer is over. Each report is one step
// whatever its size; a report without vertical movement (a horizontal wheel, the start or end
// of a touchpad gesture) is none.

#include <QObject>

class QAbstractScrollArea;

namespace tama::editor {

class GridWheel final : public QObject {
  public:
    // Watches the application's wheel reports from now on, until it is destroyed with grid.
    explicit GridWheel(QAbstractScrollArea& grid);
    ~GridWheel() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QAbstractScrollArea& grid_;
};

}  // namespace tama::editor
