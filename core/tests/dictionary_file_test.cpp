/*
 * Tests how groups of readings and words become a dictionary file on disk. The first part builds
 * bodies and headers, through BuildDictionary and through DictionaryBuilder with stored bytes, and
 * expects both ways to give the same bytes or the same refusal. Some results are also read back
 * with ReadDictionary and passed to CheckDictionary. The second part writes built dictionaries
 * with WriteDictionaryFile inside a folder of its own per test, and checks that the target is
 * either replaced whole or left as it was, with no other file beside it. Failures that could kill
 * the process run in child processes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

#include "core/atomic_file.h"
#include "core/dictionary_builder.h"
#include "core/dictionary_check.h"
#include "core/dictionary_reader.h"
#include "core/dictionary_writer.h"
#include "testing/file_fixtures.h"
#include "testing/slow_flush.h"
#include "testing/text_fixtures.h"

namespace tama {
namespace {

using tama::testing::Bytes;
using tama::testing::kWorkedExample;
using tama::testing::ReadFile;
using tama::testing::WriteFile;
namespace fs = std::filesystem;

Bytes BodyOf(const BuiltDictionary& built) { return {built.body.begin(), built.body.end()}; }

// Builds groups that are expected to be accepted. It uses EXPECT because ASSERT needs a function
// returning void, so after a refusal the caller goes on with whatever dictionary the result holds.
BuiltDictionary Build(const std::vector<ReadingGroup>& groups) {
    BuildResult result = BuildDictionary(groups, nullptr);
    EXPECT_EQ(result.status, BuildResult::Status::Built)
        << "refused at " << ::testing::PrintToString(result.error.reading);
    // A member of a local is not moved by a plain return, so the move is spelt out to avoid
    // copying the body.
    return std::move(result.dictionary);
}

TEST(BuildDictionary, MakesTheWorkedExampleByteForByte) {
    const BuiltDictionary built = Build(kWorkedExample);
    for (int s = 0; s < kSlotCount; ++s) {
        // Each offset is the sum of the record lengths before it: 9 for 、, then 9 + 12 = 21, then
        // 21 + 9 = 30. The other slots hold -1.
        const std::int32_t expected = s == 0 ? 0 : s == 2 ? 9 : s == 4 ? 21 : s == 84 ? 30 : -1;
        EXPECT_EQ(built.header.offsets[static_cast<std::size_t>(s)], expected) << "slot " << s;
    }
    // A record is a two-byte length, low byte first, the reading and a zero, a count byte, then
    // the words with a zero after each. The last record has FF FF for its length, and one more
    // zero ends the body: 9 + 12 + 9 + 9 + 1 = 40 bytes.
    EXPECT_EQ(BodyOf(built), (Bytes{0x09, 0x00, 0x81, 0x41, 0x00, 0x01, 0x81, 0x43, 0x00, 0x0C,
                                    0x00, 0x82, 0xA0, 0x00, 0x02, 0x88, 0xA4, 0x00, 0x97, 0x95,
                                    0x00, 0x09, 0x00, 0x82, 0xA2, 0x00, 0x01, 0x88, 0xDD, 0x00,
                                    0xFF, 0xFF, 0x83, 0x94, 0x00, 0x01, 0x83, 0x94, 0x00, 0x00}));
}

TEST(BuildDictionary, PutsTheEndMarkOnASingleRecord) {
    const BuiltDictionary built = Build({{u"あ", {u"愛"}}});
    for (int s = 0; s < kSlotCount; ++s)
        EXPECT_EQ(built.header.offsets[static_cast<std::size_t>(s)], s == 2 ? 0 : -1);
    // The only record is also the last, so it has the end mark and its nine bytes are not written
    // anywhere as a length.
    EXPECT_EQ(BodyOf(built), (Bytes{0xFF, 0xFF, 0x82, 0xA0, 0x00, 0x01, 0x88, 0xA4, 0x00, 0x00}));
}

TEST(BuildDictionary, StoresAnEmptyWordAsItsTerminatorAlone) {
    const BuiltDictionary built = Build({{u"あ", {u""}}, {u"ヴ", {u"", u"x"}}});
    EXPECT_EQ(built.header.offsets[0], -1);
    EXPECT_EQ(built.header.offsets[2], 0);
    EXPECT_EQ(built.header.offsets[84], 7);
    // The first record is 2 + 2 + 1 + 1 + 1 = 7 bytes, the final 1 being the empty word's zero.
    // This is why slot 84 points at 7.
    EXPECT_EQ(BodyOf(built), (Bytes{0x07, 0x00, 0x82, 0xA0, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0x83,
                                    0x94, 0x00, 0x02, 0x00, 'x', 0x00, 0x00}));
}

// The tests expect what the programs write to be the files that testing/reference_dictionary.h
// makes without the builder; it must make the format's own examples to the byte.
TEST(ReferenceDictionaryFile, MakesTheFormatsExamplesByteForByte) {
    const auto header = [](const std::map<int, std::uint8_t>& entries) {
        // Four bytes of FF read as -1, the entry of a slot without records, so just the listed
        // slots need writing.
        Bytes bytes(kHeaderBytes, 0xFF);
        for (const auto& [slot, offset] : entries) {
            const std::size_t at = 4 * static_cast<std::size_t>(slot);
            // The offset is a single byte, which is enough for these small bodies; the three
            // higher bytes must be cleared from FF or the entry would be negative.
            bytes[at] = offset;
            bytes[at + 1] = bytes[at + 2] = bytes[at + 3] = 0;
        }
        return bytes;
    };
    // Takes the header by value, since the body is appended to that copy.
    const auto file = [](Bytes head, const Bytes& body) {
        head.insert(head.end(), body.begin(), body.end());
        return head;
    };
    const std::pair<std::vector<ReadingGroup>, Bytes> cases[] = {
        {kWorkedExample,
         file(header({{0, 0}, {2, 9}, {4, 21}, {84, 30}}),
              {0x09, 0x00, 0x81, 0x41, 0x00, 0x01, 0x81, 0x43, 0x00, 0x0C, 0x00, 0x82, 0xA0, 0x00,
               0x02, 0x88, 0xA4, 0x00, 0x97, 0x95, 0x00, 0x09, 0x00, 0x82, 0xA2, 0x00, 0x01, 0x88,
               0xDD, 0x00, 0xFF, 0xFF, 0x83, 0x94, 0x00, 0x01, 0x83, 0x94, 0x00, 0x00})},
        {{{u"あ", {u"愛"}}},
         file(header({{2, 0}}), {0xFF, 0xFF, 0x82, 0xA0, 0x00, 0x01, 0x88, 0xA4, 0x00, 0x00})},
        {{{u"あ", {u""}}, {u"ヴ", {u"", u"x"}}},
         file(header({{2, 0}, {84, 7}}), {0x07, 0x00, 0x82, 0xA0, 0x00, 0x01, 0x00, 0xFF, 0xFF,
                                          0x83, 0x94, 0x00, 0x02, 0x00, 'x', 0x00, 0x00})},
        // A character without a form is "?"; "〜" is stored as its best-fit twin.
        {{{u"〜", {u"é"}}},
         file(header({{0, 0}}), {0xFF, 0xFF, 0x81, 0x60, 0x00, 0x01, '?', 0x00, 0x00})},
    };
    // Within namespace tama, a plain testing means tama::testing; GoogleTest's own namespace has
    // to be written ::testing.
    for (const auto& [groups, bytes] : cases)
        EXPECT_EQ(testing::DictionaryFileBytes(groups), bytes);
}

TEST(BuildDictionary, ReportsEachGroupAndStopsWhenAsked) {
    std::vector<std::pair<int, int>> calls;
    BuildResult result =
        BuildDictionary(kWorkedExample, [&](std::int32_t built, std::int32_t total) {
            calls.emplace_back(built, total);
            return true;
        });
    EXPECT_EQ(result.status, BuildResult::Status::Built);
    // The callback comes after a group is built, so the first number runs from 1 to the total and
    // never shows 0.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));

    for (const int stopAt : {1, 4}) {  // also after the last group: no result
        // Returns false once built reaches stopAt. With 4 the refusal to go on comes when every
        // group is already built, and it still counts as a stop.
        result = BuildDictionary(kWorkedExample,
                                 [&](std::int32_t built, std::int32_t) { return built < stopAt; });
        EXPECT_EQ(result.status, BuildResult::Status::Stopped);
        // A stopped build hands out no partial body that could be written by mistake.
        EXPECT_TRUE(result.dictionary.body.empty());
    }
}

TEST(BuildDictionary, RefusesWhatTheFormatCannotHold) {
    using Kind = BuildError::Kind;
    const std::u16string longWord(40000, u'愛');  // 80,001 bytes with its terminator
    struct Case {
        const char* name;
        std::vector<ReadingGroup> groups;
        Kind kind;
        std::u16string reading;
        // The number expected in the error, such as a count or a length; 0 means that the case
        // does not check it.
        std::size_t value;
    };
    // The count of words is one byte, so 256 is the first number that does not fit. The long
    // record has 2 + 2 + 1 + 1 + 80,001 = 80,007 bytes and is refused because another follows it.
    // The string with a NUL is made with its length, as a plain literal would end at the NUL.
    std::vector<Case> cases = {
        {"no groups", {}, Kind::NoGroups, u"", 0},
        {"katakana initial", {{u"あ", {u"x"}}, {u"カ", {u"x"}}}, Kind::NoSlot, u"カ", 0},
        {"kanji initial", {{u"愛", {u"x"}}}, Kind::NoSlot, u"愛", 0},
        {"no words", {{u"あ", {}}}, Kind::NoWords, u"あ", 0},
        {"256 words",
         {{u"あ", std::vector<std::u16string>(256, u"x")}},
         Kind::TooManyWords,
         u"あ",
         256},
        {"long record not last",
         {{u"あ", {longWord}}, {u"い", {u"x"}}},
         Kind::RecordTooLong,
         u"あ",
         80007},
        {"NUL in a word", {{u"あ", {std::u16string(u"a\0b", 3)}}}, Kind::NulCharacter, u"あ", 0},
    };
    // Records of about 64,000 bytes each: the 32nd passes 2,000,000 bytes.
    std::vector<ReadingGroup> tooLarge;
    std::size_t bytes = 0;
    std::size_t firstOver = 0;
    for (std::size_t i = 0; i < 40; ++i) {
        // The readings grow by one い each time, so no two groups share one and the refused group
        // can be told by its reading.
        tooLarge.push_back({u"あ" + std::u16string(i + 1, u'い'), {std::u16string(32000, u'愛')}});
        // Length field, reading of i + 2 characters at two bytes each, its zero, the count, and
        // 32,000 characters with their zero. That is 64,009 + 2i, short enough that no record is
        // refused for its own length.
        bytes += 2 + 2 * (i + 2) + 1 + 1 + 64001;
        // 31 records come to 1,985,209 bytes and 32 to 2,049,280. Zero can stand for "not found
        // yet" because the first record alone is far below the limit.
        if (firstOver == 0 && bytes > kMaxRecordBytes) firstOver = i;
    }
    ASSERT_EQ(firstOver, 31u);
    // The error must name the group that passes the limit, not the first or the last of the list.
    cases.push_back({"records over 2,000,000 bytes", tooLarge, Kind::BodyTooLarge,
                     tooLarge[firstOver].reading, 0});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BuildResult result = BuildDictionary(c.groups, nullptr);
        ASSERT_EQ(result.status, BuildResult::Status::Refused);
        EXPECT_EQ(result.error.kind, c.kind);
        EXPECT_EQ(result.error.reading, c.reading);
        if (c.value != 0) {
            EXPECT_EQ(result.error.value, c.value);
        }
    }
}

// How a DictionaryBuilder is made and given the reading's text of a group.
struct BuilderForm {
    const char* name;
    std::optional<std::size_t> room;  // none: the room for the largest body
    bool textOnRefusal;               // given by a function, asked only for a refused group
};

// BuildDictionary through DictionaryBuilder's form for texts given as their stored bytes.
BuildResult BuildFromStoredBytes(const std::vector<ReadingGroup>& groups, const BuilderForm& form) {
    // An optional lets one of two constructors be chosen at run time, with the builder made in
    // place.
    std::optional<DictionaryBuilder> made;
    if (form.room) {
        made.emplace(*form.room);
    } else {
        made.emplace();
    }
    DictionaryBuilder& builder = *made;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // The words of a group go in as one run of bytes, each word followed by a zero, with their
        // number given separately. A NUL inside a word adds a zero that the count does not cover,
        // which is how the builder can tell.
        std::vector<std::uint8_t> words;
        for (const std::u16string& word : groups[i].words) {
            AppendLegacyBytes(word, words);
            words.push_back(0);
        }
        const std::u16string& reading = groups[i].reading;
        const std::vector<std::uint8_t> readingBytes = ToLegacyBytes(reading);
        // The builder cannot know by itself which group is the last, and it has to: that record
        // takes the end mark in place of its length and is free of the length limit.
        const bool last = i + 1 == groups.size();
        std::optional<BuildError> error;
        if (form.textOnRefusal) {
            // Counts the calls of the function that supplies the text, so that a builder which
            // asks for it on the normal path, where it is not needed, fails the test.
            int asked = 0;
            error = builder.Add(
                [&] {
                    ++asked;
                    return std::u16string_view(reading);
                },
                readingBytes, words, groups[i].words.size(), last);
            // Asked once to name a refused group; an empty reading has no name.
            const bool named = error && error->kind != BuildError::Kind::EmptyReading;
            EXPECT_EQ(asked, named ? 1 : 0) << "group " << i;
        } else {
            error = builder.Add(reading, readingBytes, words, groups[i].words.size(), last);
        }
        // The first refusal ends the build, as it does in BuildDictionary; Finish is called just
        // when every group was accepted.
        if (error) return BuildResult{BuildResult::Status::Refused, {}, *error};
    }
    return BuildResult{BuildResult::Status::Built, builder.Finish(), {}};
}

// Builds groups through every form of the builder and expects what BuildDictionary gives.
void ExpectBuiltFromStoredBytesAsBuildDictionaryDoes(const std::vector<ReadingGroup>& groups) {
    const BuildResult direct = BuildDictionary(groups, nullptr);
    // The body's size had it been built, as the converter knows it.
    std::size_t bodyBytes = 1;
    // Starts from 1 for the terminator. A group adds 4 bytes for its length field, the reading's
    // zero and the count, plus its texts and a zero per word. For あ with 愛 that is 1 + 4 + 2 + 3 =
    // 10, the size of the single-record body above.
    for (const ReadingGroup& group : groups) {
        bodyBytes += 4 + ToLegacyBytes(group.reading).size();
        for (const std::u16string& word : group.words) bodyBytes += ToLegacyBytes(word).size() + 1;
    }
    // A room of one byte is too small for any record, so that builder has to grow; the middle form
    // has exactly the room it needs.
    const BuilderForm forms[] = {
        {"room for the largest body", std::nullopt, false},
        {"room for the body, the text asked on refusal", bodyBytes, true},
        {"room for one byte", 1, false},
    };
    for (const BuilderForm& form : forms) {
        SCOPED_TRACE(form.name);
        const BuildResult stored = BuildFromStoredBytes(groups, form);
        // A failed ASSERT leaves this function but not the test that called it, which goes on with
        // its next list.
        ASSERT_EQ(stored.status, direct.status);
        if (direct.status == BuildResult::Status::Built) {
            EXPECT_EQ(stored.dictionary.header.offsets, direct.dictionary.header.offsets);
            EXPECT_EQ(stored.dictionary.body, direct.dictionary.body);
        } else {
            EXPECT_EQ(stored.error.kind, direct.error.kind);
            EXPECT_EQ(stored.error.reading, direct.error.reading);
            EXPECT_EQ(stored.error.value, direct.error.value);
        }
    }
}

TEST(DictionaryBuilder, BuildsAndRefusesFromStoredBytesAsBuildDictionaryDoes) {
    const std::u16string longWord(40000, u'愛');
    // Accepted and refused lists are mixed, and the refusals cover the slot, count, length, NUL,
    // order and empty reading rules.
    const std::vector<std::vector<ReadingGroup>> lists = {
        kWorkedExample,
        {{u"あ", {u"愛"}}},
        {{u"あ", {u"", u"x"}}, {u"ヴ", {u"ヴ"}}},
        {{u"あ", {u"x"}}, {u"い", {longWord}}},  // a long last record
        {{u"あ", {u"x"}}, {u"カ", {u"x"}}},
        {{u"あ", {}}},
        {{u"あ", std::vector<std::u16string>(256, u"x")}},
        {{u"あ", {longWord}}, {u"い", {u"x"}}},
        {{u"あ", {std::u16string(u"a\0b", 3)}}},
        {{std::u16string(u"あ\0", 2), {u"x"}}},
        {{u"い", {u"x"}}, {u"あ", {u"x"}}},
        {{u"", {u"x"}}},
    };
    for (const std::vector<ReadingGroup>& groups : lists) {
        // front() needs at least one group, so an empty list must not be added here; the NoGroups
        // refusal is tested through BuildDictionary alone.
        SCOPED_TRACE(::testing::PrintToString(groups.front().reading));
        ExpectBuiltFromStoredBytesAsBuildDictionaryDoes(groups);
    }
}

// The stored bytes are copied and searched for zero bytes eight or four at a time, the last
// piece overlapping the one before: a NUL is found wherever it stands in a reading or a word
// of any short length, and a text without one is copied whole.
TEST(DictionaryBuilder, FindsANulAnywhereInShortStoredReadingsAndWords) {
    // The letters take one byte each, so lengths up to 40 put the NUL at every place within and
    // across pieces of four and eight bytes. That makes 861 pairs of length and place, each tried
    // in a reading, as a lone word and between two other words.
    for (std::size_t length = 0; length <= 40; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {  // at == length: no NUL
            SCOPED_TRACE(::testing::Message() << length << " characters, NUL at " << at);
            std::u16string text(length, u'a');
            // The letters run through the alphabet instead of repeating one, so a piece copied to
            // the wrong place changes the bytes. The line after this loop then puts the NUL over
            // one of them.
            for (std::size_t k = 0; k < length; ++k) text[k] = static_cast<char16_t>(u'a' + k % 26);
            if (at < length) text[at] = u'\0';
            // Each after a first group, which a builder that grows its room takes the long way.
            // A reading's initial with a slot has two bytes: a NUL can follow them.
            ExpectBuiltFromStoredBytesAsBuildDictionaryDoes(
                {{u"、", {u"x"}}, {u"、" + text, {u"x"}}});
            ExpectBuiltFromStoredBytesAsBuildDictionaryDoes({{u"、", {u"x"}}, {u"あ", {text}}});
            // With a word before and after it, the text starts at another distance from the
            // beginning of the bytes, and its end is not the end of the run.
            ExpectBuiltFromStoredBytesAsBuildDictionaryDoes(
                {{u"、", {u"x"}}, {u"あ", {u"bc", text, u"d"}}});
        }
    }
}

// Stored bytes that no text gives: a zero byte after a lead byte, which reads as a symbol.
TEST(DictionaryBuilder, FindsAZeroByteAnywhereInStoredReadingBytes) {
    // One valid word, so that the reading is the only thing the builder can refuse.
    const std::vector<std::uint8_t> words = {'x', 0};
    for (std::size_t length = 2; length <= 24; ++length) {
        // Starts at 1 to keep the lead byte, without which the reading would have no slot.
        for (std::size_t at = 1; at < length; ++at) {
            SCOPED_TRACE(::testing::Message() << length << " bytes, zero at " << at);
            std::vector<std::uint8_t> reading(length, 'a');
            reading[0] = 0x81;  // "、" 81 41
            reading[1] = 0x41;
            // Set after the two bytes of the symbol, so that for at == 1 the zero replaces the
            // second of them and follows the lead byte directly.
            reading[at] = 0;
            DictionaryBuilder builder(64);
            ASSERT_FALSE(builder.Add(u"、", ToLegacyBytes(u"、"), words, 1, false).has_value());
            // The text "r" does not match the bytes on purpose: finding it in the error shows that
            // the name comes from the text given and is not decoded from the bytes.
            const std::optional<BuildError> error = builder.Add(u"r", reading, words, 1, true);
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind, BuildError::Kind::NulCharacter);
            EXPECT_EQ(error->reading, u"r");
        }
    }
}

// Words whose zero bytes do not end them as the count says: the count is the words' only
// mark of where they end.
TEST(DictionaryBuilder, RefusesStoredWordsThatTheCountDoesNotEnd) {
    const std::vector<std::uint8_t> reading = ToLegacyBytes(u"あ");
    struct Case {
        const char* name;
        std::vector<std::uint8_t> words;
        // How many words the caller claims, which in these cases need not agree with the bytes.
        std::size_t count;
        BuildError::Kind kind;
    };
    using Kind = BuildError::Kind;
    // The bytes must hold exactly as many zeros as the count says, and the last byte must be one
    // of them. The third case has the right number of zeros but ends in a letter. A count of 0 is
    // refused as NoWords, before or regardless of what the bytes hold.
    const Case cases[] = {
        {"two words counted as one", {'a', 0, 'b', 0}, 1, Kind::NulCharacter},
        {"one word counted as two",
         {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0},
         2,
         Kind::NulCharacter},
        {"a word without its end", {'a', 0, 'b'}, 1, Kind::NulCharacter},
        {"no bytes for a word", {}, 1, Kind::NulCharacter},
        {"no words", {}, 0, Kind::NoWords},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DictionaryBuilder builder(64);
        const std::optional<BuildError> error = builder.Add(u"あ", reading, c.words, c.count, true);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind, c.kind);
        EXPECT_EQ(error->reading, u"あ");
    }
}

// The records of a body as a reader finds them: their starts and readings, walked by their
// length fields up to the end mark.
std::vector<std::pair<std::int32_t, std::u16string>> RecordsOf(const Bytes& body) {
    std::vector<std::pair<std::int32_t, std::u16string>> records;
    std::size_t at = 0;
    for (;;) {
        // The length is stored low byte first: 0C 00 is 12. at() throws if the walk leaves the
        // body, so a missing end mark ends the test instead of reading past the bytes.
        const std::size_t length = body.at(at) | (std::size_t{body.at(at + 1)} << 8);
        // The reading starts after the two length bytes and runs to the next zero. For the record
        // at 9 of the worked example, the bytes 11 and 12 are あ and the zero stands at 13.
        std::size_t end = at + 2;
        while (body.at(end) != 0) ++end;
        records.emplace_back(static_cast<std::int32_t>(at),
                             FromLegacyBytes(std::span(body).subspan(at + 2, end - at - 2)));
        // The end mark is tested after the record was added, because the marked record is itself
        // part of the list.
        if (length == 0xFFFF) return records;
        at += length;
    }
}

TEST(BuildDictionary, RefusesGroupsWhoseSlotsGoDown) {
    using Kind = BuildError::Kind;
    struct Case {
        const char* name;
        std::vector<std::u16string> readings;  // each with one word
        std::u16string refused;                // empty: built
        // The slot of the group before the refused one, which the error reports as its value; it
        // has no meaning in the cases that are built.
        std::size_t previousSlot = 0;
    };
    // Slots may stay the same or go up from one group to the next, whatever the order of readings
    // within a slot. か has slot 11 and あ slot 2, so か followed by あ is refused, and the error
    // names あ and 11. Symbols share slot 0, so they must come before any kana.
    const Case cases[] = {
        {"slots going up", {u"、", u"！", u"あ", u"あい", u"か", u"ん", u"ヴ"}, u""},
        {"symbols in any order", {u"！", u"、", u"ー"}, u""},
        {"a reading twice in a row", {u"か", u"か"}, u""},
        {"a reading in two runs of its slot", {u"あい", u"あう", u"あい", u"い"}, u""},
        {"slot 11, then slot 2", {u"か", u"あ"}, u"あ", 11},
        {"a kana, then a symbol", {u"あ", u"、"}, u"、", 2},
        {"a slot resumed after a later one", {u"あ", u"か", u"あい"}, u"あい", 11},
        {"a slot resumed after a symbol", {u"、", u"あ", u"！", u"あい"}, u"！", 2},
        {"ヴ, then ん", {u"ヴ", u"ん"}, u"ん", 84},
        {"one slot back", {u"あ", u"い", u"ぃ"}, u"ぃ", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ReadingGroup> groups;
        for (const std::u16string& reading : c.readings) groups.push_back({reading, {u"語"}});
        // Counts the progress calls, to see that groups whose slot repeats are reported like the
        // others.
        std::int32_t reported = 0;
        const BuildResult result = BuildDictionary(groups, [&](std::int32_t, std::int32_t) {
            ++reported;
            return true;
        });
        if (!c.refused.empty()) {
            ASSERT_EQ(result.status, BuildResult::Status::Refused);
            EXPECT_EQ(result.error.kind, Kind::OutOfSlotOrder);
            EXPECT_EQ(result.error.reading, c.refused);
            EXPECT_EQ(result.error.value, c.previousSlot);
            continue;
        }
        ASSERT_EQ(result.status, BuildResult::Status::Built);
        EXPECT_EQ(reported, static_cast<std::int32_t>(groups.size()));

        // One record per group, in order; each listed slot points at its first record, and
        // the slots with no record are not listed.
        const auto records = RecordsOf(BodyOf(result.dictionary));
        ASSERT_EQ(records.size(), groups.size());
        // Works out the header again from the records found in the body, so the builder's offsets
        // are checked against what was really written.
        std::array<std::int32_t, kSlotCount> firstRecord;
        firstRecord.fill(kNoRecord);
        for (std::size_t r = 0; r < records.size(); ++r) {
            EXPECT_EQ(records[r].second, groups[r].reading);
            // A reference, so that the assignment below reaches the array.
            auto& first = firstRecord[static_cast<std::size_t>(InitialSlot(records[r].second))];
            // Later records of the same slot must not move its entry. For あい, あう, あい, い the
            // records are 11 bytes each, so slot 2 stays at 0 and slot 4 gets 33.
            if (first == kNoRecord) first = records[r].first;
        }
        EXPECT_EQ(result.dictionary.header.offsets, firstRecord);
    }
}

TEST(BuildDictionary, AcceptsALongLastRecordAndABodyAtTheLimit) {
    const std::u16string longWord(40000, u'愛');
    // The same long word is refused when another group follows; as the last record it has no
    // length to store.
    EXPECT_EQ(BuildDictionary({{{u"あ", {u"x"}}, {u"い", {longWord}}}}, nullptr).status,
              BuildResult::Status::Built);

    // One record of exactly 2,000,000 bytes: 2 + 2 + 1 + 1 + words of 1,999,994 bytes.
    std::vector<std::u16string> words(255, std::u16string(3921, u'a'));  // 3922 bytes each
    // 254 words of 3,922 bytes make 996,188, so the last word gets 1,003,805 letters and its zero.
    // With the 6 bytes before the words the record is exactly 2,000,000 bytes long, and 255 words
    // is also the highest count.
    words.back() = std::u16string(1999994 - 254 * 3922 - 1, u'a');
    const BuildResult atLimit = BuildDictionary({{{u"あ", words}}}, nullptr);
    ASSERT_EQ(atLimit.status, BuildResult::Status::Built);
    // The terminator is not counted against the limit, so an accepted body can be one byte longer
    // than it.
    EXPECT_EQ(atLimit.dictionary.body.size(), 2000001u);
    words.back().push_back(u'a');
    const BuildResult over = BuildDictionary({{{u"あ", words}}}, nullptr);
    ASSERT_EQ(over.status, BuildResult::Status::Refused);
    EXPECT_EQ(over.error.kind, BuildError::Kind::BodyTooLarge);
    // Here 2,000,001 is the size of the records after one more letter, without the terminator; it
    // is not the body size seen above.
    EXPECT_EQ(over.error.value, 2000001u);
}

// A record that is not the last may be 65,534 bytes long, not 65,535 (its length field would
// read as the end mark); a length of 32 KiB or more has bit 15 of its field set.
TEST(BuildDictionary, KeepsTheLengthFieldOfRecordsThatAreNotTheLast) {
    struct Case {
        std::size_t length;  // 2 + あ (2) + 0x00 + count + one word of 'a's and its 0x00
        bool built;
    };
    // 40,000 is 0x9C40 and is stored as 40 9C; 65,534 is stored as FE FF, one below the end mark.
    for (const Case c : {Case{40000, true}, Case{65534, true}, Case{65535, false}}) {
        SCOPED_TRACE(c.length);
        // Takes off the 7 bytes around the word: length field, あ, its zero, the count and the
        // word's own zero.
        const std::u16string word(c.length - 2 - 2 - 1 - 1 - 1, u'a');
        const BuildResult result = BuildDictionary({{{u"あ", {word}}, {u"い", {u"x"}}}}, nullptr);
        if (!c.built) {
            ASSERT_EQ(result.status, BuildResult::Status::Refused);
            EXPECT_EQ(result.error.kind, BuildError::Kind::RecordTooLong);
            // The value is the length of the whole record, not of the word.
            EXPECT_EQ(result.error.value, c.length);
            continue;
        }
        ASSERT_EQ(result.status, BuildResult::Status::Built);
        const Bytes body = BodyOf(result.dictionary);
        EXPECT_EQ(body[0], static_cast<std::uint8_t>(c.length & 0xFF));
        EXPECT_EQ(body[1], static_cast<std::uint8_t>(c.length >> 8));
        EXPECT_EQ((Bytes(body.begin() + 2, body.begin() + 6)), (Bytes{0x82, 0xA0, 0x00, 0x01}));
        // The next record starts right after this one.
        EXPECT_EQ((Bytes(body.begin() + static_cast<std::ptrdiff_t>(c.length),
                         body.begin() + static_cast<std::ptrdiff_t>(c.length) + 4)),
                  (Bytes{0xFF, 0xFF, 0x82, 0xA2}));
    }
}

// Records whose length field sits at a byte's edge (255 is 00FF, 511 is 01FF: their low byte
// is the end mark's) and at the end mark itself, last and not last: built alike by the group
// and the stored-bytes paths, read back record by record as the editor reads them, and valid
// to the checker. Only a record that is not the last may not be 65,535 bytes long.
TEST(DictionaryBuilder, RecordsAtTheLengthFieldsEdgesBuildReadAndCheck) {
    for (const std::size_t length : {255u, 256u, 511u, 65534u, 65535u}) {
        for (const bool last : {false, true}) {
            SCOPED_TRACE(::testing::Message() << length << (last ? " bytes, last" : " bytes"));
            // 2 + あ (2) + 0x00 + count + the word and its 0x00.
            const ReadingGroup record{u"あ", {std::u16string(length - 7, u'a')}};
            // The neighbour is ぁ before the record or い after it, so the slots go up in both
            // arrangements and no refusal for order can hide the one for length.
            const std::vector<ReadingGroup> groups =
                last ? std::vector<ReadingGroup>{{u"ぁ", {u"x"}}, record}
                     : std::vector<ReadingGroup>{record, {u"い", {u"x"}}};
            // The last record has no length limit of this kind, so 65,535 bytes fit there and not
            // before another record.
            const bool fits = last || length <= kMaxRecordLength;
            const BuildResult direct = BuildDictionary(groups, nullptr);
            // The converter's path: room for the body known, so each record goes in at once.
            const BuildResult stored =
                BuildFromStoredBytes(groups, {"room for the body", 2000001, false});
            for (const BuildResult* built : {&direct, &stored}) {
                if (!fits) {
                    ASSERT_EQ(built->status, BuildResult::Status::Refused);
                    EXPECT_EQ(built->error.kind, BuildError::Kind::RecordTooLong);
                    EXPECT_EQ(built->error.value, length);
                    continue;
                }
                ASSERT_EQ(built->status, BuildResult::Status::Built);
                // The header's bytes followed by the body are the whole file, the same layout that
                // WriteDictionaryFile puts on disk.
                Bytes file = EncodeIndexHeader(built->dictionary.header);
                file.insert(file.end(), built->dictionary.body.begin(),
                            built->dictionary.body.end());
                const DictionaryReading reading = ReadDictionary(file);
                ASSERT_EQ(reading.status, DictionaryReading::Status::Read);
                ASSERT_EQ(reading.records.size(), 2u);
                EXPECT_EQ(reading.words.size(), 2u);
                const RecordReading& edge = reading.records[last ? 1 : 0];
                // Measured from the reader's start and end, since the last record's own field
                // holds the end mark and not its length.
                EXPECT_EQ(static_cast<std::size_t>(edge.end - edge.start), length);
                EXPECT_EQ(edge.count, 1);
                // A low byte of FF alone, as in 255 or 511, must not be taken for the end mark;
                // both bytes have to be FF.
                EXPECT_FALSE(reading.records[0].endMark);
                EXPECT_TRUE(reading.records[1].endMark);
                EXPECT_TRUE(CheckDictionary(file).valid());
            }
        }
    }
}

TEST(EncodeIndexHeader, WritesEachEntryLittleEndian) {
    const auto bytes = EncodeIndexHeader(Build(kWorkedExample).header);
    // Slots 0, 1 and 2: offset 0, then -1 as four FF bytes for a slot with no record, then 9.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12),
              (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0}));
    // Slot 4 starts at byte 16 and holds 21; the last four bytes are slot 84 with 30.
    EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.begin() + 20), (Bytes{0x15, 0, 0, 0}));
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), (Bytes{0x1E, 0, 0, 0}));
}

TEST(LengthBytes, TakeBits0To15) {
    EXPECT_EQ(LowByte(0x1234), 0x34);
    EXPECT_EQ(HighByte(0x1234), 0x12);
    // Bits above 15 are dropped without notice, so a length must be checked before it is split:
    // 65,537 would be stored as 1.
    EXPECT_EQ(HighByte(0x12345), 0x23);
}

// Runs in a child process that, as the programs do, leaves SIGXFSZ at its default, which
// kills. Exits with 3 when the write reports the failure and SIGXFSZ is the default again.
[[noreturn]] void WriteUnderAFileSizeLimit(const fs::path& target, const BuiltDictionary& built) {
    // The test runner may have changed the signal's handling, and a child process inherits that,
    // so the default is set explicitly.
    std::signal(SIGXFSZ, SIG_DFL);
    // The limit is in bytes and lies well inside the file that FourPieces gives, so the write gets
    // some of its data out before it fails.
    const rlimit limit{100000, 100000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const WriteResult r = WriteDictionaryFile(target, built.header, built.body, nullptr);
    // The parent matches this text against the child's standard error, which shows the error
    // number that arrived if the exit code is wrong.
    std::fprintf(stderr, "%s", std::strerror(r.errorNumber));
    // With no new action given, sigaction just reports the current one, so the check does not
    // change what it looks at.
    struct sigaction after {};
    ::sigaction(SIGXFSZ, nullptr, &after);
    // Leaves at once, without exit handlers or destructors that belong to the parent's test run. A
    // child killed by the signal never gets here, and so does not exit with 3.
    std::_Exit(r.status == WriteResult::Status::Failed &&
                       r.failure == WriteResult::Failure::Write && r.errorNumber == EFBIG &&
                       after.sa_handler == SIG_DFL
                   ? 3
                   : 0);
}

// A dictionary of four pieces, the last one short.
BuiltDictionary FourPieces() {
    // One record: 6 bytes, 200 words of 1,001 bytes with their zeros, and the terminator, 200,207
    // bytes in all. The test of the piece reports asserts that this spans four pieces.
    return Build({{u"あ", std::vector<std::u16string>(200, std::u16string(1000, u'a'))}});
}

// Gives each test an empty folder and the built worked example, whose file is 380 bytes long. The
// folder holds nothing else, so its contents reveal a temporary file left behind.
class WriteDictionaryFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process number and the test's name keep runs at the same time from sharing a folder;
        // what an earlier run with the same name left is removed first.
        folder_ = fs::temp_directory_path() /
                  ("tama-write-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        built_ = Build(kWorkedExample);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::vector<fs::path> FolderContents() const {
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename());
        // A directory is listed in no particular order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
    BuiltDictionary built_;
};

TEST_F(WriteDictionaryFileTest, WritesHeaderAndBodyOverALongerFileAndKeepsItsPermissions) {
    const fs::path target = folder_ / "TAMA.DIC";
    // The old file is longer than the new one, so bytes of it left at the end would show in the
    // comparison.
    WriteFile(target, Bytes(5000, 0xAB));
    ::chmod(target.c_str(), 0640);

    std::vector<std::pair<int, int>> calls;
    const WriteResult result = WriteDictionaryFile(target, built_.header, built_.body,
                                                   [&](std::int32_t i, std::int32_t last) {
                                                       calls.emplace_back(i, last);
                                                       return true;
                                                   });
    ASSERT_TRUE(result.ok()) << std::strerror(result.errorNumber);

    Bytes expected = EncodeIndexHeader(built_.header);
    expected.insert(expected.end(), built_.body.begin(), built_.body.end());
    EXPECT_EQ(ReadFile(target), expected);
    EXPECT_EQ(expected.size(), 380u);
    // The numbers are the index of the last byte written and of the body's last byte. The header
    // does not count: a body of 40 bytes gives 39 and 39, not 379.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{39, 39}}));  // one piece
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(FolderContents(), std::vector<fs::path>{"TAMA.DIC"});
}

TEST_F(WriteDictionaryFileTest, ReportsEachPieceInOrderThenAsksBeforeReplacing) {
    const BuiltDictionary big = FourPieces();
    // The index of the last byte, 200,206, which the two assertions place in the fourth piece. If
    // the piece size changes, they fail before the list of calls does.
    const auto last = static_cast<std::int32_t>(big.body.size()) - 1;
    ASSERT_GT(last, 3 * kWritePieceBytes);
    ASSERT_LT(last, 4 * kWritePieceBytes);
    const fs::path target = folder_ / "TAMA.DIC";
    WriteFile(target, Bytes{1, 2, 3});
    std::vector<std::pair<int, int>> calls;
    const WriteResult result = WriteDictionaryFile(
        target, big.header, big.body,
        [&](std::int32_t i, std::int32_t l) {
            calls.emplace_back(i, l);
            // Read while the write is under way: the target keeps its old bytes until the new file
            // is complete.
            EXPECT_EQ(ReadFile(target), (Bytes{1, 2, 3}));
            return true;
        },
        [&] {
            // Recorded in the same list as the pieces, so that its place after the last of them is
            // tested too.
            calls.emplace_back(-1, -1);
            EXPECT_EQ(ReadFile(target), (Bytes{1, 2, 3}));
            return true;
        });
    ASSERT_TRUE(result.ok()) << std::strerror(result.errorNumber);
    constexpr int kPiece = kWritePieceBytes;
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{kPiece - 1, last},
                                                       {2 * kPiece - 1, last},
                                                       {3 * kPiece - 1, last},
                                                       {last, last},
                                                       {-1, -1}}));
    EXPECT_EQ(fs::file_size(target), kHeaderBytes + big.body.size());
}

TEST_F(WriteDictionaryFileTest, WaitsOnTheCallersThreadWhileTheDiskFlushesOnAnother) {
    const fs::path target = folder_ / "TAMA.DIC";
    WriteFile(target, Bytes{1, 2, 3});
    const std::thread::id caller = std::this_thread::get_id();
    // Atomic because the flushing thread reads it while the caller's thread adds to it.
    std::atomic<int> waits{0};
    std::atomic<bool> flushedOnTheCallersThread{false};
    bool waitedElsewhere = false;
    // The disk takes as long as the caller takes for three waits, or five seconds at most.
    const tama::testing::SlowFlush slow([&] {
        flushedOnTheCallersThread = std::this_thread::get_id() == caller;
        // The bound of 5,000 sleeps of a millisecond lets the test fail, not hang, if the caller
        // never waits.
        for (int i = 0; i < 5000 && waits < 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    });
    const WriteResult result =
        WriteDictionaryFile(target, built_.header, built_.body, nullptr, nullptr, [&] {
            // Remembers a single wait on a wrong thread, even if later ones are on the right one.
            waitedElsewhere = waitedElsewhere || std::this_thread::get_id() != caller;
            ++waits;
        });
    ASSERT_TRUE(result.ok()) << std::strerror(result.errorNumber);
    EXPECT_FALSE(flushedOnTheCallersThread);
    // At least 3, as the caller may wait again between the third wait and the end of the flush.
    EXPECT_GE(waits, 3);
    EXPECT_FALSE(waitedElsewhere);
    // Shows that a flush took place at all; without one, the flag for the caller's thread would be
    // false as well.
    EXPECT_EQ(slow.regularFiles(), 1);
    Bytes expected = EncodeIndexHeader(built_.header);
    expected.insert(expected.end(), built_.body.begin(), built_.body.end());
    EXPECT_EQ(ReadFile(target), expected);
}

TEST_F(WriteDictionaryFileTest, ReportsAFailedFlushAndKeepsTheOldFileWithOrWithoutWaiting) {
    const fs::path target = folder_ / "TAMA.DIC";
    const Bytes old{1, 2, 3};
    WriteFile(target, old);
    const tama::testing::SlowFlush failing([] { return EIO; });
    // An empty FlushWait means no waiting. The failure has to be reported the same way whether or
    // not a wait function was given, and the second round also needs the old file that the first
    // one left.
    for (const bool wait : {false, true}) {
        SCOPED_TRACE(wait ? "waiting" : "not waiting");
        const WriteResult result =
            WriteDictionaryFile(target, built_.header, built_.body, nullptr, nullptr,
                                wait ? FlushWait([] {}) : FlushWait());
        EXPECT_EQ(result.status, WriteResult::Status::Failed);
        EXPECT_EQ(result.failure, WriteResult::Failure::Flush);
        EXPECT_EQ(result.errorNumber, EIO);
        EXPECT_EQ(ReadFile(target), old);
        EXPECT_EQ(FolderContents(), std::vector<fs::path>{"TAMA.DIC"});
    }
}

TEST_F(WriteDictionaryFileTest, LeavesTheOldFileAndNoTemporaryFileWhenItFails) {
    const Bytes old(5000, 0xAB);
    const fs::path target = folder_ / "TAMA.DIC";
    WriteFile(target, old);
    const BuiltDictionary big = FourPieces();

    // A stop asked after a piece, and one asked once all is on the disk, just before the old
    // file would be replaced.
    int calls = 0;
    // Goes on after the first piece and stops after the second of four, so a part of the body has
    // been written by then.
    WriteResult result = WriteDictionaryFile(
        target, big.header, big.body, [&](std::int32_t, std::int32_t) { return ++calls < 2; });
    EXPECT_EQ(result.status, WriteResult::Status::Stopped);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(FolderContents(), std::vector<fs::path>{"TAMA.DIC"});
    calls = 0;
    result = WriteDictionaryFile(
        target, big.header, big.body,
        [&](std::int32_t, std::int32_t) {
            ++calls;
            return true;
        },
        [] { return false; });
    EXPECT_EQ(result.status, WriteResult::Status::Stopped);
    // All four pieces were reported, so the stop came from the last question and not from a piece.
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(FolderContents(), std::vector<fs::path>{"TAMA.DIC"});

    // A folder that does not exist.
    result =
        WriteDictionaryFile(folder_ / "missing" / "TAMA.DIC", built_.header, built_.body, nullptr);
    EXPECT_EQ(result.status, WriteResult::Status::Failed);
    EXPECT_EQ(result.failure, WriteResult::Failure::CreateTemporary);
    EXPECT_EQ(result.errorNumber, ENOENT);

    // An empty name, as the editor has before its list was saved under one.
    const fs::path previous = fs::current_path();
    // An empty name is relative to the current folder. Working inside the test's folder makes a
    // file created by mistake appear in the listing below.
    fs::current_path(folder_);
    result = WriteDictionaryFile("", built_.header, built_.body, [](std::int32_t, std::int32_t) {
        ADD_FAILURE() << "a byte was written";
        return true;
    });
    // The current folder belongs to the whole process, so it is put back before the checks.
    fs::current_path(previous);
    EXPECT_EQ(result.status, WriteResult::Status::Failed);
    EXPECT_EQ(result.failure, WriteResult::Failure::CreateTemporary);
    EXPECT_EQ(result.errorNumber, ENOENT);
    EXPECT_EQ(FolderContents(), std::vector<fs::path>{"TAMA.DIC"});
}

TEST_F(WriteDictionaryFileTest, RefusesATargetItMustNotReplaceBeforeWritingAnything) {
    using Failure = WriteResult::Failure;
    const Bytes old(5000, 0xAB);
    WriteFile(folder_ / "readonly.DIC", old);
    ::chmod((folder_ / "readonly.DIC").c_str(), 0444);
    // Link targets without a leading slash are resolved from the link's own folder, so these names
    // mean files beside the links.
    fs::create_symlink("readonly.DIC", folder_ / "to-readonly.DIC");
    fs::create_directory(folder_ / "folder.DIC");
    // Opening a FIFO for writing normally waits for a reader, and there is none here, so its type
    // has to be found out without such an open.
    ASSERT_EQ(::mkfifo((folder_ / "fifo.DIC").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", folder_ / "device.DIC");
    fs::create_symlink("gone.DIC", folder_ / "dangling.DIC");
    // Two links that point at each other, so following them never reaches a file and the system
    // gives up with ELOOP.
    fs::create_symlink("loop-b.DIC", folder_ / "loop-a.DIC");
    fs::create_symlink("loop-a.DIC", folder_ / "loop-b.DIC");
    // Taken after everything is set up, as the state that every refusal must leave unchanged.
    const std::vector<fs::path> contents = FolderContents();

    // Root passes the access test for every file, so for root the refusal of a file without
    // any write permission comes from its mode alone.
    const bool accessTestPasses =
        ::faccessat(AT_FDCWD, (folder_ / "readonly.DIC").c_str(), W_OK, AT_EACCESS) == 0;
    const int readOnlyErrno = accessTestPasses ? 0 : EACCES;
    struct Case {
        const char* name;
        Failure failure;
        int errorNumber;
    };
    // The error number is 0 where the kind of file is the reason, and is the system's where
    // following the link fails: ENOENT for a missing end, ELOOP for the loop.
    const Case cases[] = {
        {"readonly.DIC", Failure::ReadOnly, readOnlyErrno},
        {"to-readonly.DIC", Failure::ReadOnly, readOnlyErrno},
        {"folder.DIC", Failure::NotRegularFile, 0},
        {"fifo.DIC", Failure::NotRegularFile, 0},
        {"device.DIC", Failure::NotRegularFile, 0},
        {"dangling.DIC", Failure::DanglingLink, ENOENT},
        {"loop-a.DIC", Failure::DanglingLink, ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WriteResult result = WriteDictionaryFile(folder_ / c.name, built_.header, built_.body,
                                                       [](std::int32_t, std::int32_t) -> bool {
                                                           ADD_FAILURE() << "a byte was written";
                                                           return true;
                                                       });
        EXPECT_EQ(result.status, WriteResult::Status::Failed);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.errorNumber, c.errorNumber);
        EXPECT_EQ(FolderContents(), contents);
    }
    EXPECT_EQ(ReadFile(folder_ / "readonly.DIC"), old);
    EXPECT_EQ(fs::status(folder_ / "readonly.DIC").permissions() & fs::perms::all, fs::perms(0444));
    // Replacing a link by a plain file would leave the listing of names the same, so the types are
    // checked as well.
    EXPECT_TRUE(fs::is_symlink(folder_ / "to-readonly.DIC"));
    EXPECT_TRUE(fs::is_directory(folder_ / "folder.DIC"));
    EXPECT_TRUE(fs::is_fifo(folder_ / "fifo.DIC"));
    // Run as root, a replacement through the link could have put a regular file in the device's
    // place.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_symlink(folder_ / "dangling.DIC"));
}

TEST_F(WriteDictionaryFileTest, ReplacesAFileThatOnlyItsOwnerMayWrite) {
    const fs::path target = folder_ / "TAMA.DIC";
    // Mode 0200 lets the owner write but not read. An owner other than root could not read the
    // result back, so size and permissions are checked and not the bytes.
    WriteFile(target, Bytes(10, 1));
    ::chmod(target.c_str(), 0200);
    const WriteResult result = WriteDictionaryFile(target, built_.header, built_.body, nullptr);
    ASSERT_TRUE(result.ok()) << std::strerror(result.errorNumber);
    EXPECT_EQ(fs::file_size(target), 380u);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0200));
}

// Root may write any file, so a file is read-only for root only when no one may write it: one
// that only its group may write is replaced.
TEST_F(WriteDictionaryFileTest, AsRootReplacesAFileThatOnlyItsGroupMayWrite) {
    // For any other owner the owner's bits decide, and 0020 gives the owner nothing, so there the
    // file would count as read-only.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    const fs::path target = folder_ / "TAMA.DIC";
    WriteFile(target, Bytes(10, 1));
    ::chmod(target.c_str(), 0020);
    const WriteResult result = WriteDictionaryFile(target, built_.header, built_.body, nullptr);
    ASSERT_TRUE(result.ok()) << std::strerror(result.errorNumber);
    EXPECT_EQ(fs::file_size(target), 380u);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0020));
}

TEST_F(WriteDictionaryFileTest, LeavesTheOldFileWhenTheDiskRunsOutOfRoomHalfWay) {
    // A file size limit makes the write fail after some bytes have reached the disk, as a
    // full disk would; it is set in a child process so the test runner keeps its own limit.
    const Bytes old(5000, 0xAB);
    const fs::path target = folder_ / "TAMA.DIC";
    WriteFile(target, old);
    const BuiltDictionary big = FourPieces();
    // Keeps the body clearly above the limit of 100,000 bytes set in the child, or the write would
    // succeed.
    ASSERT_GT(big.body.size(), 150000u);

    // The child works on the same folder, so what it left on disk can be checked from the parent
    // afterwards.
    EXPECT_EXIT(WriteUnderAFileSizeLimit(target, big), ::testing::ExitedWithCode(3),
                "File too large");
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(FolderContents(), std::vector<fs::path>{"TAMA.DIC"});
}

// Runs in a child process: kills itself once the first piece of the body has been written.
[[noreturn]] void KilledWhileWriting(const fs::path& target, const BuiltDictionary& built) {
    // SIGKILL cannot be caught, so no destructor or handler gets to clean up; what remains is what
    // the file system itself keeps.
    WriteDictionaryFile(target, built.header, built.body, [](std::int32_t, std::int32_t) {
        ::kill(::getpid(), SIGKILL);
        return true;
    });
    // Reached if the process was not killed, for example because no piece was reported; the normal
    // exit then fails the expectation.
    std::_Exit(0);
}

TEST_F(WriteDictionaryFileTest, AProcessKilledWhileWritingLeavesNothingBehind) {
    // The probe is a temporary object that is gone after this condition. An unnamed file
    // disappears with the process that holds it, while a named one would outlive the kill, so the
    // test makes sense just where unnamed files are supported.
    if (AtomicFileWrite(folder_ / "probe").kind() != AtomicFileWrite::Kind::Unnamed)
        GTEST_SKIP() << "the file system of " << folder_ << " has no unnamed files";
    const Bytes old(5000, 0xAB);
    const fs::path target = folder_ / "TAMA.DIC";
    WriteFile(target, old);
    EXPECT_EXIT(KilledWhileWriting(target, FourPieces()), ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(FolderContents(), std::vector<fs::path>{"TAMA.DIC"});
}

TEST_F(WriteDictionaryFileTest, WritesATargetWhoseNameHasTheLongestLengthAllowed) {
    // A temporary name made by adding to the target's name would be too long for the file system,
    // so this fails if the name is built that way.
    const std::string name(NAME_MAX, 'D');
    WriteFile(folder_ / name, Bytes(10, 1));
    const WriteResult result =
        WriteDictionaryFile(folder_ / name, built_.header, built_.body, nullptr);
    ASSERT_TRUE(result.ok()) << std::strerror(result.errorNumber);
    EXPECT_EQ(fs::file_size(folder_ / name), 380u);
    EXPECT_EQ(FolderContents(), std::vector<fs::path>{name});
}

TEST_F(WriteDictionaryFileTest, ReplacesTheTargetOfASymbolicLink) {
    fs::create_directory(folder_ / "real");
    WriteFile(folder_ / "real" / "TAMA.DIC", Bytes(10, 1));
    fs::create_symlink("real/TAMA.DIC", folder_ / "TAMA.DIC");
    ASSERT_TRUE(
        WriteDictionaryFile(folder_ / "TAMA.DIC", built_.header, built_.body, nullptr).ok());
    // The link stays a link and the file it points at is the one replaced.
    EXPECT_TRUE(fs::is_symlink(folder_ / "TAMA.DIC"));
    EXPECT_EQ(fs::file_size(folder_ / "real" / "TAMA.DIC"), 380u);
    // One entry in the real file's folder means that no temporary file stayed there, which the
    // listing of the outer folder would not show.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "real"), {}), 1);
}

TEST_F(WriteDictionaryFileTest, CreatesANewFileWithTheUsualPermissions) {
    const fs::path target = folder_ / "new.DIC";
    // Sets a known mask, since the permissions of a new file depend on it: 0666 without the bits
    // of 022 is 0644. The mask belongs to the whole process and is put back right after the write,
    // before an assertion can leave the test.
    const mode_t mask = ::umask(022);
    const WriteResult result = WriteDictionaryFile(target, built_.header, built_.body, nullptr);
    ::umask(mask);
    ASSERT_TRUE(result.ok()) << std::strerror(result.errorNumber);
    EXPECT_EQ(fs::file_size(target), 380u);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0644));
}

}  // namespace
}  // namespace tama
