#pragma once

// The entry list's changes as undoable steps. Each step does and undoes its change through the
// entry list's own operations; because the stack undoes steps in the reverse order they were
// done, a step always meets the list as it left it, so it can find its entry by position.

#include <QUndoCommand>
#include <functional>
#include <string>
#include <vector>

#include "editor/model/entry_list.h"

namespace tama::editor {

// Called after a step has been done or undone, with the entry to show (-1 for none).
using ShowEntry = std::function<void(std::int32_t entry)>;

// An add that AddEntry has already made at position.
class AddCommand final : public QUndoCommand {
  public:
    AddCommand(EditorDictionary& dictionary, ShowEntry show, std::u16string reading,
               std::u16string word, std::int32_t position);
    void undo() override;
    void redo() override;

  private:
    EditorDictionary& dictionary_;
    ShowEntry show_;
    std::u16string reading_;
    std::u16string word_;
    std::int32_t position_;
    bool done_ = true;
};

// A delete of the entry at index, made by the step itself.
class DeleteCommand final : public QUndoCommand {
  public:
    DeleteCommand(EditorDictionary& dictionary, ShowEntry show, std::int32_t index,
                  QUndoCommand* parent = nullptr);
    void undo() override;
    void redo() override;

  private:
    EditorDictionary& dictionary_;
    ShowEntry show_;
    std::int32_t index_;
    std::int16_t slot_;
    DicEntry entry_;
};

// Deletes of several entries made as one step: indexes are taken from the highest down, so
// each delete meets the list as it was when the step was made.
class DeleteManyCommand final : public QUndoCommand {
  public:
    DeleteManyCommand(EditorDictionary& dictionary, ShowEntry show,
                      std::vector<std::int32_t> indexes);
    void undo() override;
    void redo() override;

  private:
    ShowEntry show_;
    std::int32_t lowest_;
    std::int32_t count_;
    EditorDictionary& dictionary_;
};

// A correction of the word at index. Corrections of the same entry one after another merge
// into one step.
class SetWordCommand final : public QUndoCommand {
  public:
    SetWordCommand(EditorDictionary& dictionary, ShowEntry show, std::int32_t index,
                   std::u16string word);
    void undo() override;
    void redo() override;
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override;

  private:
    EditorDictionary& dictionary_;
    ShowEntry show_;
    std::int32_t index_;
    std::u16string before_;
    std::u16string after_;
};

// Pairs added in one go (an import): undone at once, newest first.
class AddManyCommand final : public QUndoCommand {
  public:
    AddManyCommand(EditorDictionary& dictionary, ShowEntry show, const QString& text,
                   std::vector<DicEntry> pairs, std::vector<std::int32_t> positions);
    void undo() override;
    void redo() override;

  private:
    EditorDictionary& dictionary_;
    ShowEntry show_;
    std::vector<DicEntry> pairs_;
    std::vector<std::int32_t> positions_;
    bool done_ = true;
};

}  // namespace tama::editor
