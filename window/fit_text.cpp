#include "window/fit_text.h"

#include <QFontMetrics>
#include <QLabel>

namespace tama::window {

void FitTextToWidth(QLabel& label, int minimumPixels) {
    QFont font = label.font();
    int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    while (pixels > minimumPixels &&
           QFontMetrics(font).horizontalAdvance(label.text()) > label.contentsRect().width()) {
        font.setPixelSize(--pixels);
    }
    label.setFont(font);
}

}  // namespace tama::window
