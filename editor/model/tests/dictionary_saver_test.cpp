#include "editor/model/dictionary_saver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/file_fixtures.h"
#include "testing/text_fixtures.h"

namespace tama::editor {
namespace {

// A list as a loader leaves it: the entries each slot of the header holds, slots ascending.
// The slots need not be those of the readings.
EditorDictionary Loaded(const std::vector<std::pair<std::int16_t, std::vector<DicEntry>>>& slots) {
    EntryList entries;
    SlotTable table{};
    for (const auto& [slot, slotEntries] : slots) {
        table[static_cast<std::size_t>(slot)] = {entries.size(),
                                                 static_cast<std::int16_t>(slotEntries.size())};
        for (const DicEntry& entry : slotEntries) entries.push_back(entry);
    }
    return EditorDictionary(std::move(entries), table);
}

// Entries of one reading with the words 語1, 語2, ...
std::vector<DicEntry> Words(const std::u16string& reading, int count) {
    std::vector<DicEntry> entries;
    for (int i = 1; i <= count; ++i) {
        const std::string number = std::to_string(i);
        entries.push_back({reading, u"語" + std::u16string(number.begin(), number.end())});
    }
    return entries;
}

// The file a built dictionary makes.
testing::Bytes FileOf(const BuildResult& built) {
    testing::Bytes file = EncodeIndexHeader(built.dictionary.header);
    file.insert(file.end(), built.dictionary.body.begin(), built.dictionary.body.end());
    return file;
}

std::vector<DicEntry> Concat(std::vector<std::vector<DicEntry>> parts) {
    std::vector<DicEntry> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

using Progress = std::vector<std::pair<std::int32_t, std::int32_t>>;

Progress ProgressOf(const EditorDictionary& dictionary, BuildResult* result = nullptr) {
    Progress calls;
    BuildResult built = BuildDictionaryForSave(
        dictionary,
        [&](std::int32_t taken, std::int32_t count) { calls.emplace_back(taken, count); });
    if (result != nullptr) *result = std::move(built);
    return calls;
}

TEST(FormReadingGroups, MakesOneGroupPerRunOfEqualReadingsWithItsWordsInListOrder) {
    EditorDictionary added;
    added.AddEntry(u"かい", u"貝");
    added.AddEntry(u"あい", u"愛");
    added.AddEntry(u"あい", u"藍");  // goes in front of 愛
    added.AddEntry(u"、", u"，");
    EXPECT_EQ(FormReadingGroups(added),
              (std::vector<ReadingGroup>{
                  {u"、", {u"，"}}, {u"あい", {u"藍", u"愛"}}, {u"かい", {u"貝"}}}));

    // A reading in two runs of its slot gives two groups, and so two records.
    const EditorDictionary twoRuns =
        Loaded({{2, {{u"あい", u"愛"}, {u"あい", u"哀"}, {u"あう", u"会"}, {u"あい", u"藍"}}}});
    const std::vector<ReadingGroup> expected = {
        {u"あい", {u"愛", u"哀"}}, {u"あう", {u"会"}}, {u"あい", {u"藍"}}};
    EXPECT_EQ(FormReadingGroups(twoRuns), expected);
    const BuildResult built = BuildDictionaryForSave(twoRuns, nullptr);
    ASSERT_EQ(built.status, BuildResult::Status::Built);
    EXPECT_EQ(FileOf(built), testing::DictionaryFileBytes(expected));

    EXPECT_TRUE(FormReadingGroups(EditorDictionary()).empty());
}

TEST(FormReadingGroups, OrdersGroupsOutOfSlotOrderStablyBySlot) {
    // A header that filed か and あい under slot 2, and い and あ under slot 11.
    const EditorDictionary loaded = Loaded({
        {2, {{u"か", u"蚊"}, {u"あい", u"愛"}}},
        {11, {{u"い", u"胃"}, {u"い", u"井"}, {u"あ", u"亜"}}},
        {84, {{u"ヴ", u"ヴ"}}},
    });
    // あい stays before あ, as in the list, though あ is smaller in code-unit order.
    const std::vector<ReadingGroup> expected = {{u"あい", {u"愛"}},
                                                {u"あ", {u"亜"}},
                                                {u"い", {u"胃", u"井"}},
                                                {u"か", {u"蚊"}},
                                                {u"ヴ", {u"ヴ"}}};
    EXPECT_EQ(FormReadingGroups(loaded), expected);

    const BuildResult built = BuildDictionaryForSave(loaded, nullptr);
    ASSERT_EQ(built.status, BuildResult::Status::Built);
    EXPECT_EQ(FileOf(built), testing::DictionaryFileBytes(expected));

    // Many groups of one slot behind a later slot's keep their list order, whatever their
    // code-unit order.
    std::vector<DicEntry> slot2;
    std::vector<ReadingGroup> slot2Groups;
    for (int i = 0; i < 40; ++i) {
        const std::u16string reading{u'あ', static_cast<char16_t>(u'ん' - i % 7),
                                     static_cast<char16_t>(u'ぁ' + i)};
        slot2.push_back({reading, u"語"});
        slot2Groups.push_back({reading, {u"語"}});
    }
    slot2.insert(slot2.begin(), {u"か", u"蚊"});
    slot2Groups.push_back({u"か", {u"蚊"}});
    EXPECT_EQ(FormReadingGroups(Loaded({{2, slot2}})), slot2Groups);
}

TEST(BuildDictionaryForSave, RefusesWhatTheFormatCannotHoldNamingTheReading) {
    using Kind = BuildError::Kind;
    struct Case {
        const char* name;
        EditorDictionary dictionary;
        Kind kind;
        std::u16string reading;
        std::int32_t entry;  // the entry the user is shown
    };
    Case cases[] = {
        {"256 words of one reading", Loaded({{2, Words(u"あ", 256)}}), Kind::TooManyWords, u"あ",
         0},
        {"a reading without a slot, first in the list",
         Loaded({{2, {{u"カナ", u"仮名"}, {u"あ", u"愛"}}}, {11, {{u"漢字", u"字"}}}}),
         Kind::NoSlot, u"カナ", 0},
        {"a reading without a slot, amid others",
         Loaded({{2, {{u"あ", u"愛"}, {u"abc", u"x"}, {u"い", u"胃"}}}}), Kind::NoSlot, u"abc", 1},
        // Its group goes last, after the slots' groups.
        {"a reading without a slot, in a slot before others",
         Loaded({{2, {{u"あ", u"愛"}, {u"漢字", u"字"}}}, {11, {{u"か", u"蚊"}}}}), Kind::NoSlot,
         u"漢字", 1},
        {"an empty reading", Loaded({{2, {{u"", u"空"}, {u"あ", u"愛"}}}}), Kind::EmptyReading, u"",
         0},
        {"a word holding U+0000",
         Loaded({{2, {{u"あ", u"愛"}, {u"い", std::u16string(u"胃\0液", 3)}}}}), Kind::NulCharacter,
         u"い", 1},
        {"the second word of a reading holding U+0000",
         Loaded({{2, {{u"あ", u"愛"}, {u"い", u"胃"}, {u"い", std::u16string(u"胃\0液", 3)}}}}),
         Kind::NulCharacter, u"い", 2},
        {"a reading holding U+0000", Loaded({{2, {{std::u16string(u"あ\0", 2), u"愛"}}}}),
         Kind::NulCharacter, std::u16string(u"あ\0", 2), 0},
        {"a record over 65,534 bytes before the last",
         Loaded({{2, {{u"あ", std::u16string(32800, u'語')}, {u"い", u"胃"}}}}),
         Kind::RecordTooLong, u"あ", 0},
        {"a record over 65,534 bytes amid others",
         Loaded({{2, {{u"い", u"胃"}, {u"う", std::u16string(32800, u'語')}, {u"え", u"絵"}}}}),
         Kind::RecordTooLong, u"う", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t entry = -2;
        const BuildResult result = BuildDictionaryForSave(c.dictionary, nullptr, &entry);
        ASSERT_EQ(result.status, BuildResult::Status::Refused);
        EXPECT_EQ(result.error.kind, c.kind);
        EXPECT_EQ(result.error.reading, c.reading);
        EXPECT_EQ(entry, c.entry);
        EXPECT_TRUE(result.dictionary.body.empty());
    }
    std::int32_t none = -2;
    BuildDictionaryForSave(EditorDictionary(), nullptr, &none);
    EXPECT_EQ(none, -1);
    // 255 words are one record.
    EXPECT_EQ(BuildDictionaryForSave(Loaded({{2, Words(u"あ", 255)}}), nullptr).status,
              BuildResult::Status::Built);
}

TEST(BuildDictionaryForSave, BuildsTheDictionaryOfTheGroupsByteForByte) {
    // Texts whose bytes differ from their characters' count: half-width kana, a character code
    // page 932 lacks (written as "?"), a best-fit twin, a surrogate pair; groups of many words.
    std::vector<DicEntry> symbols = {{u"〜", u"波"}, {u"＃", u"ｱｲ"}};
    std::vector<DicEntry> slot2 = Concat({Words(u"あ", 255), Words(u"あい", 3)});
    slot2.push_back({u"あう", u"\U0001F600\u00E9"});
    const EditorDictionary dictionary = Loaded({{0, symbols}, {2, slot2}, {84, {{u"ヴ", u"v"}}}});
    const BuildResult saved = BuildDictionaryForSave(dictionary, nullptr);
    ASSERT_EQ(saved.status, BuildResult::Status::Built);
    EXPECT_EQ(FileOf(saved), testing::DictionaryFileBytes(FormReadingGroups(dictionary)));

    EXPECT_EQ(BuildDictionaryForSave(EditorDictionary(), nullptr).error.kind,
              BuildError::Kind::NoGroups);
}

TEST(BuildDictionaryForSave, ReportsTakenAtEachMultipleOf300ReachedAfterAGroup) {
    // Groups of 250, 50, 100, 200, 255, 44 and 2 entries: taken 250, 300, 400, 600, 855, 899,
    // 901. The last group steps over 900.
    const EditorDictionary steps =
        Loaded({{2, Concat({Words(u"あ", 250), Words(u"あい", 50), Words(u"あう", 100),
                            Words(u"あえ", 200), Words(u"あお", 255), Words(u"あか", 44),
                            Words(u"あき", 2)})}});
    BuildResult result;
    EXPECT_EQ(ProgressOf(steps, &result), (Progress{{300, 901}, {600, 901}}));
    EXPECT_EQ(result.status, BuildResult::Status::Built);

    // Groups that step over every multiple show nothing.
    EXPECT_EQ(ProgressOf(Loaded({{2, Concat({Words(u"あ", 200), Words(u"い", 200)})}})),
              Progress{});

    // N entries with N different readings: 300, 600, ...
    std::vector<DicEntry> different;
    different.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
        different.push_back({std::u16string{u'あ', static_cast<char16_t>(u'ぁ' + i / 83),
                                            static_cast<char16_t>(u'ぁ' + i % 83)},
                             u"語"});
    }
    EXPECT_EQ(ProgressOf(Loaded({{2, different}}), &result),
              (Progress{{300, 1000}, {600, 1000}, {900, 1000}}));
    EXPECT_EQ(result.status, BuildResult::Status::Built);
}

// What SaveDictionary does with the file another program may have changed since expected was
// taken: a change (even one of the same size) stops it before anything is written; a file that
// is gone is written anew; an unknown expected writes without looking.
TEST(SaveDictionary, WritesOnlyOverTheFileItExpects) {
    const testing::WorkingFolder folder("save-dictionary");
    const std::filesystem::path path = folder.path() / "S.DIC";
    const testing::Bytes ours = testing::DictionaryFileBytes({{u"あ", {u"亜"}}});
    const testing::Bytes theirs = testing::DictionaryFileBytes({{u"う", {u"雨"}}});
    ASSERT_EQ(ours.size(), theirs.size());
    const EditorDictionary dictionary = Loaded({{2, {{u"い", u"胃"}}}});
    const testing::Bytes saved = testing::DictionaryFileBytes({{u"い", {u"胃"}}});

    struct Case {
        const char* name;
        bool theyWrite;  // another program writes theirs after expected was taken
        bool deleted;    // the file is gone instead
        bool expectKnown;
        SaveOutcome::Status status;
    };
    for (const Case& c : {
             Case{"unchanged", false, false, true, SaveOutcome::Status::Saved},
             Case{"rewritten, same size", true, false, true, SaveOutcome::Status::ChangedOutside},
             Case{"deleted", false, true, true, SaveOutcome::Status::Saved},
             Case{"nothing expected", true, false, false, SaveOutcome::Status::Saved},
         }) {
        SCOPED_TRACE(c.name);
        testing::WriteFile(path, ours);
        const FileIdentity expected = c.expectKnown ? IdentityOf(path) : FileIdentity{};
        if (c.theyWrite) testing::WriteFile(path, theirs);
        if (c.deleted) std::filesystem::remove(path);
        std::vector<std::int32_t> written;
        const SaveOutcome outcome =
            SaveDictionary(dictionary, path, expected, nullptr,
                           [&](std::int32_t index, std::int32_t) { written.push_back(index); });
        EXPECT_EQ(outcome.status, c.status);
        if (c.status == SaveOutcome::Status::Saved) {
            EXPECT_EQ(testing::ReadFile(path), saved);
            EXPECT_EQ(written, std::vector<std::int32_t>{0});
            // What was written is what the next save expects.
            EXPECT_TRUE(outcome.identity.known);
            EXPECT_TRUE(IdentityOf(path).SameContent(outcome.identity));
        } else {
            EXPECT_EQ(testing::ReadFile(path), theirs);
            EXPECT_TRUE(written.empty());
        }
    }
}

TEST(SaveDictionary, TellsARefusedListAndAFailedWriteApart) {
    const testing::WorkingFolder folder("save-dictionary-fail");
    const SaveOutcome refused =
        SaveDictionary(Loaded({{2, Concat({{{u"あ", u"亜"}}, Words(u"い", 256)})}}),
                       folder.path() / "R.DIC", FileIdentity{}, nullptr, nullptr);
    EXPECT_EQ(refused.status, SaveOutcome::Status::Refused);
    EXPECT_EQ(refused.buildError.kind, BuildError::Kind::TooManyWords);
    EXPECT_EQ(refused.refusedEntry, 1);  // the first い
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "R.DIC"));

    const SaveOutcome failed =
        SaveDictionary(Loaded({{2, {{u"あ", u"亜"}}}}), "", FileIdentity{}, nullptr, nullptr);
    EXPECT_EQ(failed.status, SaveOutcome::Status::Failed);
    EXPECT_EQ(failed.write.failure, WriteResult::Failure::CreateTemporary);
}

TEST(SaveDictionary, WaitsForAnotherProgramsSaveAsLongAsItIsToldToAndNoLonger) {
    // Another program's save holds the folder's lock (an open file of its own locked).
    const testing::WorkingFolder folder("save-dictionary-lock");
    const std::filesystem::path path = folder.path() / "L.DIC";
    const testing::Bytes theirs = {1, 2, 3};
    const EditorDictionary dictionary = Loaded({{2, {{u"あ", u"亜"}}}});
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "in place" : "renamed");
        testing::WriteFile(path, theirs);
        if (linked) std::filesystem::create_hard_link(path, folder.path() / "OTHER.DIC");
        int held = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        int waits = 0;
        SaveOutcome outcome = SaveDictionary(dictionary, path, FileIdentity{}, nullptr, nullptr,
                                             [&] { return ++waits < 3; });
        EXPECT_EQ(outcome.status, SaveOutcome::Status::Cancelled);
        EXPECT_EQ(waits, 3);
        EXPECT_EQ(testing::ReadFile(path), theirs);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}),
                  linked ? 2 : 1);

        // Once the other save lets go, the wait ends with the file written.
        waits = 0;
        outcome = SaveDictionary(dictionary, path, FileIdentity{}, nullptr, nullptr, [&] {
            if (++waits == 2) ::close(std::exchange(held, -1));
            return true;
        });
        EXPECT_EQ(outcome.status, SaveOutcome::Status::Saved);
        EXPECT_EQ(waits, 2);
        EXPECT_NE(testing::ReadFile(path), theirs);
        std::filesystem::remove(folder.path() / "OTHER.DIC");
    }
}

}  // namespace
}  // namespace tama::editor
