#pragma once

// Layout in twips, as the windows are designed: one logical pixel is 15 twips. Qt's high-DPI
// scaling maps logical pixels to the screen, so this is the only conversion the windows need.

#include <QRect>
#include <QSize>

class QWidget;

namespace tama::window {

inline constexpr int kTwipsPerPixel = 15;

// Rounds to the nearest logical pixel.
constexpr int TwipsToPixels(int twips) {
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

constexpr QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                 TwipsToPixels(height));
}

enum class MinimiseButton { None, Shown };

// Makes window a fixed-size top-level window with the given client area: it cannot be
// resized and has no maximise button, only the close button and, if asked for, the minimise
// button. The system chooses its first position.
void MakeFixedWindow(QWidget& window, int clientWidthTwips, int clientHeightTwips,
                     MinimiseButton minimise = MinimiseButton::None);

// Places control inside its parent (the window's client area or a frame), from twips.
void PlaceControl(QWidget& control, int left, int top, int width, int height);

}  // namespace tama::window
