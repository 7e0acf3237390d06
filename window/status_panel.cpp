/*
 * Draws a sunken one-line text panel and paces its repainting during a long command. Show stores
 * each text and yields only when one is due; unpainted_ remembers a text still owed to the screen,
 * which a change of kind or Finish then paints.
 */
#include "window/status_panel.h"

#include <qdrawutil.h>

#include <QPainter>

namespace tama::window {

StatusPanel::StatusPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The panel paints every pixel itself, so a new text repaints neither the status bar
    // behind it nor the style's frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StatusPanel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

QSize StatusPanel::sizeHint() const {
    const int frame = 2 * frameWidth();
    // The 4 covers the margin of 2 pixels that paintEvent leaves on each side.
    return QSize(fontMetrics().horizontalAdvance(text_) + frame + 4,
                 fontMetrics().height() + frame);
}

void StatusPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The whole area is filled first because, with WA_OpaquePaintEvent set, Qt no longer clears
    // it.
    painter.fillRect(rect(), palette().window());
    qDrawShadePanel(&painter, rect(), palette(), true, frameWidth());
    if (text_.isEmpty()) return;
    const QRect area = contentsRect().adjusted(2, 0, -2, 0);
    painter.setClipRect(area);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

PanelProgress::PanelProgress(StatusPanel& panel, YieldPacing pacing)
    : panel_(panel), yield_(pacing, YieldInput::HoldBack) {}

void PanelProgress::Show(int kind, const QString& text) {
    // This must run before setText, or the last text of the previous kind would be overwritten
    // unseen.
    if (unpainted_ && kind != kind_) yield_.Process();
    panel_.setText(text);
    kind_ = kind;
    unpainted_ = true;
    if (yield_.Due()) {
        yield_.Process();
        unpainted_ = false;
    }
}

void PanelProgress::Finish() {
    if (!unpainted_) return;
    yield_.Process();
    unpainted_ = false;
}

}  // namespace tama::window
