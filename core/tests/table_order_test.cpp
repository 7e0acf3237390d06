#include "core/table_order.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace tama {
namespace {

std::vector<std::u16string> InTableOrder(const std::vector<std::u16string>& read) {
    const std::vector<std::uint32_t> order =
        SortInTableOrder(static_cast<std::uint32_t>(read.size()),
                         [&](std::uint32_t i) -> std::u16string_view { return read[i]; });
    std::vector<std::u16string> sorted;
    sorted.reserve(order.size());
    for (const std::uint32_t i : order) sorted.push_back(read[i]);
    return sorted;
}

// The table built one reading at a time: each new reading goes before the first reading R
// it belongs before (only initials compared when either is a symbol), or at the end.
std::vector<std::u16string> InsertedOneByOne(const std::vector<std::u16string>& read) {
    std::vector<std::u16string> table;
    for (const std::u16string& reading : read) {
        auto place = table.begin();
        for (; place != table.end(); ++place) {
            const bool symbols =
                InitialSlot(*place) == kSymbolSlot || InitialSlot(reading) == kSymbolSlot;
            if (symbols ? LegacyCode(reading) < LegacyCode(*place) : reading < *place) break;
        }
        table.insert(place, reading);
    }
    return table;
}

TEST(TableOrder, PutsSymbolsByTheirInitialFirstThenTheOthersInCodeUnitOrder) {
    struct Case {
        const char* name;
        std::vector<std::u16string> read;
        std::vector<std::u16string> expected;
    };
    const Case cases[] = {
        {"symbols before kana, whatever their Unicode values",
         {u"あ", u"！", u"ー", u"ヴ", u"、", u"い"},
         {u"、", u"！", u"ー", u"あ", u"い", u"ヴ"}},
        {"one initial keeps the order read, whatever follows it",
         {u"、ん", u"！", u"、あ", u"、"},
         {u"、ん", u"、あ", u"、", u"！"}},
        {"a proper prefix first", {u"あいう", u"あい", u"あ"}, {u"あ", u"あい", u"あいう"}},
        {"ties in the first four code units",
         {u"あいうえん", u"あいうえおか", u"あいうえ", u"あいうえお", u"あいうえあ"},
         {u"あいうえ", u"あいうえあ", u"あいうえお", u"あいうえおか", u"あいうえん"}},
        {"ties in the first six code units, the rest out of order",
         {u"あいうえおかん", u"あいうえおか", u"あいうえおかあい", u"あいうえおかあ"},
         {u"あいうえおか", u"あいうえおかあ", u"あいうえおかあい", u"あいうえおかん"}},
        {"ties in the first six code units, in order but for the last",
         {u"あいうえおか", u"あいうえおかあ", u"あいうえおかい", u"あいうえおかあい"},
         {u"あいうえおか", u"あいうえおかあ", u"あいうえおかあい", u"あいうえおかい"}},
        {"ties in the fifth and sixth code units",
         {u"あいうえかか", u"あいうえかあ", u"あいうえあか", u"あいうえか"},
         {u"あいうえあか", u"あいうえか", u"あいうえかあ", u"あいうえかか"}},
        {"one sorted list after another, their initials going back",
         {u"、", u"あ", u"あう", u"い", u"いう", u"う", u"！", u"あい", u"え", u"いあ", u"ヴ"},
         {u"、", u"！", u"あ", u"あい", u"あう", u"い", u"いあ", u"いう", u"う", u"え", u"ヴ"}},
        {"code units, not sounds", {u"かぎ", u"がき", u"かき"}, {u"かき", u"かぎ", u"がき"}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InTableOrder(c.read), c.expected);
        EXPECT_EQ(InsertedOneByOne(c.read), c.expected);
    }
}

// count distinct readings of 1 to longest characters of alphabet, drawn at random.
std::vector<std::u16string> DistinctReadings(std::mt19937& random, std::u16string_view alphabet,
                                             std::size_t count, std::size_t longest) {
    std::vector<std::u16string> read;
    std::set<std::u16string> seen;
    while (read.size() < count) {
        std::u16string reading(1 + random() % longest, u' ');
        for (char16_t& c : reading) c = alphabet[random() % alphabet.size()];
        if (seen.insert(reading).second) read.push_back(reading);
    }
    return read;
}

TEST(TableOrder, EqualsTheTableBuiltOneReadingAtATime) {
    // Few characters, so that initials and prefixes tie often; with initials below, between
    // and above the hiragana and "ヴ" that are no symbols (a letter, a katakana, a kanji, a
    // half-width katakana).
    const std::u16string alphabet = u"、！ー・あいかんヴaア愛ｱ";
    std::mt19937 random(20240611);
    for (int round = 0; round < 200; ++round) {
        const std::size_t count = 1 + random() % 40;
        const std::vector<std::u16string> read = DistinctReadings(random, alphabet, count, 6);
        ASSERT_EQ(InTableOrder(read), InsertedOneByOne(read)) << "round " << round;
    }
}

TEST(TableOrder, OfReadingsReadMostlyInOrderEqualsTheTableBuiltOneReadingAtATime) {
    // Text dictionaries come sorted, or nearly, by their own order, in which a symbol or a
    // long-vowel mark is not where table order puts it, and many readings share their first
    // four code units. Readings read in table order with a few moved, by how many, and with
    // one that belongs at the end read first (so that nothing after it keeps the order).
    const std::u16string alphabet = u"、ー・あいかんヴa愛";
    std::mt19937 random(20261221);
    const std::vector<std::u16string> sorted =
        InsertedOneByOne(DistinctReadings(random, alphabet, 600, 7));
    for (const std::size_t moved : {0U, 1U, 5U, 30U, 37U, 100U}) {
        SCOPED_TRACE(moved);
        std::vector<std::u16string> read = sorted;
        for (std::size_t m = 0; m < moved; ++m) {
            const std::size_t from = random() % read.size();
            const std::u16string reading = read[from];
            read.erase(read.begin() + static_cast<std::ptrdiff_t>(from));
            read.insert(read.begin() + static_cast<std::ptrdiff_t>(random() % read.size()),
                        reading);
        }
        EXPECT_EQ(InTableOrder(read), InsertedOneByOne(read));
        std::rotate(read.rbegin(), read.rbegin() + 1, read.rend());
        EXPECT_EQ(InTableOrder(read), InsertedOneByOne(read));
    }
}

TEST(TableOrder, OfManyReadingsInNoOrderEqualsTheTableBuiltOneReadingAtATime) {
    // Enough readings of each initial, in no order, that a group is sorted by its keys' bytes
    // rather than by merging runs: groups of one initial, and groups of a few initials (the
    // letters, the kanji and half-width katakana) whose keys differ in their high bytes too.
    const std::u16string alphabet = u"、ー・あいかんヴaAア愛ｱ";
    std::mt19937 random(20261222);
    const std::vector<std::u16string> read = DistinctReadings(random, alphabet, 1500, 8);
    EXPECT_EQ(InTableOrder(read), InsertedOneByOne(read));
}

TEST(TableOrderKey, TakesAReadingForASymbolExactlyWhenItsInitialIsInSlot0) {
    // The key leaves the slot lookup out for hiragana and "ヴ": every initial, on its own and
    // before another character, must still be a symbol for the key when InitialSlot says so.
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        for (const std::u16string& reading :
             {std::u16string(1, static_cast<char16_t>(c)),
              std::u16string(1, static_cast<char16_t>(c)) + u"あ"}) {
            // A symbol's key holds the legacy code below bit 48; any other's, its first unit.
            const bool symbolKey = (MakeTableOrderKey(reading, 7).key >> 48) == 0;
            ASSERT_EQ(symbolKey, InitialSlot(reading) == kSymbolSlot)
                << "for U+" << std::hex << static_cast<int>(c);
        }
    }
}

}  // namespace
}  // namespace tama
