/*
 * Each constructor records what undoing will need while the list still stands as it was before the
 * change, because afterwards the old word, entry or slot can no longer be read from it. From then
 * on redo() and undo() are opposite calls on the same EditorDictionary, which the commands refer
 * to but do not own. The ShownAfter functions are meant to be asked once that call has run, since
 * some of them clamp to the new entry count.
 */
#include "editor/window/edit_commands.h"

#include <QString>
#include <algorithm>
#include <functional>
#include <stdexcept>

#include "window/text_view.h"

namespace tama::editor {

namespace {

// After a delete, the entry that took the deleted one's place, or the last one.
std::int32_t AtOrLast(const EditorDictionary& dictionary, std::int32_t index) {
    // With five entries left, index 5 gives 4 and index 2 stays 2. An emptied list gives 0 - 1 =
    // -1, which the window takes as no entry.
    return index < dictionary.EntryCount() ? index : dictionary.EntryCount() - 1;
}

}  // namespace

AddCommand::AddCommand(EditorDictionary& dictionary, std::u16string reading, std::u16string word,
                       std::int32_t position)
    : EditCommand(
          QStringLiteral("追加 %1/%2").arg(window::ToQString(reading), window::ToQString(word))),
      dictionary_(dictionary),
      reading_(std::move(reading)),
      word_(std::move(word)),
      position_(position) {}

void AddCommand::undo() { dictionary_.DeleteEntry(position_); }

void AddCommand::redo() {
    const AddResult added = dictionary_.AddEntry(reading_, word_);
    // undo() deletes whatever stands at position_, so an add that inserted nothing or landed
    // elsewhere would make it remove another entry.
    if (!added.inserted() || added.position != position_)
        throw std::logic_error("an add did not land where it was checked to");
}

std::int32_t AddCommand::ShownAfterUndo() const { return AtOrLast(dictionary_, position_); }

// The entry is copied because undo() needs its texts after redo() has taken it out of the list.
DeleteCommand::DeleteCommand(EditorDictionary& dictionary, std::int32_t index, QUndoCommand* parent)
    : EditCommand(parent),
      dictionary_(dictionary),
      index_(index),
      slot_(dictionary.SlotHoldingIndex(index)),
      entry_(dictionary.Entry(index).Copy()) {
    setText(QStringLiteral("削除 %1/%2")
                .arg(window::ToQString(entry_.reading), window::ToQString(entry_.word)));
}

// The recorded slot is passed along with the reading, since a loaded reading may begin outside the
// slot domain.
void DeleteCommand::undo() { dictionary_.RestoreEntry(index_, slot_, entry_.reading, entry_.word); }

void DeleteCommand::redo() { dictionary_.DeleteEntry(index_); }

std::int32_t DeleteCommand::ShownAfterRedo() const { return AtOrLast(dictionary_, index_); }

DeleteManyCommand::DeleteManyCommand(EditorDictionary& dictionary,
                                     std::vector<std::int32_t> indexes)
    : dictionary_(dictionary), indexes_(std::move(indexes)) {
    std::sort(indexes_.begin(), indexes_.end());
    // unique drops only neighbouring equals, so the sort must come first: {7, 3, 7} becomes {3,
    // 7}. Slots and entries are then read in this order, and the three vectors share one
    // subscript.
    indexes_.erase(std::unique(indexes_.begin(), indexes_.end()), indexes_.end());
    // Both ShownAfter functions call front(), which needs at least one index.
    if (indexes_.empty()) throw std::logic_error("a delete of no entries");
    slots_ = dictionary.SlotsHoldingIndexes(indexes_);
    entries_.reserve(indexes_.size());
    for (const std::int32_t index : indexes_) entries_.push_back(dictionary.Entry(index).Copy());
    setText(QStringLiteral("削除 %1 語").arg(indexes_.size()));
}

void DeleteManyCommand::undo() {
    std::vector<PlacedEntry> placed;
    placed.reserve(indexes_.size());
    for (std::size_t i = 0; i < indexes_.size(); ++i)
        placed.push_back({indexes_[i], slots_[i], entries_[i].reading, entries_[i].word});
    dictionary_.InsertEntries(placed);
}

void DeleteManyCommand::redo() { dictionary_.DeleteEntries(indexes_); }

std::int32_t DeleteManyCommand::ShownAfterRedo() const {
    // Deleting 3 and 7 of ten entries shows 3, where the old entry 4 now stands; deleting 8 and 9
    // shows 7, the new last one.
    return AtOrLast(dictionary_, indexes_.front());
}

SetWordCommand::SetWordCommand(EditorDictionary& dictionary, std::int32_t index,
                               std::u16string word)
    : dictionary_(dictionary),
      index_(index),
      before_(dictionary.Entry(index).word),
      after_(std::move(word)) {
    setText(QStringLiteral("修正 %1").arg(window::ToQString(after_)));
}

void SetWordCommand::undo() { dictionary_.SetWord(index_, before_); }

void SetWordCommand::redo() { dictionary_.SetWord(index_, after_); }

// The stack offers only a command with the same id(), which makes the cast valid. before_ is kept,
// so A to B followed by B to C becomes A to C, and one undo returns to A.
bool SetWordCommand::mergeWith(const QUndoCommand* other) {
    const auto* next = static_cast<const SetWordCommand*>(other);
    if (next->index_ != index_) return false;
    after_ = next->after_;
    setText(QStringLiteral("修正 %1").arg(window::ToQString(after_)));
    return true;
}

MoveWordCommand::MoveWordCommand(EditorDictionary& dictionary, std::int32_t index, int step)
    : dictionary_(dictionary), index_(index), step_(step) {
    if (!dictionary.CanMoveWord(index, step))
        throw std::logic_error("a move outside the word's reading");
    const EntryView entry = dictionary.Entry(index);
    setText((step < 0 ? QStringLiteral("上へ移動 %1/%2") : QStringLiteral("下へ移動 %1/%2"))
                .arg(window::ToQString(entry.reading), window::ToQString(entry.word)));
}

// The word now stands at index_ + step_, so the way back starts there: 4 moved by 1 is at 5, and 5
// moved by -1 is at 4 again.
void MoveWordCommand::undo() { dictionary_.MoveWord(index_ + step_, -step_); }

void MoveWordCommand::redo() { dictionary_.MoveWord(index_, step_); }

AddManyCommand::AddManyCommand(EditorDictionary& dictionary, const QString& text,
                               EditorDictionary imported, std::int32_t lastAdded)
    : EditCommand(text),
      dictionary_(dictionary),
      other_(std::move(imported)),
      lastAdded_(lastAdded) {}

void AddManyCommand::undo() { dictionary_.SwapEntries(other_); }

// An exchange is its own inverse, so both directions make the same call; they must alternate, as
// the stack has them do.
void AddManyCommand::redo() { dictionary_.SwapEntries(other_); }

}  // namespace tama::editor
