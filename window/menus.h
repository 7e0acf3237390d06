#pragma once

// Menus need little beyond Qt: captions keep their '&' mnemonics as they are. A hidden menu
// is shown as a pop-up at the mouse.

class QMenu;

namespace tama::window {

// Shows menu at the mouse and returns once it is closed.
void PopupMenu(QMenu& menu);

}  // namespace tama::window
