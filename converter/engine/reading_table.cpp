#include "converter/engine/reading_table.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "converter/engine/conversion_engine.h"
#include "core/dictionary_builder.h"
#include "core/dictionary_writer.h"
#include "core/large_page_allocator.h"
#include "core/reading_words.h"
#include "core/table_order.h"

namespace tama {
namespace {

// After the index is dropped, its memory holds the table order (a number a record) and, beyond
// it, the sort's room: a key of four numbers a record, on eight bytes.
static_assert(sizeof(TableOrderKey) == 4 * sizeof(std::uint32_t) &&
              alignof(TableOrderKey) <= 2 * alignof(std::uint32_t));
constexpr std::size_t kRoomNumbersPerRecord = sizeof(TableOrderKey) / sizeof(std::uint32_t);

// A record's bytes in a body beside its block: the length, the reading's zero and the count.
constexpr std::size_t kRecordOverhead = 4;

bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    // Readings and words are a few bytes: compared in place, eight at a time.
    for (; size >= 8; size -= 8, a += 8, b += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return false;
    }
    for (; size > 0; --size, ++a, ++b) {
        if (*a != *b) return false;
    }
    return true;
}

// Copies the few bytes of a reading or a word without a call: eight at a time, the last
// eight (or four) overlapping what came before; a longer text goes to memcpy.
inline void CopyShort(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    if (n > 32) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) std::memcpy(to + i, from + i, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    }
}

constexpr std::uint32_t kNoBlock = 0xFFFFFFFF;

// The room of each class: 8 bytes at a time up to 64, then half as much again each, in steps
// of 8, up to more than a body holds.
constexpr std::size_t kRoomClasses = 44;
constexpr std::array<std::uint32_t, kRoomClasses> kRoom = [] {
    std::array<std::uint32_t, kRoomClasses> room{};
    for (std::size_t k = 0; k < 8; ++k) room[k] = static_cast<std::uint32_t>(8 * (k + 1));
    for (std::size_t k = 8; k < kRoomClasses; ++k)
        room[k] = (room[k - 1] + room[k - 1] / 2 + 7) & ~std::uint32_t{7};
    return room;
}();
// A record that a body holds takes no more bytes than it, and its text two a byte at most.
static_assert(kRoom[kRoomClasses - 1] > 3 * kMaxFittedRecordBytes);

// The smallest room class that holds size bytes.
std::size_t RoomClass(std::size_t size) {
    if (size <= 64) return size <= 8 ? 0 : (size - 1) / 8;
    std::size_t k = 8;
    while (kRoom[k] < size) ++k;
    return k;
}

// Reads 1 to 8 bytes as one number, each byte in its place, without a call to memcpy of a
// varying size: two loads that overlap where the size is not 4 or 8.
std::uint64_t LoadTail(const std::uint8_t* p, std::size_t n) {
    if (n >= 4) {
        std::uint32_t lo;
        std::uint32_t hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + n - 4, 4);
        return lo | (std::uint64_t{hi} << (8 * (n - 4)));
    }
    // 1 to 3 bytes: the first, the middle and the last.
    return p[0] | (std::uint64_t{p[n / 2]} << 8) | (std::uint64_t{p[n - 1]} << 16);
}

}  // namespace

std::uint32_t ReadingTable::HashOf(std::span<const std::uint8_t> bytes) {
    // Readings are mostly up to 16 bytes: one or two multiplications of 64 bits, folded.
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * 0xFF51AFD7ED558CCDull);
    for (; n > 8; n -= 8, p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    if (n > 0) h = (h ^ LoadTail(p, n)) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h);
}

ReadingTable::ReadingTable() {
    std::fill(std::begin(freeBlocks_), std::end(freeBlocks_), kNoBlock);
    std::fill(std::begin(markedFreeBlocks_), std::end(markedFreeBlocks_), kNoBlock);
    Grow(4096);
}

std::uint32_t ReadingTable::NewBlock(std::size_t k) {
    if (freeBlocks_[k] != kNoBlock) {
        const std::uint32_t block = freeBlocks_[k];
        std::uint32_t next;
        std::memcpy(&next, bytes_.data() + block, sizeof(std::uint32_t));
        if (block < markedBytes_) takenFreeBlocks_.emplace_back(block, next);
        freeBlocks_[k] = next;
        return block;
    }
    const std::size_t block = bytes_.size();
    bytes_.Resize(block + kRoom[k]);
    return static_cast<std::uint32_t>(block);
}

void ReadingTable::FreeBlock(std::uint32_t block, std::size_t k) {
    std::memcpy(bytes_.data() + block, &freeBlocks_[k], sizeof(std::uint32_t));
    freeBlocks_[k] = block;
}

std::span<const std::uint8_t> ReadingTable::ReadingBytes(std::uint32_t i) const {
    return {bytes_.data() + records_[i].block, records_[i].readingLength};
}

std::size_t ReadingTable::WordCount(std::uint32_t i) const { return records_[i].words; }

std::span<const std::uint8_t> ReadingTable::StoredWords(std::uint32_t i) const {
    const Record& record = records_[i];
    return {bytes_.data() + record.block + record.readingLength,
            record.size - record.readingLength};
}

bool ReadingTable::HoldsWord(const std::uint8_t* p, const std::uint8_t* end,
                             std::span<const std::uint8_t> word) {
    while (p < end) {
        // Every word ends at its zero byte, and no word holds one.
        const auto left = static_cast<std::size_t>(end - p);
        if (left > word.size() && p[word.size()] == 0 && SameBytes(p, word.data(), word.size()))
            return true;
        while (*p != 0) ++p;  // words are short: a call to memchr would cost more
        ++p;
    }
    return false;
}

void ReadingTable::AppendWord(Record& record, std::span<const std::uint8_t> word) {
    const std::size_t needed = record.size + word.size() + 1;
    const std::uint32_t textBytes = 2 * record.textLength;
    const std::size_t k = record.roomClass;
    if (textBytes + needed > kRoom[k]) {
        const std::size_t grown = RoomClass(textBytes + needed);
        const std::uint32_t start = StartOf(record);
        if (start + kRoom[k] == bytes_.size()) {
            bytes_.Resize(start + kRoom[grown]);  // the last grows where it stands
        } else {
            const std::uint32_t moved = NewBlock(grown);
            std::memcpy(bytes_.data() + moved, bytes_.data() + start, textBytes + record.size);
            FreeBlock(start, k);
            record.block = moved + textBytes;
        }
        record.roomClass = static_cast<std::uint8_t>(grown);
    }
    std::uint8_t* p = bytes_.data() + record.block + record.size;
    CopyShort(p, word.data(), word.size());
    p[word.size()] = 0;
    record.size = static_cast<std::uint32_t>(needed);
    ++record.words;
    recordBytes_ += word.size() + 1;
}

void ReadingTable::Grow(std::size_t places) {
    // A new index, its places zero, filled from the records' own hashes in one pass. A large
    // one is expected to grow by the sort's room for the records it may hold (three quarters
    // of its places), so that the sort finds the large page it needs cleared already; a small
    // one is left to grow when the build comes.
    GrowingRegion<std::uint32_t> index;
    const std::size_t withRoom = places + kRoomNumbersPerRecord * (places / 4 * 3);
    index.Expect(withRoom * sizeof(std::uint32_t) >= kLargePageBufferBytes ? withRoom : places);
    index.Resize(places);
    const std::size_t mask = places - 1;
    for (std::size_t r = 0; r < records_.size(); ++r) {
        const std::uint32_t hash = records_[r].hash;
        std::size_t i = hash & mask;
        while (index[i] != 0) i = (i + 1) & mask;
        index[i] = TagOf(hash) | static_cast<std::uint32_t>(r + 1);
    }
    std::swap(index, index_);
    indexMask_ = mask;
}

void ReadingTable::ExpectMore(std::size_t readings) {
    // No more readings than a body can hold records.
    constexpr std::size_t kMostRecords = kMaxRecordBytes / 7 + 1;
    const std::size_t expected = records_.size() + std::min(readings, kMostRecords);
    // A reading of a real dictionary takes some 24 bytes of its block, and 14 more for its 7
    // code units of text.
    records_.Expect(expected);
    bytes_.Expect(38 * expected);
    std::size_t places = index_.size();
    while (4 * expected > 3 * places) places *= 2;
    if (places != index_.size()) Grow(places);
}

ReadingTable::Addition ReadingTable::Add(std::u16string_view reading,
                                         std::span<const std::uint8_t> readingBytes,
                                         std::uint32_t hash,
                                         std::span<const std::uint8_t> wordBytes) {
    // At most three quarters full, so that a look-up that misses ends within a few places.
    if (4 * (records_.size() + 1) > 3 * index_.size()) Grow(2 * index_.size());
    const std::uint32_t tag = TagOf(hash);
    std::size_t i = hash & indexMask_;
    for (std::uint32_t slot; (slot = index_[i]) != 0; i = (i + 1) & indexMask_) {
        if ((slot & kTagMask) != tag) continue;
        const std::uint32_t number = (slot & kRecordMask) - 1;
        Record& record = records_[number];
        const std::uint8_t* bytes = bytes_.data() + record.block;
        if (record.hash != hash || record.readingLength != readingBytes.size() ||
            !SameBytes(bytes, readingBytes.data(), readingBytes.size()))
            continue;
        if (HoldsWord(bytes + record.readingLength, bytes + record.size, wordBytes))
            return {Added::AlreadyThere, recordBytes_};
        if (!KeepsAnotherWord(record.words)) return {Added::Full, recordBytes_};
        const std::size_t grown = recordBytes_ + wordBytes.size() + 1;
        if (grown > recordBytesLimit_) return {Added::BeyondFormat, grown};
        if (number < markedRecords_ && record.kept == 0) KeepMarkedRecord(number);
        AppendWord(record, wordBytes);
        return {Added::NewWord, recordBytes_};
    }

    const std::size_t grown =
        recordBytes_ + kRecordOverhead + readingBytes.size() + wordBytes.size() + 1;
    if (grown > recordBytesLimit_) return {Added::BeyondFormat, grown};
    const auto number = static_cast<std::uint32_t>(records_.size());
    // Room for the text, the reading and its first word at once.
    const std::size_t textBytes = 2 * reading.size();
    const std::size_t used = readingBytes.size() + wordBytes.size() + 1;
    const std::size_t k = RoomClass(textBytes + used);
    const std::uint32_t start = NewBlock(k);
    std::uint8_t* t = bytes_.data() + start;
    CopyShort(t, reinterpret_cast<const std::uint8_t*>(reading.data()), textBytes);
    std::uint8_t* p = t + textBytes;
    CopyShort(p, readingBytes.data(), readingBytes.size());
    CopyShort(p + readingBytes.size(), wordBytes.data(), wordBytes.size());
    p[used - 1] = 0;
    records_.PushBack({hash, static_cast<std::uint32_t>(start + textBytes),
                       static_cast<std::uint32_t>(readingBytes.size()),
                       static_cast<std::uint32_t>(used), static_cast<std::uint32_t>(reading.size()),
                       1, static_cast<std::uint8_t>(k), 0});
    index_[i] = tag | (number + 1);
    recordBytes_ = grown;
    return {Added::NewReading, recordBytes_};
}

ReadingTable::Mark ReadingTable::MarkNow() {
    for (const auto& [number, before] : markedRecordsBefore_) records_[number].kept = 0;
    markedRecordsBefore_.clear();
    takenFreeBlocks_.clear();
    markedRecords_ = size();
    markedBytes_ = bytes_.size();
    std::copy(std::begin(freeBlocks_), std::end(freeBlocks_), std::begin(markedFreeBlocks_));
    return {markedRecords_, bytes_.size(), recordBytes_};
}

void ReadingTable::KeepMarkedRecord(std::uint32_t number) {
    markedRecordsBefore_.emplace_back(number, records_[number]);
    records_[number].kept = 1;
}

void ReadingTable::Undo(const Mark& mark) {
    // The index places of the records added since, the last first. A place is only ever taken,
    // as the first free one of its probe sequence, in the order of the records (a grown index
    // takes them in that order too): the places before the last record's are those of records
    // before it, and they are still there.
    for (std::uint32_t r = size(); r > mark.records;) {
        --r;
        std::size_t i = records_[r].hash & indexMask_;
        while ((index_[i] & kRecordMask) != r + 1) i = (i + 1) & indexMask_;
        index_[i] = 0;
    }
    // Words are only ever appended, so a record's text and bytes then are the first bytes of
    // its block now, wherever it moved. Those that moved are gathered before any is put back,
    // as the block one of them left may be another's now (and a free block's first bytes hold
    // the next free one).
    std::vector<std::uint8_t> moved;
    for (const auto& [number, before] : markedRecordsBefore_) {
        const std::uint8_t* now = bytes_.data() + StartOf(records_[number]);
        if (records_[number].block != before.block)
            moved.insert(moved.end(), now, now + 2 * before.textLength + before.size);
    }
    // Each free block taken since gets back the next free block it held at the mark: the one
    // noted when it was first taken, so written last. A block that was a record's then is
    // written over by the record after.
    for (auto taken = takenFreeBlocks_.rbegin(); taken != takenFreeBlocks_.rend(); ++taken)
        std::memcpy(bytes_.data() + taken->first, &taken->second, sizeof(std::uint32_t));
    std::size_t at = 0;
    for (const auto& [number, before] : markedRecordsBefore_) {
        if (records_[number].block != before.block) {
            const std::size_t n = 2 * before.textLength + before.size;
            std::memcpy(bytes_.data() + StartOf(before), moved.data() + at, n);
            at += n;
        }
        records_[number] = before;
    }
    std::copy(std::begin(markedFreeBlocks_), std::end(markedFreeBlocks_), std::begin(freeBlocks_));
    markedRecordsBefore_.clear();
    takenFreeBlocks_.clear();
    // What was added since lies beyond these, or in blocks free again.
    records_.Resize(mark.records);
    bytes_.Resize(mark.bytes);
    recordBytes_ = mark.recordBytes;
}

void ReadingTable::DropIndex() {
    // Its memory stays for the table order.
    indexMask_ = 0;
    markedRecords_ = 0;
    markedBytes_ = 0;
    std::vector<std::pair<std::uint32_t, Record>>().swap(markedRecordsBefore_);
    std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(takenFreeBlocks_);
}

std::vector<std::uint32_t> ReadingTable::TableOrder() const {
    return SortInTableOrder(size(), [this](std::uint32_t i) { return Reading(i); });
}

BuildResult ReadingTable::BuildInTableOrder(const BuildProgress& progress,
                                            const OrderChoice& choose) {
    const std::uint32_t n = size();
    // The order where the index was, and room for no more than n keys after it, on the index's
    // pages: a large page is cleared when first touched, and the index's has room to spare.
    const std::size_t roomAt = (std::max<std::size_t>(index_.size(), n) + 1) / 2 * 2;
    index_.Resize(roomAt + kRoomNumbersPerRecord * std::size_t{n});
    const std::span<std::uint32_t> order(index_.data(), n);
    const std::span<TableOrderKey> room(reinterpret_cast<TableOrderKey*>(index_.data() + roomAt),
                                        n);
    SortInTableOrderInto(
        n, [this](std::uint32_t i) { return Reading(i); }, room, order);
    return Build(choose ? order.first(choose(order)) : order, progress);
}

BuildResult ReadingTable::Build(std::span<const std::uint32_t> order,
                                const BuildProgress& progress) const {
    if (order.empty())
        return {BuildResult::Status::Refused, {}, {BuildError::Kind::NoGroups, {}, 0}};
    // The records lie in memory in the order they entered, far from table order: each is
    // asked for some records ahead, its place in records_ first, then its block.
    constexpr std::size_t kAhead = 8;
    // A table read past a body's limit builds a part of it, or is refused.
    DictionaryBuilder builder(std::min(recordBytes_, kMaxRecordBytes) + 1);
    const auto total = static_cast<std::int32_t>(order.size());
    // Taken once: the compiler cannot tell that the builder leaves them as they are.
    const Record* const records = records_.data();
    const std::uint8_t* const blocks = bytes_.data();
    const bool reports = static_cast<bool>(progress);
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k + 2 * kAhead < order.size()) __builtin_prefetch(&records[order[k + 2 * kAhead]]);
        if (k + kAhead < order.size())
            __builtin_prefetch(blocks + records[order[k + kAhead]].block);
        const std::uint32_t i = order[k];
        const Record& record = records[i];
        const std::uint8_t* bytes = blocks + record.block;
        const std::span<const std::uint8_t> words(bytes + record.readingLength,
                                                  record.size - record.readingLength);
        // The reading's text only names a refused group: asked for then, so that the build
        // touches no more than the record and its block.
        if (auto error =
                builder.Add([this, i] { return Reading(i); }, {bytes, record.readingLength}, words,
                            record.words, k + 1 == order.size())) {
            return {BuildResult::Status::Refused, {}, std::move(*error)};
        }
        if (reports && !progress(static_cast<std::int32_t>(k + 1), total))
            return {BuildResult::Status::Stopped, {}, {}};
    }
    return {BuildResult::Status::Built, builder.Finish(), {}};
}

void EmptyReadingWords::Undo(const Mark& mark) {
    starts_.resize(mark.words);
    bytes_.resize(mark.bytes);
    count_ = mark.count;
}

bool EmptyReadingWords::Add(std::span<const std::uint8_t> word) {
    for (std::size_t k = 0; k < starts_.size(); ++k) {
        const std::size_t end = k + 1 < starts_.size() ? starts_[k + 1] : bytes_.size();
        if (end - starts_[k] == word.size() &&
            SameBytes(bytes_.data() + starts_[k], word.data(), word.size()))
            return false;
    }
    if (!KeepsAnotherWord(count_)) return false;
    ++count_;
    if (bytes_.size() + word.size() <= kMaxRecordBytes) {
        starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
        bytes_.insert(bytes_.end(), word.begin(), word.end());
    }
    return true;
}

}  // namespace tama
