#pragma once

// Deterministic text dictionaries of a chosen size, for benchmarks and scripted runs.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tama::bench {

struct GeneratedDictionary {
    std::vector<std::uint8_t> text;  // EUC-JP, LF-terminated lines
    std::size_t readings = 0;
    std::size_t words = 0;
    std::size_t recordBytes = 0;  // the records of the dictionary it converts to
    std::size_t lines = 0;
};

// How many words the readings have.
enum class WordsPerReading {
    OneToSix,   // evenly one to six: fewer, longer records
    MostlyOne,  // as in a real dictionary: seven readings in ten have one, the rest two or three
};

// Readings of hiragana (with a few symbol and "ヴ" readings), each with kanji words, some
// lines repeated, all in shuffled order; the records it converts to take at most recordBytes
// bytes. The same seed and shape give the same bytes.
GeneratedDictionary GenerateTextDictionary(std::size_t recordBytes, std::uint32_t seed = 1,
                                           WordsPerReading words = WordsPerReading::OneToSix);

}  // namespace tama::bench
