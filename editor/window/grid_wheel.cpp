/*
 * Installed on the application object, the filter sees an event before its receiver does:
 * returning true swallows it, returning false lets it pass. Everything but wheel events over
 * widgets of the grid's own top-level window passes.
 */
#include "editor/window/grid_wheel.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace tama::editor {

namespace {

constexpr int kWheelLines = 3;

}  // namespace

GridWheel::GridWheel(QAbstractScrollArea& grid) : QObject(&grid), grid_(grid) {
    qApp->installEventFilter(this);
}

GridWheel::~GridWheel() { qApp->removeEventFilter(this); }

bool GridWheel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    // Dialogs and popups are top-level windows of their own, so their lists keep their normal
    // scrolling.
    if (widget == nullptr || widget->window() != grid_.window()) return false;
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    if (delta == 0 || !grid_.isActiveWindow() || !grid_.hasFocus()) return true;
    QScrollBar* bar = grid_.verticalScrollBar();
    for (int i = 0; i < kWheelLines; ++i) {
        // A negative delta moves down: -120 and -15 alike give three single steps.
        bar->triggerAction(delta < 0 ? QAbstractSlider::SliderSingleStepAdd
                                     : QAbstractSlider::SliderSingleStepSub);
    }
    return true;
}

}  // namespace tama::editor
