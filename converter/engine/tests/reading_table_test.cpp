#include "converter/engine/reading_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "converter/engine/conversion_engine.h"
#include "core/legacy_text.h"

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

    // The build gives what BuildDictionary makes of the same groups in table order.
    table.DropIndex();
    const std::vector<std::uint32_t> order = table.TableOrder();
    std::vector<ReadingGroup> groups;
    for (const std::uint32_t i : order) {
        ReadingGroup group{entered[i], {}};
        for (const Bytes& word : expected[entered[i]]) group.words.push_back(FromLegacyBytes(word));
        groups.push_back(group);
    }
    const BuildResult built = table.Build(order, nullptr);
    const BuildResult direct = BuildDictionary(groups, nullptr);
    ASSERT_EQ(built.status, BuildResult::Status::Built);
    EXPECT_EQ(built.dictionary.body, direct.dictionary.body);
    EXPECT_EQ(built.dictionary.header.offsets, direct.dictionary.header.offsets);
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
