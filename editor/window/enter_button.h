#pragma once

// A push button that Enter presses as Space does. A push button takes Enter by itself only as
// a dialog's default button; the editor's Add button lies in a main window and is no default.

#include <QPushButton>

namespace tama::editor {

class EnterButton final : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tama::editor
