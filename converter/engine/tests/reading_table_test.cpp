#include "converter/engine/reading_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "converter/engine/conversion_engine.h"
#include "core/legacy_text.h"
#include "testing/reference_dictionary.h"

namespace tama {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Added = ReadingTable::Added;

ReadingTable::Addition Add(ReadingTable& table, const std::u16string& reading, const Bytes& word) {
    const Bytes bytes = ToLegacyBytes(reading);
    return table.Add(reading, bytes, ReadingTable::HashOf(bytes), word);
}

Bytes Stored(const std::vector<Bytes>& words) {
    Bytes stored;
    for (const Bytes& word : words) {
        stored.insert(stored.end(), word.begin(), word.end());
        stored.push_back(0);
    }
    return stored;
}

TEST(ReadingTable, KeepsEachReadingsDistinctWordsInTheOrderFirstAdded) {
    // A few readings and words of 2 to 71 bytes in shuffled order, so that blocks grow through
    // the room classes, move, and are taken again by others, and readings fill up.
    std::mt19937 random(7);
    std::vector<std::u16string> readings;
    for (char16_t c = u'あ'; c < u'あ' + 12; ++c) readings.push_back(std::u16string(1 + c % 3, c));
    std::vector<Bytes> words;
    for (int w = 0; w < 150; ++w) {
        Bytes word(random() % 70, 'x');
        word.push_back(static_cast<std::uint8_t>('A' + w % 26));
        word.push_back(static_cast<std::uint8_t>('a' + w / 26));
        words.push_back(word);
    }

    ReadingTable table;
    std::vector<std::u16string> entered;
    std::map<std::u16string, std::vector<Bytes>> expected;
    std::size_t recordBytes = 0;
    int full = 0;
    for (int round = 0; round < 6000; ++round) {
        const std::u16string& reading = readings[random() % readings.size()];
        const Bytes& word = words[random() % words.size()];
        const bool isNew = !expected.count(reading);
        std::vector<Bytes>& held = expected[reading];
        Added want = Added::NewWord;
        if (isNew) {
            want = Added::NewReading;
            entered.push_back(reading);
            recordBytes += 4 + ToLegacyBytes(reading).size();
        } else if (std::find(held.begin(), held.end(), word) != held.end()) {
            want = Added::AlreadyThere;
        } else if (held.size() == kMaxWordsPerReading) {
            want = Added::Full;
            ++full;
        }
        if (want == Added::NewReading || want == Added::NewWord) {
            held.push_back(word);
            recordBytes += word.size() + 1;
        }
        const ReadingTable::Addition addition = Add(table, reading, word);
        ASSERT_EQ(addition.added, want) << "round " << round;
        ASSERT_EQ(addition.recordBytes, recordBytes);
    }
    ASSERT_GT(full, 0);
    ASSERT_EQ(table.size(), entered.size());
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table.Reading(i), entered[i]);
        const std::span<const std::uint8_t> bytes = table.ReadingBytes(i);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), ToLegacyBytes(entered[i]));
        const std::span<const std::uint8_t> stored = table.StoredWords(i);
        EXPECT_EQ(Bytes(stored.begin(), stored.end()), Stored(expected[entered[i]]));
        EXPECT_EQ(table.WordCount(i), expected[entered[i]].size());
    }

    // The build gives the dictionary of the same groups in table order.
    table.DropIndex();
    const std::vector<std::uint32_t> order = table.TableOrder();
    std::vector<ReadingGroup> groups;
    for (const std::uint32_t i : order) {
        ReadingGroup group{entered[i], {}};
        for (const Bytes& word : expected[entered[i]])
            group.words.emplace_back(word.begin(), word.end());  // ASCII
        groups.push_back(group);
    }
    const BuildResult built = table.Build(order, nullptr);
    ASSERT_EQ(built.status, BuildResult::Status::Built);
    Bytes file = EncodeIndexHeader(built.dictionary.header);
    file.insert(file.end(), built.dictionary.body.begin(), built.dictionary.body.end());
    EXPECT_EQ(file, tama::testing::DictionaryFileBytes(groups));
}

// A word that begins or extends one the reading holds is a word of its own, wherever the
// shorter one stands; only the same bytes are the same word. The empty reading's words too.
TEST(ReadingTable, TellsAWordFromOneItBeginsOrExtends) {
    struct Case {
        std::vector<std::string> held;
        std::string word;
        bool isNew;
    };
    const std::vector<Case> cases = {
        {{"kanji"}, "kan", true},
        {{"kan"}, "kanji", true},
        {{"kanji", "x"}, "kan", true},
        {{"x", "kanji"}, "kan", true},
        {{"ab"}, "", true},
        {{""}, "ab", true},
        {{"kan"}, "kan", false},
        {{"x", "kanji"}, "kanji", false},
        {{"kanji", "kan"}, "kan", false},
    };
    const auto bytesOf = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.held) + " then " + c.word);
        ReadingTable table;
        EmptyReadingWords empty;
        std::vector<Bytes> expected;
        for (const std::string& word : c.held) {
            ASSERT_NE(Add(table, u"あ", bytesOf(word)).added, Added::AlreadyThere);
            ASSERT_TRUE(empty.Add(bytesOf(word)));
            expected.push_back(bytesOf(word));
        }
        EXPECT_EQ(Add(table, u"あ", bytesOf(c.word)).added,
                  c.isNew ? Added::NewWord : Added::AlreadyThere);
        EXPECT_EQ(empty.Add(bytesOf(c.word)), c.isNew);
        if (c.isNew) expected.push_back(bytesOf(c.word));
        const std::span<const std::uint8_t> stored = table.StoredWords(0);
        EXPECT_EQ(Bytes(stored.begin(), stored.end()), Stored(expected));
        EXPECT_EQ(table.WordCount(0), expected.size());
    }
}

TEST(ReadingTable, AddsNothingThatWouldTakeTheRecordsPastWhatABodyHolds) {
    ReadingTable table;
    // あ's record: 4 + 2 + 1,999,990 + 1 = 1,999,997 bytes; three more fit, four do not.
    ASSERT_EQ(Add(table, u"あ", Bytes(1999990, 'x')).added, Added::NewReading);
    EXPECT_EQ(Add(table, u"あ", Bytes(3, 'y')).added, Added::BeyondFormat);
    EXPECT_EQ(Add(table, u"い", Bytes{}).added, Added::BeyondFormat);  // 7 bytes
    const ReadingTable::Addition fits = Add(table, u"あ", Bytes(2, 'y'));
    EXPECT_EQ(fits.added, Added::NewWord);
    EXPECT_EQ(fits.recordBytes, kMaxRecordBytes);
    EXPECT_EQ(Add(table, u"あ", Bytes(2, 'y')).added, Added::AlreadyThere);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.WordCount(0), 2u);
}

// A refused group is named by its reading as first read, though the build goes by bytes.
TEST(ReadingTable, BuildNamesARefusedGroupByItsReadingAsFirstRead) {
    ReadingTable table;
    // "〜" and "～" are both stored as 81 60: one reading, named as first read.
    ASSERT_EQ(Add(table, u"〜あ", Bytes(70000, 'x')).added, Added::NewReading);
    ASSERT_EQ(Add(table, u"～あ", Bytes{'y'}).added, Added::NewWord);
    ASSERT_EQ(Add(table, u"い", Bytes{'z'}).added, Added::NewReading);
    ASSERT_EQ(Add(table, u"ヴ", Bytes{'z'}).added, Added::NewReading);
    ASSERT_EQ(Add(table, u"う", Bytes{'z'}).added, Added::NewReading);  // the last entered
    table.DropIndex();
    struct Case {
        std::vector<std::uint32_t> order;
        BuildError::Kind kind;
        std::u16string reading;
        std::size_t value;
    };
    // 〜あ's record: its length, 81 60 82 A0, 0x00 and the count, then x..x 00 y 00.
    const std::size_t longRecord = 2 + 4 + 2 + 70001 + 2;
    const Case cases[] = {
        {{0, 1, 3, 2}, BuildError::Kind::RecordTooLong, u"〜あ", longRecord},
        {{1, 3, 2, 0}, BuildError::Kind::OutOfSlotOrder, u"〜あ", kVuSlot},
        {{2, 3}, BuildError::Kind::OutOfSlotOrder, u"う", kVuSlot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.order));
        const BuildResult built = table.Build(c.order, nullptr);
        ASSERT_EQ(built.status, BuildResult::Status::Refused);
        EXPECT_EQ(built.error.kind, c.kind);
        EXPECT_EQ(built.error.reading, c.reading);
        EXPECT_EQ(built.error.value, c.value);
    }
}

void ExpectSameTable(const ReadingTable& table, const ReadingTable& reference) {
    ASSERT_EQ(table.size(), reference.size());
    EXPECT_EQ(table.recordBytes(), reference.recordBytes());
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table.Reading(i), reference.Reading(i));
        const std::span<const std::uint8_t> got = table.StoredWords(i);
        const std::span<const std::uint8_t> want = reference.StoredWords(i);
        EXPECT_EQ(Bytes(got.begin(), got.end()), Bytes(want.begin(), want.end())) << "record " << i;
        EXPECT_EQ(table.WordCount(i), reference.WordCount(i));
    }
}

// Where each record's bytes stand.
std::vector<const std::uint8_t*> BlocksOf(const ReadingTable& table) {
    std::vector<const std::uint8_t*> blocks;
    for (std::uint32_t i = 0; i < table.size(); ++i) blocks.push_back(table.ReadingBytes(i).data());
    return blocks;
}

TEST(ReadingTable, UndoTakesBackAllAddedSinceTheMarkAsIfNeverAdded) {
    // Rounds of additions as files are read, a mark taken before each, every third taken back;
    // the reference takes only the rounds kept. Words of 1 to 60 bytes for a growing set of
    // readings, so that in each round blocks move through the room classes, free blocks are
    // taken, and readings both new and marked get words.
    std::mt19937 random(11);
    const auto randomWord = [&random] {
        Bytes word(1 + random() % 60, 'x');
        word.back() = static_cast<std::uint8_t>('A' + random() % 26);
        return word;
    };
    ReadingTable table;
    ReadingTable reference;
    int newReadings = 0;
    for (int round = 0; round < 30; ++round) {
        std::vector<std::pair<std::u16string, Bytes>> additions;
        for (int i = 0; i < 300; ++i) {
            const std::uint32_t readings = 10 * static_cast<std::uint32_t>(round) + 10;
            const auto c = static_cast<char16_t>(random() % readings);
            additions.emplace_back(std::u16string{static_cast<char16_t>(u'あ' + c / 80),
                                                  static_cast<char16_t>(u'ぁ' + c % 80)},
                                   randomWord());
        }
        // Readings of a word each last, which take free blocks and keep them.
        for (int i = 0; i < 100; ++i, ++newReadings) {
            additions.emplace_back(std::u16string{static_cast<char16_t>(u'か' + newReadings / 80),
                                                  static_cast<char16_t>(u'ぁ' + newReadings % 80)},
                                   randomWord());
        }
        const ReadingTable::Mark mark = table.MarkNow();
        const std::vector<const std::uint8_t*> marked = BlocksOf(table);
        if (round % 3 != 1) {
            for (const auto& [reading, word] : additions) {
                const ReadingTable::Addition got = Add(table, reading, word);
                const ReadingTable::Addition want = Add(reference, reading, word);
                ASSERT_EQ(got.added, want.added) << "round " << round;
                ASSERT_EQ(got.recordBytes, want.recordBytes);
            }
        } else {
            // Twice, the mark holding after the first undo: the same additions take the same
            // blocks again, so that memory is used again rather than taken anew.
            std::vector<const std::uint8_t*> first;
            for (int time = 0; time < 2; ++time) {
                for (const auto& [reading, word] : additions) Add(table, reading, word);
                ASSERT_GT(table.size(), reference.size());
                const std::vector<const std::uint8_t*> blocks = BlocksOf(table);
                if (time == 0) first = blocks;
                EXPECT_EQ(blocks, first) << "round " << round;
                table.Undo(mark);
                EXPECT_EQ(BlocksOf(table), marked) << "round " << round;
                ExpectSameTable(table, reference);
            }
        }
    }
    ExpectSameTable(table, reference);
    ASSERT_GT(table.size(), 200u);
}

TEST(EmptyReadingWords, UndoForgetsTheWordsAddedSinceTheMark) {
    EmptyReadingWords words;
    EXPECT_TRUE(words.Add(Bytes{'a'}));
    const EmptyReadingWords::Mark mark = words.MarkNow();
    for (int w = 0; w < 100; ++w) EXPECT_TRUE(words.Add(Bytes(static_cast<std::size_t>(w), 'b')));
    EXPECT_FALSE(words.Add(Bytes{'c'}));  // full
    words.Undo(mark);
    EXPECT_FALSE(words.Add(Bytes{'a'}));
    EXPECT_TRUE(words.Add(Bytes{'b'}));
    EXPECT_TRUE(words.Add(Bytes{'c'}));
}

TEST(EmptyReadingWords, CountsEachStoredFormOnceUpTo101Words) {
    EmptyReadingWords words;
    EXPECT_TRUE(words.Add(Bytes{'a'}));
    EXPECT_FALSE(words.Add(Bytes{'a'}));
    EXPECT_TRUE(words.Add(Bytes{}));
    EXPECT_FALSE(words.Add(Bytes{}));
    for (int w = 2; w < 101; ++w) EXPECT_TRUE(words.Add(Bytes(static_cast<std::size_t>(w), 'b')));
    EXPECT_FALSE(words.Add(Bytes{'c'}));  // a 102nd
}

}  // namespace
}  // namespace tama
