#include "core/dictionary_builder.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace tama {

namespace {

bool HoldsNul(std::u16string_view text) { return text.find(u'\0') != std::u16string_view::npos; }

bool HoldsZeroByte(std::span<const std::uint8_t> bytes) {
    return std::find(bytes.begin(), bytes.end(), 0) != bytes.end();
}

std::size_t ZeroBytes(std::span<const std::uint8_t> bytes) {
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), 0));
}

// 0x80 in each zero byte of x and 0 elsewhere: a byte's low seven bits plus 0x7F carry into
// its high bit unless all are clear, and no carry leaves a byte.
std::uint64_t ZeroFlags(std::uint64_t x) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// Copies 4 to 8 bytes by two loads of four, which overlap where n is below 8, and gives them.
std::pair<std::uint32_t, std::uint32_t> CopyHalves(std::uint8_t* to, const std::uint8_t* from,
                                                   std::size_t n) {
    std::uint32_t lo;
    std::uint32_t hi;
    std::memcpy(&lo, from, 4);
    std::memcpy(&hi, from + n - 4, 4);
    std::memcpy(to, &lo, 4);
    std::memcpy(to + n - 4, &hi, 4);
    return {lo, hi};
}

// Copies n bytes (a reading, some words: mostly under 32) and tells whether they hold a zero
// byte, both in one pass of loads without a call: eight bytes at a time, the last eight (or
// four) overlapping what came before, which a test for any zero byte does not mind.
bool CopyFindingZero(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    if (n >= 8) {
        std::uint64_t zero = 0;
        const auto copy = [&](std::size_t i) {
            std::uint64_t x;
            std::memcpy(&x, from + i, 8);
            std::memcpy(to + i, &x, 8);
            zero |= ZeroFlags(x);
        };
        for (std::size_t i = 0; i + 8 < n; i += 8) copy(i);
        copy(n - 8);
        return zero != 0;
    }
    if (n >= 4) {
        const auto [lo, hi] = CopyHalves(to, from, n);
        return ZeroFlags(lo | (std::uint64_t{hi} << 32)) != 0;
    }
    bool zero = false;
    for (std::size_t i = 0; i < n; ++i) {
        to[i] = from[i];
        zero |= from[i] == 0;
    }
    return zero;
}

// How many bytes are flagged in ZeroFlags' form.
std::size_t FlagCount(std::uint64_t flags) {
    return static_cast<std::size_t>(((flags >> 7) * 0x0101010101010101ull) >> 56);
}

// Copies n bytes as CopyFindingZero does and counts their zero bytes: the bytes the last
// load shares with the one before are left out of its count.
std::size_t CopyCountingZeros(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    if (n >= 8) {
        std::size_t zeros = 0;
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x;
            std::memcpy(&x, from + i, 8);
            std::memcpy(to + i, &x, 8);
            zeros += FlagCount(ZeroFlags(x));
        }
        if (i < n) {
            std::uint64_t x;
            std::memcpy(&x, from + n - 8, 8);
            std::memcpy(to + n - 8, &x, 8);
            zeros += FlagCount(ZeroFlags(x) & (~std::uint64_t{0} << (8 * (i + 8 - n))));
        }
        return zeros;
    }
    if (n >= 4) {
        // The n bytes in place in one number, its 8 - n high bytes zero.
        const auto [lo, hi] = CopyHalves(to, from, n);
        return FlagCount(ZeroFlags(lo | (std::uint64_t{hi} << (8 * (n - 4))))) - (8 - n);
    }
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < n; ++i) {
        to[i] = from[i];
        zeros += from[i] == 0;
    }
    return zeros;
}

// What the group alone must satisfy, but for a reading; record length and body size are
// checked once its bytes are in place. slot is the reading's initial slot, words the number of
// words, holdsNul whether a text holds U+0000, the one character whose code-page-932 form
// holds a zero byte. The error's reading is left to name.
std::optional<BuildError> CheckGroup(std::int16_t slot, std::size_t words, bool holdsNul) {
    using Kind = BuildError::Kind;
    if (!HasSlot(slot)) return BuildError{Kind::NoSlot, {}, 0};
    // The length is not known yet: only the count is asked about here.
    switch (FitOfRecord(words, 0, true)) {
        case RecordFit::NoWords:
            return BuildError{Kind::NoWords, {}, 0};
        case RecordFit::TooManyWords:
            return BuildError{Kind::TooManyWords, {}, words};
        case RecordFit::Fits:
        case RecordFit::TooLong:
            break;
    }
    if (holdsNul) return BuildError{Kind::NulCharacter, {}, 0};
    return std::nullopt;
}

}  // namespace

DictionaryBuilder::DictionaryBuilder() {
    built_.header.offsets.fill(kNoRecord);
    built_.body.reserve(kMaxRecordBytes + 1);
}

DictionaryBuilder::DictionaryBuilder(std::size_t bodyBytes) {
    built_.header.offsets.fill(kNoRecord);
    // All of the room at once: resizing leaves its bytes as they were (see DictionaryBody), and
    // a record then goes in without the body's size changing for it.
    built_.body.resize(bodyBytes);
    roomEnd_ = std::min(bodyBytes, kMaxRecordBytes);
#ifdef MADV_POPULATE_WRITE
    // The whole room will be written: its pages are faulted in by one call rather than one
    // fault each, which costs the converter more than the copying where the body is too small
    // for large pages. Where the system cannot, they come as they are written.
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(built_.body.data());
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + bodyBytes) / page * page;
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
}

std::uint8_t* DictionaryBuilder::Room(std::size_t length) {
    DictionaryBody& body = built_.body;
    if (body.size() - end_ < length) {
        // Grown by steps that double, within the room reserved where they can, so that few
        // records find too little room.
        constexpr std::size_t kLeastRoom = 4096;
        const std::size_t doubled =
            std::min(std::max(2 * body.size(), kLeastRoom), std::max(body.capacity(), kLeastRoom));
        body.resize(std::max(end_ + length, doubled));
        roomEnd_ = std::min(body.size(), kMaxRecordBytes);
    }
    return body.data() + end_;
}

// A slot's header entry is set at the first record of each run of equal heads, and a reader
// takes the slot to end where the next listed slot begins.
inline void DictionaryBuilder::CloseRecord(std::int16_t slot, std::int16_t head,
                                           std::size_t length) {
    std::uint8_t* const record = built_.body.data() + end_;
    record[0] = LowByte(static_cast<std::int32_t>(length));
    record[1] = HighByte(static_cast<std::int32_t>(length));
    previousSlot_ = slot;
    if (slot == kSymbolSlot) {
        previousHead_ = 0;
        built_.header.offsets[kSymbolSlot] = 0;
    } else if (head != previousHead_) {
        previousHead_ = head;
        built_.header.offsets[static_cast<std::size_t>(slot)] = static_cast<std::int32_t>(end_);
    }
    start_ = end_;
    end_ += length;
}

std::optional<BuildError> DictionaryBuilder::CheckRecord(std::int16_t slot, std::size_t words,
                                                         std::size_t length, bool last) const {
    using Kind = BuildError::Kind;
    // Each of the slots 1 to 84 has one initial, so with the slots never going down every
    // slot's records stand together as one run, and its entry points at its first record. A
    // slot that goes down would move an entry to a later run or file records under a wrong slot.
    if (slot < previousSlot_)
        return BuildError{Kind::OutOfSlotOrder, {}, static_cast<std::size_t>(previousSlot_)};
    if (!BodyFits(end_ + length)) return BuildError{Kind::BodyTooLarge, {}, end_ + length};
    if (FitOfRecord(words, length, last) == RecordFit::TooLong)
        return BuildError{Kind::RecordTooLong, {}, length};
    return std::nullopt;
}

std::optional<BuildError> DictionaryBuilder::Add(const ReadingGroup& group, bool last) {
    if (group.reading.empty()) return BuildError{BuildError::Kind::EmptyReading, {}, 0};
    const bool holdsNul =
        HoldsNul(group.reading) || std::any_of(group.words.begin(), group.words.end(),
                                               [](const std::u16string& w) { return HoldsNul(w); });
    const std::int16_t slot = InitialSlot(group.reading);
    std::optional<BuildError> error = CheckGroup(slot, group.words.size(), holdsNul);
    if (!error) {
        // Written into room for two bytes a code unit, then checked: a refused record is left
        // there as room.
        std::size_t room = 4 + 2 * group.reading.size();
        for (const std::u16string& word : group.words) room += 2 * word.size() + 1;
        std::uint8_t* const record = Room(room);
        bool stored = true;
        std::size_t length = 2 + WriteLegacyBytes(group.reading, record + 2, stored);
        record[length++] = 0;
        record[length++] = static_cast<std::uint8_t>(group.words.size());
        for (const std::u16string& word : group.words) {
            length += WriteLegacyBytes(word, record + length, stored);
            record[length++] = 0;
        }
        error = CheckRecord(slot, group.words.size(), length, last);
        if (!error) {
            CloseRecord(slot, LegacyCode(group.reading), length);
            return std::nullopt;
        }
    }
    error->reading = group.reading;
    return error;
}

bool DictionaryBuilder::AddIfFits(std::span<const std::uint8_t> readingBytes,
                                  std::span<const std::uint8_t> storedWords,
                                  std::size_t wordCount) {
    const std::size_t readingSize = readingBytes.size();
    const std::size_t wordsSize = storedWords.size();
    if (readingSize == 0 || wordsSize == 0) return false;
    // The slot and the head are read off the bytes.
    const std::int16_t head = LegacyCodeOfBytes(readingBytes);
    const std::int16_t slot = InitialSlotOfCode(head);
    const std::size_t length = 4 + readingSize + wordsSize;
    const std::size_t end = end_ + length;
    DictionaryBody& body = built_.body;
    // Taken as though a record followed: a longer record, which only the last may be, is
    // AddOrRefuse's to judge.
    if (!HasSlot(slot) || FitOfRecord(wordCount, length, false) != RecordFit::Fits ||
        slot < previousSlot_ || end > roomEnd_ || storedWords.back() != 0)
        return false;
    // Copied into the room past the records and checked for NULs as it is copied, so that
    // each byte is loaded once: a record that holds one is left there as room. Each word ends
    // at its zero byte, so the words hold a NUL exactly when they hold more zero bytes than
    // words, their last byte being a word's end.
    std::uint8_t* const record = body.data() + end_;
    const bool readingHoldsZero = CopyFindingZero(record + 2, readingBytes.data(), readingSize);
    record[2 + readingSize] = 0;
    record[3 + readingSize] = static_cast<std::uint8_t>(wordCount);
    const std::size_t zeros =
        CopyCountingZeros(record + 4 + readingSize, storedWords.data(), wordsSize);
    if (readingHoldsZero || zeros != wordCount) return false;
    CloseRecord(slot, head, length);
    return true;
}

std::optional<BuildError> DictionaryBuilder::AddOrRefuse(std::span<const std::uint8_t> readingBytes,
                                                         std::span<const std::uint8_t> storedWords,
                                                         std::size_t wordCount, bool last) {
    if (readingBytes.empty()) return BuildError{BuildError::Kind::EmptyReading, {}, 0};
    // Each word ends at its zero byte, so the words hold a NUL exactly when they hold more
    // zero bytes than words; the last byte must be a word's end.
    const bool holdsNul = HoldsZeroByte(readingBytes) || ZeroBytes(storedWords) != wordCount ||
                          (!storedWords.empty() && storedWords.back() != 0);
    const std::int16_t head = LegacyCodeOfBytes(readingBytes);
    const std::int16_t slot = InitialSlotOfCode(head);
    if (auto error = CheckGroup(slot, wordCount, holdsNul)) return error;
    const std::size_t length = 4 + readingBytes.size() + storedWords.size();
    if (auto error = CheckRecord(slot, wordCount, length, last)) return error;
    std::uint8_t* const record = Room(length);
    std::memcpy(record + 2, readingBytes.data(), readingBytes.size());
    std::uint8_t* const count = record + 2 + readingBytes.size();
    count[0] = 0;
    count[1] = static_cast<std::uint8_t>(wordCount);
    if (!storedWords.empty()) std::memcpy(count + 2, storedWords.data(), storedWords.size());
    CloseRecord(slot, head, length);
    return std::nullopt;
}

BuiltDictionary DictionaryBuilder::Finish() {
    std::uint8_t* const end = Room(1);
    end[0] = 0;  // the terminator byte
    built_.body.resize(end_ + 1);
    built_.body[start_] = 0xFF;
    built_.body[start_ + 1] = 0xFF;
    return std::move(built_);
}

BuildResult BuildDictionary(std::span<const ReadingGroup> groups, const BuildProgress& progress) {
    if (groups.empty())
        return BuildResult{BuildResult::Status::Refused, {}, {BuildError::Kind::NoGroups, {}, 0}};
    DictionaryBuilder builder;
    const auto total = static_cast<std::int32_t>(groups.size());
    for (std::int32_t i = 0; i < total; ++i) {
        if (auto error = builder.Add(groups[static_cast<std::size_t>(i)], i + 1 == total))
            return BuildResult{BuildResult::Status::Refused, {}, std::move(*error)};
        if (progress && !progress(i + 1, total))
            return BuildResult{BuildResult::Status::Stopped, {}, {}};
    }
    return BuildResult{BuildResult::Status::Built, builder.Finish(), {}};
}

}  // namespace tama
