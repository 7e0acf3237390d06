#include "converter/engine/reading_table.h"

#include <algorithm>
#include <cstring>

#include "converter/engine/conversion_engine.h"
#include "core/dictionary_file.h"
#include "core/dictionary_rules.h"

namespace tama {
namespace {

// Bounds that hold for any table whose records fit in a body, so that the buffers are set
// aside once and, but for blocks_ in the worst case, never move (all refer to offsets, so a
// move would only cost time): a record takes at least 7 bytes (its length, a two-byte initial,
// the zero after it, the count and one word's zero), a reading's bytes are at least half its
// code units, and a block's room is at most half as much again as its bytes and 8 more.
constexpr std::size_t kMostRecords = kMaxRecordBytes / 7 + 1;
constexpr std::size_t kMostReadingUnits = 2 * kMaxRecordBytes;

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

constexpr std::uint32_t kNoBlock = 0xFFFFFFFF;

// The room class of a block using size bytes, and the room of class k.
std::size_t RoomClass(std::size_t size) {
    if (size <= 64) return size <= 8 ? 0 : (size - 1) / 8;
    std::size_t k = 7;
    for (std::size_t room = 64; room < size; ++k) room = (room + room / 2 + 7) & ~std::size_t{7};
    return k;
}
std::size_t RoomOf(std::size_t k) {
    if (k < 8) return 8 * (k + 1);
    std::size_t room = 64;
    for (std::size_t c = 7; c < k; ++c) room = (room + room / 2 + 7) & ~std::size_t{7};
    return room;
}

}  // namespace

std::uint32_t ReadingTable::HashOf(std::span<const std::uint8_t> bytes) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes.data() + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, bytes.data() + i, bytes.size() - i);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h);
}

ReadingTable::ReadingTable() : index_(4096) {
    records_.reserve(kMostRecords);
    text_.reserve(kMostReadingUnits);
    blocks_.reserve(2 * (kHeaderBytes * kMostRecords + 2 * kMaxRecordBytes + 8 * kMostRecords));
}

ReadingTable::BlockHeader ReadingTable::Header(std::uint32_t block) const {
    BlockHeader header;
    std::memcpy(&header, blocks_.data() + block, kHeaderBytes);
    return header;
}

void ReadingTable::SetHeader(std::uint32_t block, const BlockHeader& header) {
    std::memcpy(blocks_.data() + block, &header, kHeaderBytes);
}

std::uint32_t ReadingTable::NewBlock(std::size_t k) {
    if (k < freeBlocks_.size() && freeBlocks_[k] != kNoBlock) {
        const std::uint32_t block = freeBlocks_[k];
        std::memcpy(&freeBlocks_[k], blocks_.data() + block, sizeof(std::uint32_t));
        return block;
    }
    const std::size_t block = blocks_.size();
    blocks_.resize(block + kHeaderBytes + RoomOf(k));
    return static_cast<std::uint32_t>(block);
}

void ReadingTable::FreeBlock(std::uint32_t block, std::size_t k) {
    if (freeBlocks_.size() <= k) freeBlocks_.resize(k + 1, kNoBlock);
    std::memcpy(blocks_.data() + block, &freeBlocks_[k], sizeof(std::uint32_t));
    freeBlocks_[k] = block;
}

std::u16string_view ReadingTable::Reading(std::uint32_t i) const {
    const std::size_t end = i + 1 < records_.size() ? records_[i + 1].text : text_.size();
    return {text_.data() + records_[i].text, end - records_[i].text};
}

std::span<const std::uint8_t> ReadingTable::ReadingBytes(std::uint32_t i) const {
    const std::uint32_t block = records_[i].block;
    return {blocks_.data() + block + kHeaderBytes, Header(block).readingLength};
}

std::size_t ReadingTable::WordCount(std::uint32_t i) const {
    const std::span<const std::uint8_t> words = StoredWords(i);
    return static_cast<std::size_t>(std::count(words.begin(), words.end(), 0));
}

std::span<const std::uint8_t> ReadingTable::StoredWords(std::uint32_t i) const {
    const std::uint32_t block = records_[i].block;
    const BlockHeader header = Header(block);
    return {blocks_.data() + block + kHeaderBytes + header.readingLength,
            header.size - header.readingLength};
}

bool ReadingTable::HoldsWord(const std::uint8_t* p, const std::uint8_t* end,
                             std::span<const std::uint8_t> word, std::size_t& count) const {
    count = 0;
    for (; p < end; ++count) {
        // Every word ends at its zero byte, and no word holds one.
        const auto left = static_cast<std::size_t>(end - p);
        if (left > word.size() && p[word.size()] == 0 && SameBytes(p, word.data(), word.size()))
            return true;
        while (*p != 0) ++p;  // words are short: a call to memchr would cost more
        ++p;
    }
    return false;
}

void ReadingTable::AppendWord(std::size_t slot, std::uint32_t block, BlockHeader header,
                              std::span<const std::uint8_t> word) {
    const std::size_t needed = header.size + word.size() + 1;
    const std::size_t k = RoomClass(header.size);
    if (needed > RoomOf(k)) {
        const std::size_t grown = RoomClass(needed);
        if (block + kHeaderBytes + RoomOf(k) == blocks_.size()) {
            blocks_.resize(block + kHeaderBytes + RoomOf(grown));  // the last grows where it stands
        } else {
            const std::uint32_t moved = NewBlock(grown);
            std::memcpy(blocks_.data() + moved, blocks_.data() + block, kHeaderBytes + header.size);
            FreeBlock(block, k);
            block = moved;
            index_[slot].block = block + 1;
            records_[header.record].block = block;
        }
    }
    std::uint8_t* p = blocks_.data() + block + kHeaderBytes + header.size;
    std::memcpy(p, word.data(), word.size());
    p[word.size()] = 0;
    header.size = static_cast<std::uint32_t>(needed);
    SetHeader(block, header);
    recordBytes_ += word.size() + 1;
}

void ReadingTable::Grow(std::size_t slots) {
    std::vector<Slot> old(slots);
    old.swap(index_);
    const std::size_t mask = index_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.block == 0) continue;
        std::size_t i = slot.hash & mask;
        while (index_[i].block != 0) i = (i + 1) & mask;
        index_[i] = slot;
    }
}

void ReadingTable::ExpectMore(std::size_t readings) {
    // No more readings than a body can hold records.
    const std::size_t expected = records_.size() + std::min(readings, kMostRecords);
    std::size_t slots = index_.size();
    while (4 * expected > 3 * slots) slots *= 2;
    if (slots != index_.size()) Grow(slots);
}

ReadingTable::Addition ReadingTable::Add(std::u16string_view reading,
                                         std::span<const std::uint8_t> readingBytes,
                                         std::uint32_t hash,
                                         std::span<const std::uint8_t> wordBytes) {
    // At most three quarters full, so that a look-up that misses ends within a few slots.
    if (4 * (records_.size() + 1) > 3 * index_.size()) Grow(2 * index_.size());
    const std::size_t mask = index_.size() - 1;
    std::size_t i = hash & mask;
    for (; index_[i].block != 0; i = (i + 1) & mask) {
        if (index_[i].hash != hash) continue;
        const std::uint32_t block = index_[i].block - 1;
        const BlockHeader header = Header(block);
        const std::uint8_t* bytes = blocks_.data() + block + kHeaderBytes;
        if (header.readingLength != readingBytes.size() ||
            !SameBytes(bytes, readingBytes.data(), readingBytes.size()))
            continue;
        std::size_t words = 0;
        if (HoldsWord(bytes + header.readingLength, bytes + header.size, wordBytes, words))
            return {Added::AlreadyThere, recordBytes_};
        if (words >= kMaxWordsPerReading) return {Added::Full, recordBytes_};
        const std::size_t grown = recordBytes_ + wordBytes.size() + 1;
        if (grown > kMaxRecordBytes) return {Added::BeyondFormat, grown};
        AppendWord(i, block, header, wordBytes);
        return {Added::NewWord, recordBytes_};
    }

    const std::size_t grown =
        recordBytes_ + kRecordOverhead + readingBytes.size() + wordBytes.size() + 1;
    if (grown > kMaxRecordBytes) return {Added::BeyondFormat, grown};
    const auto record = static_cast<std::uint32_t>(records_.size());
    // The last block: its first word grows it where it stands.
    const std::uint32_t block = NewBlock(RoomClass(readingBytes.size()));
    std::memcpy(blocks_.data() + block + kHeaderBytes, readingBytes.data(), readingBytes.size());
    const BlockHeader header{record, static_cast<std::uint32_t>(readingBytes.size()),
                             static_cast<std::uint32_t>(readingBytes.size())};
    records_.push_back({static_cast<std::uint32_t>(text_.size()), block});
    text_.insert(text_.end(), reading.begin(), reading.end());
    index_[i] = {hash, block + 1};
    recordBytes_ += kRecordOverhead + readingBytes.size();
    AppendWord(i, block, header, wordBytes);
    return {Added::NewReading, recordBytes_};
}

void ReadingTable::DropIndex() { std::vector<Slot>().swap(index_); }

std::vector<std::uint32_t> ReadingTable::TableOrder() const {
    return SortInTableOrder(size(), [this](std::uint32_t i) { return Reading(i); });
}

BuildResult ReadingTable::Build(const std::vector<std::uint32_t>& order,
                                const BuildProgress& progress) const {
    if (order.empty())
        return {BuildResult::Status::Refused, {}, {BuildError::Kind::NoGroups, {}, 0}};
    // The records lie in memory in the order they entered, far from table order: each is
    // asked for some records ahead, its place in records_ first, then its block.
    constexpr std::size_t kAhead = 8;
    DictionaryBuilder builder(recordBytes_ + 1);
    const auto total = static_cast<std::int32_t>(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k + 2 * kAhead < order.size()) __builtin_prefetch(&records_[order[k + 2 * kAhead]]);
        if (k + kAhead < order.size())
            __builtin_prefetch(blocks_.data() + records_[order[k + kAhead]].block);
        const std::uint32_t i = order[k];
        const std::uint32_t block = records_[i].block;
        const BlockHeader header = Header(block);
        const std::uint8_t* bytes = blocks_.data() + block + kHeaderBytes;
        const std::span<const std::uint8_t> words(bytes + header.readingLength,
                                                  header.size - header.readingLength);
        const auto wordCount = static_cast<std::size_t>(std::count(words.begin(), words.end(), 0));
        if (auto error = builder.Add(Reading(i), {bytes, header.readingLength}, words, wordCount,
                                     k + 1 == order.size())) {
            return {BuildResult::Status::Refused, {}, std::move(*error)};
        }
        if (progress && !progress(static_cast<std::int32_t>(k + 1), total))
            return {BuildResult::Status::Stopped, {}, {}};
    }
    return {BuildResult::Status::Built, builder.Finish(), {}};
}

bool EmptyReadingWords::Add(std::span<const std::uint8_t> word) {
    for (std::size_t k = 0; k < starts_.size(); ++k) {
        const std::size_t end = k + 1 < starts_.size() ? starts_[k + 1] : bytes_.size();
        if (end - starts_[k] == word.size() &&
            SameBytes(bytes_.data() + starts_[k], word.data(), word.size()))
            return false;
    }
    if (count_ >= kMaxWordsPerReading) return false;
    ++count_;
    if (bytes_.size() + word.size() <= kMaxRecordBytes) {
        starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
        bytes_.insert(bytes_.end(), word.begin(), word.end());
    }
    return true;
}

}  // namespace tama
