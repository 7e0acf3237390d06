#pragma once

// The strict check of a dictionary file: everything the writer guarantees, where the editor's
// reader only takes what it can. A file passes when it is laid out as BuildDictionary lays out
// some list of groups: records back to back with matching length fields, each filed by the
// header under its reading's slot, the end mark on the last record only, then the terminator
// byte and nothing more; and no more entries, in all or under one slot, than the editor takes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tama {

struct DictionaryProblem {
    // offset is always a file offset (the header's first byte is 0). value and other as noted.
    enum class Kind {
        TooShort,              // the file has no whole header; value: the file's size
        BodyTooLarge,          // at the first byte past the limit; value: the body's size
        NoRecords,             // the body holds no record
        HeaderNotRecordStart,  // at the entry; slot; value: the entry, which starts no record
        HeaderOutOfOrder,      // at the entry; slot; value: the entry, not above the entry of
                               // the slot in other, listed before it
        NoListedSlot,          // every entry is -1, though there are records
        RecordInNoSlot,        // at the record, which lies before the first listed slot's
        ReadingWithoutSlot,    // at the record; its reading's initial has no slot
        ReadingInOtherSlot,    // at the record; slot: the slot the header files it under;
                               // value: its reading's slot
        EmptyReading,          // at the record
        NoWords,               // at the count byte, which is 0
        UndecodableText,       // at the text: bytes that are no code page 932 character
        RecordCutOff,          // at the record, which the body ends inside; value: the bytes
                               // of it that are there
        LengthMismatch,        // at the record; value: its length field; other: its length
        RecordTooLong,         // at the record, not the last; value: its length (above 65,534)
        EndMarkMissing,        // at the last record; value: its length field
        EndMarkNotLast,        // at a record with the end mark that records follow
        NoTerminator,          // at the end of the file, where the terminator byte should be
        BadTerminator,         // at the byte after the last record; value: the byte, not 0
        TrailingBytes,         // at the first byte after the terminator; value: how many
        TooManyEntries,        // at the first word the editor's list has no room for; value:
                               // the list's limit
        SlotTooFull,           // at the first word its slot has no room for in the editor;
                               // slot; value: a slot's limit
    };
    Kind kind;
    std::int32_t offset = 0;
    std::int32_t slot = -1;
    std::int64_t value = 0;
    std::int64_t other = 0;
    std::u16string reading;  // the reading of the record the problem lies in, if any
};

struct DictionaryCheck {
    std::vector<DictionaryProblem> problems;  // by offset
    std::int32_t records = 0;                 // records found, complete ones
    std::int32_t words = 0;                   // their words

    bool valid() const { return problems.empty(); }
};

struct DictionaryReading;

DictionaryCheck CheckDictionary(std::span<const std::uint8_t> fileBytes);
// The same for a caller that has read the file already: read is ReadDictionary(fileBytes).
DictionaryCheck CheckDictionary(std::span<const std::uint8_t> fileBytes,
                                const DictionaryReading& read);

}  // namespace tama
