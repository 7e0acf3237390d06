/*
 * Puts up a modal box on the first call of GoOn, lets events run during that call and later ones,
 * and takes the box down in End. The user's answer travels through cancelled_: reject sets it
 * while events are processed, and GoOn returns it negated. One object serves one wait, as shown_
 * and cancelled_ are not set back.
 */
#include "editor/window/lock_wait_box.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "window/dialogs.h"
#include "window/twips.h"

namespace tama::editor {

const QString kLockWaitText = QStringLiteral("他のﾌﾟﾛｸﾞﾗﾑの保存を待っています");

LockWaitBox::LockWaitBox(QWidget* parent, std::function<void(const QString&)> showInPanel)
    : QDialog(parent), showInPanel_(std::move(showInPanel)), yield_({.callsPerClockCheck = 1}) {
    setObjectName(QStringLiteral("LockWait"));
    setWindowTitle(window::ProgramTitle());
    setWindowModality(Qt::ApplicationModal);
    auto* label = new QLabel(kLockWaitText, this);
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(window::TwipsToPixels(4500));
    cancel_ = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel_->setObjectName(QStringLiteral("LockWaitCancel"));
    connect(cancel_, &QPushButton::clicked, this, &LockWaitBox::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
}

bool LockWaitBox::GoOn() {
    if (!shown_) {
        shown_ = true;
        showInPanel_(kLockWaitText);
        show();
        cancel_->setFocus();
        // The first call processes events without asking the clock, so the box can appear at once.
        yield_.Process();
    } else if (yield_.DueByClock()) {
        yield_.Process();
    }
    return !cancelled_;
}

void LockWaitBox::End() {
    if (!shown_) return;
    // The window the box covered takes the keys again, also where no window manager hands
    // the activation back.
    const bool wasActive = isActiveWindow();
    // Whether the box was active is read before this, as a hidden window no longer is.
    hide();
    if (wasActive) parentWidget()->activateWindow();
    showInPanel_(QString());
}

// Does not call QDialog::reject, so the box stays up until End hides it.
void LockWaitBox::reject() {
    cancelled_ = true;
    cancel_->setEnabled(false);
}

}  // namespace tama::editor
