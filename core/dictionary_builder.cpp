#include "core/dictionary_builder.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace tama {

namespace {

bool HoldsNul(std::u16string_view text) { return text.find(u'\0') != std::u16string_view::npos; }

bool HoldsZeroByte(std::span<const std::uint8_t> bytes) {
    return std::find(bytes.begin(), bytes.end(), 0) != bytes.end();
}

// The zero bytes of bytes, eight at a time: a zero byte of x is one whose low seven bits plus
// 0x7F do not carry into its high bit and whose high bit is clear.
std::size_t ZeroBytes(std::span<const std::uint8_t> bytes) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    std::size_t zeros = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t x;
        std::memcpy(&x, bytes.data() + i, 8);
        const std::uint64_t high = ~(((x & kLow7) + kLow7) | x | kLow7);  // 0x80 per zero byte
        zeros += static_cast<std::size_t>(((high >> 7) * kOnes) >> 56);
    }
    for (; i < bytes.size(); ++i) zeros += bytes[i] == 0;
    return zeros;
}

// AppendLegacyBytes into a body.
void AppendLegacyBytesTo(std::u16string_view text, DictionaryBody& body) {
    const std::size_t start = body.size();
    body.resize(start + 2 * text.size());
    bool stored = true;
    body.resize(start + WriteLegacyBytes(text, body.data() + start, stored));
}

// What the group alone must satisfy; record length and body size are checked once its bytes
// are in place. slot is the reading's initial slot, words the number of words, holdsNul
// whether a text holds U+0000, the one character whose code-page-932 form holds a zero byte.
std::optional<BuildError> CheckGroup(std::u16string_view reading, std::int16_t slot,
                                     std::size_t words, bool holdsNul) {
    using Kind = BuildError::Kind;
    if (reading.empty()) return BuildError{Kind::EmptyReading, {}, 0};
    if (!HasSlot(slot)) return BuildError{Kind::NoSlot, std::u16string(reading), 0};
    if (words == 0) return BuildError{Kind::NoWords, std::u16string(reading), 0};
    if (words > kMaxWordsPerRecord)
        return BuildError{Kind::TooManyWords, std::u16string(reading), words};
    if (holdsNul) return BuildError{Kind::NulCharacter, std::u16string(reading), 0};
    return std::nullopt;
}

}  // namespace

DictionaryBuilder::DictionaryBuilder() {
    built_.header.offsets.fill(kNoRecord);
    built_.body.reserve(kMaxRecordBytes + 1);
}

DictionaryBuilder::DictionaryBuilder(std::size_t bodyBytes) {
    built_.header.offsets.fill(kNoRecord);
    built_.body.reserve(bodyBytes);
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

// Starts a record at the end of the body. A slot's header entry is set at the first record of
// each run of equal heads, and a reader takes the slot to end where the next listed slot begins.
void DictionaryBuilder::OpenRecord(std::int16_t slot, std::int16_t head) {
    previousSlot_ = slot;
    if (slot == kSymbolSlot) {
        previousHead_ = 0;
        built_.header.offsets[kSymbolSlot] = 0;
    } else if (head != previousHead_) {
        previousHead_ = head;
        built_.header.offsets[static_cast<std::size_t>(slot)] =
            static_cast<std::int32_t>(built_.body.size());
    }
    start_ = built_.body.size();
}

std::optional<BuildError> DictionaryBuilder::StartRecord(std::u16string_view reading,
                                                         std::int16_t slot, std::int16_t head) {
    using Kind = BuildError::Kind;
    DictionaryBody& body = built_.body;
    // Each of the slots 1 to 84 has one initial, so with the slots never going down every
    // slot's records stand together as one run, and its entry points at its first record. A
    // slot that goes down would move an entry to a later run or file records under a wrong slot.
    if (slot < previousSlot_) {
        return BuildError{Kind::OutOfSlotOrder, std::u16string(reading),
                          static_cast<std::size_t>(previousSlot_)};
    }
    OpenRecord(slot, head);
    body.push_back(0);
    body.push_back(0);
    return std::nullopt;
}

std::optional<BuildError> DictionaryBuilder::EndRecord(std::u16string_view reading, bool last) {
    using Kind = BuildError::Kind;
    DictionaryBody& body = built_.body;
    const std::size_t length = body.size() - start_;
    if (body.size() > kMaxRecordBytes)
        return BuildError{Kind::BodyTooLarge, std::u16string(reading), body.size()};
    if (length > kMaxRecordLength && !last)
        return BuildError{Kind::RecordTooLong, std::u16string(reading), length};
    body[start_] = LowByte(static_cast<std::int32_t>(length));
    body[start_ + 1] = HighByte(static_cast<std::int32_t>(length));
    return std::nullopt;
}

std::optional<BuildError> DictionaryBuilder::Add(const ReadingGroup& group, bool last) {
    const bool holdsNul =
        HoldsNul(group.reading) || std::any_of(group.words.begin(), group.words.end(),
                                               [](const std::u16string& w) { return HoldsNul(w); });
    const std::int16_t slot = group.reading.empty() ? kSymbolSlot : InitialSlot(group.reading);
    if (auto error = CheckGroup(group.reading, slot, group.words.size(), holdsNul)) return error;
    if (auto error = StartRecord(group.reading, slot, LegacyCode(group.reading))) return error;
    DictionaryBody& body = built_.body;
    AppendLegacyBytesTo(group.reading, body);
    body.push_back(0);
    body.push_back(static_cast<std::uint8_t>(group.words.size()));
    for (const std::u16string& word : group.words) {
        AppendLegacyBytesTo(word, body);
        body.push_back(0);
    }
    return EndRecord(group.reading, last);
}

std::optional<BuildError> DictionaryBuilder::Add(std::u16string_view reading,
                                                 std::span<const std::uint8_t> readingBytes,
                                                 std::span<const std::uint8_t> storedWords,
                                                 std::size_t wordCount, bool last) {
    // Each word ends at its zero byte, so the words hold a NUL exactly when they hold more
    // zero bytes than words; the last byte must be a word's end.
    const bool holdsNul = HoldsZeroByte(readingBytes) || ZeroBytes(storedWords) != wordCount ||
                          (!storedWords.empty() && storedWords.back() != 0);
    if (reading.empty() || readingBytes.empty())
        return BuildError{BuildError::Kind::EmptyReading, {}, 0};
    // The slot and the head are read off the bytes, so the reading's text is not looked at
    // unless the group is refused.
    const std::int16_t head = LegacyCodeOfBytes(readingBytes);
    const std::int16_t slot = InitialSlotOfCode(head);
    DictionaryBody& body = built_.body;
    const std::size_t length = 2 + readingBytes.size() + 2 + storedWords.size();
    const bool fits = HasSlot(slot) && wordCount > 0 && wordCount <= kMaxWordsPerRecord &&
                      !holdsNul && slot >= previousSlot_ &&
                      body.size() + length <= kMaxRecordBytes &&
                      (length <= kMaxRecordLength || last);
    if (!fits) {
        // The checks one by one, to tell which the group fails.
        if (auto error = CheckGroup(reading, slot, wordCount, holdsNul)) return error;
        if (auto error = StartRecord(reading, slot, head)) return error;
        body.insert(body.end(), readingBytes.begin(), readingBytes.end());
        body.push_back(0);
        body.push_back(static_cast<std::uint8_t>(wordCount));
        body.insert(body.end(), storedWords.begin(), storedWords.end());
        return EndRecord(reading, last);
    }
    // What StartRecord and EndRecord do for a group that passes their checks, in one step.
    OpenRecord(slot, head);
    // Written in place rather than put together beside and inserted: the body grows within
    // the room set aside for it, so resizing only moves its end (it leaves the new bytes
    // uncleared, see DictionaryBody).
    body.resize(start_ + length);
    std::uint8_t* const record = body.data() + start_;
    record[0] = LowByte(static_cast<std::int32_t>(length));
    record[1] = HighByte(static_cast<std::int32_t>(length));
    std::memcpy(record + 2, readingBytes.data(), readingBytes.size());
    std::uint8_t* p = record + 2 + readingBytes.size();
    p[0] = 0;
    p[1] = static_cast<std::uint8_t>(wordCount);
    if (!storedWords.empty()) std::memcpy(p + 2, storedWords.data(), storedWords.size());
    return std::nullopt;
}

BuiltDictionary DictionaryBuilder::Finish() {
    built_.body[start_] = 0xFF;
    built_.body[start_ + 1] = 0xFF;
    built_.body.push_back(0);  // the terminator byte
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
