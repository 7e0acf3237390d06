#include "window/twips.h"

#include <QWidget>

namespace tama::window {

void MakeFixedWindow(QWidget& window, int clientWidthTwips, int clientHeightTwips,
                     MinimiseButton minimise) {
    // CustomizeWindowHint drops the window manager's default buttons, so only the hints
    // listed here remain; a fixed size also stops window managers from offering maximise.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                            Qt::MSWindowsFixedSizeDialogHint;
    if (minimise == MinimiseButton::Shown) flags |= Qt::WindowMinimizeButtonHint;
    window.setWindowFlags(flags);
    window.setFixedSize(TwipsToPixels(clientWidthTwips), TwipsToPixels(clientHeightTwips));
}

void PlaceControl(QWidget& control, int left, int top, int width, int height) {
    control.setGeometry(TwipsRect(left, top, width, height));
}

}  // namespace tama::window
