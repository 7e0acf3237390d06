/*
 * Turns Return and the keypad's Enter into a click and leaves other keys to QPushButton.
 */
#include "editor/window/enter_button.h"

#include <QKeyEvent>

namespace tama::editor {

void EnterButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

}  // namespace tama::editor
