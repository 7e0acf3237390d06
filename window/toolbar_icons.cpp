/*
 * Supplies the toolbar's icons, from the desktop's icon theme where it has them and painted in
 * code where it does not. ToolbarIcon asks the theme first and falls back on DrawnToolbarIcon,
 * which has the same picture painted once for each of two sizes on a shared 16-unit grid. The
 * results are QPixmaps, so the application object must exist before either is called.
 */
#include "window/toolbar_icons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tama::window {

namespace {

// The names are those of the freedesktop icon naming standard, which desktop themes follow.
const char* ThemeName(ToolbarImage image) {
    switch (image) {
        case ToolbarImage::Open:
            return "document-open";
        case ToolbarImage::Save:
            return "document-save";
        case ToolbarImage::Delete:
            return "edit-delete";
    }
    return "";
}

// Draws image on a 16-unit square.
void Draw(QPainter& painter, ToolbarImage image) {
    const QColor outline(0x55, 0x55, 0x55);
    painter.setPen(QPen(outline, 1));
    switch (image) {
        case ToolbarImage::Open: {
            // An open folder: its back with the tab, and the front leaf tilted open.
            QPainterPath back;
            // At 16 pixels a one-unit line centred on 1.5 covers 1 to 2, exactly one pixel, so the
            // straight edges stay sharp despite antialiasing.
            back.moveTo(1.5, 13.5);
            back.lineTo(1.5, 3.5);
            back.lineTo(6, 3.5);
            back.lineTo(7.5, 5);
            back.lineTo(13.5, 5);
            back.lineTo(13.5, 13.5);
            back.closeSubpath();
            painter.setBrush(QColor(0xD8, 0xA8, 0x38));
            painter.drawPath(back);
            QPainterPath front;
            front.moveTo(1.5, 13.5);
            front.lineTo(4, 7.5);
            front.lineTo(15, 7.5);
            front.lineTo(13.5, 13.5);
            front.closeSubpath();
            painter.setBrush(QColor(0xF4, 0xCE, 0x62));
            painter.drawPath(front);
            break;
        }
        case ToolbarImage::Save:
            // A diskette: the body, its metal shutter above and the label below.
            painter.setBrush(QColor(0x3A, 0x6E, 0xB8));
            painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
            painter.setBrush(QColor(0xDD, 0xDD, 0xDD));
            painter.drawRect(QRectF(4.5, 1.5, 7, 4.5));
            painter.setBrush(QColor(0x3A, 0x6E, 0xB8));
            // The slot in the shutter has no outline, so the pen is switched off for it and set
            // again for the label.
            painter.setPen(Qt::NoPen);
            painter.drawRect(QRectF(9, 2.5, 1.5, 2.5));
            painter.setPen(QPen(outline, 1));
            painter.setBrush(Qt::white);
            painter.drawRect(QRectF(3.5, 8.5, 9, 5));
            break;
        case ToolbarImage::Delete:
            // A cross.
            painter.setPen(QPen(QColor(0xC8, 0x28, 0x28), 2.6, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
            painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
            break;
    }
}

QPixmap Drawn(ToolbarImage image, int size) {
    QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    // Dividing by 16.0 maps the grid onto the canvas: at size 32 the factor is 2, and a one-unit
    // outline becomes two pixels wide.
    painter.scale(size / 16.0, size / 16.0);
    Draw(painter, image);
    // Painting must be finished before the canvas is converted.
    painter.end();
    return QPixmap::fromImage(canvas);
}

}  // namespace

QIcon DrawnToolbarIcon(ToolbarImage image) {
    QIcon icon;
    icon.addPixmap(Drawn(image, 16));
    icon.addPixmap(Drawn(image, 32));
    return icon;
}

QIcon ToolbarIcon(ToolbarImage image) {
    QIcon themed = QIcon::fromTheme(QLatin1String(ThemeName(image)));
    return themed.isNull() ? DrawnToolbarIcon(image) : themed;
}

}  // namespace tama::window
