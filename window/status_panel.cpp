#include "window/status_panel.h"

#include <qdrawutil.h>

#include <QEvent>
#include <QPainter>
#include <algorithm>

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
    return QSize(fontMetrics().horizontalAdvance(text_) + frame + 4,
                 fontMetrics().height() + frame);
}

void StatusPanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange)
        glyphs_.clear();
    QFrame::changeEvent(event);
}

const QImage& StatusPanel::Glyph(QChar c) {
    auto found = glyphs_.find(c);
    if (found == glyphs_.end()) {
        const QFontMetrics metrics(font());
        const qreal ratio = devicePixelRatioF();
        const QSize size(std::max(1, metrics.horizontalAdvance(c)), metrics.height());
        QImage glyph(size * ratio, QImage::Format_ARGB32_Premultiplied);
        glyph.setDevicePixelRatio(ratio);
        glyph.fill(palette().color(QPalette::Window));
        QPainter painter(&glyph);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignLeft | Qt::AlignVCenter, QString(c));
        painter.end();
        found = glyphs_.insert(c, glyph);
    }
    return *found;
}

void StatusPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    qDrawShadePanel(&painter, rect(), palette(), true, frameWidth());
    if (text_.isEmpty()) return;
    const QRect area = contentsRect().adjusted(2, 0, -2, 0);
    painter.setClipRect(area);
    int x = area.left();
    for (const QChar c : text_) {
        const QImage& glyph = Glyph(c);
        const QSize size = glyph.deviceIndependentSize().toSize();
        painter.drawImage(QPoint(x, area.top() + (area.height() - size.height()) / 2), glyph);
        x += size.width();
        if (x > area.right()) break;
    }
}

PanelProgress::PanelProgress(StatusPanel& panel, YieldPacing pacing)
    : panel_(panel), yield_(pacing, YieldInput::HoldBack) {}

void PanelProgress::Show(int kind, const QString& text) {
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
