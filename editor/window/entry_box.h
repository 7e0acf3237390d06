#pragma once

// A one-line box of the editor window (the reading box, the word box, the in-place word
// editor) that tells its keys and focus changes as the window's handlers take them: Enter and
// Esc are the box's own, reported and kept from the window; the focus is lost only when it goes
// to another control, not while another window or a menu has it for a moment; and the keys of
// the window's undo and redo reach those commands when the box has nothing of its own to undo
// or redo.

#include <QLineEdit>
#include <QPointer>

class QAction;

namespace tama::editor {

class EntryBox final : public QLineEdit {
    Q_OBJECT

  public:
    using QLineEdit::QLineEdit;

    // The window's undo and redo commands, whose keys the box passes on.
    void PassUndoKeysTo(const QAction* undo, const QAction* redo);

  Q_SIGNALS:
    void gotFocus();
    void lostFocus();
    void enterPressed();
    void escapePressed();

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    bool PassesUndoKey(const QKeyEvent* key) const;

    QPointer<const QAction> undo_;
    QPointer<const QAction> redo_;
};

}  // namespace tama::editor
