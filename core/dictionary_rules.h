#pragma once

// The order a list of readings must have to become a dictionary, beside the format's limits
// and slot domain (dictionary_file.h, legacy_text.h). Table order is the converter's order of
// its readings: first the readings whose initial is a slot-0 symbol, by the legacy code of the
// initial alone, so that readings with one initial keep the order in which they entered the
// table; then all other readings in code-unit order. The hiragana and "ヴ" follow one another
// in both codes, so the other readings come out in slot order, as the body needs them.

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/legacy_text.h"

namespace tama {

// A reading's place in table order as one number, so that sorting compares integers. A symbol
// reading's key is the legacy code of its initial, then the number in which it entered the
// table: no two are equal. Any other reading's key is its first four code units, high first,
// zero-padded; as no reading holds U+0000, its first unit is not zero, so it follows every
// symbol's key, and two readings have equal keys only when they share their first four units.
struct TableOrderKey {
    std::uint64_t key = 0;
    std::uint32_t entered = 0;  // the reading's number in the order of entering the table
};

// reading must not be empty.
TableOrderKey MakeTableOrderKey(std::u16string_view reading, std::uint32_t entered);

// The numbers 0 to count - 1 in table order, readingOf(i) (a std::u16string_view) being the
// reading that entered the table i-th. The readings must be distinct and not empty.
template <typename ReadingOf>
std::vector<std::uint32_t> SortInTableOrder(std::uint32_t count, const ReadingOf& readingOf) {
    std::vector<TableOrderKey> keys(count);
    for (std::uint32_t i = 0; i < count; ++i) keys[i] = MakeTableOrderKey(readingOf(i), i);
    // By the keys, 16 bits at a time from the lowest: a radix sort moves each key four times,
    // without the unforeseeable branches of comparing keys, and a round in which all keys have
    // the same 16 bits moves nothing.
    {
        std::vector<TableOrderKey> sorted(count);
        std::vector<std::uint32_t> at(0x10000 + 1);
        for (unsigned shift = 0; shift < 64; shift += 16) {
            std::fill(at.begin(), at.end(), 0);
            for (const TableOrderKey& k : keys) ++at[((k.key >> shift) & 0xFFFF) + 1];
            if (count == 0 || *std::max_element(at.begin(), at.end()) == count) continue;
            for (std::size_t d = 1; d < at.size(); ++d) at[d] += at[d - 1];
            for (const TableOrderKey& k : keys) sorted[at[(k.key >> shift) & 0xFFFF]++] = k;
            keys.swap(sorted);
        }
    }
    // Readings that share their first four code units: the rest of them decides.
    for (auto run = keys.begin(); run != keys.end();) {
        const auto end = std::find_if(run + 1, keys.end(),
                                      [&](const TableOrderKey& k) { return k.key != run->key; });
        if (end - run > 1) {
            const auto rest = [&](const TableOrderKey& k) {
                const std::u16string_view reading = readingOf(k.entered);
                return reading.substr(std::min<std::size_t>(4, reading.size()));
            };
            std::sort(run, end, [&](const TableOrderKey& x, const TableOrderKey& y) {
                return CompareCodeUnits(rest(x), rest(y)) < 0;
            });
        }
        run = end;
    }
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t i = 0; i < count; ++i) order[i] = keys[i].entered;
    return order;
}

}  // namespace tama
