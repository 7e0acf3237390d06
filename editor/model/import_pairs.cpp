/*
 * Builds, filters and compares lists of reading-word pairs whose texts stand in one buffer.
 * Records point into it by offset and length, not by address, so they hold when the buffer grows
 * and moves. A pair names its reading by index, so AddReading must come before the AddPair that
 * uses its result. Kept builds its smaller list through the same two calls.
 */
#include "editor/model/import_pairs.h"

#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "core/legacy_text.h"

namespace tama::editor {

ImportPairs::ImportPairs(std::span<const DicEntry> pairs) : mayRepeat_(true) {
    std::size_t units = 0;
    for (const DicEntry& pair : pairs) units += pair.reading.size() + pair.word.size();
    reserve(pairs.size(), units);
    // The keys view the caller's strings, not text_, so an append cannot leave them dangling.
    std::unordered_map<std::u16string_view, std::uint32_t> readings;
    for (const DicEntry& pair : pairs) {
        // The index stored is the one AddReading gives out next: readings a, b, a get 0, 1, 0.
        const auto [found, added] =
            readings.try_emplace(pair.reading, static_cast<std::uint32_t>(readings_.size()));
        if (added) AddReading(pair.reading, LegacyLength(pair.reading));
        AddPair(found->second, pair.word, LegacyLength(pair.word));
    }
}

void ImportPairs::reserve(std::size_t pairs, std::size_t textUnits) {
    pairs_.reserve(pairs_.size() + pairs);
    text_.reserve(text_.size() + textUnits);
}

// Throws before the buffer changes if an offset would no longer fit in 32 bits.
std::uint32_t ImportPairs::AddText(std::u16string_view text) {
    // The list's texts are indexed by 32 bits too, and no import comes near them.
    if (text.size() > std::numeric_limits<std::uint32_t>::max() - text_.size())
        throw std::length_error("import texts past 4 Gi code units");
    const auto at = static_cast<std::uint32_t>(text_.size());
    text_.append(text);
    return at;
}

std::uint32_t ImportPairs::AddReading(std::u16string_view text, std::size_t bytes) {
    const std::uint32_t at = AddText(text);
    readings_.push_back(
        {at, static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(bytes)});
    return static_cast<std::uint32_t>(readings_.size() - 1);
}

void ImportPairs::AddPair(std::uint32_t reading, std::u16string_view word, std::size_t wordBytes) {
    const std::uint32_t at = AddText(word);
    pairs_.push_back({reading, at, static_cast<std::uint32_t>(word.size()),
                      static_cast<std::uint32_t>(wordBytes)});
}

// readingKept needs a flag for every reading, since it is indexed without a check.
ImportPairs ImportPairs::Kept(const std::vector<bool>& readingKept) const {
    ImportPairs kept;
    kept.mayRepeat_ = mayRepeat_;
    std::vector<std::uint32_t> renumbered(readings_.size(), 0);
    std::size_t units = 0;
    std::size_t count = 0;
    for (const Pair& pair : pairs_) {
        if (!readingKept[pair.reading]) continue;
        units += pair.wordLength;
        ++count;
    }
    for (std::size_t r = 0; r < readings_.size(); ++r) {
        if (readingKept[r]) units += readings_[r].length;
    }
    kept.reserve(count, units);
    std::vector<bool> added(readings_.size(), false);
    for (const Pair& pair : pairs_) {
        if (!readingKept[pair.reading]) continue;
        // A reading moves over at its first kept pair and takes the next free number: with flags
        // 1, 0, 1 and reading 0's pair first, reading 2 becomes 1. A reading without pairs is left
        // out.
        if (!added[pair.reading]) {
            added[pair.reading] = true;
            renumbered[pair.reading] =
                kept.AddReading(Reading(pair.reading), readings_[pair.reading].bytes);
        }
        kept.AddPair(renumbered[pair.reading], Text(pair.wordAt, pair.wordLength), pair.wordBytes);
    }
    return kept;
}

std::vector<DicEntry> ImportPairs::Copies() const {
    std::vector<DicEntry> copies;
    copies.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) copies.push_back((*this)[i].Copy());
    return copies;
}

bool operator==(const ImportPairs& pairs, std::span<const DicEntry> entries) {
    if (pairs.size() != entries.size()) return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!(pairs[i] == entries[i])) return false;
    }
    return true;
}

// Compares texts, so lists that number their readings differently can be equal; mayRepeat_ does
// not count.
bool operator==(const ImportPairs& a, const ImportPairs& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

}  // namespace tama::editor
