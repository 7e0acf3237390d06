#pragma once

// Leaving out whole readings until the table's dictionary is one that the input method and the
// editor both read: each record within the format's limits, the body within what the editor
// reads, the entries within its list and each slot's count. The longest readings go first, as
// short readings are the common ones, and a reading that stays keeps all its words.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "converter/engine/reading_table.h"
#include "core/dictionary_format.h"
#include "core/dictionary_reader.h"

namespace tama {

// Given the records in table order: moves those that stay to the front of order, still in table
// order, and returns how many stay. leftOut gets the others, in table order. Readings are left
// out longest first (by their code units, one a kana), and of readings of one length the one
// later in table order first, until what stays fits; a record that could not stand where it is
// (longer than a record that is not the last may be) is left out whatever its length.
std::size_t LeaveOutWhatDoesNotFit(const ReadingTable& table, std::span<std::uint32_t> order,
                                   std::vector<std::uint32_t>& leftOut);

// The words the records of the table hold under each slot, those of leftOut taken away.
std::array<std::int64_t, kSlotCount> EntriesBySlot(const ReadingTable& table,
                                                   std::span<const std::uint32_t> leftOut);

}  // namespace tama
