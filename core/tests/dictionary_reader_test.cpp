/*
 * Checks the reading of dictionary files against files built in memory, most of them by the
 * fixtures' writer and others from hand-written body bytes. The usual path is bytes to
 * ReadDictionary, whose result holds records that point into one flat list of words, and both
 * records and words are ranges into the body rather than copies. So the helpers need the file
 * bytes beside the reading to turn ranges back into text. Further tests cover recognising a
 * dictionary by its header, finding the first entry past the editor's limits, and loading bytes
 * from disk.
 */
#include "core/dictionary_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/unicode_text.h"
#include "testing/file_fixtures.h"
#include "testing/text_fixtures.h"

namespace tama {
namespace {

using tama::testing::Bytes;
using tama::testing::DictionaryFileBytes;
using tama::testing::DictionaryFileOf;
using tama::testing::kWorkedExample;
using Status = DictionaryReading::Status;

// Writes the value low byte first at byte 4 * slot, so slot 84 takes bytes 336 to 339, the last
// four of the 340-byte header. The cast to unsigned makes the shifts well defined for negatives:
// -2 is stored as FE FF FF FF.
void SetHeaderEntry(Bytes& file, int slot, std::int32_t value) {
    for (std::size_t b = 0; b < 4; ++b)
        file[4 * static_cast<std::size_t>(slot) + b] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * b));
}

// Widens char by char, which gives the right text only for ASCII; a byte above 0x7F would not
// become the character it encodes.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Going through UTF-8 lets results be compared with plain string literals and printed readably on
// failure. Ranges count from the body's start, not the file's. RecordsOf also passes ranges that
// lie past the data, such as start 10 with length 0 in a nine-byte body, and they must come out as
// empty text.
std::string TextOf(const Bytes& file, BodyRange range) {
    return ToUtf8(FromLegacyBytes(BodyBytes(file, range)));
}

// Each record as "start-end slot S reading: word,word", with " end mark" on the marked one.
std::vector<std::string> RecordsOf(const DictionaryReading& reading, const Bytes& file) {
    std::vector<std::string> out;
    for (const RecordReading& record : reading.records) {
        std::string text = std::to_string(record.start) + "-" + std::to_string(record.end) +
                           " slot " + std::to_string(record.slot) + " " +
                           TextOf(file, record.reading) + ":";
        // A record holds no words itself: its words are the entries firstWord to firstWord + count
        // - 1 of reading.words. Empty words still print their comma, so 愛 followed by two empty
        // words reads "愛,,".
        for (int w = 0; w < record.count; ++w) {
            text += (w == 0 ? " " : ",") +
                    TextOf(file, reading.words[static_cast<std::size_t>(record.firstWord) +
                                               static_cast<std::size_t>(w)]);
        }
        if (record.endMark) text += " end mark";
        out.push_back(text);
    }
    return out;
}

// The groups the records hold, for round trips.
std::vector<ReadingGroup> GroupsOf(const DictionaryReading& reading, const Bytes& file) {
    std::vector<ReadingGroup> groups;
    for (const RecordReading& record : reading.records) {
        ReadingGroup group{FromLegacyBytes(BodyBytes(file, record.reading)), {}};
        for (int w = 0; w < record.count; ++w) {
            group.words.push_back(FromLegacyBytes(
                BodyBytes(file, reading.words[static_cast<std::size_t>(record.firstWord) +
                                              static_cast<std::size_t>(w)])));
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

// Leaves out slots with a count of 0, so an expected map needs to name just the slots that hold
// words, and an unexpected count in another slot still breaks the comparison.
std::map<int, std::int32_t> NonEmptySlots(const DictionaryReading& reading) {
    std::map<int, std::int32_t> slots;
    for (int s = 0; s < kSlotCount; ++s) {
        if (reading.slotEntries[static_cast<std::size_t>(s)] != 0)
            slots[s] = reading.slotEntries[static_cast<std::size_t>(s)];
    }
    return slots;
}

TEST(ReadDictionary, ReadsTheWorkedExampleBackRecordByRecord) {
    const Bytes file = DictionaryFileBytes(kWorkedExample);
    // The header takes 340 bytes (85 slots of 4) and the body 40. The records end at 39: with 2
    // length bytes, a reading and its zero byte, a count byte and the words with theirs, they take
    // 9 + 12 + 9 + 9 bytes. One terminator byte follows.
    ASSERT_EQ(file.size(), 380u);
    const DictionaryReading reading = ReadDictionary(file);
    ASSERT_EQ(reading.status, Status::Read);
    EXPECT_EQ(reading.bodyLength, 40);
    // The body count is the length plus one. It is the bound the header entries are checked
    // against, called B in the tests below.
    EXPECT_EQ(reading.bodyCount, 41);
    EXPECT_EQ(reading.header.offsets[0], 0);
    EXPECT_EQ(reading.header.offsets[2], 9);
    EXPECT_EQ(reading.header.offsets[4], 21);
    EXPECT_EQ(reading.header.offsets[84], 30);
    EXPECT_EQ(RecordsOf(reading, file), (std::vector<std::string>{
                                            "0-9 slot 0 、: ，",
                                            "9-21 slot 2 あ: 愛,藍",
                                            "21-30 slot 4 い: 胃",
                                            "30-39 slot 84 ヴ: ヴ end mark",
                                        }));
    EXPECT_TRUE(reading.endMarkFound);
    EXPECT_EQ(reading.entryCount, 5);
    EXPECT_EQ(reading.words.size(), 5u);
    // These are words per slot, not records: slot 2 has one record, but its two words 愛 and 藍
    // count as 2.
    EXPECT_EQ(NonEmptySlots(reading),
              (std::map<int, std::int32_t>{{0, 1}, {2, 2}, {4, 1}, {84, 1}}));
    EXPECT_EQ(reading.lastSlot, 84);
}

TEST(ReadDictionary, GivesBackTheGroupsTheWriterWasGiven) {
    std::vector<ReadingGroup> groups = {
        {u"ー", {u"長音"}},
        {u"！", {u"", u"感嘆"}},  // an empty word is its zero byte alone
        {u"ぁ", {u"ｧ"}},
    };
    // Starts with the hand-written groups: ー and ！ both belong to slot 0 and bring 1 + 2 words,
    // the empty one included, and ぁ brings one to slot 1. The loop adds its own counts to these.
    std::map<int, std::int32_t> perSlot = {{0, 3}, {1, 1}};
    // Many readings over several slots, with up to 255 words of varied lengths.
    const std::u16string initials = u"あかさんを";
    for (std::size_t i = 0; i < 300; ++i) {
        const char16_t initial = initials[i % initials.size()];
        // The initial repeats every five rounds while i / 5 grows by one, so no two readings are
        // alike: i = 0 gives あ and one い, i = 5 gives あ and two. A record returned in the wrong
        // place therefore shows up as a different reading.
        ReadingGroup group{std::u16string(1, initial) + std::u16string(i / 5 + 1, u'い'), {}};
        // 255 is the most that the one-byte count of a record can hold; the other groups have 1 to
        // 4 words.
        const std::size_t words = i == 7 ? 255 : i % 4 + 1;
        for (std::size_t w = 0; w < words; ++w)
            group.words.push_back(std::u16string(w % 3, u'字') + Ascii("w" + std::to_string(w)));
        perSlot[InitialSlot(group.reading)] += static_cast<std::int32_t>(words);
        groups.push_back(std::move(group));
    }
    groups.push_back({u"ヴぁ", {u"ヴァ"}});
    perSlot[84] = 1;
    // The writer's order: slot by slot.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& x, const auto& y) {
        return InitialSlot(x.reading) < InitialSlot(y.reading);
    });

    const Bytes file = DictionaryFileBytes(groups);
    const DictionaryReading reading = ReadDictionary(file);
    ASSERT_EQ(reading.status, Status::Read);
    EXPECT_EQ(GroupsOf(reading, file).size(), groups.size());
    const std::vector<ReadingGroup> back = GroupsOf(reading, file);
    // The size check above does not stop the test, so the loop is held to the shorter list to keep
    // a mismatch from indexing past the end.
    for (std::size_t i = 0; i < std::min(back.size(), groups.size()); ++i) {
        EXPECT_EQ(back[i].reading, groups[i].reading) << i;
        EXPECT_EQ(back[i].words, groups[i].words) << i;
        EXPECT_EQ(reading.records[i].slot, InitialSlot(groups[i].reading)) << i;
    }
    EXPECT_EQ(NonEmptySlots(reading), perSlot);
    EXPECT_TRUE(reading.records.back().endMark);
    EXPECT_EQ(reading.records.back().end, reading.bodyLength - 1);  // the terminator is not read
}

TEST(ReadDictionary, ChecksTheSizeAndTheHeaderBeforeParsing) {
    const Bytes example = DictionaryFileBytes(kWorkedExample);  // B = 41
    auto withEntry = [&](int slot, std::int32_t value) {
        Bytes file = example;
        SetHeaderEntry(file, slot, value);
        return file;
    };
    // Spoils slots 5 and 7 together, so that the case can tell the first offending slot, 5, from
    // the last.
    Bytes twoBad = withEntry(5, 42);
    SetHeaderEntry(twoBad, 7, -2);
    struct Case {
        const char* name;
        Bytes file;
        Status status;
        std::int16_t badSlot;
        std::int32_t bodyCount;
    };
    // An entry of -1 means the slot is not listed, and 0 to B are accepted, B itself included:
    // with B = 41, 41 passes while 42 and -2 fail. Order is not checked here, so slot 3 may hold 0
    // after slot 2 holds 9. badSlot stays -1 unless an entry is at fault, and bodyCount stays 0
    // when the file is too short for a header.
    const std::vector<Case> cases = {
        {"empty file", {}, Status::TooShort, -1, 0},
        {"339 bytes", Bytes(339, 0), Status::TooShort, -1, 0},
        {"header alone, nothing listed", DictionaryFileOf({}, {}), Status::NoListedSlot, -1, 1},
        {"all -1 before a body", DictionaryFileOf({}, Bytes(40, 0x41)), Status::NoListedSlot, -1,
         41},
        {"entry 0", withEntry(3, 0), Status::Read, -1, 41},
        {"entry B", withEntry(3, 41), Status::Read, -1, 41},
        {"entry B + 1", withEntry(3, 42), Status::BadHeader, 3, 41},
        {"entry -2", withEntry(84, -2), Status::BadHeader, 84, 41},
        {"entry INT32_MIN", withEntry(0, INT32_MIN), Status::BadHeader, 0, 41},
        {"first offending slot", twoBad, Status::BadHeader, 5, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DictionaryReading reading = ReadDictionary(c.file);
        EXPECT_EQ(reading.status, c.status);
        EXPECT_EQ(reading.badSlot, c.badSlot);
        EXPECT_EQ(reading.bodyCount, c.bodyCount);
        // A refused file must leave no partial result: the header is judged before any record is
        // taken.
        if (c.status != Status::Read) {
            EXPECT_TRUE(reading.records.empty());
            EXPECT_EQ(reading.entryCount, 0);
        }
    }
}

TEST(HasDictionaryHeader, KnowsADictionaryByItsHeaderAndNoTextForOne) {
    const Bytes example = DictionaryFileBytes(kWorkedExample);  // B = 41
    auto withEntry = [&](int slot, std::int32_t value) {
        Bytes file = example;
        SetHeaderEntry(file, slot, value);
        return file;
    };
    // Text in each encoding, as long as a header and a little more.
    const std::u16string line = u"あい\t愛\r\na b\n";
    // The text is 400 UTF-16 units long, and each unit takes at least one byte in the encodings
    // below. All samples thus exceed the 340 header bytes and are refused for their content, not
    // for being short.
    std::u16string text;
    while (text.size() < 400) text += line;
    struct Case {
        const char* name;
        Bytes file;
        bool dictionary;
    };
    // This test is stricter than the one in ReadDictionary: the first listed offset must be 0 and
    // each later one greater than the one before. Slot 2 holds 9, so 9 in slot 3 is refused here
    // although ReadDictionary would accept it. Zero bytes fail the same way, as slot 1 repeats the
    // 0 of slot 0.
    const std::vector<Case> cases = {
        {"the worked example", example, true},
        {"an offset at the body's end", withEntry(84, 41), true},
        {"an offset past it", withEntry(84, 42), false},
        {"an offset below -1", withEntry(84, -2), false},
        {"an offset not past the one before", withEntry(3, 9), false},
        {"a first record that does not begin the body", withEntry(0, 1), false},
        {"zero bytes", Bytes(1000, 0), false},
        {"nothing listed", DictionaryFileOf({}, Bytes(40, 0x41)), false},
        {"shorter than a header", Bytes(example.begin(), example.begin() + 339), false},
        {"euc-jp text", tama::testing::Encoded("EUC-JP-MS", text), false},
        {"shift_jis text", tama::testing::Encoded("CP932", text), false},
        {"utf-8 text", tama::testing::Encoded("UTF-8", text), false},
        {"utf-16le text", tama::testing::Encoded("UTF-16LE", text), false},
        {"utf-16be text", tama::testing::Encoded("UTF-16BE", text), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HasDictionaryHeader(c.file, c.file.size()), c.dictionary);
    }
    // A dictionary too large to read is still one; its offsets are held to the largest body.
    Bytes large = withEntry(84, kMaxReadBodyBytes + 1);
    EXPECT_TRUE(HasDictionaryHeader(large, std::uint64_t{1} << 30));
    SetHeaderEntry(large, 84, kMaxReadBodyBytes + 2);
    EXPECT_FALSE(HasDictionaryHeader(large, std::uint64_t{1} << 30));
}

TEST(ReadDictionary, ReadsABodyOfTheLargestSizeWholeAndRefusesOneByteMore) {
    // One record whose word fills the body: 2 + 2 + 1 + 1 + (word + 1) bytes, then the
    // terminator.
    for (const std::size_t body : {std::size_t{2000000}, std::size_t{2000001}}) {
        SCOPED_TRACE(body);
        // The 8 bytes besides the word are 2 for the length, 2 for あ, its zero byte, the count,
        // the word's zero byte and the terminator. Each x takes one byte, so the file size comes
        // out exactly.
        const std::size_t wordBytes = body - 8;
        const Bytes file = DictionaryFileBytes({{u"あ", {std::u16string(wordBytes, u'x')}}});
        ASSERT_EQ(file.size(), kHeaderBytes + body);
        const DictionaryReading reading = ReadDictionary(file);
        if (body == 2000000) {
            ASSERT_EQ(reading.status, Status::Read);
            EXPECT_EQ(reading.bodyCount, 2000001);
            ASSERT_EQ(reading.words.size(), 1u);
            EXPECT_EQ(reading.words[0].length, static_cast<std::int32_t>(wordBytes));
            EXPECT_TRUE(reading.endMarkFound);
        } else {
            EXPECT_EQ(reading.status, Status::BodyTooLarge);
            // The length is reported even though the body is refused, so a caller can still tell
            // how large it was.
            EXPECT_EQ(reading.bodyLength, 2000001);
            EXPECT_TRUE(reading.records.empty());
        }
    }
}

TEST(ReadDictionary, FilesRecordsUnderTheHeadersSlotsNotTheirReadings) {
    // Five records of slot 2 at 0, 9, 18, 27 and 36, each 9 bytes long; the body is 46 bytes.
    std::vector<ReadingGroup> groups;
    for (const char16_t* reading : {u"あa", u"あb", u"あc", u"あd", u"あe"})
        groups.push_back({reading, {u"x"}});
    // Only the body of this file is reused; each case puts its own header before it. The readings
    // all begin with あ, so a slot other than 2 can come only from the header.
    const Bytes built = DictionaryFileBytes(groups);
    struct Case {
        const char* name;
        std::map<int, std::int32_t> header;
        std::vector<int> slots;  // of the five records
        std::int16_t lastSlot;
    };
    // Parsing starts at body position 0 in the first listed slot, whatever its entry says. After
    // each record, if its end has reached the next listed entry, the parse moves on by one slot.
    // With entries 0, 0, 9, 9 for slots 1, 3, 5, 9, the record ending at 9 moves it to 3, the one
    // ending at 18 to 5, and the one ending at 27 to 9. A record ending at 45 reaches an entry of
    // 45 but not one of 46.
    const std::vector<Case> cases = {
        {"a second slot from the third record", {{2, 0}, {40, 18}}, {2, 2, 40, 40, 40}, 40},
        // The boundary is looked at after a record: one inside the second record moves the
        // third one on.
        {"a boundary inside a record", {{2, 0}, {40, 12}}, {2, 2, 40, 40, 40}, 40},
        {"the first listed slot starts at the body's start", {{7, 27}}, {7, 7, 7, 7, 7}, 7},
        // After each record at most one boundary is passed, however many it has reached.
        {"one boundary per record", {{1, 0}, {3, 0}, {5, 9}, {9, 9}}, {1, 3, 5, 9, 9}, 9},
        // The last record passes a boundary: the parse ends in the new slot.
        {"a boundary after the last record", {{2, 0}, {50, 45}}, {2, 2, 2, 2, 2}, 50},
        {"a boundary the parse never reaches", {{2, 0}, {50, 46}}, {2, 2, 2, 2, 2}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = DictionaryFileOf(c.header, Bytes(built.begin() + kHeaderBytes, built.end()));
        const DictionaryReading reading = ReadDictionary(file);
        ASSERT_EQ(reading.status, Status::Read);
        std::vector<int> slots;
        std::map<int, std::int32_t> perSlot;
        for (const RecordReading& record : reading.records) {
            slots.push_back(record.slot);
            // Each record here has exactly one word, so counting records gives the words per slot.
            ++perSlot[record.slot];
        }
        EXPECT_EQ(slots, c.slots);
        EXPECT_EQ(NonEmptySlots(reading), perSlot);
        EXPECT_EQ(reading.lastSlot, c.lastSlot);
    }
}

TEST(ReadDictionary, ParsesBrokenBodiesAsTheLoaderDoes) {
    struct Case {
        const char* name;
        std::map<int, std::int32_t> header;
        Bytes body;
        std::vector<std::string> records;
        bool endMark;
    };
    // Records are delimited by zero bytes and the count, not by the length field: the record of
    // count 0 says 5 but spans 6 bytes. Only FF FF has an effect, marking the last record.
    // Positions past the data read as zero, so in the six-byte body the reading ends at 6, the
    // count at 7 is 0 and the record ends at 8. A record may still start at the data's end: at 9
    // in a nine-byte body, two length bytes, an empty reading and a count of 0 bring it to 13.
    const std::vector<Case> cases = {
        {"the end mark stops the parse; bytes after it are ignored",
         {{2, 0}, {4, 9}},
         {0x09, 0x00, 0x82, 0xA0, 0x00, 0x01, 0x88, 0xA4, 0x00,         // あ: 愛
          0xFF, 0xFF, 0x82, 0xA2, 0x00, 0x01, 0x88, 0xDD, 0x00,         // い: 胃, end mark
          0x09, 0x00, 0x82, 0xA4, 0x00, 0x01, 0x88, 0xA4, 0x00, 0x00},  // never read
         {"0-9 slot 2 あ: 愛", "9-18 slot 4 い: 胃 end mark"},
         true},
        {"a record of count 0 adds no word",
         {{2, 0}},
         {0x05, 0x00, 0x82, 0xA0, 0x00, 0x00,  // あ, no words
          0xFF, 0xFF, 0x82, 0xA2, 0x00, 0x01, 0x88, 0xDD, 0x00, 0x00},
         {"0-6 slot 2 あ:", "6-15 slot 2 い: 胃 end mark"},
         true},
        {"a last word without its zero byte ends at the data's end",
         {{2, 0}},
         {0xFF, 0xFF, 0x82, 0xA0, 0x00, 0x01, 0x88, 0xA4},
         {"0-9 slot 2 あ: 愛 end mark"},
         true},
        {"a reading without its zero byte",
         {{2, 0}},
         {0x09, 0x00, 0x82, 0xA0, 0x82, 0xA2},
         {"0-8 slot 2 あい:"},
         false},
        {"a count promising more words than follow: the missing ones are empty",
         {{2, 0}},
         {0x0C, 0x00, 0x82, 0xA0, 0x00, 0x03, 0x88, 0xA4, 0x00},
         {"0-11 slot 2 あ: 愛,,"},
         false},
        {"a record that starts at the data's end adds no word",
         {{2, 0}},
         {0x09, 0x00, 0x82, 0xA0, 0x00, 0x01, 0x88, 0xA4, 0x00},
         {"0-9 slot 2 あ: 愛", "9-13 slot 2 :"},
         false},
        {"a header entry of B, and only the terminator byte as body",
         {{2, 0}, {3, 2}},
         {0x00},
         {"0-4 slot 2 :"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = DictionaryFileOf(c.header, c.body);
        const DictionaryReading reading = ReadDictionary(file);
        ASSERT_EQ(reading.status, Status::Read);
        EXPECT_EQ(RecordsOf(reading, file), c.records);
        EXPECT_EQ(reading.endMarkFound, c.endMark);
        EXPECT_EQ(reading.entryCount, static_cast<std::int32_t>(reading.words.size()));
    }
}

TEST(ReadDictionary, PlacesTheMissingWordsAfterTheDataAtTheirPositions) {
    const Bytes file =
        DictionaryFileOf({{2, 0}}, {0x0C, 0x00, 0x82, 0xA0, 0x00, 0x03, 0x88, 0xA4, 0x00});
    const DictionaryReading reading = ReadDictionary(file);
    ASSERT_EQ(reading.words.size(), 3u);
    // The data is nine bytes long, at positions 0 to 8. 愛 takes 6 and 7 and its zero byte 8, so
    // the two missing words fall on 9 and 10, one position each for the zero byte read there.
    EXPECT_EQ(reading.words[0].start, 6);
    EXPECT_EQ(reading.words[0].length, 2);
    EXPECT_EQ(reading.words[1].start, 9);
    EXPECT_EQ(reading.words[1].length, 0);
    EXPECT_EQ(reading.words[2].start, 10);
    EXPECT_EQ(reading.words[2].length, 0);
}

TEST(ReadDictionary, FailsOnlyWhenARecordReadsPastTheBuffersLastPosition) {
    // A body of 2,000,000 bytes: a long first record up to L - 5, then a five-byte tail that
    // starts a second record. Position L = 2,000,000 is the buffer's last.
    constexpr std::size_t kLength = 2000000;
    // The 12 bytes left out are the six put before the word, its zero byte and the five of the
    // tail.
    const std::u16string longWord(kLength - 12, u'x');
    Bytes head = ToLegacyBytes(longWord);
    head.insert(head.begin(), {0xF9, 0x00, 0x82, 0xA0, 0x00, 0x01});  // any length but FF FF
    head.push_back(0x00);
    ASSERT_EQ(head.size(), kLength - 5);

    struct Case {
        const char* name;
        Bytes tail;
        Status status;
        std::size_t records;
        std::size_t words;
    };
    // The tail starts at L - 5. With reading "ab" its zero byte is at L - 1 and the count is read
    // at L, as 0. With reading "a" the count sits at L - 1 and the first word at L, which is
    // empty; a second word would need L + 1, so the parse fails. The failing record is dropped
    // whole, its first word too, which leaves one record and one word from the head.
    const std::vector<Case> cases = {
        {"the count byte at the last position", {0x05, 0x00, 'a', 'b', 0x00}, Status::Read, 2, 1},
        {"one word at the last position", {0x05, 0x00, 'a', 0x00, 1}, Status::Read, 2, 2},
        {"a second word beyond it", {0x05, 0x00, 'a', 0x00, 2}, Status::RunsPastBuffer, 1, 1},
        {"255 words", {0x05, 0x00, 'a', 0x00, 255}, Status::RunsPastBuffer, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes body = head;
        body.insert(body.end(), c.tail.begin(), c.tail.end());
        const DictionaryReading reading = ReadDictionary(DictionaryFileOf({{2, 0}}, body));
        EXPECT_EQ(reading.status, c.status);
        ASSERT_EQ(reading.records.size(), c.records);
        EXPECT_EQ(reading.words.size(), c.words);
        EXPECT_EQ(reading.entryCount, static_cast<std::int32_t>(c.words));
        EXPECT_EQ(reading.words[0].length, static_cast<std::int32_t>(longWord.size()));
    }

    // A reading that runs to the data's end: its count byte would lie beyond the buffer.
    Bytes endless(kLength, 'a');
    endless[0] = 0x00;
    endless[1] = 0x00;
    const DictionaryReading reading = ReadDictionary(DictionaryFileOf({{2, 0}}, endless));
    EXPECT_EQ(reading.status, Status::RunsPastBuffer);
    EXPECT_TRUE(reading.records.empty());
    EXPECT_EQ(reading.entryCount, 0);
}

// Where the editor's limits are first passed: the record and word found by counting the
// fixture's groups of 255 words (129 records fill a slot of 32,767: 128 of 255 and one of 127).
TEST(FirstEntryPastLimits, FindsTheFirstWordTheListOrItsSlotHasNoRoomFor) {
    using Kind = EntryLimitPassed::Kind;
    struct Case {
        const char* name;
        std::int32_t words;
        std::int32_t perSlot;
        bool passed;
        Kind kind;
        std::size_t record;
        int word;
        std::int16_t slot;
    };
    // Record and word are counted from 0. 128 records of 255 words make 32,640, so word 127 of
    // record 128 is the 32,768th, one more than a slot holds. Six full slots make 196,602 words;
    // 3,399 more reach the 200,001 allowed, so word 84 of record 13 in the seventh slot is the
    // first too many.
    const Case cases[] = {
        {"32,767 under one slot", 32767, 40000, false, {}, 0, 0, 0},
        {"32,768 under one slot", 32768, 40000, true, Kind::SlotTooFull, 128, 127, 2},
        {"200,001 entries", 200001, 32767, false, {}, 0, 0, 0},
        // Six full slots (6 x 129 records), then 3,399 = 13 x 255 + 84 under the seventh (き).
        {"200,002 entries", 200002, 32767, true, Kind::TooManyEntries, 6 * 129 + 13, 84, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = DictionaryFileBytes(tama::testing::ManyEmptyWords(c.words, c.perSlot));
        const DictionaryReading reading = ReadDictionary(file);
        ASSERT_EQ(reading.status, Status::Read);
        const std::optional<EntryLimitPassed> limit = FirstEntryPastLimits(reading);
        ASSERT_EQ(limit.has_value(), c.passed);
        if (!c.passed) continue;
        EXPECT_EQ(limit->kind, c.kind);
        EXPECT_EQ(limit->record, c.record);
        EXPECT_EQ(limit->word, c.word);
        EXPECT_EQ(limit->slot, c.slot);
        // The offset is that of the word's text: an empty word, its zero byte.
        const RecordReading& record = reading.records[c.record];
        // The words are all empty and take one byte each, so word w begins count - w bytes before
        // the record's end. The header size is added because this offset counts from the start of
        // the file, unlike the record positions.
        EXPECT_EQ(limit->offset,
                  static_cast<std::int32_t>(kHeaderBytes) + record.end - (record.count - c.word));
        EXPECT_EQ(file[static_cast<std::size_t>(limit->offset)], 0);
    }
}

// A slot's limit counts the words the header files under it, not the records' readings.
TEST(FirstEntryPastLimits, CountsTheWordsUnderTheSlotTheHeaderFilesThemUnder) {
    Bytes file = DictionaryFileBytes(tama::testing::ManyEmptyWords(32768, 20000));
    DictionaryReading reading = ReadDictionary(file);
    ASSERT_EQ(reading.status, Status::Read);
    // Split as 20,000 under あ and 12,768 under い, neither slot is full. Four FF bytes then turn
    // slot 4's entry into -1, so no boundary ends slot 2 and the same body exceeds its limit of
    // 32,767.
    EXPECT_FALSE(FirstEntryPastLimits(reading).has_value());
    // Filing い's records under あ puts all 32,768 words there.
    for (std::size_t b = 0; b < 4; ++b) file[std::size_t{4} * 4 + b] = 0xFF;
    reading = ReadDictionary(file);
    ASSERT_EQ(reading.status, Status::Read);
    const std::optional<EntryLimitPassed> limit = FirstEntryPastLimits(reading);
    ASSERT_TRUE(limit.has_value());
    EXPECT_EQ(limit->kind, EntryLimitPassed::Kind::SlotTooFull);
    EXPECT_EQ(limit->slot, 2);
}

TEST(ReadDictionaryFileBytes, ReadsRegularFilesWholeAndRefusesTheRest) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tama-read-bytes-" + std::to_string(::getpid()));
    // Clears anything an earlier run with the same process id left behind; a leftover FIFO, for
    // one, would make mkfifo fail. The process id in the name keeps test runs going on at the same
    // time apart.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    using FileStatus = DictionaryFileRead::Status;

    const Bytes example = DictionaryFileBytes(kWorkedExample);
    tama::testing::WriteFile(folder / "a.dic", example);
    DictionaryFileRead read = ReadDictionaryFileBytes(folder / "a.dic");
    EXPECT_EQ(read.status, FileStatus::Read);
    EXPECT_EQ(read.bytes, example);
    EXPECT_EQ(read.fileSize, 380);

    tama::testing::WriteFile(folder / "empty.dic", {});
    read = ReadDictionaryFileBytes(folder / "empty.dic");
    // An empty file counts as read at this level; that it is too short to be a dictionary is for
    // ReadDictionary to report.
    EXPECT_EQ(read.status, FileStatus::Read);
    EXPECT_TRUE(read.bytes.empty());

    for (const std::size_t body :
         {std::size_t{2000000}, std::size_t{2000001}, std::size_t{3000000}}) {
        SCOPED_TRACE(body);
        tama::testing::WriteFile(folder / "big.dic", Bytes(kHeaderBytes + body, 0));
        read = ReadDictionaryFileBytes(folder / "big.dic");
        EXPECT_EQ(read.status, body == 2000000 ? FileStatus::Read : FileStatus::BodyTooLarge);
        // At most 2,000,001 body bytes are loaded, one more than allowed, which is enough to show
        // the body is too large. For 3,000,000 the bytes stop there while fileSize still gives the
        // full 3,000,340.
        EXPECT_EQ(read.bytes.size(), kHeaderBytes + std::min<std::size_t>(body, 2000001));
        EXPECT_EQ(read.fileSize, static_cast<std::int64_t>(kHeaderBytes + body));
    }

    read = ReadDictionaryFileBytes(folder / "missing.dic");
    EXPECT_EQ(read.status, FileStatus::SystemError);
    EXPECT_EQ(read.errorNumber, ENOENT);

    ASSERT_EQ(::mkfifo((folder / "fifo.dic").c_str(), 0600), 0);
    const std::filesystem::path socket = folder / "socket.dic";
    tama::testing::BindSocket(socket);
    // These paths can be named like a file but have no fixed content to load: /dev/zero never
    // ends, and opening a FIFO for reading normally waits for a writer. They must be refused with
    // no bytes returned.
    for (const std::filesystem::path& path :
         {folder, folder / "fifo.dic", std::filesystem::path("/dev/zero"), socket}) {
        SCOPED_TRACE(path);
        read = ReadDictionaryFileBytes(path);  // a FIFO without a writer must not hang
        EXPECT_EQ(read.status, FileStatus::NotRegularFile);
        EXPECT_TRUE(read.bytes.empty());
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tama
