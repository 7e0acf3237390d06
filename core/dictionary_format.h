#pragma once

// The binary dictionary file: an index header of 85 body offsets, then the body (the records,
// the last one carrying the end mark FF FF instead of its length, then one 0x00 byte). Its
// limits and the header's form; the builder and the writer make such files.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/legacy_text.h"

namespace tama {

inline constexpr std::size_t kHeaderBytes = 4 * kSlotCount;
inline constexpr std::int32_t kNoRecord = -1;
inline constexpr std::size_t kMaxWordsPerRecord = 255;
inline constexpr std::size_t kMaxRecordLength = 65534;   // 65,535 (FF FF) is the end mark
inline constexpr std::size_t kMaxRecordBytes = 2000000;  // the body buffer's last index

// Whether a reading's record can stand in the format, decided here for every place that builds,
// takes or checks one (the builder's two paths, the import, the converter's table and the
// checker), so that none of them takes a record another refuses.
enum class RecordFit {
    Fits,
    TooLong,       // longer than kMaxRecordLength, and not the last record
    NoWords,       // a count of 0
    TooManyWords,  // more than kMaxWordsPerRecord: the count is one byte
};
// words: the record's word count; length: its bytes, its two length bytes included; last:
// whether no record follows it. The last record carries the end mark in place of its length, so
// it alone may be longer; what the body holds in all is BodyFits'.
constexpr RecordFit FitOfRecord(std::size_t words, std::size_t length, bool last) {
    if (length > kMaxRecordLength && !last) return RecordFit::TooLong;
    if (words == 0) return RecordFit::NoWords;
    if (words > kMaxWordsPerRecord) return RecordFit::TooManyWords;
    return RecordFit::Fits;
}
// What a read that is to leave out what does not fit (tamadic build --fit, the editor's import)
// takes in records before it stops: many bodies, so that the largest dictionaries users have
// are read whole, and memory still bounded.
inline constexpr std::size_t kMaxFittedRecordBytes = 16 * kMaxRecordBytes;

// Whether records of recordBytes bytes in all (the terminator byte left out) fit one body.
constexpr bool BodyFits(std::size_t recordBytes) { return recordBytes <= kMaxRecordBytes; }

// Entry s is the body offset of slot s's first record, or kNoRecord.
struct IndexHeader {
    std::array<std::int32_t, kSlotCount> offsets;
};

// One reading with the words to store for it, in order: the writer's unit of input.
struct ReadingGroup {
    std::u16string reading;
    std::vector<std::u16string> words;

    bool operator==(const ReadingGroup&) const = default;
};

// The header's bytes as the file holds them: 85 little-endian signed 32-bit entries.
std::vector<std::uint8_t> EncodeIndexHeader(const IndexHeader& header);

inline std::uint8_t LowByte(std::int32_t length) {
    return static_cast<std::uint8_t>(length & 0xFF);
}
inline std::uint8_t HighByte(std::int32_t length) {
    return static_cast<std::uint8_t>((length & 0xFF00) / 256);
}

}  // namespace tama
