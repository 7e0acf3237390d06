#pragma once

// While another program's save holds the folder a file is written to (see LockWait in
// core/file_writer.h). Once the wait begins, panel 1 says so and a modal box offers キャンセル
// (Esc and its close box too); each call of the wait lets events in, so the window goes on
// painting and a stop signal's close is seen. The box shows only if the wait begins.

#include <QDialog>
#include <QString>
#include <functional>

#include "window/yield.h"

class QPushButton;

namespace tama::editor {

// The text of panel 1 and of the box.
extern const QString kLockWaitText;

class LockWaitBox final : public QDialog {
  public:
    LockWaitBox(QWidget* parent, std::function<void(const QString&)> showInPanel);

    // One call of the wait: whether to go on waiting (false once キャンセル was pressed).
    bool GoOn();
    // After the write: hides the box and clears panel 1, if the wait began.
    void End();

    void reject() override;

  private:
    std::function<void(const QString&)> showInPanel_;
    window::Yield yield_;
    QPushButton* cancel_ = nullptr;
    bool shown_ = false;
    bool cancelled_ = false;
};

}  // namespace tama::editor
