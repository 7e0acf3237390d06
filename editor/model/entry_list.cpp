/*
 * Keeps the editor's entries in list order and, beside them, a table that says which stretch of
 * the list belongs to each slot. EntryList holds three layers: order_ maps a list index to a place
 * in pool_, and a place holds offsets into the one growing string text_, so inserting, erasing or
 * swapping moves small numbers and no text. EditorDictionary checks a change first, then alters
 * the list, then brings the slots' counts and starts back in step. Each change also takes a new
 * generation number and clears saved_. The tab functions read the same slot table to find a tab's
 * entries.
 */
#include "editor/model/entry_list.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

namespace tama::editor {

namespace {

// The counter is shared by the whole process and atomic, so no two calls get the same number, even
// from different threads. The first number given is 1.
std::uint64_t NextGeneration() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

}  // namespace

void EntryList::reserve(std::size_t entries, std::size_t textUnits) {
    pool_.reserve(entries);
    order_.reserve(entries);
    text_.reserve(textUnits);
}

// A TextRef holds an offset and a length rather than a pointer, so it stays good when text_ grows
// and moves. The offset must be read before the append.
EntryList::TextRef EntryList::AddText(std::u16string_view text) {
    const TextRef ref{static_cast<std::uint32_t>(text_.size()),
                      static_cast<std::uint32_t>(text.size())};
    text_.append(text);
    return ref;
}

// How many units the bytes decode to is known only afterwards, so the length is taken from how far
// text_ grew.
EntryList::TextRef EntryList::AddLegacyText(std::span<const std::uint8_t> bytes) {
    const auto at = static_cast<std::uint32_t>(text_.size());
    AppendFromLegacyBytes(bytes, text_);
    return TextRef{at, static_cast<std::uint32_t>(text_.size() - at)};
}

// The place is read from pool_.size() before the push, when it equals the index the new element is
// about to get. Several entries may be given the same reading ref, so stored text must not be
// altered in place.
void EntryList::PushBack(TextRef reading, TextRef word) {
    order_.push_back(static_cast<std::int32_t>(pool_.size()));
    pool_.push_back(Stored{reading, word});
}

// index is the position the entry will have, and the list's size appends. A place freed by an
// erase is used again before pool_ grows: after the entry at place 5 is erased, the next Insert
// writes to place 5, wherever in the list it goes.
void EntryList::Insert(std::int32_t index, std::u16string_view reading, std::u16string_view word) {
    const Stored stored{AddText(reading), AddText(word)};
    std::int32_t place;
    if (!freePlaces_.empty()) {
        place = freePlaces_.back();
        freePlaces_.pop_back();
        pool_[static_cast<std::size_t>(place)] = stored;
    } else {
        place = static_cast<std::int32_t>(pool_.size());
        pool_.push_back(stored);
    }
    order_.insert(order_.begin() + index, place);
}

void EntryList::Erase(std::int32_t index) {
    // The place has to be noted before order_ loses it. The entry's text stays in text_, where
    // other entries may share the reading.
    freePlaces_.push_back(order_[static_cast<std::size_t>(index)]);
    order_.erase(order_.begin() + index);
}

// Merges the new entries into the list in one pass. Each index is a position in the finished list,
// so they must ascend: with A, B, C in the list and x at 1 and y at 3, the loop copies A, adds x,
// copies B, adds y, and the tail copy adds C.
void EntryList::InsertMany(std::span<const PlacedEntry> entries) {
    if (entries.empty()) return;
    const std::size_t total = order_.size() + entries.size();
    // The new order first: the only step that can fail leaves the list as it was.
    std::vector<std::int32_t> order;
    // This vector takes the place of order_ at the end, so it is given at least the old capacity;
    // otherwise the room reserved up front would be lost with the swap.
    order.reserve(std::max(total, order_.capacity()));
    pool_.reserve(pool_.size() + entries.size());
    std::size_t units = 0;
    for (const PlacedEntry& entry : entries) units += entry.reading.size() + entry.word.size();
    text_.reserve(text_.size() + units);
    auto from = order_.begin();
    std::u16string_view lastReading;
    TextRef lastReadingRef;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const PlacedEntry& entry = entries[k];
        // An import's words come in the list's order, not the order their texts stand in.
        constexpr std::size_t kAhead = 8;
        if (k + kAhead < entries.size()) __builtin_prefetch(entries[k + kAhead].word.data());
        const auto index = static_cast<std::size_t>(entry.index);
        if (entry.index < 0 || index < order.size() || index >= total)
            throw std::invalid_argument("placed entries out of order");
        // The number of old entries that still go in front of this one: the gap between its final
        // position and what has been placed so far.
        const auto kept = static_cast<std::ptrdiff_t>(index - order.size());
        order.insert(order.end(), from, from + kept);
        from += kept;
        // The words of one reading share its text, as a loaded record's do.
        if (lastReading.data() == nullptr || entry.reading != lastReading) {
            // The null test makes the first entry store its reading even when that is empty, since
            // an empty reading would compare equal to the unset lastReading.
            lastReadingRef = AddText(entry.reading);
            lastReading = entry.reading;
        }
        const Stored stored{lastReadingRef, AddText(entry.word)};
        if (!freePlaces_.empty()) {
            order.push_back(freePlaces_.back());
            freePlaces_.pop_back();
            pool_[static_cast<std::size_t>(order.back())] = stored;
        } else {
            order.push_back(static_cast<std::int32_t>(pool_.size()));
            pool_.push_back(stored);
        }
    }
    order.insert(order.end(), from, order_.end());
    order_.swap(order);
}

// Closes the gaps in one pass: with a, b, c, d, e and indexes 1 and 3, c moves to 1, e to 2, and
// the size becomes 3. The indexes must ascend without repeats, because next waits for an exact
// match and a repeated one would keep all later ones from being erased.
void EntryList::EraseMany(std::span<const std::int32_t> indexes) {
    // Reserving first means the loop cannot run out of memory with order_ half moved.
    freePlaces_.reserve(freePlaces_.size() + indexes.size());
    std::size_t to = static_cast<std::size_t>(indexes.empty() ? 0 : indexes.front());
    std::size_t next = 0;
    for (std::size_t from = to; from < order_.size(); ++from) {
        if (next < indexes.size() && static_cast<std::size_t>(indexes[next]) == from) {
            freePlaces_.push_back(order_[from]);
            ++next;
        } else {
            order_[to++] = order_[from];
        }
    }
    order_.resize(to);
}

// The new word is appended and only this entry's ref is changed; the old word's units stay in
// text_ unused.
void EntryList::SetWord(std::int32_t index, std::u16string_view word) {
    const TextRef ref = AddText(word);
    pool_[static_cast<std::size_t>(order_[static_cast<std::size_t>(index)])].word = ref;
}

void EntryList::Swap(std::int32_t a, std::int32_t b) {
    std::swap(order_[static_cast<std::size_t>(a)], order_[static_cast<std::size_t>(b)]);
}

const TabGroupTable& TabGroups() {
    // Each row is a first slot and a number of slots, at row tab - 1. A row starts where the one
    // before ends, as 11 + 10 = 21, up to the row at 85 that closes the last tab.
    static const TabGroupTable table = {{
        {0, 1},
        {1, 10},
        {11, 10},
        {21, 10},
        {31, 11},
        {42, 5},
        {47, 15},
        {62, 5},
        {67, 6},
        {73, 5},
        {78, 6},
        {84, 1},
        {85, 0},
        {0, 0},
    }};
    return table;
}

std::u16string_view TabCaption(int tab) {
    static constexpr std::array<std::u16string_view, kTabCount> captions = {
        u"記号", u"あ", u"か", u"さ", u"た", u"な", u"は", u"ま", u"や", u"ら", u"わ", u"ヴ"};
    // Tabs count from 1. Tab 0 turns into a huge index, which at() refuses with std::out_of_range.
    return captions.at(static_cast<std::size_t>(tab - 1));
}

std::int16_t SlotOfReading(std::u16string_view reading) { return InitialSlot(reading); }

bool InSlotDomain(std::u16string_view reading) {
    return !reading.empty() && HasSlot(SlotOfReading(reading));
}

EditorDictionary::EditorDictionary() : generation_(NextGeneration()) {
    // The list's capacity is fixed; taking it once keeps adds from reallocating.
    entries_.reserve(static_cast<std::size_t>(kMaxEntries));
    // The sentinel's first equals the entry count, so an entry for a slot with no occupied slot
    // after it goes to the end of the list.
    slots_[kEndSentinel] = SlotInfo{0, -1};
}

EditorDictionary::EditorDictionary(EntryList entries, const SlotTable& slots)
    : entries_(std::move(entries)), slots_(slots), generation_(NextGeneration()) {
    // The size is read from entries_, since the parameter has already been moved from. The slots
    // given must already match the entries; only the sentinel and row 86 are set here.
    if (entries_.size() > kMaxEntries) throw std::invalid_argument("too many entries");
    slots_[kEndSentinel] = SlotInfo{entries_.size(), -1};
    slots_[86] = SlotInfo{};
}

// An empty slot's first may be out of date, so it is looked at only when the slot is occupied.
std::int16_t EditorDictionary::SlotHoldingIndex(std::int32_t index) const {
    for (std::size_t s = 0; s < static_cast<std::size_t>(kSlotCount); ++s) {
        if (Occupied(s) && index >= slots_[s].first && index < slots_[s].first + slots_[s].count)
            return static_cast<std::int16_t>(s);
    }
    throw std::out_of_range("no slot holds the entry");
}

// Finds all slots in one walk. As s never goes back, the indexes must ascend: with slot 1 holding
// entries 0 to 2 and slot 4 holding 3 and 4, indexes 2 and 3 give slots 1 and 4.
std::vector<std::int16_t> EditorDictionary::SlotsHoldingIndexes(
    std::span<const std::int32_t> indexes) const {
    std::vector<std::int16_t> slots;
    slots.reserve(indexes.size());
    std::size_t s = 0;
    for (const std::int32_t index : indexes) {
        while (s < static_cast<std::size_t>(kSlotCount) &&
               !(Occupied(s) && index < slots_[s].first + slots_[s].count))
            ++s;
        if (s == static_cast<std::size_t>(kSlotCount) || index < slots_[s].first)
            throw std::out_of_range("no slot holds the entry");
        slots.push_back(static_cast<std::int16_t>(s));
    }
    return slots;
}

// Works out every start from the counts, going backwards from the end of the list, so the entries
// and counts must be updated first. With 5 entries and counts 2, 0, 3 in slots 0 to 2, the starts
// become 0, 2, 2: an empty slot gets the start of the next occupied one.
void EditorDictionary::TileSlots() {
    std::int32_t next = EntryCount();
    for (std::size_t s = kEndSentinel; s-- > 0;) {
        if (Occupied(s)) next -= slots_[s].count;
        slots_[s].first = next;
    }
    slots_[kEndSentinel].first = EntryCount();
}

void EditorDictionary::DeleteEntries(std::span<const std::int32_t> indexes) {
    if (indexes.empty()) return;
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        if (indexes[i] < 0 || indexes[i] >= EntryCount() || (i > 0 && indexes[i] <= indexes[i - 1]))
            throw std::invalid_argument("DeleteEntries needs ascending indexes in the list");
    }
    // The slots are looked up while the indexes still fit the old list, and a failed lookup throws
    // before anything is erased.
    const std::vector<std::int16_t> slots = SlotsHoldingIndexes(indexes);
    entries_.EraseMany(indexes);
    for (const std::int16_t s : slots) --slots_[static_cast<std::size_t>(s)].count;
    TileSlots();
    generation_ = NextGeneration();
    saved_ = false;
}

void EditorDictionary::InsertEntries(std::span<const PlacedEntry> entries) {
    if (entries.empty()) return;
    if (static_cast<std::size_t>(EntryCount()) + entries.size() >
        static_cast<std::size_t>(kMaxEntries))
        throw std::invalid_argument("InsertEntries past the list's capacity");
    // The slot table as it will be, checked before anything changes: each entry must land
    // inside its own slot's range.
    SlotTable after = slots_;
    for (const PlacedEntry& entry : entries) {
        if (!HasSlot(entry.slot))
            throw std::invalid_argument("InsertEntries needs each entry's slot");
        SlotInfo& slot = after[static_cast<std::size_t>(entry.slot)];
        if (slot.count >= kMaxSlotEntries)
            throw std::invalid_argument("InsertEntries past a slot's capacity");
        ++slot.count;
    }
    // Starts as they will be once all entries are in. If slot 0 grows from 2 entries to 3, it
    // covers positions 0 to 2 and slot 1 starts at 3, so a new entry of slot 0 may stand at 0, 1
    // or 2.
    std::int32_t next = 0;
    for (std::size_t s = 0; s < static_cast<std::size_t>(kEndSentinel); ++s) {
        after[s].first = next;
        next += after[s].count;
    }
    std::int32_t previous = -1;
    for (const PlacedEntry& entry : entries) {
        const SlotInfo& slot = after[static_cast<std::size_t>(entry.slot)];
        if (entry.index <= previous || entry.index < slot.first ||
            entry.index >= slot.first + slot.count)
            throw std::invalid_argument("InsertEntries outside the entries' slots");
        previous = entry.index;
    }
    entries_.InsertMany(entries);
    // Only the counts are taken over; TileSlots then sets the starts, and the sentinel's from the
    // new entry count.
    for (std::size_t s = 0; s < static_cast<std::size_t>(kEndSentinel); ++s)
        slots_[s].count = after[s].count;
    TileSlots();
    generation_ = NextGeneration();
    saved_ = false;
}

// Decides what AddEntry would do without changing anything. The position found is the first in the
// slot whose reading is not lower, so a new word goes ahead of the words already under its
// reading.
AddResult EditorDictionary::CheckAdd(std::u16string_view reading, std::u16string_view word) const {
    if (!InSlotDomain(reading) || word.empty())
        throw std::invalid_argument("AddEntry needs a reading with a slot and a word");
    const auto s = static_cast<std::size_t>(SlotOfReading(reading));

    // The start of the slot, or where it would begin: the next occupied slot's first.
    std::int32_t p;
    if (Occupied(s)) {
        p = slots_[s].first;
    } else {
        std::size_t t = s + 1;
        while (!Occupied(t)) ++t;  // the end sentinel stops the walk
        p = slots_[t].first;
    }
    // For an empty slot the end equals p, so the search below compares nothing from the
    // neighbouring slot.
    const std::int32_t slotEnd = p + (Occupied(s) ? slots_[s].count : 0);
    while (p < slotEnd && CompareCodeUnits(entries_[p].reading, reading) < 0) ++p;

    // The bound is the list's end, not the slot's, so a run of equal readings that continues into
    // the next slot is searched too.
    for (std::int32_t i = p; i < EntryCount() && entries_[i].reading == reading; ++i) {
        if (entries_[i].word == word) return AddResult{AddResult::Outcome::AlreadyPresent, i};
    }
    // Tested after the search, so a word already there is reported as such even when the list is
    // full.
    if (EntryCount() >= kMaxEntries) return AddResult{AddResult::Outcome::ListFull, 0};
    if (slots_[s].count >= kMaxSlotEntries) return AddResult{AddResult::Outcome::SlotFull, 0};
    return AddResult{AddResult::Outcome::Inserted, p};
}

AddResult EditorDictionary::AddEntry(std::u16string_view reading, std::u16string_view word) {
    // Refused before anything changes, so a full list or slot keeps its state exactly.
    const AddResult result = CheckAdd(reading, word);
    if (!result.inserted()) return result;

    const auto s = static_cast<std::size_t>(SlotOfReading(reading));
    const std::int32_t p = result.position;
    // An empty slot's old start cannot be relied on. If slot 3 is empty and slot 5 starts at 10,
    // the entry goes in at 10, slot 3 starts there, and the loop below moves slot 5 to 11.
    if (!Occupied(s)) slots_[s].first = p;
    entries_.Insert(p, reading, word);
    ++slots_[s].count;
    for (std::size_t t = s + 1; t <= static_cast<std::size_t>(kEndSentinel); ++t) ++slots_[t].first;
    generation_ = NextGeneration();
    saved_ = false;
    return result;
}

void EditorDictionary::DeleteEntry(std::int32_t index) {
    const auto s = static_cast<std::size_t>(SlotHoldingIndex(index));
    entries_.Erase(index);
    --slots_[s].count;
    for (std::size_t t = s + 1; t <= static_cast<std::size_t>(kEndSentinel); ++t) {
        // Empty slots are skipped, as their start is set anew when they next get an entry. The
        // sentinel counts as occupied and so keeps following the entry count.
        if (Occupied(t)) --slots_[t].first;
    }
    generation_ = NextGeneration();
    saved_ = false;
}

// Given the index and slot an entry had before DeleteEntry, this puts the order and the slot
// ranges back. The slot is passed in because a loaded file may have filed the entry under another
// slot than its reading's. The index must lie within that slot's range or at its end.
void EditorDictionary::RestoreEntry(std::int32_t index, std::int16_t slot,
                                    std::u16string_view reading, std::u16string_view word) {
    const auto s = static_cast<std::size_t>(slot);
    // HasSlot comes first because the last test uses the slot to index slots_.
    if (!HasSlot(slot) || index < 0 || index > EntryCount() || EntryCount() >= kMaxEntries ||
        slots_[s].count >= kMaxSlotEntries)
        throw std::invalid_argument("RestoreEntry outside the list");
    if (!Occupied(s)) slots_[s].first = index;
    entries_.Insert(index, reading, word);
    ++slots_[s].count;
    for (std::size_t t = s + 1; t <= static_cast<std::size_t>(kEndSentinel); ++t) ++slots_[t].first;
    generation_ = NextGeneration();
    saved_ = false;
}

// The entry keeps its position, reading and slot, so the slot table needs no change. The index
// must be in the list.
void EditorDictionary::SetWord(std::int32_t index, std::u16string_view word) {
    entries_.SetWord(index, word);
    generation_ = NextGeneration();
    saved_ = false;
}

bool EditorDictionary::CanMoveWord(std::int32_t index, int step) const {
    if (step != -1 && step != 1) return false;
    const std::int32_t other = index + step;
    if (index < 0 || index >= EntryCount() || other < 0 || other >= EntryCount()) return false;
    // A loaded header may file the runs of one reading under two slots: each keeps its count.
    return entries_[index].reading == entries_[other].reading &&
           SlotHoldingIndex(index) == SlotHoldingIndex(other);
}

void EditorDictionary::MoveWord(std::int32_t index, int step) {
    if (!CanMoveWord(index, step)) throw std::invalid_argument("MoveWord outside its reading");
    // Both entries lie in one slot, so no count or start changes.
    entries_.Swap(index, index + step);
    generation_ = NextGeneration();
    saved_ = false;
}

void EditorDictionary::SwapEntries(EditorDictionary& other) noexcept {
    std::swap(entries_, other.entries_);
    std::swap(slots_, other.slots_);
    // Both sides take new numbers instead of trading their old ones, so a number remembered from
    // before matches neither. Only this side is marked unsaved; the other's saved_ stays as it
    // was.
    generation_ = NextGeneration();
    other.generation_ = NextGeneration();
    saved_ = false;
}

// Finds the last row that starts at or before the slot. Slot 45 passes the row starting at 42 and
// stops at row 6, which starts at 47, so the result is 6, the tab that counts from 1 and covers
// slots 42 to 46.
std::int16_t EditorDictionary::TabOfSlot(std::int16_t slot) {
    const TabGroupTable& groups = TabGroups();
    for (int row = 0; row <= 12; ++row) {
        if (groups[static_cast<std::size_t>(row)].start == slot)
            return static_cast<std::int16_t>(row + 1);
        if (groups[static_cast<std::size_t>(row)].start > slot)
            return static_cast<std::int16_t>(row);
    }
    throw std::out_of_range("slot outside 0 to 84");
}

// The walk may leave the tab: an empty tab gives the first entry of the next occupied slot, or the
// entry count when none follows.
std::int32_t EditorDictionary::FirstShownIndex(int tab) const {
    auto s = static_cast<std::size_t>(TabGroups().at(static_cast<std::size_t>(tab - 1)).start);
    while (!Occupied(s)) ++s;
    return slots_[s].first;
}

// Slots stand back to back in the list, so a start and a sum describe the whole tab: 3 and 2
// entries starting at 7 give entries 7 to 11. An empty tab has count 0.
EntryRange EditorDictionary::EntriesOfTab(int tab) const {
    const TabGroup& group = TabGroups().at(static_cast<std::size_t>(tab - 1));
    EntryRange range{FirstShownIndex(tab), 0};
    for (auto s = static_cast<std::size_t>(group.start);
         s < static_cast<std::size_t>(group.start + group.slots); ++s) {
        if (Occupied(s)) range.count += slots_[s].count;
    }
    return range;
}

}  // namespace tama::editor
