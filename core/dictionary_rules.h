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

// A reading's place in table order, made to compare fast: most comparisons end at the
// initial or within the first four code units, without touching the reading's text.
struct TableOrderKey {
    std::uint64_t prefix = 0;      // the first four code units, high first, zero-padded
    std::uint32_t entered = 0;     // the reading's number in the order of entering the table
    std::int16_t initialCode = 0;  // legacy code of the initial
    bool symbol = false;           // the initial's slot is 0
};

// reading must not be empty.
TableOrderKey MakeTableOrderKey(std::u16string_view reading, std::uint32_t entered);

// Whether x stands before y in table order. readingOf(entered) gives a key's reading; it is
// asked only when two prefixes tie. No reading holds U+0000, so a zero in a prefix means the
// reading ended there and a proper prefix sorts first.
template <typename ReadingOf>
bool TableOrderBefore(const TableOrderKey& x, const TableOrderKey& y, const ReadingOf& readingOf) {
    if (x.symbol != y.symbol) return x.symbol;
    if (x.symbol) {
        return x.initialCode != y.initialCode ? x.initialCode < y.initialCode
                                              : x.entered < y.entered;
    }
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    return CompareCodeUnits(readingOf(x.entered), readingOf(y.entered)) < 0;
}

// The numbers 0 to count - 1 in table order, readingOf(i) (a std::u16string_view) being the
// reading that entered the table i-th. The readings must be distinct and not empty.
template <typename ReadingOf>
std::vector<std::uint32_t> SortInTableOrder(std::uint32_t count, const ReadingOf& readingOf) {
    std::vector<TableOrderKey> keys(count);
    for (std::uint32_t i = 0; i < count; ++i) keys[i] = MakeTableOrderKey(readingOf(i), i);
    std::sort(keys.begin(), keys.end(), [&](const TableOrderKey& x, const TableOrderKey& y) {
        return TableOrderBefore(x, y, readingOf);
    });
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t i = 0; i < count; ++i) order[i] = keys[i].entered;
    return order;
}

}  // namespace tama
