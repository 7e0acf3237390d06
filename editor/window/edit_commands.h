#pragma once

// The entry list's changes as undoable steps. A step makes its change in redo(), so pushing it
// is making the change, and takes it back in undo(), through the entry list's own operations;
// what could refuse the change is checked before the step is made. Because the stack undoes
// steps in the reverse order they were done, a step always meets the list as it left it, so it
// can find its entry by position.

#include <QUndoCommand>
#include <string>
#include <vector>

#include "editor/model/entry_list.h"

namespace tama::editor {

// A step of the editor's history. The window shows the entry it names once the step has been
// redone or undone (-1 for none: the grid is refilled as it is).
class EditCommand : public QUndoCommand {
  public:
    using QUndoCommand::QUndoCommand;
    virtual std::int32_t ShownAfterRedo() const = 0;
    virtual std::int32_t ShownAfterUndo() const = 0;
};

// An add that CheckAdd found to insert at position.
class AddCommand final : public EditCommand {
  public:
    AddCommand(EditorDictionary& dictionary, std::u16string reading, std::u16string word,
               std::int32_t position);
    void undo() override;
    void redo() override;
    std::int32_t ShownAfterRedo() const override { return position_; }
    std::int32_t ShownAfterUndo() const override;

  private:
    EditorDictionary& dictionary_;
    std::u16string reading_;
    std::u16string word_;
    std::int32_t position_;
};

// A delete of the entry at index.
class DeleteCommand final : public EditCommand {
  public:
    DeleteCommand(EditorDictionary& dictionary, std::int32_t index, QUndoCommand* parent = nullptr);
    void undo() override;
    void redo() override;
    std::int32_t ShownAfterRedo() const override;
    std::int32_t ShownAfterUndo() const override { return index_; }

  private:
    EditorDictionary& dictionary_;
    std::int32_t index_;
    std::int16_t slot_;
    DicEntry entry_;
};

// A delete of several entries as one step, made and undone in one pass over the list however
// many there are (a whole tab): each comes out of, and goes back into, the slot that held it.
class DeleteManyCommand final : public EditCommand {
  public:
    DeleteManyCommand(EditorDictionary& dictionary, std::vector<std::int32_t> indexes);
    void undo() override;
    void redo() override;
    std::int32_t ShownAfterRedo() const override;
    std::int32_t ShownAfterUndo() const override { return indexes_.front(); }

  private:
    EditorDictionary& dictionary_;
    std::vector<std::int32_t> indexes_;  // ascending
    std::vector<std::int16_t> slots_;
    std::vector<DicEntry> entries_;
};

// A correction of the word at index. Corrections of the same entry one after another merge
// into one step.
class SetWordCommand final : public EditCommand {
  public:
    SetWordCommand(EditorDictionary& dictionary, std::int32_t index, std::u16string word);
    void undo() override;
    void redo() override;
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override;
    std::int32_t ShownAfterRedo() const override { return index_; }
    std::int32_t ShownAfterUndo() const override { return index_; }

  private:
    EditorDictionary& dictionary_;
    std::int32_t index_;
    std::u16string before_;
    std::u16string after_;
};

// A word moved one place among its reading's words: the entry at index changes places with
// the one at index + step, which CanMoveWord allowed.
class MoveWordCommand final : public EditCommand {
  public:
    MoveWordCommand(EditorDictionary& dictionary, std::int32_t index, int step);
    void undo() override;
    void redo() override;
    std::int32_t ShownAfterRedo() const override { return index_ + step_; }
    std::int32_t ShownAfterUndo() const override { return index_; }

  private:
    EditorDictionary& dictionary_;
    std::int32_t index_;
    int step_;
};

// Pairs added in one go (an import). The import is made on a copy of the list, where it can
// show its progress and be stopped without touching the list; the step then exchanges the
// copy with the list, and exchanges them back to undo. It holds the list that is not current.
class AddManyCommand final : public EditCommand {
  public:
    // imported: the list with the pairs added; lastAdded: the position of the last one.
    AddManyCommand(EditorDictionary& dictionary, const QString& text, EditorDictionary imported,
                   std::int32_t lastAdded);
    void undo() override;
    void redo() override;
    std::int32_t ShownAfterRedo() const override { return lastAdded_; }
    std::int32_t ShownAfterUndo() const override { return -1; }

  private:
    EditorDictionary& dictionary_;
    EditorDictionary other_;
    std::int32_t lastAdded_;
};

}  // namespace tama::editor
