#include "window/fit_text.h"

#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

namespace tama::window {

void FitTextToWidth(QLabel& label, int minimumPixels) {
    QFont font = label.font();
    const int room = label.contentsRect().width();
    const int width = QFontMetrics(font).horizontalAdvance(label.text());
    if (width <= room) return;
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    // Advances grow with the size, so the size in proportion fits, save for rounding: each
    // size measured loads the font anew, so the proportion is checked, not searched for.
    int fitting = std::max(minimumPixels, static_cast<int>(static_cast<long long>(pixels) * room /
                                                           std::max(width, 1)));
    fitting = std::min(fitting, pixels);
    font.setPixelSize(fitting);
    while (fitting > minimumPixels && QFontMetrics(font).horizontalAdvance(label.text()) > room)
        font.setPixelSize(--fitting);
    label.setFont(font);
}

}  // namespace tama::window
