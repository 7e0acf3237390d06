#pragma once

// Captions are laid out in twips for the design's font; a caption that the desktop's font
// draws wider than its control would be cut off, so its font is made just small enough.

class QLabel;

namespace tama::window {

// Shrinks label's font, a pixel at a time down to minimumPixels, until its text fits.
void FitTextToWidth(QLabel& label, int minimumPixels = 9);

}  // namespace tama::window
