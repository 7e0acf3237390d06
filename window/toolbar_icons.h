#pragma once

// The toolbar's images: the desktop theme's own icons where the theme has them, and where it
// lacks one (a bare machine's theme has none of them), a small drawing of the same thing.
// The drawings are made on the spot: Qt's standard icons would first look the theme up once
// more, which costs a start-up as much as the whole toolbar.

#include <QIcon>

namespace tama::window {

enum class ToolbarImage { Open, Save, Delete };

// The theme's icon for image, or the drawing of it.
QIcon ToolbarIcon(ToolbarImage image);

// The drawing alone, at 16 and 32 pixels.
QIcon DrawnToolbarIcon(ToolbarImage image);

}  // namespace tama::window
