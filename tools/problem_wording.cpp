/*
 * Puts into English what the core and the engine report: problems and limits of binary
 * dictionaries, and lines of text dictionaries. Each Describe function picks its sentence by the
 * kind or status in the value it gets, and fills in numbers, quoted readings and slot names
 * through the small helpers. Nothing is printed and no state is kept: the caller adds the file
 * name and the line feed. A function with a switch ends in a general sentence for a value that no
 * case returns for.
 */
#include "tools/problem_wording.h"

#include <cstdio>

#include "core/dictionary_builder.h"
#include "core/dictionary_writer.h"
#include "core/legacy_text.h"
#include "core/message_text.h"
#include "core/unicode_text.h"

namespace tama {
namespace {

std::string Quoted(const std::u16string& text) { return QuotedMessageText(text); }

// "the record of the reading "あ"", or "the record" when its reading is empty.
std::string RecordOf(const DictionaryProblem& p) {
    return p.reading.empty() ? "the record" : "the record of the reading " + Quoted(p.reading);
}

// Two digits of one byte. The mask keeps a negative number from printing as eight digits: -1 gives
// FF.
std::string Hex(std::int64_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(byte & 0xFF));
    return text;
}

// "32768th": the English ordinal of a count.
std::string Ordinal(std::int64_t n) {
    const char* suffix = "th";
    // 11, 12 and 13 take "th" in each hundred, so 111 stays "111th", while 21 gives "21st" and
    // 200002 gives "200002nd".
    if (n % 100 < 11 || n % 100 > 13) {
        if (n % 10 == 1) suffix = "st";
        if (n % 10 == 2) suffix = "nd";
        if (n % 10 == 3) suffix = "rd";
    }
    return std::to_string(n) + suffix;
}

}  // namespace

// Just 1 is singular; 0 gives "0 words". The noun must take a plain "s", which is why the
// sentences below write "entries" themselves.
std::string Counted(std::int64_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// The number is shown for any slot and the character is added where there is one. Slot 2 is U+3041
// + 1 = U+3042, \"あ\", and slot 83 is U+3041 + 82 = U+3093, \"ん\".
std::string SlotName(std::int32_t slot) {
    std::string name = "slot " + std::to_string(slot);
    if (slot == kSymbolSlot) return name + " (symbols)";
    if (slot == kVuSlot) return name + " (" + ToUtf8(std::u16string(1, kVu)) + ")";
    // Slots 1 to 83 follow the hiragana from "ぁ" on, one code point each.
    if (slot > 0 && slot < kVuSlot)
        return name + " (" + CodePointToUtf8(U'ぁ' + static_cast<char32_t>(slot - 1)) + ")";
    // A number outside the slots, such as a negative one, is shown without a character.
    return name;
}

// What value, other and slot stand for depends on the kind, so a new case has to agree with the
// code that fills the problem in. value may be a byte count, a header entry, a slot number or a
// limit.
std::string DescribeDictionaryProblem(const DictionaryProblem& p) {
    using Kind = DictionaryProblem::Kind;
    // The text form serves most sentences; the number itself is still needed for Counted, Ordinal
    // and the comparisons.
    const std::string value = std::to_string(p.value);
    switch (p.kind) {
        case Kind::TooShort:
            return "the file is " + Counted(p.value, "byte") +
                   " long, shorter than the 340-byte header";
        case Kind::BodyTooLarge:
            // A negative size: a stream that went on past the limit, not read further.
            return (p.value < 0
                        ? "the body is longer than " + std::to_string(kMaxReadBodyBytes) + " bytes"
                        : "the body is " + value + " bytes long") +
                   "; the editor reads at most " + std::to_string(kMaxReadBodyBytes);
        case Kind::NoRecords:
            return "the body holds no record";
        case Kind::HeaderNotRecordStart:
            return "the header entry of " + SlotName(p.slot) + " holds " + value +
                   ", which is not the start of a record";
        // other is here the number of the slot whose entry this one should lie past.
        case Kind::HeaderOutOfOrder:
            return "the header entry of " + SlotName(p.slot) + " holds " + value +
                   ", not past the entry of " + SlotName(static_cast<std::int32_t>(p.other)) +
                   "; the slots' records must follow one another in slot order";
        case Kind::NoListedSlot:
            return "every header entry is -1, though the body holds records";
        case Kind::RecordInNoSlot:
            return RecordOf(p) + " lies before the first record the header lists, in no slot";
        case Kind::ReadingWithoutSlot:
            return "the reading " + Quoted(p.reading) +
                   " does not begin with a hiragana, \"ヴ\" or a full-width symbol";
        // Two slots are told: value is the one the reading belongs to, slot the one the header
        // files it under.
        case Kind::ReadingInOtherSlot:
            return RecordOf(p) + " belongs to " + SlotName(static_cast<std::int32_t>(p.value)) +
                   ", but the header files it under " + SlotName(p.slot);
        case Kind::EmptyReading:
            return "the record's reading is empty";
        case Kind::NoWords:
            return "the word count of " + RecordOf(p) + " is 0";
        case Kind::UndecodableText:
            return "a text of " + RecordOf(p) + " holds bytes that are no code page 932 character";
        case Kind::RecordCutOff:
            return "the body ends inside a record, after " + value + " of its bytes";
        // value is what the length field says and other the length the record really has.
        case Kind::LengthMismatch:
            return "the length field of " + RecordOf(p) + " says " + value +
                   ", but the record is " + Counted(p.other, "byte") + " long";
        case Kind::RecordTooLong:
            return RecordOf(p) + " is " + value + " bytes long; a record that is not the last " +
                   "holds at most " + std::to_string(kMaxRecordLength);
        case Kind::EndMarkMissing:
            return "the last record, " + RecordOf(p) + ", holds its length " + value +
                   " instead of the end mark FF FF";
        case Kind::EndMarkNotLast:
            return RecordOf(p) + " carries the end mark FF FF, but records follow it";
        case Kind::NoTerminator:
            return "the body ends without the terminator byte 00 after the last record";
        case Kind::BadTerminator:
            return "the byte after the last record is " + Hex(p.value) +
                   ", not the terminator byte 00";
        // The verb has to agree as well: "1 byte follows", "2 bytes follow".
        case Kind::TrailingBytes:
            return Counted(p.value, "byte") + (p.value == 1 ? " follows" : " follow") +
                   " the terminator byte";
        // value is the limit, and the word reported is the first past it: 200001 gives "the
        // 200002nd", and for a slot 32767 gives "the 32768th".
        case Kind::TooManyEntries:
            return "the records hold more than " + value +
                   " entries, the most the editor's list holds; this word would be the " +
                   Ordinal(p.value + 1);
        case Kind::SlotTooFull:
            return SlotName(p.slot) + " holds more than " + value +
                   " entries, the most the editor takes under one slot; this word would be the " +
                   Ordinal(p.value + 1);
    }
    // The switch has no default label, so a compiler that warns about unhandled enumerators can
    // point at a new Kind; until it has a case, it gets this sentence.
    return "the file breaks the dictionary format";
}

// The reading is quoted up front for the kinds that name it; word, characters and offset are read
// only in the cases they belong to.
std::string DescribeLineProblem(const LineProblem& problem) {
    using Kind = LineProblem::Kind;
    const std::string reading = QuotedMessageText(problem.reading);
    // The common start of the two carriage return sentences, which differ in whether anything of
    // the line was left out.
    constexpr char kCarriageReturn[] =
        "text follows a carriage return (CR) inside the line: only a line feed (LF) ends a line, "
        "so the CR separates fields";
    switch (problem.kind) {
        case Kind::NoSlot:
            return "the reading " + reading +
                   " does not begin with a hiragana, \"ヴ\" or a full-width symbol; the line is "
                   "left out";
        case Kind::TooManyWords:
            return "the reading " + reading + " already has " +
                   std::to_string(kMaxWordsPerReading) + " words; the word \"" +
                   ToUtf8(MessageText(problem.word)) + "\" is left out";
        case Kind::Replaced: {
            // Each character as it stands, up to a few.
            constexpr std::size_t kNamed = 8;
            std::string named;
            // At most eight characters are named, so that a line full of them stays readable: ten
            // give eight and then " and 2 more".
            for (std::size_t i = 0; i < problem.characters.size() && i < kNamed; ++i) {
                const char32_t c = problem.characters[i];
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
                if (i > 0) named += ", ";
                named += code;
                if (!ShownAsEscape(c)) named += " (" + CodePointToUtf8(c) + ")";
            }
            if (problem.characters.size() > kNamed)
                named += " and " + std::to_string(problem.characters.size() - kNamed) + " more";
            // Singular or plural goes by the full number of characters, not by how many are named.
            return problem.characters.size() == 1
                       ? "the character " + named +
                             " has no code page 932 form and is written as \"?\""
                       : "the characters " + named +
                             " have no code page 932 form and are written as \"?\"";
        }
        case Kind::NotEucJp:
            // The byte offset is part of the sentence because the caller's prefix tells only the
            // file and the line.
            return "the reading or the word holds bytes that are not EUC-JP text, the first at "
                   "byte offset " +
                   std::to_string(problem.offset) + " of the file; they are written as \"?\"";
        case Kind::TextAfterCarriageReturn:
            return std::string(kCarriageReturn) + "; nothing of the line is left out";
        case Kind::TextLeftOutAfterCarriageReturn:
            return std::string(kCarriageReturn) + ", and fields after the second are left out";
    }
    return "the line cannot be taken";
}

// The sentences speak of "it", so they are meant to follow the file's name. Read is no failure and
// ends in the general sentence.
std::string DescribeReadingFailure(const DictionaryReading& reading) {
    using Status = DictionaryReading::Status;
    switch (reading.status) {
        case Status::Read:
            break;
        case Status::TooShort:
            return "it is shorter than the 340-byte header";
        case Status::BodyTooLarge:
            return "its body is " + std::to_string(reading.bodyLength) +
                   " bytes long; the editor reads at most " + std::to_string(kMaxReadBodyBytes);
        case Status::BadHeader:
            // badSlot is used as an index into the header's entries, so it must be a real slot
            // whenever the status is BadHeader.
            return "the header entry of " + SlotName(reading.badSlot) + " holds " +
                   std::to_string(
                       reading.header.offsets[static_cast<std::size_t>(reading.badSlot)]) +
                   ", neither -1 nor within 0 to " + std::to_string(reading.bodyCount);
        case Status::NoListedSlot:
            return "every header entry is -1";
        case Status::RunsPastBuffer:
            return "a record runs past the body's limit of " + std::to_string(kMaxReadBodyBytes) +
                   " bytes";
    }
    return "it is not a dictionary";
}

// Says "more than" because it tells of the first entry past the limit and its offset, not of a
// total: with a limit of 200001 that is the 200002nd.
std::string DescribeEntryLimit(const EntryLimitPassed& limit) {
    if (limit.kind == EntryLimitPassed::Kind::TooManyEntries) {
        return "it holds more than " + std::to_string(kMaxEntries) +
               " entries, the most the editor's list holds (the " + Ordinal(kMaxEntries + 1) +
               " is at offset " + std::to_string(limit.offset) + ")";
    }
    return SlotName(limit.slot) + " holds more than " + std::to_string(kMaxSlotEntries) +
           " entries, the most the editor takes under one slot (the " +
           Ordinal(kMaxSlotEntries + 1) + " is at offset " + std::to_string(limit.offset) + ")";
}

// Here the refusal carries the full count, so the sentence can name it beside the limit, where
// DescribeEntryLimit can only say "more than".
std::string DescribeEditorRefusal(const EditorRefusal& refusal) {
    using Kind = EditorRefusal::Kind;
    switch (refusal.kind) {
        case Kind::BodyTooLarge:
            return "its body is " + std::to_string(refusal.value) +
                   " bytes long; the editor reads at most " + std::to_string(kMaxReadBodyBytes);
        case Kind::TooManyEntries:
            return "it holds " + std::to_string(refusal.value) +
                   " entries; the editor's list holds " + "at most " + std::to_string(kMaxEntries);
        case Kind::SlotTooFull:
            return SlotName(refusal.slot) + " holds " + std::to_string(refusal.value) +
                   " entries; the editor takes at most " + std::to_string(kMaxSlotEntries) +
                   " under one slot";
    }
    return "the editor will not open it";
}

}  // namespace tama
