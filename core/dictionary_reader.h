#pragma once

// Reading a binary dictionary the way the editor loads it: the header is checked against the
// body's size, records are parsed by their strings and counts (their length fields only tell
// the end mark), and records are filed under slots by the header's offsets, not by their
// readings. Positions past the data read as zero bytes, so a string always ends by the end of
// the data. tamadic's dump stands on the same reading; its check is the strict one of
// core/dictionary_check.h.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "core/dictionary_builder.h"
#include "core/dictionary_writer.h"

namespace tama {

// The largest body the reader takes: one byte less than the largest the writer can produce.
inline constexpr std::int32_t kMaxReadBodyBytes = 2000000;
// The reader's buffer holds positions 0 to kMaxReadBodyBytes; a string or count read beyond
// that position makes the parse fail.
inline constexpr std::int32_t kLastBufferPosition = kMaxReadBodyBytes;

// Bytes of the body: [start, start + length). A string that starts at or past the data's end
// has length 0.
struct BodyRange {
    std::int32_t start = 0;
    std::int32_t length = 0;
};

struct RecordReading {
    std::int32_t start = 0;  // body position of its length field
    std::int32_t end = 0;    // body position just past its last word's zero byte
    std::int16_t slot = 0;   // the slot the header's offsets file it under
    BodyRange reading;
    std::uint8_t count = 0;      // the count byte; that many words follow
    std::int32_t firstWord = 0;  // index of its first word in DictionaryReading::words
    bool endMark = false;        // its length field holds FF FF
};

struct DictionaryReading {
    enum class Status {
        Read,
        TooShort,        // fewer than 340 bytes: no body at all
        BodyTooLarge,    // more than kMaxReadBodyBytes bytes of body
        BadHeader,       // a header value is neither -1 nor within 0 to bodyCount
        NoListedSlot,    // every header value is -1
        RunsPastBuffer,  // a record reads past the buffer's last position
    };
    Status status = Status::Read;
    // The values the file holds in full; a short file leaves the rest kNoRecord.
    IndexHeader header{};
    std::int32_t bodyLength = 0;  // L: the file's bytes after the header (0 when TooShort)
    std::int32_t bodyCount = 0;   // B = L + 1: body reads, the one that meets the end included;
                                  // 0 when TooShort or BodyTooLarge
    std::int16_t badSlot = -1;    // for BadHeader, the first slot whose value is out of range

    // The records in body order, up to and including the one with the end mark, or up to the
    // one that ends at or past bodyCount. Filled when status is Read; for RunsPastBuffer, the
    // records read in full before the one that ran past, with their words.
    std::vector<RecordReading> records;
    std::vector<BodyRange> words;  // the words of all records, one after another
    std::int32_t entryCount = 0;   // words.size()
    // Entries (words) filed under each slot; the slots' entries follow one another in slot order.
    std::array<std::int32_t, kSlotCount> slotEntries{};
    // The slot the parse ended in. The parse passes through the listed slots in ascending
    // order, so it reached exactly the listed slots up to this one; -1 unless Read.
    std::int16_t lastSlot = -1;
    bool endMarkFound = false;
};

// Reads a whole dictionary file given as its bytes. The body is fileBytes after the header.
DictionaryReading ReadDictionary(std::span<const std::uint8_t> fileBytes);

// Whether a file of fileSize bytes whose first bytes are given begins with a header such as
// the writer makes: at least one of its 85 values a record, the first of them 0 (the first
// record begins the body), each further one past the one before, none past the body (at most
// the largest body read), the others no record (-1). No text in any encoding has one (that
// takes zero bytes in many fixed places), so a dictionary is known by its content whatever its
// name; a header the loader would take but no writer makes is not taken for one.
bool HasDictionaryHeader(std::span<const std::uint8_t> firstBytes, std::uint64_t fileSize);

// The editor's list holds at most kMaxEntries entries, and one slot at most kMaxSlotEntries (its
// count is 16-bit): a file whose records hold more is refused as a whole, by the editor and by
// tamadic alike.
inline constexpr std::int32_t kMaxEntries = 200001;
inline constexpr std::int16_t kMaxSlotEntries = 32767;
// The distinct pairs an import that is to leave out what does not fit reads before it stops.
inline constexpr std::int32_t kMaxFittedEntries = 8 * kMaxEntries;

// Why the editor would refuse a dictionary that the format holds, checked in the order the
// editor meets them: the body's size, then the entries in all, then those of one slot.
struct EditorRefusal {
    enum class Kind {
        BodyTooLarge,    // value: the body's bytes, terminator included, past kMaxReadBodyBytes
        TooManyEntries,  // value: the entries, past kMaxEntries
        SlotTooFull,     // value: the entries of slot, past kMaxSlotEntries
    };
    Kind kind = Kind::BodyTooLarge;
    std::int64_t value = 0;
    std::int16_t slot = -1;  // for SlotTooFull
};
// Of a body of bodyBytes (terminator included) whose records hold entriesBySlot[s] words under
// each slot s; nothing when the editor opens it.
std::optional<EditorRefusal> EditorRefusalOf(
    std::size_t bodyBytes, const std::array<std::int64_t, kSlotCount>& entriesBySlot);

// The first word, in the order the parse meets them, that one of those limits has no room for.
struct EntryLimitPassed {
    enum class Kind {
        TooManyEntries,  // the list is full: kMaxEntries came before it
        SlotTooFull,     // its slot is full: kMaxSlotEntries came before it in the same slot
    };
    Kind kind = Kind::TooManyEntries;
    std::size_t record = 0;   // index in DictionaryReading::records
    int word = 0;             // index of the word within its record
    std::int16_t slot = 0;    // the slot the record is filed under
    std::int32_t offset = 0;  // the file offset of the word's text
};

// Where the records of reading (all those it holds, whatever its status) first pass the
// editor's limits; nothing when every word has room. The list's limit is looked at before the
// slot's, as the editor fills its list.
std::optional<EntryLimitPassed> FirstEntryPastLimits(const DictionaryReading& reading);

// The bytes of range within the file's bytes (the body starts after the header). A range past
// the data's end is empty.
inline std::span<const std::uint8_t> BodyBytes(std::span<const std::uint8_t> fileBytes,
                                               BodyRange range) {
    if (range.length <= 0) return {};
    return fileBytes.subspan(kHeaderBytes + static_cast<std::size_t>(range.start),
                             static_cast<std::size_t>(range.length));
}

// A dictionary file's bytes, read in one go before anything of them is looked at.
struct DictionaryFileRead {
    enum class Status {
        Read,
        SystemError,     // errorNumber holds errno
        NotRegularFile,  // a folder, a FIFO, a device: never read, so never waited on
        BodyTooLarge,    // more than kMaxReadBodyBytes bytes after the header
    };
    Status status = Status::Read;
    int errorNumber = 0;
    // The file's size: fstat's, or the bytes read when more came (a file that grew); -1 when a
    // stream that is not a regular file went on past the limit, its size unknown.
    std::int64_t fileSize = 0;
    // The whole file when Read. When BodyTooLarge, its first kHeaderBytes + kMaxReadBodyBytes + 1
    // bytes: reading stops there, so even an endless file costs no more than that.
    std::vector<std::uint8_t> bytes;
};

// Whether a failed open of path met a socket: open gives ENXIO for one, which the system words
// as "No such device or address", while it is only a file that is not a regular one.
bool IsSocket(const std::filesystem::path& path, int openError);

// Opens path without waiting on it, refuses anything but a regular file, and reads it whole
// but no further than one byte past the largest body the reader takes. The file is closed
// when this returns.
DictionaryFileRead ReadDictionaryFileBytes(const std::filesystem::path& path);

// The same reading of an open descriptor, whatever it is (tamadic's standard input: a pipe, a
// terminal or a file the shell opened), to its end or one byte past the limit. The descriptor
// is left open; NotRegularFile never comes.
DictionaryFileRead ReadDictionaryDescriptorBytes(int fd);

}  // namespace tama
