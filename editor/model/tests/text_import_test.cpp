#include "editor/model/text_import.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "testing/text_fixtures.h"

namespace tama::editor {
namespace {

using tama::testing::Bytes;
using tama::testing::WorkingFolder;
using Kind = ImportProblem::Kind;

std::vector<DicEntry> ListOf(const EditorDictionary& d) {
    std::vector<DicEntry> out;
    out.reserve(static_cast<std::size_t>(d.EntryCount()));
    for (std::int32_t i = 0; i < d.EntryCount(); ++i) out.push_back(d.Entry(i).Copy());
    return out;
}

// The occupied slots and the end sentinel: what an undone import must give back exactly (the
// first of an empty slot carries no meaning).
std::vector<std::pair<int, SlotInfo>> OccupiedSlots(const EditorDictionary& d) {
    std::vector<std::pair<int, SlotInfo>> out;
    for (int s = 0; s <= kEndSentinel; ++s) {
        const SlotInfo& info = d.Slots()[static_cast<std::size_t>(s)];
        if (info.count != 0) out.emplace_back(s, info);
    }
    return out;
}

TEST(ReadTextDictionaries, TakesThePairsInFileOrderAndNamesEachLineItCannotStore) {
    const WorkingFolder folder("tama-import-read");
    folder.Write("a.u",
                 u"あい 愛\n"          // 1
                 u"   \n"              // 2: blanks only, skipped
                 u"\tむよみ\n"         // 3: no reading
                 u"カタカナ 片仮名\n"  // 4: no slot
                 u"あお\n"             // 5: no word
                 u"あか\t赤\r\n"       // 6: the CR ends the word
                 u"いし 石 余り\n"     // 7: a third field is ignored
                 u"えん 丂\n"          // 8: EUC-JP holds it, code page 932 does not
                 u"丂い 字\n"          // 9: an initial without a form has no slot
                 u"あい 愛\n"          // 10: a repeat is kept for AddEntry to skip
                 u"ヴぁ ｳﾞｧｲｵﾘﾝ\n"     // 11
                 u"、 読点の語句にしては長い三十二バイト超の語句\n"  // 12: longer than 32 bytes
                 u"かい 貝");                                        // 13: no final LF
    // Line 2: bytes that are not EUC-JP decode to U+FFFD.
    tama::testing::WriteFile(
        "b.u", Bytes{0xA4, 0xA2, ' ', 0xFF, 0xFE, 0x41, '\n', 0xA4, 0xB5, ' ', 0xBA, 0xB9, '\n'});
    std::filesystem::create_directory("folder.u");

    const ImportReading r = ReadTextDictionaries({"a.u", "missing.u", "b.u", "folder.u"});
    const std::vector<DicEntry> pairs = {
        {u"あい", u"愛"},      {u"あか", u"赤"},
        {u"いし", u"石"},      {u"あい", u"愛"},
        {u"ヴぁ", u"ｳﾞｧｲｵﾘﾝ"}, {u"、", u"読点の語句にしては長い三十二バイト超の語句"},
        {u"かい", u"貝"},      {u"さ", u"差"},
    };
    EXPECT_EQ(r.pairs, pairs);
    const std::vector<ImportProblem> problems = {
        {Kind::NoReading, "a.u", 3, u"", u"むよみ", 0},
        {Kind::NoSlot, "a.u", 4, u"カタカナ", u"片仮名", 0},
        {Kind::NoWord, "a.u", 5, u"あお", u"", 0},
        {Kind::Unencodable, "a.u", 8, u"えん", u"丂", U'丂'},
        {Kind::NoSlot, "a.u", 9, u"丂い", u"字", 0},
        {Kind::Unencodable, "b.u", 1, u"あ", u"\uFFFD\uFFFDA", U'\uFFFD'},
    };
    EXPECT_EQ(r.problems, problems);
    ASSERT_EQ(r.unreadable.size(), 2u);
    EXPECT_EQ(r.unreadable[0].fileName, "missing.u");
    EXPECT_EQ(r.unreadable[0].error.kind, FileReadError::Kind::Open);
    EXPECT_EQ(r.unreadable[0].error.errorNumber, ENOENT);
    EXPECT_EQ(r.unreadable[1].fileName, "folder.u");
    EXPECT_EQ(r.unreadable[1].error.kind, FileReadError::Kind::Folder);
    EXPECT_FALSE(r.Clean());

    folder.Write("good.u", u"あ 亜\n\n");
    EXPECT_TRUE(ReadTextDictionaries({"good.u"}).Clean());
}

TEST(ApplyImport, AddsByAddEntrysRuleAndSkipsWhatIsPresent) {
    EditorDictionary d;
    d.AddEntry(u"あい", u"愛");
    d.AddEntry(u"かい", u"貝");
    d.SetSaved(true);
    const std::vector<DicEntry> before = ListOf(d);
    const std::uint64_t generation = d.Generation();
    const std::vector<DicEntry> pairs = {
        {u"あい", u"藍"}, {u"あい", u"愛"}, {u"あ", u"亜"},   {u"かい", u"貝"},
        {u"あい", u"藍"}, {u"ヴ", u"ヴ"},   {u"、", u"読点"},
    };

    const ImportCheck check = CheckImport(d, pairs);
    EXPECT_TRUE(check.fits());
    EXPECT_EQ(check.newEntries, 4);
    EXPECT_EQ(check.alreadyPresent, 3);
    EXPECT_EQ(ListOf(d), before);  // checking changes nothing
    EXPECT_EQ(d.Generation(), generation);

    // The same pairs added one by one: what the import must leave.
    EditorDictionary byHand = d;
    for (const DicEntry& p : pairs) byHand.AddEntry(p.reading, p.word);

    std::vector<std::int32_t> progress;
    const ImportResult result = ApplyImport(d, pairs, [&](std::int32_t done, std::int32_t total) {
        EXPECT_EQ(total, 7);
        progress.push_back(done);
    });
    EXPECT_TRUE(result.applied());
    EXPECT_EQ(ListOf(d), ListOf(byHand));
    EXPECT_EQ(d.Slots(), byHand.Slots());
    EXPECT_FALSE(d.Saved());
    EXPECT_EQ(progress, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7}));
    const std::vector<AddedEntry> added = {
        {0, {u"あい", u"藍"}},
        {0, {u"あ", u"亜"}},
        {4, {u"ヴ", u"ヴ"}},
        {0, {u"、", u"読点"}},
    };
    EXPECT_EQ(result.added, added);
}

TEST(ApplyImport, UndoneByDeletingTheAddedPositionsInReverse) {
    EntryList entries;  // a loaded list with a symbol slot out of code-unit order
    entries.push_back({u"ー", u"長音"});
    entries.push_back({u"、", u"読点"});
    entries.push_back({u"あ", u"亜"});
    entries.push_back({u"ん", u"運"});
    SlotTable slots{};
    slots[0] = SlotInfo{0, 2};
    slots[2] = SlotInfo{2, 1};
    slots[83] = SlotInfo{3, 1};
    EditorDictionary d(std::move(entries), slots);
    const std::vector<DicEntry> before = ListOf(d);
    const auto beforeSlots = OccupiedSlots(d);

    // "、 読点" stands after the insertion place of "、": AddEntry does not see it and adds a
    // second run, and the check must count that too.
    const std::vector<DicEntry> pairs = {{u"、", u"読点"}, {u"か", u"蚊"}, {u"あ", u"亜"},
                                         {u"ぁ", u"小"},   {u"、", u"句"}, {u"ー", u"長音"}};
    const ImportCheck check = CheckImport(d, pairs);
    const ImportResult result = ApplyImport(d, pairs);
    ASSERT_TRUE(result.applied());
    EXPECT_EQ(check.newEntries, static_cast<std::int32_t>(result.added.size()));
    EXPECT_EQ(result.added.size(), 4u);

    for (auto it = result.added.rbegin(); it != result.added.rend(); ++it) {
        EXPECT_EQ(d.Entry(it->position), it->entry);
        d.DeleteEntry(it->position);
    }
    EXPECT_EQ(ListOf(d), before);
    EXPECT_EQ(OccupiedSlots(d), beforeSlots);

    for (const AddedEntry& a : result.added)
        EXPECT_EQ(d.AddEntry(a.entry.reading, a.entry.word).position, a.position);
}

TEST(ApplyImport, RefusesAWholeImportThatAFullSlotOrListCannotTake) {
    EntryList entries;
    for (int i = 0; i < kMaxSlotEntries - 1; ++i)
        entries.push_back({u"あ" + std::u16string(1, static_cast<char16_t>(0x4E00 + i)), u"語"});
    SlotTable slots{};
    slots[2] = SlotInfo{0, kMaxSlotEntries - 1};
    EditorDictionary d(std::move(entries), slots);
    const std::vector<DicEntry> before = ListOf(d);
    const SlotTable beforeSlots = d.Slots();
    const std::uint64_t generation = d.Generation();

    // The "か" pair would fit, but the two new "あ" pairs would not: nothing goes in.
    const std::vector<DicEntry> tooMany = {{u"か", u"蚊"}, {u"あ", u"亜"}, {u"あい", u"愛"}};
    ImportResult result = ApplyImport(d, tooMany);
    EXPECT_FALSE(result.applied());
    EXPECT_EQ(result.check.outcome, ImportCheck::Outcome::SlotFull);
    EXPECT_EQ(result.check.fullSlot, 2);
    EXPECT_EQ(result.check.newEntries, 3);
    EXPECT_TRUE(result.added.empty());
    EXPECT_EQ(ListOf(d), before);
    EXPECT_EQ(d.Slots(), beforeSlots);
    EXPECT_EQ(d.Generation(), generation);
    EXPECT_TRUE(d.Saved());

    // Pairs already present, and repeats, take no room: this fills the slot exactly.
    const std::vector<DicEntry> fitting = {
        {u"あ\u4E00", u"語"}, {u"あ", u"亜"}, {u"あ", u"亜"}, {u"か", u"蚊"}};
    result = ApplyImport(d, fitting);
    EXPECT_TRUE(result.applied());
    EXPECT_EQ(result.added.size(), 2u);
    EXPECT_EQ(d.Slots()[2].count, kMaxSlotEntries);

    // A list one entry short of full takes one new pair, not two.
    EntryList many;
    SlotTable manySlots{};
    std::int32_t first = 0;
    for (int s = 1; first < kMaxEntries - 1; ++s) {
        const std::int32_t count = std::min<std::int32_t>(30000, kMaxEntries - 1 - first);
        for (std::int32_t i = 0; i < count; ++i)
            many.push_back({std::u16string(1, static_cast<char16_t>(0x3041 + s - 1)), u"語"});
        manySlots[static_cast<std::size_t>(s)] = SlotInfo{first, static_cast<std::int16_t>(count)};
        first += count;
    }
    EditorDictionary full(std::move(many), manySlots);
    result = ApplyImport(full, std::vector<DicEntry>{{u"ん", u"運"}, {u"ん", u"雲"}});
    EXPECT_EQ(result.check.outcome, ImportCheck::Outcome::ListFull);
    EXPECT_EQ(full.EntryCount(), kMaxEntries - 1);
    EXPECT_TRUE(full.Saved());
    result = ApplyImport(full, std::vector<DicEntry>{{u"ん", u"運"}, {u"ぁ", u"語"}});
    EXPECT_TRUE(result.applied());
    EXPECT_EQ(full.EntryCount(), kMaxEntries);
}

TEST(CheckImport, RefusesPairsAddEntryCannotTake) {
    const EditorDictionary d;
    for (const DicEntry& bad :
         {DicEntry{u"", u"語"}, DicEntry{u"カ", u"蚊"}, DicEntry{u"か", u""}}) {
        const std::vector<DicEntry> pairs = {{u"あ", u"亜"}, bad};
        EXPECT_THROW(CheckImport(d, pairs), std::invalid_argument);
    }
}

}  // namespace
}  // namespace tama::editor
