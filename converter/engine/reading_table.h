#pragma once

// The converter's table of readings: each distinct reading with its distinct words, in the
// order first read. Readings and words are told apart by the code-page-932 bytes the
// dictionary stores them as, so texts that the file could not tell apart (characters it holds
// as "?", best-fit twins) are one reading and one word, the first text read standing for them.
//
// The table keeps its texts in a few flat buffers rather than a string per reading and word,
// and refuses any growth that would take its records past what a dictionary body holds, so
// its memory is bounded by the format whatever the input. The buffers grow in place
// (growing_region.h), so what they hold is never copied and their pages are faulted in few.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "converter/engine/growing_region.h"
#include "core/dictionary_builder.h"
#include "core/dictionary_writer.h"

namespace tama {

class ReadingTable {
  public:
    ReadingTable();

    // From now on, records may take up to limit bytes (at most kMaxFittedRecordBytes) before
    // an addition is BeyondFormat; a body's kMaxRecordBytes until then.
    void AllowRecordBytes(std::size_t limit) {
        recordBytesLimit_ = std::min(limit, kMaxFittedRecordBytes);
    }

    enum class Added {
        NewReading,    // the reading entered the table with the word
        NewWord,       // the word was added to the reading's words
        AlreadyThere,  // the reading holds the word already
        Full,          // the reading holds 101 words already: the word was left out
        BeyondFormat,  // the records would take more than a body holds (or the limit
                       // AllowRecordBytes set): nothing was added
    };
    struct Addition {
        Added added;
        // The bytes the records take in a body after the addition, or would have taken.
        std::size_t recordBytes;
    };

    // Makes room in the look-up index for that many more readings than it holds, so that it is
    // sized once rather than grown step by step; it still grows as it must.
    void ExpectMore(std::size_t readings);

    // What a reading is looked up by: Add and the prefetch hints take it.
    static std::uint32_t HashOf(std::span<const std::uint8_t> readingBytes);

    // Adds word to reading. reading is a non-empty text whose initial has a slot; the bytes
    // are the code-page-932 forms of the reading and the word, hash the HashOf the reading's.
    Addition Add(std::u16string_view reading, std::span<const std::uint8_t> readingBytes,
                 std::uint32_t hash, std::span<const std::uint8_t> wordBytes);

    // Hints that a reading of this hash will be added soon, so that the memory a look-up
    // touches arrives meanwhile: its place in the index, then the record that place leads to.
    void PrefetchPlace(std::uint32_t hash) const {
        __builtin_prefetch(index_.data() + (hash & indexMask_));
    }
    void PrefetchRecordAt(std::uint32_t hash) const {
        // The first few places of its probe sequence; a reading further on is left to come.
        const std::uint32_t tag = TagOf(hash);
        for (std::size_t i = hash & indexMask_, n = 0; n < 4; i = (i + 1) & indexMask_, ++n) {
            const std::uint32_t slot = index_[i];
            if (slot == 0) return;
            if ((slot & kTagMask) == tag) {
                const Record& record = records_[(slot & kRecordMask) - 1];
                __builtin_prefetch(&record);
                return;
            }
        }
    }

    std::uint32_t size() const { return static_cast<std::uint32_t>(records_.size()); }
    bool empty() const { return records_.empty(); }
    // The bytes the records take in a body (record lengths summed, without the terminator).
    std::size_t recordBytes() const { return recordBytes_; }

    // Record i is the reading that entered the table i-th: as first read, and as stored.
    std::u16string_view Reading(std::uint32_t i) const {
        const Record& record = records_[i];
        // Blocks start on 8 bytes and the text takes two a unit, so it stands where a char16_t
        // may.
        return {reinterpret_cast<const char16_t*>(bytes_.data() + StartOf(record)),
                record.textLength};
    }
    std::span<const std::uint8_t> ReadingBytes(std::uint32_t i) const;
    // Record i's words as the body stores them, in the order first read: each word's bytes
    // followed by 0x00.
    std::span<const std::uint8_t> StoredWords(std::uint32_t i) const;
    std::size_t WordCount(std::uint32_t i) const;

    // What the table held at a moment, for Undo. Taking a mark forgets the one before; from
    // then on the table notes what an addition changes of what it held, and nothing else.
    struct Mark {
        std::uint32_t records = 0;
        std::size_t bytes = 0;  // bytes of bytes_
        std::size_t recordBytes = 0;
    };
    Mark MarkNow();
    // Takes back every reading and word added since the mark, as if they had never been added:
    // the records, their blocks and the free blocks are what they were then, so what was added
    // since is there to be used again. The mark still holds after. Not after DropIndex.
    void Undo(const Mark& mark);

    // Ends the look-up index, which the build does not need; nothing can be added after.
    void DropIndex();
    // The record numbers in table order.
    std::vector<std::uint32_t> TableOrder() const;
    // BuildDictionary of the records in the given order, straight from their stored bytes;
    // progress is called as BuildDictionary calls it.
    BuildResult Build(std::span<const std::uint32_t> order, const BuildProgress& progress) const;
    // Given the records in table order, moves those to build to its front, in order, and
    // returns how many they are.
    using OrderChoice = std::function<std::size_t(std::span<std::uint32_t> order)>;
    // Build in TableOrder, the order kept where the index was, after DropIndex; with choose,
    // of the records it keeps.
    BuildResult BuildInTableOrder(const BuildProgress& progress, const OrderChoice& choose = {});

  private:
    // A record stands in one block of bytes_: its reading's text as first read (UTF-16), then
    // the reading's stored bytes, then each word's bytes and 0x00, as the body holds them after
    // the reading's zero and the count. Kept together, a reading's text and bytes take one
    // buffer and its pages rather than two, and the sort that reads the text finds the bytes
    // that the build reads next. A block's room follows from the bytes it uses: room classes of
    // 8 bytes at a time up to 64, then half as much again each. A block that outgrows its class
    // moves to a block of the next (the last block grows where it stands) and leaves its own to
    // the next block of that class, so moving wastes no memory for long. The record keeps its
    // reading's hash beside it, so that the index holds only record numbers and grows without
    // hashing again.
    struct Record {
        std::uint32_t hash;
        std::uint32_t block;          // where the reading's stored bytes start in bytes_
        std::uint32_t readingLength;  // stored bytes of the reading
        std::uint32_t size;           // bytes used from block on
        std::uint32_t textLength;     // code units of the text, which ends at block
        std::uint16_t words;
        std::uint8_t roomClass;
        std::uint8_t kept;  // whether its state at the mark is kept already
    };
    // Where a record's block starts: its text.
    static std::uint32_t StartOf(const Record& record) {
        return record.block - 2 * record.textLength;
    }

    // An index place: 0 when empty, else the record's number + 1 in the low bits and the high
    // bits of its hash above them, so that a place of another reading is passed over without
    // its record being looked at. Record numbers + 1 fit in 23 bits, as records take at least 7
    // bytes of kMaxFittedRecordBytes.
    static constexpr unsigned kRecordBits = 23;
    static constexpr std::uint32_t kRecordMask = (1u << kRecordBits) - 1;
    static constexpr std::uint32_t kTagMask = ~kRecordMask;
    static std::uint32_t TagOf(std::uint32_t hash) { return hash & kTagMask; }

    // A block of room class k, a free one when there is one; a free block holds the next free
    // block of its class in its first bytes.
    std::uint32_t NewBlock(std::size_t k);
    void FreeBlock(std::uint32_t block, std::size_t k);
    // Whether the words from p to end hold word.
    static bool HoldsWord(const std::uint8_t* p, const std::uint8_t* end,
                          std::span<const std::uint8_t> word);
    void AppendWord(Record& record, std::span<const std::uint8_t> word);
    void Grow(std::size_t places);
    // Before a record that the mark holds first changes: keeps what it was then.
    void KeepMarkedRecord(std::uint32_t number);

    GrowingRegion<Record> records_;
    GrowingBytes bytes_;
    std::uint32_t freeBlocks_[64];  // by room class: the first free block, or none
    // Open addressing, linear probing, a power of two in size; after DropIndex its memory,
    // never smaller than the records, holds the table order for the build.
    GrowingRegion<std::uint32_t> index_;
    std::size_t indexMask_ = 0;
    std::size_t recordBytes_ = 0;
    std::size_t recordBytesLimit_ = kMaxRecordBytes;

    // Since the mark: the records and bytes it holds, its free lists, the records it holds as
    // they were before they changed, and each free block of bytes it held that was taken, with
    // the next free block its first bytes held then.
    std::uint32_t markedRecords_ = 0;
    std::size_t markedBytes_ = 0;
    std::uint32_t markedFreeBlocks_[64];
    std::vector<std::pair<std::uint32_t, Record>> markedRecordsBefore_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> takenFreeBlocks_;
};

// The words of the empty reading, which are counted but never written. They are told apart as
// the table tells words apart, and kept only up to as many bytes as one body holds; a word
// beyond that counts as new each time it comes.
class EmptyReadingWords {
  public:
    // Whether word was new and was counted.
    bool Add(std::span<const std::uint8_t> word);

    // What it held at a moment, to go back to.
    struct Mark {
        std::size_t words = 0;
        std::size_t bytes = 0;
        std::size_t count = 0;
    };
    Mark MarkNow() const { return {starts_.size(), bytes_.size(), count_}; }
    void Undo(const Mark& mark);

  private:
    std::vector<std::uint32_t> starts_;  // where each word begins in bytes_
    std::vector<std::uint8_t> bytes_;
    std::size_t count_ = 0;
};

}  // namespace tama
