#include "editor/window/edit_commands.h"

#include <QString>
#include <algorithm>
#include <functional>
#include <stdexcept>

#include "window/text_view.h"

namespace tama::editor {

AddCommand::AddCommand(EditorDictionary& dictionary, ShowEntry show, std::u16string reading,
                       std::u16string word, std::int32_t position)
    : QUndoCommand(
          QStringLiteral("追加 %1/%2").arg(window::ToQString(reading), window::ToQString(word))),
      dictionary_(dictionary),
      show_(std::move(show)),
      reading_(std::move(reading)),
      word_(std::move(word)),
      position_(position) {}

void AddCommand::undo() {
    dictionary_.DeleteEntry(position_);
    show_(position_ < dictionary_.EntryCount() ? position_ : dictionary_.EntryCount() - 1);
}

void AddCommand::redo() {
    // The first redo is the push: the add has been made already.
    if (done_) {
        done_ = false;
        return;
    }
    const AddResult added = dictionary_.AddEntry(reading_, word_);
    if (!added.inserted() || added.position != position_)
        throw std::logic_error("a redone add did not land where it was");
    show_(position_);
}

DeleteCommand::DeleteCommand(EditorDictionary& dictionary, ShowEntry show, std::int32_t index,
                             QUndoCommand* parent)
    : QUndoCommand(parent),
      dictionary_(dictionary),
      show_(std::move(show)),
      index_(index),
      slot_(dictionary.SlotHoldingIndex(index)),
      entry_(dictionary.Entry(index).Copy()) {
    setText(QStringLiteral("削除 %1/%2")
                .arg(window::ToQString(entry_.reading), window::ToQString(entry_.word)));
}

void DeleteCommand::undo() {
    dictionary_.RestoreEntry(index_, slot_, entry_.reading, entry_.word);
    show_(index_);
}

void DeleteCommand::redo() {
    dictionary_.DeleteEntry(index_);
    show_(index_ < dictionary_.EntryCount() ? index_ : dictionary_.EntryCount() - 1);
}

DeleteManyCommand::DeleteManyCommand(EditorDictionary& dictionary, ShowEntry show,
                                     std::vector<std::int32_t> indexes)
    : show_(std::move(show)), dictionary_(dictionary) {
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    if (indexes.empty()) throw std::logic_error("a delete of no entries");
    lowest_ = indexes.back();
    count_ = static_cast<std::int32_t>(indexes.size());
    // Each part shows nothing: the step shows its first entry once.
    for (const std::int32_t index : indexes)
        new DeleteCommand(
            dictionary, [](std::int32_t) {}, index, this);
    setText(QStringLiteral("削除 %1 語").arg(count_));
}

void DeleteManyCommand::undo() {
    QUndoCommand::undo();
    show_(lowest_);
}

void DeleteManyCommand::redo() {
    QUndoCommand::redo();
    show_(lowest_ < dictionary_.EntryCount() ? lowest_ : dictionary_.EntryCount() - 1);
}

SetWordCommand::SetWordCommand(EditorDictionary& dictionary, ShowEntry show, std::int32_t index,
                               std::u16string word)
    : dictionary_(dictionary),
      show_(std::move(show)),
      index_(index),
      before_(dictionary.Entry(index).word),
      after_(std::move(word)) {
    setText(QStringLiteral("修正 %1").arg(window::ToQString(after_)));
}

void SetWordCommand::undo() {
    dictionary_.SetWord(index_, before_);
    show_(index_);
}

void SetWordCommand::redo() {
    dictionary_.SetWord(index_, after_);
    show_(index_);
}

bool SetWordCommand::mergeWith(const QUndoCommand* other) {
    const auto* next = static_cast<const SetWordCommand*>(other);
    if (next->index_ != index_) return false;
    after_ = next->after_;
    setText(QStringLiteral("修正 %1").arg(window::ToQString(after_)));
    return true;
}

AddManyCommand::AddManyCommand(EditorDictionary& dictionary, ShowEntry show, const QString& text,
                               std::vector<DicEntry> pairs, std::vector<std::int32_t> positions)
    : QUndoCommand(text),
      dictionary_(dictionary),
      show_(std::move(show)),
      pairs_(std::move(pairs)),
      positions_(std::move(positions)) {}

void AddManyCommand::undo() {
    for (auto i = positions_.size(); i-- > 0;) dictionary_.DeleteEntry(positions_[i]);
    show_(-1);
}

void AddManyCommand::redo() {
    if (done_) {
        done_ = false;
        return;
    }
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        const AddResult added = dictionary_.AddEntry(pairs_[i].reading, pairs_[i].word);
        if (!added.inserted() || added.position != positions_[i])
            throw std::logic_error("a redone add did not land where it was");
    }
    show_(positions_.empty() ? -1 : positions_.back());
}

}  // namespace tama::editor
