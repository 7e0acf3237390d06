#include "editor/model/entry_list.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

namespace tama::editor {

namespace {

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

EntryList::TextRef EntryList::AddText(std::u16string_view text) {
    const TextRef ref{static_cast<std::uint32_t>(text_.size()),
                      static_cast<std::uint32_t>(text.size())};
    text_.append(text);
    return ref;
}

EntryList::TextRef EntryList::AddLegacyText(std::span<const std::uint8_t> bytes) {
    const auto at = static_cast<std::uint32_t>(text_.size());
    AppendFromLegacyBytes(bytes, text_);
    return TextRef{at, static_cast<std::uint32_t>(text_.size() - at)};
}

void EntryList::PushBack(TextRef reading, TextRef word) {
    order_.push_back(static_cast<std::int32_t>(pool_.size()));
    pool_.push_back(Stored{reading, word});
}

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
    freePlaces_.push_back(order_[static_cast<std::size_t>(index)]);
    order_.erase(order_.begin() + index);
}

void EntryList::SetWord(std::int32_t index, std::u16string_view word) {
    const TextRef ref = AddText(word);
    pool_[static_cast<std::size_t>(order_[static_cast<std::size_t>(index)])].word = ref;
}

void EntryList::Swap(std::int32_t a, std::int32_t b) {
    std::swap(order_[static_cast<std::size_t>(a)], order_[static_cast<std::size_t>(b)]);
}

const TabGroupTable& TabGroups() {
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
    return captions.at(static_cast<std::size_t>(tab - 1));
}

std::int16_t SlotOfReading(std::u16string_view reading) { return InitialSlot(reading); }

bool InSlotDomain(std::u16string_view reading) {
    return !reading.empty() && HasSlot(SlotOfReading(reading));
}

EditorDictionary::EditorDictionary() : generation_(NextGeneration()) {
    // The list's capacity is fixed; taking it once keeps adds from reallocating.
    entries_.reserve(static_cast<std::size_t>(kMaxEntries));
    slots_[kEndSentinel] = SlotInfo{0, -1};
}

EditorDictionary::EditorDictionary(EntryList entries, const SlotTable& slots)
    : entries_(std::move(entries)), slots_(slots), generation_(NextGeneration()) {
    if (entries_.size() > kMaxEntries) throw std::invalid_argument("too many entries");
    slots_[kEndSentinel] = SlotInfo{entries_.size(), -1};
    slots_[86] = SlotInfo{};
}

std::int16_t EditorDictionary::SlotHoldingIndex(std::int32_t index) const {
    for (std::size_t s = 0; s < static_cast<std::size_t>(kSlotCount); ++s) {
        if (Occupied(s) && index >= slots_[s].first && index < slots_[s].first + slots_[s].count)
            return static_cast<std::int16_t>(s);
    }
    throw std::out_of_range("no slot holds the entry");
}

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
    const std::int32_t slotEnd = p + (Occupied(s) ? slots_[s].count : 0);
    while (p < slotEnd && CompareCodeUnits(entries_[p].reading, reading) < 0) ++p;

    for (std::int32_t i = p; i < EntryCount() && entries_[i].reading == reading; ++i) {
        if (entries_[i].word == word) return AddResult{AddResult::Outcome::AlreadyPresent, i};
    }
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
        if (Occupied(t)) --slots_[t].first;
    }
    generation_ = NextGeneration();
    saved_ = false;
}

void EditorDictionary::RestoreEntry(std::int32_t index, std::int16_t slot,
                                    std::u16string_view reading, std::u16string_view word) {
    const auto s = static_cast<std::size_t>(slot);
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
    entries_.Swap(index, index + step);
    generation_ = NextGeneration();
    saved_ = false;
}

void EditorDictionary::SwapEntries(EditorDictionary& other) noexcept {
    std::swap(entries_, other.entries_);
    std::swap(slots_, other.slots_);
    generation_ = NextGeneration();
    other.generation_ = NextGeneration();
    saved_ = false;
}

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

std::int32_t EditorDictionary::FirstShownIndex(int tab) const {
    auto s = static_cast<std::size_t>(TabGroups().at(static_cast<std::size_t>(tab - 1)).start);
    while (!Occupied(s)) ++s;
    return slots_[s].first;
}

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
