#pragma once

// Captions are laid out in twips for the design's font; a caption that the desktop's font
// draws wider than its control would be cut off, so its font is made just small enough.

class QLabel;

namespace tama::window {

// Makes label's font the largest pixel size, down to minimumPixels, at which its text fits
// its width; a text that fits already keeps its font.
void FitTextToWidth(QLabel& label, int minimumPixels = 9);

}  // namespace tama::window
