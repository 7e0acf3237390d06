#pragma once

// The editor's dictionary in memory: the ordered entry list, the slot table that cuts it into
// runs by initial slot, the fixed tab-group table, the saved flag and the current file.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dictionary_reader.h"
#include "core/legacy_text.h"

namespace tama::editor {

// The list's and a slot's capacities are the core's, which the reader and tamadic share.
using tama::kMaxEntries;
using tama::kMaxSlotEntries;
inline constexpr int kSlotTableSize = 87;
inline constexpr std::int16_t kEndSentinel = 85;  // count -1, first = the entry count
inline constexpr int kTabCount = 12;
inline constexpr int kTabGroupRows = 14;

struct DicEntry {
    std::u16string reading;
    std::u16string word;

    bool operator==(const DicEntry&) const = default;
};

// An entry as the list holds it: views of its texts, valid until the list next changes.
struct EntryView {
    std::u16string_view reading;
    std::u16string_view word;

    DicEntry Copy() const { return {std::u16string(reading), std::u16string(word)}; }

    bool operator==(const EntryView&) const = default;
    bool operator==(const DicEntry& entry) const {
        return reading == entry.reading && word == entry.word;
    }
};

// An entry to go into the list, and where: its index in the list once it is in, and the slot
// that takes it. Its texts are views, read only while it goes in.
struct PlacedEntry {
    std::int32_t index = 0;
    std::int16_t slot = 0;
    std::u16string_view reading;
    std::u16string_view word;
};

// The entries in list order. Texts live in one buffer (a reading once for all the words of
// its record), so a full list takes a few megabytes and loads without an allocation per entry.
// An add or a delete at the front of a full list moves only the order vector, four bytes an
// entry, so both stay well under a millisecond.
class EntryList {
  public:
    // A text in the buffer.
    struct TextRef {
        std::uint32_t at = 0;
        std::uint32_t length = 0;
    };

    std::int32_t size() const { return static_cast<std::int32_t>(order_.size()); }
    bool empty() const { return order_.empty(); }
    EntryView operator[](std::int32_t index) const {
        const Stored& e = Place(index);
        return {View(e.reading), View(e.word)};
    }

    // Room for entries and for text code units, taken once.
    void reserve(std::size_t entries, std::size_t textUnits = 0);

    TextRef AddText(std::u16string_view text);
    // Decodes code-page-932 bytes straight into the buffer.
    TextRef AddLegacyText(std::span<const std::uint8_t> bytes);

    void push_back(const DicEntry& entry) { Insert(size(), entry.reading, entry.word); }
    void PushBack(TextRef reading, TextRef word);
    void Insert(std::int32_t index, std::u16string_view reading, std::u16string_view word);
    void Erase(std::int32_t index);
    // Many entries in one pass over the order, however many there are: each placed entry lands
    // at its index in the list that results (indexes ascending, distinct, inside it).
    void InsertMany(std::span<const PlacedEntry> entries);
    // Removes the entries at indexes (ascending, distinct) in one pass.
    void EraseMany(std::span<const std::int32_t> indexes);
    void SetWord(std::int32_t index, std::u16string_view word);
    // Exchanges the entries at a and b: only their places in the order move.
    void Swap(std::int32_t a, std::int32_t b);

  private:
    struct Stored {
        TextRef reading;
        TextRef word;
    };

    const Stored& Place(std::int32_t index) const {
        return pool_[static_cast<std::size_t>(order_[static_cast<std::size_t>(index)])];
    }
    std::u16string_view View(TextRef ref) const {
        return std::u16string_view(text_).substr(ref.at, ref.length);
    }

    // Edits append their texts; what they replace stays unused until the list is loaded anew,
    // a few bytes an edit.
    std::u16string text_;
    std::vector<Stored> pool_;         // never reordered; erased places are reused
    std::vector<std::int32_t> order_;  // list position -> place in pool_
    std::vector<std::int32_t> freePlaces_;
};

// A run of the list: entries first to first + count - 1.
struct EntryRange {
    std::int32_t first = 0;
    std::int32_t count = 0;
};

struct SlotInfo {
    std::int32_t first = 0;  // index of the slot's first entry
    std::int16_t count = 0;  // 0 = empty; -1 only in the end sentinel

    bool operator==(const SlotInfo&) const = default;
};

using SlotTable = std::array<SlotInfo, kSlotTableSize>;

struct TabGroup {
    std::int16_t start = 0;  // first slot the tab shows
    std::int16_t slots = 0;  // consecutive slots the tab shows
};

using TabGroupTable = std::array<TabGroup, kTabGroupRows>;

// Rows 0 to 11 are tabs 1 to 12; row 12 (start 85) closes the table for TabOfSlot.
const TabGroupTable& TabGroups();

// The caption of tab 1 to 12: "記号", "あ", "か", ... "ヴ".
std::u16string_view TabCaption(int tab);

// The initial slot of a non-empty reading: 0 to 84 inside the slot domain, above 84 outside.
std::int16_t SlotOfReading(std::u16string_view reading);

// Whether a reading may go to AddEntry: not empty, and its initial has a slot.
bool InSlotDomain(std::u16string_view reading);

struct AddResult {
    enum class Outcome { Inserted, AlreadyPresent, ListFull, SlotFull };
    Outcome outcome = Outcome::Inserted;
    std::int32_t position = 0;  // the new entry, or the existing one; 0 when refused

    bool inserted() const { return outcome == Outcome::Inserted; }
    bool refused() const { return outcome == Outcome::ListFull || outcome == Outcome::SlotFull; }
};

class EditorDictionary {
  public:
    EditorDictionary();

    // A list that a loader has filled: entries with their slot table (the end sentinel
    // included), which must tile the list. The saved flag is true.
    EditorDictionary(EntryList entries, const SlotTable& slots);

    const EntryList& Entries() const { return entries_; }
    std::int32_t EntryCount() const { return entries_.size(); }
    const SlotTable& Slots() const { return slots_; }
    EntryView Entry(std::int32_t index) const { return entries_[index]; }

    bool Saved() const { return saved_; }
    void SetSaved(bool saved) { saved_ = saved; }

    // A number that changes whenever the list does (AddEntry inserting, DeleteEntry,
    // RestoreEntry, DeleteEntries and InsertEntries of some entries, SetWord, MoveWord,
    // SwapEntries), drawn from one counter for all
    // dictionaries, so that no two lists made or changed in one process share it unless one is
    // a copy of the other. What is kept about a list (a search's folded texts) stays good while
    // its generation is the same.
    std::uint64_t Generation() const { return generation_; }

    const std::filesystem::path& CurrentPath() const { return currentPath_; }
    const std::u16string& CurrentTitle() const { return currentTitle_; }
    void SetCurrentFile(std::filesystem::path path, std::u16string title) {
        currentPath_ = std::move(path);
        currentTitle_ = std::move(title);
    }

    // Inserts (reading, word) in front of the slot's first entry whose reading is not less than
    // reading, unless the same pair stands in that reading's run there. reading must be in the
    // slot domain and word not empty. A full list or slot refuses and changes nothing.
    AddResult AddEntry(std::u16string_view reading, std::u16string_view word);
    // What AddEntry would do with the pair, changing nothing: the outcome and the position it
    // would give. A caller that must refuse before it commits to the add asks this first.
    AddResult CheckAdd(std::u16string_view reading, std::u16string_view word) const;

    // Removes the entry at index. A loaded entry that the header filed under another slot than
    // its reading's comes out of the slot whose range holds the index.
    void DeleteEntry(std::int32_t index);

    // Puts an entry back where DeleteEntry took it from, at index in slot, so an undone delete
    // leaves the list exactly as it was, whatever order a loaded slot has.
    void RestoreEntry(std::int32_t index, std::int16_t slot, std::u16string_view reading,
                      std::u16string_view word);

    // The slot whose range holds the entry at index.
    std::int16_t SlotHoldingIndex(std::int32_t index) const;

    // Many entries in or out at once, in one pass over the list whatever their number (a whole
    // tab, an import), each as its one-entry operation would: DeleteEntries takes the entries at
    // indexes (ascending, distinct) out of the slots holding them; InsertEntries puts entries in
    // at their indexes in the list that results (ascending, distinct), each in its slot, so the
    // two undo each other. InsertEntries refuses, changing nothing, entries that would break the
    // slot table or pass the list's or a slot's capacity.
    void DeleteEntries(std::span<const std::int32_t> indexes);
    void InsertEntries(std::span<const PlacedEntry> entries);
    // The slot holding each of the entries at indexes (ascending), found in one walk.
    std::vector<std::int16_t> SlotsHoldingIndexes(std::span<const std::int32_t> indexes) const;

    // Replaces the word; the entry keeps its place even when the word now equals another's.
    void SetWord(std::int32_t index, std::u16string_view word);

    // The words of a reading are the input method's candidates in list order. Whether the
    // entry at index may change places with its neighbour index + step (step -1 or 1): both
    // lie in the list, hold the same reading and stand in the same slot.
    bool CanMoveWord(std::int32_t index, int step) const;
    // Exchanges the entry at index with its neighbour index + step, which CanMoveWord must
    // allow; the slot table stays as it is. Moving the word back is the same call from
    // index + step with -step.
    void MoveWord(std::int32_t index, int step);

    // Exchanges the entries and the slot tables with other's, so that a change made on a copy
    // (a long import that may be stopped) goes in at once and comes out again the same way.
    // The current file stays; as after any change, the saved flag is false and the generation
    // new.
    void SwapEntries(EditorDictionary& other) noexcept;

    static std::int16_t TabOfSlot(std::int16_t slot);

    // The tab's entries, in list order: its slots' entries stand together in the list.
    EntryRange EntriesOfTab(int tab) const;
    // Index of the tab's first shown entry: the first of the first occupied slot at or after
    // its start slot (the end sentinel's at the latest).
    std::int32_t FirstShownIndex(int tab) const;
    std::int32_t EntryIndexOfRow(int tab, std::int32_t row) const {
        return FirstShownIndex(tab) + row - 1;
    }
    std::int32_t RowOfEntry(int tab, std::int32_t index) const {
        return index - FirstShownIndex(tab) + 1;
    }

  private:
    bool Occupied(std::size_t slot) const { return slots_[slot].count != 0; }
    // Sets every slot's first from the counts, so the occupied slots tile the list again after
    // a change of many entries; an empty slot gets the first of the next occupied one.
    void TileSlots();

    EntryList entries_;
    SlotTable slots_{};
    std::uint64_t generation_;
    bool saved_ = true;
    std::filesystem::path currentPath_;
    std::u16string currentTitle_;
};

}  // namespace tama::editor
