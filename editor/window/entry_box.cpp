#include "editor/window/entry_box.h"

#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>

namespace tama::editor {

void EntryBox::PassUndoKeysTo(const QAction* undo, const QAction* redo) {
    undo_ = undo;
    redo_ = redo;
}

bool EntryBox::PassesUndoKey(const QKeyEvent* key) const {
    const QKeySequence pressed(key->keyCombination());
    if (undo_ != nullptr && undo_->shortcuts().contains(pressed)) return !isUndoAvailable();
    if (redo_ != nullptr && redo_->shortcuts().contains(pressed)) return !isRedoAvailable();
    return false;
}

bool EntryBox::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        PassesUndoKey(static_cast<QKeyEvent*>(event))) {
        // Not taken by the box: the window's shortcut runs.
        event->ignore();
        return true;
    }
    return QLineEdit::event(event);
}

void EntryBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT enterPressed();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT escapePressed();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// The handlers run before the box's own focus handling, as a filter on the box would run them:
// one may move the focus on at once.
void EntryBox::focusInEvent(QFocusEvent* event) {
    Q_EMIT gotFocus();
    QLineEdit::focusInEvent(event);
}

void EntryBox::focusOutEvent(QFocusEvent* event) {
    // Another application's window or a menu takes the focus for a moment, and it comes back
    // to the same box.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        Q_EMIT lostFocus();
    QLineEdit::focusOutEvent(event);
}

}  // namespace tama::editor
