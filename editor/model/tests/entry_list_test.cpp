/*
 * Exercises the editable word list behind an EditorDictionary: ordering, inserting, deleting,
 * moving, limits, and the slot table that records where each slot's entries begin. A test builds a
 * dictionary either through AddEntry or by loading an EntryList with a matching SlotTable, which
 * may hold orders and filings that AddEntry would not produce. After an edit it compares copies of
 * the list taken with ListOf, and the slots through ExpectTiled or OccupiedSlots. Two side signals
 * are watched as well: the Saved flag, which tests set to true first so that an edit must clear
 * it, and the Generation number, which must differ after a change to the list and stay put after a
 * refused one.
 */
#include "editor/model/entry_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tama::editor {
namespace {

// Takes owned copies of the entries, so a list captured before an edit can still be compared with
// the list after it.
std::vector<DicEntry> ListOf(const EditorDictionary& d) {
    std::vector<DicEntry> out;
    out.reserve(static_cast<std::size_t>(d.EntryCount()));
    for (std::int32_t i = 0; i < d.EntryCount(); ++i) out.push_back(d.Entry(i).Copy());
    return out;
}

// The slot table must tile the list: occupied slots back to back from 0, the sentinel last.
// The occupied slots and the sentinel: the first of an empty slot means nothing.
std::vector<std::pair<int, SlotInfo>> OccupiedSlots(const EditorDictionary& d) {
    std::vector<std::pair<int, SlotInfo>> out;
    // Slot 85 is included: its count of -1 is not 0, so the sentinel passes the test below and two
    // tables compare equal only if their lists also end at the same index.
    for (int s = 0; s < 86; ++s) {
        const SlotInfo& info = d.Slots()[static_cast<std::size_t>(s)];
        if (info.count != 0) out.emplace_back(s, info);
    }
    return out;
}

// Walks the slots in order and expects each occupied one to begin where the one before it ended.
// With counts 1, 0 and 2, the firsts must be 0, anything, 1. The sum then has to reach EntryCount,
// so no entry stands outside a slot.
void ExpectTiled(const EditorDictionary& d) {
    std::int32_t next = 0;
    std::int32_t sum = 0;
    // Stops before slot 85, whose count of -1 would otherwise be added to the sum.
    for (int s = 0; s < 85; ++s) {
        const SlotInfo& info = d.Slots()[static_cast<std::size_t>(s)];
        if (info.count == 0) continue;
        EXPECT_EQ(info.first, next) << "slot " << s;
        next += info.count;
        sum += info.count;
    }
    EXPECT_EQ(sum, d.EntryCount());
    EXPECT_EQ(d.Slots()[85], (SlotInfo{d.EntryCount(), -1}));
    EXPECT_EQ(d.Slots()[86], (SlotInfo{0, 0}));
}

// An empty list still carries its sentinel, here {0, -1}, so code walking the table may rely on
// slot 85 before anything is added.
TEST(EntryList, FreshEditorHasOnlyTheEndSentinel) {
    EditorDictionary d;
    EXPECT_EQ(d.EntryCount(), 0);
    EXPECT_TRUE(d.Saved());
    for (int s = 0; s < 85; ++s) EXPECT_EQ(d.Slots()[static_cast<std::size_t>(s)], SlotInfo{});
    EXPECT_EQ(d.Slots()[85], (SlotInfo{0, -1}));
    EXPECT_TRUE(d.CurrentPath().empty());
    EXPECT_TRUE(d.CurrentTitle().empty());
}

TEST(EntryList, AddsInSlotAndCodeUnitOrderAndKeepsTheSlotTable) {
    EditorDictionary d;
    AddResult r = d.AddEntry(u"あい", u"愛");
    EXPECT_EQ(r.outcome, AddResult::Outcome::Inserted);
    EXPECT_EQ(r.position, 0);
    EXPECT_EQ(d.Slots()[2], (SlotInfo{0, 1}));
    // Empty slots behind the insertion move too: their first goes from 0 to 1, although their
    // count stays 0. This is what lets a later insert read its place straight from an empty slot.
    for (int s = 3; s < 85; ++s) EXPECT_EQ(d.Slots()[static_cast<std::size_t>(s)].first, 1);
    EXPECT_EQ(d.Slots()[85], (SlotInfo{1, -1}));
    EXPECT_FALSE(d.Saved());

    // Slot 11 was empty with first 1, so the entry lands at index 1, behind the one entry of slot
    // 2.
    r = d.AddEntry(u"かい", u"貝");
    EXPECT_EQ(r.position, 1);
    EXPECT_EQ(d.Slots()[11], (SlotInfo{1, 1}));

    r = d.AddEntry(u"あい", u"藍");
    EXPECT_EQ(r.position, 0);  // a new word goes in front of its reading's other words
    EXPECT_EQ(d.Slots()[2], (SlotInfo{0, 2}));
    EXPECT_EQ(d.Slots()[11], (SlotInfo{2, 1}));
    EXPECT_EQ(d.Slots()[85], (SlotInfo{3, -1}));

    // Set back to true so the repeated add below can show that AlreadyPresent leaves the flag
    // alone. The position it returns is the place of the existing entry: 愛 stands at 1 since 藍
    // went in front of it.
    d.SetSaved(true);
    r = d.AddEntry(u"あい", u"愛");
    EXPECT_EQ(r.outcome, AddResult::Outcome::AlreadyPresent);
    EXPECT_EQ(r.position, 1);
    EXPECT_TRUE(d.Saved());
    EXPECT_EQ(d.EntryCount(), 3);
    ExpectTiled(d);
}

// The slot is compared before the code units. In the last case ー (U+30FC) has the highest code
// unit of the four and still comes first, because its slot is the lowest.
TEST(EntryList, OrdersReadingsByCodeUnits) {
    struct Case {
        std::vector<std::u16string> added;
        std::vector<std::u16string> expected;
    };
    const std::vector<Case> cases = {
        {{u"あいう", u"あい"}, {u"あい", u"あいう"}},  // a proper prefix sorts first
        {{u"かぎ", u"かき"}, {u"かき", u"かぎ"}},      // U+304D before U+304E
        {{u"ヴ", u"ー", u"ん", u"ぁ"}, {u"ー", u"ぁ", u"ん", u"ヴ"}},  // by slot first
    };
    for (const Case& c : cases) {
        EditorDictionary d;
        // Every reading gets the same word, so the readings alone decide the order.
        for (const auto& reading : c.added) d.AddEntry(reading, u"語");
        std::vector<std::u16string> readings;
        for (const DicEntry& e : ListOf(d)) readings.push_back(e.reading);
        EXPECT_EQ(readings, c.expected);
        ExpectTiled(d);
    }
}

TEST(EntryList, DeleteMovesLaterSlotsAndTheSentinel) {
    EditorDictionary d;
    d.AddEntry(u"あ", u"亜");
    d.AddEntry(u"か", u"蚊");
    d.AddEntry(u"さ", u"差");
    d.SetSaved(true);

    // Index 1 is か. Slot 21 falls from first 2 to 1, and the sentinel from 3 to 2.
    d.DeleteEntry(1);  // the only entry of slot 11
    EXPECT_EQ(d.Slots()[11].count, 0);
    EXPECT_EQ(d.Slots()[21], (SlotInfo{1, 1}));
    EXPECT_EQ(d.Slots()[85], (SlotInfo{2, -1}));
    EXPECT_FALSE(d.Saved());

    // さ has moved down to index 1 after the first delete, so the same index now names a different
    // entry.
    d.DeleteEntry(1);  // the last entry of the list: only the sentinel moves
    EXPECT_EQ(d.Slots()[2], (SlotInfo{0, 1}));
    EXPECT_EQ(d.Slots()[85], (SlotInfo{1, -1}));
    EXPECT_EQ(ListOf(d), (std::vector<DicEntry>{{u"あ", u"亜"}}));
    ExpectTiled(d);
}

TEST(EntryList, RestoreEntryUndoesADeleteExactly) {
    // A loaded slot out of code-unit order, so AddEntry's rule would put it elsewhere.
    EntryList entries;
    // か stands under slot 2 here and ahead of あ, whereas AddEntry would file it under slot 11.
    // Restoring therefore has to use the recorded index and slot, not work them out from the
    // reading.
    for (const char16_t* r : {u"か", u"あ", u"い"}) entries.push_back({r, u"語"});
    entries.push_back({u"さ", u"差"});
    SlotTable slots{};
    slots[2] = SlotInfo{0, 3};
    slots[21] = SlotInfo{3, 1};
    // Each index starts from a freshly loaded dictionary, so one round cannot hide an error left
    // by another. Index 3 empties slot 21, which the restore must fill again.
    for (const std::int32_t index : {0, 1, 2, 3}) {
        EditorDictionary d(entries, slots);
        const std::vector<DicEntry> before = ListOf(d);
        const auto slotsBefore = OccupiedSlots(d);
        const DicEntry gone = d.Entry(index).Copy();
        // The slot has to be asked for before the delete. Afterwards the index belongs to another
        // entry or to none, and the reading does not tell which slot held it.
        const std::int16_t slot = d.SlotHoldingIndex(index);
        d.DeleteEntry(index);
        d.RestoreEntry(index, slot, gone.reading, gone.word);
        EXPECT_EQ(ListOf(d), before) << index;
        EXPECT_EQ(OccupiedSlots(d), slotsBefore) << index;
    }
}

TEST(EntryList, DeleteEntriesAndInsertEntriesDoWhatOneEntryAtATimeDoes) {
    // A loaded list with an entry the header filed under another slot ("か" under slot 2), a
    // slot that a delete empties, and the list's first and last entries.
    const auto loaded = [] {
        EntryList entries;
        for (const auto& [reading, word] :
             std::vector<std::pair<std::u16string, std::u16string>>{{u"、", u"読点"},
                                                                    {u"あ", u"亜"},
                                                                    {u"あい", u"愛"},
                                                                    {u"か", u"蚊"},
                                                                    {u"かき", u"柿"},
                                                                    {u"さ", u"差"},
                                                                    {u"さ", u"左"},
                                                                    {u"ん", u"運"}})
            entries.push_back({reading, word});
        // Slot 85 is left at zero in the loaded table. The checks after InsertEntries need the
        // loaded dictionary to have {8, -1} there, so the constructor must supply the sentinel
        // itself.
        SlotTable slots{};
        slots[0] = SlotInfo{0, 1};
        slots[2] = SlotInfo{1, 3};
        slots[11] = SlotInfo{4, 1};
        slots[21] = SlotInfo{5, 2};
        slots[83] = SlotInfo{7, 1};
        return EditorDictionary(std::move(entries), slots);
    };
    // Indexes within a case ascend, as DeleteEntries requires. {3} is the か filed under slot 2,
    // {1, 2, 3} empties that slot, {4, 5, 6} empties slots 11 and 21 together, and the longest
    // case empties the whole list.
    const std::vector<std::vector<std::int32_t>> cases = {
        {0}, {7}, {3}, {0, 7}, {4, 5, 6}, {1, 2, 3}, {0, 1, 2, 3, 4, 5, 6, 7}, {2, 4, 6}};
    for (const std::vector<std::int32_t>& indexes : cases) {
        SCOPED_TRACE(::testing::PrintToString(indexes));
        EditorDictionary d = loaded();
        EditorDictionary oneByOne = loaded();
        std::vector<PlacedEntry> placed;
        std::vector<DicEntry> copies;
        copies.reserve(indexes.size());
        // Texts and slots are gathered while the entries still stand in the list; together with
        // the indexes they are what InsertEntries needs to undo the delete.
        for (const std::int32_t i : indexes) copies.push_back(d.Entry(i).Copy());
        const std::vector<std::int16_t> holding = d.SlotsHoldingIndexes(indexes);
        for (std::size_t k = 0; k < indexes.size(); ++k) {
            EXPECT_EQ(holding[k], d.SlotHoldingIndex(indexes[k]));
            placed.push_back({indexes[k], holding[k], copies[k].reading, copies[k].word});
        }
        // Goes from the back so that a delete does not shift the indexes still to come. For {0,
        // 7}, deleting 0 first would leave seven entries and make 7 point past the end.
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) oneByOne.DeleteEntry(*it);

        const std::uint64_t generation = d.Generation();
        d.DeleteEntries(indexes);
        EXPECT_EQ(ListOf(d), ListOf(oneByOne));
        EXPECT_EQ(OccupiedSlots(d), OccupiedSlots(oneByOne));
        ExpectTiled(d);
        EXPECT_FALSE(d.Saved());
        EXPECT_NE(d.Generation(), generation);

        // The delete has already cleared the flag, so it is set again to show that InsertEntries
        // clears it on its own.
        d.SetSaved(true);
        // The indexes are places in the finished list, not in the shortened one. After {0, 7} is
        // deleted six entries remain, and 7 is a valid place only because 0 is put back before it.
        d.InsertEntries(placed);
        EXPECT_EQ(ListOf(d), ListOf(loaded()));
        EXPECT_EQ(OccupiedSlots(d), OccupiedSlots(loaded()));
        EXPECT_FALSE(d.Saved());
        ExpectTiled(d);
    }
}

TEST(EntryList, InsertEntriesRefusesWhatWouldBreakTheListAndChangesNothing) {
    EditorDictionary d;
    d.AddEntry(u"あ", u"亜");
    d.AddEntry(u"か", u"蚊");
    d.SetSaved(true);
    const std::vector<DicEntry> before = ListOf(d);
    const std::uint64_t generation = d.Generation();
    // The starting list has あ at 0 in slot 2 and か at 1 in slot 11. A new entry of slot 2 may thus
    // stand at 0 or 1, and one of slot 11 at 1 or 2; the rows step outside these ranges or break
    // the ascending order.
    const std::vector<std::vector<PlacedEntry>> refused = {
        {{1, 2, u"あい", u"愛"}, {0, 2, u"あ", u"阿"}},  // out of order
        {{0, 2, u"あ", u"阿"}, {0, 2, u"あ", u"吾"}},    // the same index twice
        {{2, 2, u"あ", u"阿"}},                          // after its slot: the か entry's place
        {{0, 11, u"か", u"課"}},                         // before its slot
        {{5, 11, u"か", u"課"}},                         // past the list
        {{0, 85, u"あ", u"阿"}},                         // no slot
    };
    for (const std::vector<PlacedEntry>& entries : refused) {
        // A refusal must come before any change: the list, the slots, the Saved flag and the
        // generation are each checked to be as they were.
        EXPECT_THROW(d.InsertEntries(entries), std::invalid_argument);
        EXPECT_EQ(ListOf(d), before);
        ExpectTiled(d);
        EXPECT_TRUE(d.Saved());
        EXPECT_EQ(d.Generation(), generation);
    }
    // DeleteEntries has the same rule of ascending indexes, and 2 is already past the end of a
    // list of two.
    EXPECT_THROW(d.DeleteEntries(std::vector<std::int32_t>{1, 0}), std::invalid_argument);
    EXPECT_THROW(d.DeleteEntries(std::vector<std::int32_t>{2}), std::invalid_argument);
    EXPECT_EQ(ListOf(d), before);

    // A slot at its 16-bit limit takes no more.
    EntryList entries;
    // The slot is filled to one below its limit, leaving room for a single entry. The batch of two
    // is refused as a whole, not cut down to the one that would fit; the batch of one then reaches
    // the limit exactly.
    for (int i = 0; i < kMaxSlotEntries - 1; ++i) entries.push_back({u"あ", u"語"});
    SlotTable slots{};
    slots[2] = SlotInfo{0, kMaxSlotEntries - 1};
    EditorDictionary full(std::move(entries), slots);
    EXPECT_THROW(
        full.InsertEntries(std::vector<PlacedEntry>{{0, 2, u"あ", u"阿"}, {1, 2, u"あ", u"吾"}}),
        std::invalid_argument);
    EXPECT_EQ(full.EntryCount(), kMaxSlotEntries - 1);
    full.InsertEntries(std::vector<PlacedEntry>{{0, 2, u"あ", u"阿"}});
    EXPECT_EQ(full.Slots()[2].count, kMaxSlotEntries);
}

TEST(EntryList, SetWordKeepsThePlaceEvenWhenItDuplicates) {
    EditorDictionary d;
    d.AddEntry(u"あい", u"愛");
    d.AddEntry(u"あい", u"藍");
    d.SetSaved(true);
    // Index 0 is 藍, the later added word. Changing it to 愛 makes a pair that AddEntry would report
    // as AlreadyPresent, but SetWord does not look for duplicates and merges nothing.
    d.SetWord(0, u"愛");
    EXPECT_EQ(ListOf(d), (std::vector<DicEntry>{{u"あい", u"愛"}, {u"あい", u"愛"}}));
    EXPECT_FALSE(d.Saved());
}

TEST(EntryList, MoveWordExchangesNeighboursOfOneReadingOnly) {
    // あい has three words; one あい more is filed by the header under slot 11 after か, so
    // the two runs of that reading stand in two slots.
    EntryList entries;
    for (const char16_t* w : {u"愛", u"藍", u"相"}) entries.push_back({u"あい", w});
    entries.push_back({u"あう", u"会"});
    entries.push_back({u"か", u"蚊"});
    entries.push_back({u"か", u"課"});
    entries.push_back({u"か", u"可"});
    SlotTable slots{};
    slots[2] = SlotInfo{0, 4};
    slots[11] = SlotInfo{4, 2};
    // The three か entries stand at 4, 5 and 6, the last of them under slot 12. A move between 5
    // and 6 would cross a slot boundary, so an equal reading is not enough to allow it.
    slots[12] = SlotInfo{6, 1};
    const EditorDictionary loaded(std::move(entries), slots);
    const std::vector<DicEntry> before = ListOf(loaded);

    struct Row {
        std::int32_t index;
        int step;
        bool allowed;
        const char* why;
    };
    // A move is allowed when the step is -1 or 1, both places lie inside the list, and the two
    // entries share both reading and slot. Each refused row breaks at least one of these
    // conditions.
    const std::vector<Row> rows = {
        {0, -1, false, "the list's first entry"},
        {0, 1, true, "the first word of あい down"},
        {1, -1, true, "the middle word up"},
        {1, 1, true, "the middle word down"},
        {2, -1, true, "the last word of あい up"},
        {2, 1, false, "the last word of あい, before あう"},
        {3, -1, false, "あう after あい"},
        {3, 1, false, "あう's only word, before か"},
        {4, 1, true, "か down"},
        {5, -1, true, "か up"},
        {5, 1, false, "the same reading, but the next entry stands in slot 12"},
        {6, -1, false, "the same reading, but the entry before stands in slot 11"},
        {6, 1, false, "the list's last entry"},
        {1, 2, false, "two places"},
        {1, 0, false, "no place"},
        {-1, 1, false, "before the list"},
        {7, -1, false, "after the list"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Works on a copy so that every row starts from the same order.
        EditorDictionary d = loaded;
        d.SetSaved(true);
        // Stops the test on a mismatch, because the branch taken below depends on the answer being
        // the expected one.
        ASSERT_EQ(d.CanMoveWord(row.index, row.step), row.allowed);
        if (!row.allowed) {
            EXPECT_THROW(d.MoveWord(row.index, row.step), std::invalid_argument);
            EXPECT_EQ(ListOf(d), before);
            EXPECT_TRUE(d.Saved());
            continue;
        }
        const std::uint64_t generation = d.Generation();
        d.MoveWord(row.index, row.step);
        std::vector<DicEntry> expected = before;
        // A move amounts to exchanging two neighbours. Both lie in the same slot, so the slot
        // table must come out unchanged.
        std::swap(expected[static_cast<std::size_t>(row.index)],
                  expected[static_cast<std::size_t>(row.index + row.step)]);
        EXPECT_EQ(ListOf(d), expected);
        EXPECT_EQ(OccupiedSlots(d), OccupiedSlots(loaded));
        EXPECT_FALSE(d.Saved());
        EXPECT_NE(d.Generation(), generation);
        // The same call from the other side moves it back.
        d.MoveWord(row.index + row.step, -row.step);
        EXPECT_EQ(ListOf(d), before);
    }
}

TEST(EntryList, AMovedWordKeepsItsTextThroughLaterEdits) {
    // The list keeps texts apart from their order: a move, then edits around it, must leave
    // every entry with its own texts.
    EditorDictionary d;
    d.AddEntry(u"あい", u"愛");
    d.AddEntry(u"あい", u"藍");  // 藍, 愛
    d.MoveWord(0, 1);            // 愛, 藍
    // Index 1 is 藍 after the move, so 哀 replaces it and 愛 stays at 0.
    d.SetWord(1, u"哀");
    d.AddEntry(u"あ", u"亜");
    // 亜 has gone in at 0, since あ is a prefix of あい, which leaves 愛 at 1 to be deleted. 相 then
    // enters in front of 哀, the one あい left.
    d.DeleteEntry(1);
    d.AddEntry(u"あい", u"相");
    EXPECT_EQ(ListOf(d),
              (std::vector<DicEntry>{{u"あ", u"亜"}, {u"あい", u"相"}, {u"あい", u"哀"}}));
    ExpectTiled(d);
}

// The pairs sit at tab edges: slot 0 has a tab to itself, slots 1 and 10 share tab 2, and the step
// from 41 to 42 or from 77 to 78 starts a new tab.
TEST(EntryList, TabOfSlot) {
    const std::vector<std::pair<std::int16_t, std::int16_t>> cases = {
        {0, 1}, {1, 2}, {10, 2}, {11, 3}, {41, 5}, {42, 6}, {77, 10}, {78, 11}, {83, 11}, {84, 12}};
    for (auto [slot, tab] : cases) EXPECT_EQ(EditorDictionary::TabOfSlot(slot), tab) << slot;
}

TEST(EntryList, RowsOfATabStartAtItsFirstOccupiedSlot) {
    EditorDictionary d;
    d.AddEntry(u"あ", u"亜");
    d.AddEntry(u"く", u"九");  // slot 15; slots 11 to 14 stay empty
    d.AddEntry(u"け", u"毛");
    d.AddEntry(u"さ", u"差");
    // Rows count from 1 within a tab, while entry indexes count from 0 over the whole list. Row 1
    // of tab 3 is く at index 1 and row 2 is け at index 2; the empty slots before く take no rows.
    EXPECT_EQ(d.EntryIndexOfRow(3, 1), d.Slots()[15].first);
    EXPECT_EQ(d.EntryIndexOfRow(3, 2), 2);
    const EntryRange tab3 = d.EntriesOfTab(3);
    EXPECT_EQ(tab3.first, 1);
    EXPECT_EQ(tab3.count, 2);
    // RowOfEntry must invert EntryIndexOfRow for each row of the tab.
    for (std::int32_t row = 1; row <= tab3.count; ++row)
        EXPECT_EQ(d.RowOfEntry(3, d.EntryIndexOfRow(3, row)), row);
    EXPECT_EQ(d.EntriesOfTab(5).count, 0);  // た: nothing
    EXPECT_EQ(d.EntriesOfTab(12).count, 0);
}

TEST(EntryList, AFullListOrSlotRefusesAndChangesNothing) {
    // A slot at its 16-bit limit, loaded as a whole.
    EntryList entries;
    // A different second character makes each reading unique, and the rising code units keep the
    // loaded slot in the order AddEntry expects.
    for (int i = 0; i < kMaxSlotEntries; ++i)
        entries.push_back({u"あ" + std::u16string(1, static_cast<char16_t>(0x4E00 + i)), u"語"});
    SlotTable slots{};
    slots[2] = SlotInfo{0, kMaxSlotEntries};
    EditorDictionary d(std::move(entries), slots);
    const SlotTable before = d.Slots();
    const std::uint64_t generation = d.Generation();

    // The pair is new and would sort to the front, so the slot's limit is the one reason left to
    // refuse it.
    const AddResult r = d.AddEntry(u"あ", u"新");
    EXPECT_EQ(r.outcome, AddResult::Outcome::SlotFull);
    EXPECT_EQ(d.Slots(), before);
    EXPECT_EQ(d.Generation(), generation);
    EXPECT_EQ(d.EntryCount(), kMaxSlotEntries);
    EXPECT_TRUE(d.Saved());
    // い belongs to another slot, so a full slot does not block the rest of the list.
    EXPECT_EQ(d.AddEntry(u"い", u"胃").outcome, AddResult::Outcome::Inserted);

    // A full list: spread over many slots so none is full first.
    EntryList full;
    SlotTable fullSlots{};
    std::int32_t first = 0;
    for (int s = 1; first < kMaxEntries; ++s) {
        // Each slot takes 30000 entries and the last one whatever remains, so the loop ends
        // exactly at kMaxEntries. The reading follows the slot: slot 1 gets U+3041, slot 2 U+3042,
        // and so on.
        const std::int32_t count = std::min<std::int32_t>(30000, kMaxEntries - first);
        for (std::int32_t i = 0; i < count; ++i)
            full.push_back({std::u16string(1, static_cast<char16_t>(0x3041 + s - 1)), u"語"});
        fullSlots[static_cast<std::size_t>(s)] = SlotInfo{first, static_cast<std::int16_t>(count)};
        first += count;
    }
    EditorDictionary f(std::move(full), fullSlots);
    EXPECT_EQ(f.AddEntry(u"ん", u"新").outcome, AddResult::Outcome::ListFull);
    EXPECT_EQ(f.EntryCount(), kMaxEntries);
    EXPECT_TRUE(f.Saved());
}

TEST(EntryList, AReadingInTwoRunsIsOnlyCheckedInTheRunAtTheInsertionPlace) {
    // A loaded symbol slot ordered by first character only: "ー..." before "、".
    EntryList entries;
    entries.push_back({u"ー", u"長音"});
    entries.push_back({u"、", u"読点"});
    SlotTable slots{};
    slots[0] = SlotInfo{0, 2};
    EditorDictionary d(std::move(entries), slots);
    // "、" (U+3001) is less than "ー" (U+30FC): it goes in front, a second run of "、".
    const AddResult r = d.AddEntry(u"、", u"読点");
    EXPECT_EQ(r.outcome, AddResult::Outcome::Inserted);
    EXPECT_EQ(r.position, 0);
    EXPECT_EQ(d.EntryCount(), 3);
    ExpectTiled(d);
}

TEST(EntryList, DeleteOfAnEntryFiledUnderAnotherSlotUsesTheSlotHoldingIt) {
    // The header filed "か" under slot 2.
    EntryList entries;
    entries.push_back({u"あ", u"亜"});
    entries.push_back({u"か", u"蚊"});
    entries.push_back({u"さ", u"差"});
    SlotTable slots{};
    slots[2] = SlotInfo{0, 2};
    slots[21] = SlotInfo{2, 1};
    EditorDictionary d(std::move(entries), slots);
    // Index 1 lies in slot 2, which covers 0 and 1, so that slot's count drops to 1. Choosing the
    // slot by the reading か would have reduced slot 11, which holds nothing.
    d.DeleteEntry(1);
    EXPECT_EQ(d.Slots()[2], (SlotInfo{0, 1}));
    EXPECT_EQ(d.Slots()[11], SlotInfo{});
    EXPECT_EQ(d.Slots()[21], (SlotInfo{1, 1}));
    ExpectTiled(d);
}

TEST(EntryList, GenerationChangesExactlyWhenTheListDoes) {
    EditorDictionary d;
    EditorDictionary other;
    // Generations differ between separately made dictionaries even when both are empty, so a
    // remembered number cannot match a different dictionary by chance.
    EXPECT_NE(d.Generation(), other.Generation());
    EditorDictionary loaded(EntryList{}, SlotTable{});
    EXPECT_NE(loaded.Generation(), d.Generation());
    EXPECT_NE(loaded.Generation(), other.Generation());

    std::uint64_t seen = d.Generation();
    // Compares with the number last seen and then remembers the new one, so each check covers just
    // the calls made since the previous check.
    const auto changed = [&] {
        const bool c = d.Generation() != seen;
        seen = d.Generation();
        return c;
    };
    d.AddEntry(u"あい", u"愛");
    EXPECT_TRUE(changed());
    d.AddEntry(u"あい", u"愛");  // already present
    EXPECT_FALSE(changed());
    d.SetSaved(true);
    d.SetCurrentFile("x.dic", u"x.dic");
    EXPECT_FALSE(changed());
    d.SetWord(0, u"藍");
    EXPECT_TRUE(changed());
    d.DeleteEntry(0);
    EXPECT_TRUE(changed());
    // An undone delete changes the list as much as the delete did: hits found in between
    // stand elsewhere now.
    d.RestoreEntry(0, 2, u"あい", u"藍");
    EXPECT_TRUE(changed());
    d.DeleteEntry(0);
    EXPECT_TRUE(changed());

    // A copy shares the number until one side is edited; the edited side then gets a new one and
    // the other keeps its own.
    const EditorDictionary copy = d;  // the same list, so the same generation
    EXPECT_EQ(copy.Generation(), d.Generation());
    d.AddEntry(u"か", u"蚊");
    EXPECT_NE(copy.Generation(), d.Generation());
}

TEST(EntryList, CheckAddTellsWhatAddEntryWouldDoAndChangesNothing) {
    // A slot at its 16-bit limit beside one with room; and a list at its own limit.
    EntryList entries;
    for (int i = 0; i < kMaxSlotEntries; ++i)
        entries.push_back({u"あ" + std::u16string(1, static_cast<char16_t>(0x4E00 + i)), u"語"});
    entries.push_back({u"か", u"蚊"});
    entries.push_back({u"か", u"課"});
    SlotTable slots{};
    slots[2] = SlotInfo{0, kMaxSlotEntries};
    slots[11] = SlotInfo{kMaxSlotEntries, 2};
    const EditorDictionary loaded(std::move(entries), slots);
    EntryList many;
    // The first 30000 entries read ぁ and the next 30000 あ, matching slots 1, 2 and onward as
    // filled in below.
    for (std::int32_t i = 0; i < kMaxEntries; ++i)
        many.push_back({std::u16string(1, static_cast<char16_t>(0x3041 + i / 30000)), u"語"});
    SlotTable manySlots{};
    for (std::int32_t first = 0, s = 1; first < kMaxEntries; first += 30000, ++s) {
        manySlots[static_cast<std::size_t>(s)] = SlotInfo{
            first, static_cast<std::int16_t>(std::min<std::int32_t>(30000, kMaxEntries - first))};
    }
    const EditorDictionary full(std::move(many), manySlots);

    using Outcome = AddResult::Outcome;
    struct Case {
        const EditorDictionary* dictionary;
        std::u16string reading;
        std::u16string word;
        Outcome outcome;
        std::int32_t position;
    };
    // A pair already present is reported before any limit is considered: あ with 語 in the full list
    // gives AlreadyPresent at 30000, the first あ. In loaded, か begins at kMaxSlotEntries, so a new
    // か word goes exactly there, and かき follows both か entries at +2. Refusals for a full slot or
    // list report position 0.
    const Case cases[] = {
        {&loaded, u"か", u"課", Outcome::AlreadyPresent, kMaxSlotEntries + 1},
        {&loaded, u"か", u"科", Outcome::Inserted, kMaxSlotEntries},
        {&loaded, u"かき", u"柿", Outcome::Inserted, kMaxSlotEntries + 2},
        {&loaded, u"ん", u"運", Outcome::Inserted, kMaxSlotEntries + 2},
        {&loaded, u"ー", u"長音", Outcome::Inserted, 0},
        {&loaded, u"あ", u"新", Outcome::SlotFull, 0},
        {&full, u"ん", u"新", Outcome::ListFull, 0},
        {&full, u"あ", u"語", Outcome::AlreadyPresent, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "word of " << c.word.size() << " unit(s), reading "
                                          << static_cast<int>(c.reading[0]));
        const EditorDictionary& d = *c.dictionary;
        const std::uint64_t generation = d.Generation();
        const AddResult checked = d.CheckAdd(c.reading, c.word);
        EXPECT_EQ(checked.outcome, c.outcome);
        EXPECT_EQ(checked.position, c.position);
        EXPECT_EQ(d.Generation(), generation);
        EXPECT_TRUE(d.Saved());
        // What AddEntry then does.
        EditorDictionary copy = d;
        const AddResult added = copy.AddEntry(c.reading, c.word);
        EXPECT_EQ(added.outcome, checked.outcome);
        EXPECT_EQ(added.position, checked.position);
    }
    // Unusable input throws and gives no outcome. The katakana カ is refused as a reading although
    // ー is accepted above, and so is an empty word.
    EXPECT_THROW((void)loaded.CheckAdd(u"カ", u"蚊"), std::invalid_argument);
    EXPECT_THROW((void)loaded.CheckAdd(u"か", u""), std::invalid_argument);
}

TEST(EntryList, SwapEntriesExchangesTheListsAndKeepsTheCurrentFile) {
    EditorDictionary d;
    d.AddEntry(u"あ", u"亜");
    d.SetCurrentFile("d.dic", u"d.dic");
    d.SetSaved(true);
    // Starts as a copy of d and then gains か, so the two lists differ by one entry and it is plain
    // which one ended up where.
    EditorDictionary other = d;
    other.AddEntry(u"か", u"蚊");
    other.SetCurrentFile("other.dic", u"other.dic");
    const std::uint64_t generations[] = {d.Generation(), other.Generation()};

    // Entries and slots change sides, while path and title stay with their object. For d the swap
    // counts as an edit, so its Saved flag is cleared.
    d.SwapEntries(other);
    EXPECT_EQ(ListOf(d), (std::vector<DicEntry>{{u"あ", u"亜"}, {u"か", u"蚊"}}));
    EXPECT_EQ(ListOf(other), (std::vector<DicEntry>{{u"あ", u"亜"}}));
    ExpectTiled(d);
    ExpectTiled(other);
    EXPECT_EQ(d.CurrentPath(), std::filesystem::path("d.dic"));
    EXPECT_EQ(other.CurrentTitle(), u"other.dic");
    EXPECT_FALSE(d.Saved());
    // Neither list has a number that was given to a list with other entries.
    for (const std::uint64_t generation : generations) {
        EXPECT_NE(d.Generation(), generation);
        EXPECT_NE(other.Generation(), generation);
    }

    // A second swap puts the single entry back in d. The add after it lands at 1, which needs the
    // slot table to have travelled with its entries.
    d.SwapEntries(other);
    EXPECT_EQ(ListOf(d), (std::vector<DicEntry>{{u"あ", u"亜"}}));
    EXPECT_EQ(d.AddEntry(u"い", u"胃").position, 1);
    ExpectTiled(d);
}

}  // namespace
}  // namespace tama::editor
