#pragma once

// Reading a binary dictionary the way the editor loads it: the header is checked against the
// body's size, records are parsed by their strings and counts (their length fields only tell
// the end mark), and records are filed under slots by the header's offsets, not by their
// readings. Positions past the data read as zero bytes, so a string always ends by the end of
// the data. tamadic's dump and check stand on the same reading.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/dictionary_file.h"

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
    std::uint8_t count = 0;  // the count byte; that many words follow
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
    IndexHeader header{};
    std::int32_t bodyLength = 0;  // L: the file's bytes after the header
    std::int32_t bodyCount = 0;   // B = L + 1: body reads, the one that meets the end included
    std::int16_t badSlot = -1;    // for BadHeader, the first slot whose value is out of range

    // The records in body order, up to and including the one with the end mark, or up to the
    // one that ends at or past bodyCount. Filled only when status is Read.
    std::vector<RecordReading> records;
    std::vector<BodyRange> words;  // the words of all records, one after another
    std::int32_t entryCount = 0;   // words.size()
    // Entries (words) filed under each slot; the slots' entries follow one another in slot order.
    std::array<std::int32_t, kSlotCount> slotEntries{};
    bool endMarkFound = false;
};

// Reads a whole dictionary file given as its bytes. The body is fileBytes after the header.
DictionaryReading ReadDictionary(std::span<const std::uint8_t> fileBytes);

}  // namespace tama
