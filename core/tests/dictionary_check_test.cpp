/*
 * Feeds dictionary files, intact and damaged, to CheckDictionary and compares the problems it
 * finds with expected ones. The bytes come from the fixtures in testing/text_fixtures.h, and
 * damage is made on a copy of the worked example or by composing a header and body by hand.
 * ProblemsOf turns a check's problems into short strings, so a case can state kind, offset and
 * details in one line and a failure prints readably. The last two tests sit on the size limits,
 * one input just inside and one just outside each.
 */
#include "core/dictionary_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/dictionary_builder.h"
#include "core/dictionary_reader.h"
#include "core/dictionary_writer.h"
#include "core/unicode_text.h"
#include "testing/text_fixtures.h"

namespace tama {
namespace {

using tama::testing::Bytes;
using tama::testing::DictionaryFileBytes;
using tama::testing::DictionaryFileOf;
using tama::testing::kWorkedExample;
using Kind = DictionaryProblem::Kind;

// File offsets of the worked example: records at 340 (、), 349 (あ), 361 (い) and 370 (ヴ, the
// end mark), the terminator at 379; header entries 0, 2, 4 and 84 at 0, 8, 16 and 336.
const char* NameOf(Kind kind) {
    static const std::map<Kind, const char*> names = {
        {Kind::TooShort, "TooShort"},
        {Kind::BodyTooLarge, "BodyTooLarge"},
        {Kind::NoRecords, "NoRecords"},
        {Kind::HeaderNotRecordStart, "HeaderNotRecordStart"},
        {Kind::HeaderOutOfOrder, "HeaderOutOfOrder"},
        {Kind::NoListedSlot, "NoListedSlot"},
        {Kind::RecordInNoSlot, "RecordInNoSlot"},
        {Kind::ReadingWithoutSlot, "ReadingWithoutSlot"},
        {Kind::ReadingInOtherSlot, "ReadingInOtherSlot"},
        {Kind::EmptyReading, "EmptyReading"},
        {Kind::NoWords, "NoWords"},
        {Kind::UndecodableText, "UndecodableText"},
        {Kind::RecordCutOff, "RecordCutOff"},
        {Kind::LengthMismatch, "LengthMismatch"},
        {Kind::RecordTooLong, "RecordTooLong"},
        {Kind::EndMarkMissing, "EndMarkMissing"},
        {Kind::EndMarkNotLast, "EndMarkNotLast"},
        {Kind::NoTerminator, "NoTerminator"},
        {Kind::BadTerminator, "BadTerminator"},
        {Kind::TrailingBytes, "TrailingBytes"},
        {Kind::TooManyEntries, "TooManyEntries"},
        {Kind::SlotTooFull, "SlotTooFull"},
    };
    // at() throws std::out_of_range for a kind that is not in the map, so a new kind needs its
    // name here before a file that triggers it can be described.
    return names.at(kind);
}

// "Kind offset", then value, other and slot where they are set, then the reading in quotes.
std::vector<std::string> ProblemsOf(const Bytes& file) {
    std::vector<std::string> out;
    for (const DictionaryProblem& p : CheckDictionary(file).problems) {
        std::string text = std::string(NameOf(p.kind)) + " " + std::to_string(p.offset);
        // A zero value is dropped when other is zero too, but printed when other is set, so that
        // the second number is never taken for the first. An entry of 0 in slot 2 thus reads
        // "HeaderNotRecordStart 8 slot 2", and an entry of 10 "HeaderNotRecordStart 8 10 slot 2".
        if (p.value != 0 || p.other != 0) text += " " + std::to_string(p.value);
        if (p.other != 0) text += " " + std::to_string(p.other);
        // Slot 0 is a real slot and is printed; -1 stands for no slot.
        if (p.slot != -1) text += " slot " + std::to_string(p.slot);
        if (!p.reading.empty()) text += " \"" + ToUtf8(p.reading) + "\"";
        out.push_back(text);
    }
    return out;
}

// Overwrites the four header bytes of a slot, low byte first: 500 becomes F4 01 00 00. The cast to
// unsigned makes the shifts of a negative value well defined, so -2 becomes FE FF FF FF. The value
// counts from the start of the body, not of the file, and the file must already hold its header.
void SetEntry(Bytes& file, int slot, std::int32_t value) {
    for (std::size_t b = 0; b < 4; ++b)
        file[4 * static_cast<std::size_t>(slot) + b] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * b));
}

TEST(CheckDictionary, PassesWhatTheWriterWrites) {
    std::vector<ReadingGroup> groups = {{u"！", {u"", u"感嘆"}}, {u"ー", {u"長音"}}};
    // Steps from U+3041 by 3 up to U+3092, which gives 28 initials with rising slots. Each has
    // four readings with 1, 2, 3 and 4 words, so the loop adds 112 groups and 280 words.
    for (char16_t initial = u'ぁ'; initial <= u'ん'; initial += 3) {
        for (std::size_t n = 0; n < 4; ++n)
            groups.push_back({std::u16string(1, initial) + std::u16string(n, u'い'),
                              std::vector<std::u16string>(n + 1, u"語")});
    }
    groups.push_back({u"ヴぃ", {u"ヴィ"}});
    // A last record longer than any other may be: it carries the end mark, not its length.
    groups.push_back({u"ヴ", {std::u16string(40000, u'ヴ')}});
    const std::vector<std::vector<ReadingGroup>> inputs = {
        kWorkedExample, {{u"あ", {u"愛"}}}, groups};
    for (const std::vector<ReadingGroup>& input : inputs) {
        const Bytes file = DictionaryFileBytes(input);
        const DictionaryCheck check = CheckDictionary(file);
        EXPECT_TRUE(check.valid()) << ::testing::PrintToString(ProblemsOf(file));
        EXPECT_EQ(check.records, static_cast<std::int32_t>(input.size()));
        // The words are counted from the input, not from the file, so a checker that skips or
        // doubles a word is noticed even when it finds no problem.
        std::int32_t words = 0;
        for (const ReadingGroup& group : input)
            words += static_cast<std::int32_t>(group.words.size());
        EXPECT_EQ(check.words, words);
    }
}

TEST(CheckDictionary, FindsEachKindOfDamageAtItsOffset) {
    const Bytes example = DictionaryFileBytes(kWorkedExample);
    auto changed = [&](const std::function<void(Bytes&)>& change) {
        // A fresh copy per case keeps one case's damage out of the next.
        Bytes file = example;
        change(file);
        return file;
    };
    // A record of 65,537 bytes whose length field wrapped to 1, then the last record.
    Bytes longRecord = {0x01, 0x00, 0x82, 0xA0, 0x00, 0x01};
    // The 6 bytes above, 65,530 letters and the zero that opens the next insertion make 65,537
    // bytes, or 0x10001, whose low 16 bits are 1.
    longRecord.resize(longRecord.size() + 65530, 'x');
    longRecord.insert(longRecord.end(),
                      {0x00, 0xFF, 0xFF, 0x82, 0xA2, 0x00, 0x01, 'x', 0x00, 0x00});
    // The shortest such record, 65,536 bytes: its field wrapped to 0 (65,535 would be the end
    // mark).
    Bytes shortestLong = longRecord;
    shortestLong[0] = 0x00;
    // Dropping one letter of the word leaves 65,536 bytes, or 0x10000, so the second record moves
    // to 65536 in the header too.
    shortestLong.erase(shortestLong.begin() + 6);

    struct Case {
        const char* name;
        Bytes file;
        // Compared as a whole and in order, so a case also fails on a problem it does not list.
        std::vector<std::string> problems;
    };
    // Problems carry file offsets, while header entries count from the body at 340. An entry of 10
    // for slot 2 therefore means 350, one byte into the record of あ at 349. That entry is
    // rejected, which leaves あ under slot 0, the last good entry before it, and brings the second
    // problem. An entry equal to the previous one is out of order as well: slot 4 set to 9 repeats
    // slot 2.
    const std::vector<Case> cases = {
        {"no whole header", Bytes(100, 0xFF), {"TooShort 0 100"}},
        {"a header alone", DictionaryFileOf({}, {}), {"NoRecords 340"}},
        {"a terminator alone, listed",
         DictionaryFileOf({{2, 0}}, {0x00}),
         {"HeaderNotRecordStart 8 slot 2", "NoRecords 340"}},
        {"an entry inside a record",
         changed([](Bytes& f) { SetEntry(f, 2, 10); }),
         {"HeaderNotRecordStart 8 10 slot 2", "ReadingInOtherSlot 349 2 slot 0 \"あ\""}},
        {"an entry of -2",
         changed([](Bytes& f) { SetEntry(f, 5, -2); }),
         {"HeaderNotRecordStart 20 -2 slot 5"}},
        {"an entry on the terminator",
         changed([](Bytes& f) { SetEntry(f, 6, 39); }),
         {"HeaderNotRecordStart 24 39 slot 6"}},
        {"entries out of slot order",
         changed([](Bytes& f) { SetEntry(f, 4, 9); }),
         {"HeaderOutOfOrder 16 9 2 slot 4", "ReadingInOtherSlot 361 4 slot 2 \"い\""}},
        {"a record filed under another slot",
         changed([](Bytes& f) {
             // The offset 9 is still a true record start, so the header itself passes and what
             // remains wrong is that あ belongs to slot 2, not 3.
             SetEntry(f, 2, kNoRecord);
             SetEntry(f, 3, 9);
         }),
         {"ReadingInOtherSlot 349 2 slot 3 \"あ\""}},
        {"a slot with records left out of the header",
         changed([](Bytes& f) { SetEntry(f, 4, kNoRecord); }),
         {"ReadingInOtherSlot 361 4 slot 2 \"い\""}},
        {"records before the first listed slot",
         changed([](Bytes& f) { SetEntry(f, 0, kNoRecord); }),
         {"RecordInNoSlot 340 \"、\""}},
        {"nothing listed",
         DictionaryFileOf({}, Bytes(example.begin() + 340, example.end())),
         {"NoListedSlot 0"}},
        {"a reading without a slot",
         DictionaryFileOf({{2, 0}}, {0xFF, 0xFF, 0x83, 0x4A, 0x00, 0x01, 'x', 0x00, 0x00}),
         {"ReadingWithoutSlot 340 172 \"カ\""}},
        {"an empty reading",
         DictionaryFileOf({{0, 0}}, {0xFF, 0xFF, 0x00, 0x01, 'x', 0x00, 0x00}),
         {"EmptyReading 340"}},
        {"a count of 0",
         DictionaryFileOf({{2, 0}}, {0xFF, 0xFF, 0x82, 0xA0, 0x00, 0x00, 0x00}),
         {"NoWords 345 \"あ\""}},
        {"a word ending in half a character",
         DictionaryFileOf({{2, 0}},
                          {0xFF, 0xFF, 0x82, 0xA0, 0x00, 0x01, 0x88, 0xA4, 0x88, 0x00, 0x00}),
         {"UndecodableText 346 \"あ\""}},
        {"a reading that is no character",
         DictionaryFileOf({{2, 0}},
                          {0xFF, 0xFF, 0x82, 0xA0, 0x81, 0x0A, 0x00, 0x01, 'x', 0x00, 0x00}),
         {"UndecodableText 342 \"あ\uFFFD\n\""}},
        {"a body that ends inside a record",
         Bytes(example.begin(), example.end() - 5),
         {"RecordCutOff 370 5"}},
        {"a count promising more words than follow",
         DictionaryFileOf({{2, 0}}, {0xFF, 0xFF, 0x82, 0xA0, 0x00, 0x02, 0x88, 0xA4, 0x00}),
         {"RecordCutOff 340 9"}},
        {"a length field that does not match",
         changed([](Bytes& f) { f[340] = 10; }),
         {"LengthMismatch 340 10 9 \"、\""}},
        {"a record too long to be any but the last",
         DictionaryFileOf({{2, 0}, {4, 65537}}, longRecord),
         {"RecordTooLong 340 65537 \"あ\""}},
        {"the shortest record too long to be any but the last",
         DictionaryFileOf({{2, 0}, {4, 65536}}, shortestLong),
         {"RecordTooLong 340 65536 \"あ\""}},
        {"no end mark",
         changed([](Bytes& f) {
             // 9 is the true length of this record, 370 to 379, so the missing end mark is the one
             // thing wrong and no LengthMismatch joins it.
             f[370] = 9;
             f[371] = 0;
         }),
         {"EndMarkMissing 370 9 \"ヴ\""}},
        {"no end mark and no terminator",
         changed([](Bytes& f) {
             f[370] = 9;
             f[371] = 0;
             // Without its last byte the file ends at 379, exactly where the record ends.
             f.pop_back();
         }),
         {"EndMarkMissing 370 9 \"ヴ\"", "NoTerminator 379"}},
        {"an end mark before the last record",
         changed([](Bytes& f) { f[349] = f[350] = 0xFF; }),
         {"EndMarkNotLast 349 \"あ\""}},
        {"no terminator", Bytes(example.begin(), example.end() - 1), {"NoTerminator 379"}},
        {"a terminator that is not 0",
         changed([](Bytes& f) { f.back() = 1; }),
         {"BadTerminator 379 1"}},
        {"bytes after the terminator",
         changed([](Bytes& f) {
             f.insert(f.end(), {0xFF, 0xFF, 0x41});
         }),
         {"TrailingBytes 380 3"}},
        {"stray bytes instead of the terminator",
         changed([](Bytes& f) {
             // 0x41 takes the terminator's place at 379 and is reported as 65; the byte after it
             // counts as trailing.
             f.back() = 0x41;
             f.push_back(0x42);
         }),
         {"BadTerminator 379 65", "TrailingBytes 380 1"}},
        {"several problems, by offset",
         changed([](Bytes& f) {
             // The damage is done from the back of the file to the front, at 379, 340 and 12, so
             // the expected order can come from the offsets alone.
             f.back() = 7;
             f[340] = 8;
             SetEntry(f, 3, 500);
         }),
         {"HeaderNotRecordStart 12 500 slot 3", "LengthMismatch 340 8 9 \"、\"",
          "BadTerminator 379 7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProblemsOf(c.file), c.problems);
    }
}

TEST(CheckDictionary, HoldsBodiesToTheSizeTheEditorReads) {
    // One record whose word fills the body: word + 8 bytes with the terminator.
    for (const std::size_t body : {std::size_t{2000000}, std::size_t{2000001}}) {
        SCOPED_TRACE(body);
        // The 8 bytes are the length field (2), あ (2), its zero, the count, the word's zero and
        // the terminator.
        const Bytes file = DictionaryFileBytes({{u"あ", {std::u16string(body - 8, u'x')}}});
        // The limit counts the terminator. The offset reported is 340 + 2,000,000, the first byte
        // beyond the limit, and the value is the body's whole size.
        const std::vector<std::string> expected =
            body == 2000000 ? std::vector<std::string>{}
                            : std::vector<std::string>{"BodyTooLarge 2000340 2000001"};
        EXPECT_EQ(ProblemsOf(file), expected);
    }
}

TEST(CheckDictionary, HoldsTheEntriesToTheListsAndTheSlotsCapacity) {
    using tama::testing::ManyEmptyWords;
    struct Case {
        const char* name;
        std::int32_t words;
        // The most words put under one slot. 40,000 is more than the slot cases need, so their
        // words stay in slot 2; 32,767 spreads the 200,000 over several slots, none of them too
        // full.
        std::int32_t perSlot;
        std::vector<std::string> problems;
    };
    // The offsets are those of the first word with no room (see the reader's test of the
    // limits): the 32,768th of slot 2, and the 200,002nd in all.
    const Bytes slotFull = DictionaryFileBytes(ManyEmptyWords(32768, 40000));
    const DictionaryReading slotReading = ReadDictionary(slotFull);
    const Bytes listFull = DictionaryFileBytes(ManyEmptyWords(200002, 32767));
    const DictionaryReading listReading = ReadDictionary(listFull);
    // Gives the file offset of a word by its index from 0, so 32767 is the 32,768th. The reader's
    // start counts from the body, hence the header's size is added.
    auto offsetOf = [](const DictionaryReading& reading, std::int32_t word) {
        return std::to_string(
            kHeaderBytes +
            static_cast<std::size_t>(reading.words[static_cast<std::size_t>(word)].start));
    };
    // The number after the offset is the limit that was reached, not the count of words in the
    // file.
    const Case cases[] = {
        {"32,767 under one slot", 32767, 40000, {}},
        {"32,768 under one slot",
         32768,
         40000,
         {"SlotTooFull " + offsetOf(slotReading, 32767) + " 32767 slot 2"}},
        {"200,001 entries", 200001, 32767, {}},
        {"200,002 entries",
         200002,
         32767,
         {"TooManyEntries " + offsetOf(listReading, 200001) + " 200001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProblemsOf(DictionaryFileBytes(ManyEmptyWords(c.words, c.perSlot))), c.problems);
    }
}

}  // namespace
}  // namespace tama
