/*
 * Runs a menu modally at the mouse cursor's current screen position.
 */
#include "window/menus.h"

#include <QCursor>
#include <QMenu>

namespace tama::window {

void PopupMenu(QMenu& menu) { menu.exec(QCursor::pos()); }

}  // namespace tama::window
