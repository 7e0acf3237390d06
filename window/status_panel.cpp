#include "window/status_panel.h"

#include <QEvent>
#include <QPainter>

namespace tama::window {

StatusPanel::StatusPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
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
    if (event->type() == QEvent::FontChange) glyphs_.clear();
    QFrame::changeEvent(event);
}

const QStaticText& StatusPanel::Glyph(QChar c) {
    auto found = glyphs_.find(c);
    if (found == glyphs_.end()) {
        QStaticText glyph{QString(c)};
        glyph.setTextFormat(Qt::PlainText);
        glyph.prepare(QTransform(), font());
        found = glyphs_.insert(c, glyph);
    }
    return *found;
}

void StatusPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (text_.isEmpty()) return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect().adjusted(2, 0, -2, 0);
    painter.setClipRect(area);
    qreal x = area.left();
    for (const QChar c : text_) {
        const QStaticText& glyph = Glyph(c);
        const qreal y = area.top() + (area.height() - glyph.size().height()) / 2;
        painter.drawStaticText(QPointF(x, y), glyph);
        x += glyph.size().width();
        if (x > area.right()) break;
    }
}

}  // namespace tama::window
