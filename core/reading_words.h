#pragma once

// How many words a reading of a text dictionary keeps: its distinct words in the order first
// read, the first 101 of them. The converter leaves out the rest; the editor's export warns of
// a reading that would lose some when built back.

#include <cstddef>

namespace tama {

inline constexpr std::size_t kMaxWordsPerReading = 101;

// Whether a reading that keeps held distinct words takes one more.
constexpr bool KeepsAnotherWord(std::size_t held) { return held < kMaxWordsPerReading; }

}  // namespace tama
