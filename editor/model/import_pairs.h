#pragma once

// The pairs an import takes, as the read leaves them for the plan: each distinct reading's text
// once, each pair's word, in one buffer, in the order first read, with the code-page-932 lengths
// that the format's limits are checked by. So a read of some hundred thousand pairs allocates a
// few buffers rather than two strings a pair, and the plan sorts the readings, not the pairs,
// and encodes nothing again.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/model/entry_list.h"

namespace tama::editor {

class ImportPairs {
  public:
    // Pairs added each once (AddPair), as a read of text dictionaries gives them.
    ImportPairs() = default;
    // The pairs as given, repeats kept: the plan finds them present, as AddEntry would.
    explicit ImportPairs(std::span<const DicEntry> pairs);

    // Whether a pair may stand more than once, so that the plan compares the words of a
    // reading with one another, not only with the words the list has.
    bool MayRepeat() const { return mayRepeat_; }

    std::size_t size() const { return pairs_.size(); }
    bool empty() const { return pairs_.empty(); }
    EntryView operator[](std::size_t i) const {
        const Pair& pair = pairs_[i];
        return {Reading(pair.reading), Word(i)};
    }

    // The pair's reading, as an index of the readings (0 to ReadingCount() - 1, in the order
    // first read), and the code-page-932 bytes of its word.
    std::uint32_t ReadingOf(std::size_t i) const { return pairs_[i].reading; }
    // The pair's word alone, without looking its reading up.
    std::u16string_view Word(std::size_t i) const {
        return Text(pairs_[i].wordAt, pairs_[i].wordLength);
    }
    std::uint32_t WordBytes(std::size_t i) const { return pairs_[i].wordBytes; }
    // Hints that pair i will be looked at soon, so that its record arrives meanwhile.
    void Prefetch(std::size_t i) const { __builtin_prefetch(pairs_.data() + i); }

    std::size_t ReadingCount() const { return readings_.size(); }
    std::u16string_view Reading(std::uint32_t r) const {
        const ReadingText& reading = readings_[r];
        return Text(reading.at, reading.length);
    }
    std::uint32_t ReadingBytes(std::uint32_t r) const { return readings_[r].bytes; }

    // Where a reading's text stands, so that a table can find a reading by its text without
    // reading the reading's record first: TextAt gives the text back.
    struct TextPlace {
        std::uint32_t at = 0;
        std::uint32_t length = 0;
    };
    TextPlace ReadingPlace(std::uint32_t r) const { return {readings_[r].at, readings_[r].length}; }
    std::u16string_view TextAt(TextPlace place) const { return Text(place.at, place.length); }

    // Room for that many more pairs and code units of their texts, taken once.
    void reserve(std::size_t pairs, std::size_t textUnits);
    // A reading not among the readings yet, with its code-page-932 bytes; returns its index.
    std::uint32_t AddReading(std::u16string_view text, std::size_t bytes);
    // A pair not among the pairs yet, unless MayRepeat.
    void AddPair(std::uint32_t reading, std::u16string_view word, std::size_t wordBytes);

    // The pairs whose readings are kept (one flag a reading), in their order.
    ImportPairs Kept(const std::vector<bool>& readingKept) const;

    std::vector<DicEntry> Copies() const;
    friend bool operator==(const ImportPairs& pairs, std::span<const DicEntry> entries);
    friend bool operator==(const ImportPairs& pairs, const std::vector<DicEntry>& entries) {
        return pairs == std::span<const DicEntry>(entries);
    }
    // The same pairs in the same order, however their texts are kept.
    friend bool operator==(const ImportPairs& a, const ImportPairs& b);

  private:
    struct ReadingText {
        std::uint32_t at = 0;
        std::uint32_t length = 0;
        std::uint32_t bytes = 0;
    };
    struct Pair {
        std::uint32_t reading = 0;
        std::uint32_t wordAt = 0;
        std::uint32_t wordLength = 0;
        std::uint32_t wordBytes = 0;
    };

    std::u16string_view Text(std::uint32_t at, std::uint32_t length) const {
        return {text_.data() + at, length};
    }
    std::uint32_t AddText(std::u16string_view text);

    std::u16string text_;
    std::vector<ReadingText> readings_;
    std::vector<Pair> pairs_;
    bool mayRepeat_ = false;
};

}  // namespace tama::editor
