#pragma once

// The order a list of readings must have to become a dictionary, beside the format's limits
// and slot domain (dictionary_format.h, legacy_text.h). Table order is the converter's order of
// its readings: first the readings whose initial is a slot-0 symbol, by the legacy code of the
// initial alone, so that readings with one initial keep the order in which they entered the
// table; then all other readings in code-unit order. The hiragana and "ヴ" follow one another
// in both codes, so the other readings come out in slot order, as the body needs them.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/legacy_text.h"

namespace tama {

// A reading's place in table order as one number, so that sorting compares integers. A symbol
// reading's key is the legacy code of its initial, then the number in which it entered the
// table: no two are equal. Any other reading's key is its first four code units, high first,
// zero-padded; as no reading holds U+0000, its first unit is not zero, so it follows every
// symbol's key, and two readings have equal keys only when they share their first four units.
// Their fifth and sixth units then settle most of them before the readings are looked at.
struct TableOrderKey {
    std::uint64_t key = 0;
    std::uint32_t entered = 0;  // the reading's number in the order of entering the table
    // A non-symbol reading's fifth and sixth code units, high first, zero-padded; 0 for a
    // symbol. In room that the key's alignment leaves free anyway.
    std::uint32_t nextUnits = 0;
};

// The key of a reading whose initial is no hiragana nor "ヴ": a symbol's, or its first units.
TableOrderKey MakeTableOrderKeyOfOtherInitial(std::u16string_view reading, std::uint32_t entered);

// Whether first is a hiragana or "ヴ", which is never a symbol.
inline bool IsKanaInitial(char16_t first) {
    return (first >= u'ぁ' && first <= u'ん') || first == u'ヴ';
}

// The key of a non-empty reading that is no symbol, from its first six code units.
inline TableOrderKey MakeCodeUnitKey(std::u16string_view reading, std::uint32_t entered) {
    const std::size_t size = reading.size();
    if (size >= 4) {
        const std::uint64_t key = (std::uint64_t{reading[0]} << 48) |
                                  (std::uint64_t{reading[1]} << 32) |
                                  (std::uint64_t{reading[2]} << 16) | reading[3];
        if (size >= 6) return {key, entered, (std::uint32_t{reading[4]} << 16) | reading[5]};
        return {key, entered, size == 5 ? std::uint32_t{reading[4]} << 16 : 0};
    }
    std::uint64_t key = 0;
    for (std::size_t k = 0; k < 4; ++k) key = (key << 16) | (k < size ? reading[k] : 0);
    return {key, entered, 0};
}

// reading must not be empty. Inline for a kana initial, nearly every reading of a
// dictionary, as a call would cost as much as that key; the slot lookup is out of line.
inline TableOrderKey MakeTableOrderKey(std::u16string_view reading, std::uint32_t entered) {
    if (IsKanaInitial(reading[0])) return MakeCodeUnitKey(reading, entered);
    return MakeTableOrderKeyOfOtherInitial(reading, entered);
}

// The group a key is sorted in first: the symbols, then the readings by their first code
// unit, each hiragana and "ヴ" a group of its own and the units between them, below them and
// above them one group each. Groups follow one another in table order.
inline std::size_t TableOrderGroup(std::uint64_t key) {
    const auto first = static_cast<std::uint16_t>(key >> 48);
    if (first == 0) return 0;                        // symbols
    if (first < 0x3041) return 1;                    // below the hiragana
    if (first <= 0x3093) return first - 0x3041 + 2;  // 2 to 84: the hiragana
    if (first < 0x30F4) return 85;
    if (first == 0x30F4) return 86;  // ヴ
    return 87;
}
inline constexpr std::size_t kTableOrderGroups = 88;

// Whether a comes before b in table order; readingOf(entered) gives a key's reading, which
// settles keys that share their first six code units.
template <typename ReadingOf>
bool TableOrderBefore(const TableOrderKey& a, const TableOrderKey& b, const ReadingOf& readingOf) {
    if (a.key != b.key) return a.key < b.key;
    if (a.nextUnits != b.nextUnits) return a.nextUnits < b.nextUnits;
    // Equal keys and next units hold the same first six code units (a symbol's key is its
    // own): the units after them decide.
    const auto rest = [](std::u16string_view reading) {
        return reading.substr(std::min<std::size_t>(6, reading.size()));
    };
    return CompareCodeUnits(rest(readingOf(a.entered)), rest(readingOf(b.entered))) < 0;
}

// Sorts keys by their low kBytes bytes, a byte at a time from the lowest (a radix sort, without
// the unforeseeable branches of comparing keys), through scratch of the same size; the bytes
// above must be the same in all keys. The counts of all bytes are taken in one pass; a byte
// that all keys share (none of differ's bits) moves nothing.
template <unsigned kBytes>
void SortTableOrderKeysByLowBytes(std::span<TableOrderKey> keys, std::uint64_t differ,
                                  std::vector<TableOrderKey>& scratch) {
    std::uint32_t at[kBytes][257] = {};
    for (const TableOrderKey& k : keys) {
        for (unsigned b = 0; b < kBytes; ++b) ++at[b][((k.key >> (8 * b)) & 0xFF) + 1];
    }
    scratch.resize(keys.size());
    std::span<TableOrderKey> from = keys;
    std::span<TableOrderKey> to(scratch.data(), keys.size());
    for (unsigned b = 0; b < kBytes; ++b) {
        if (((differ >> (8 * b)) & 0xFF) == 0) continue;
        for (std::size_t d = 1; d < 257; ++d) at[b][d] += at[b][d - 1];
        for (const TableOrderKey& k : from) to[at[b][(k.key >> (8 * b)) & 0xFF]++] = k;
        std::swap(from, to);
    }
    if (from.data() != keys.data()) std::copy(from.begin(), from.end(), keys.begin());
}

// Sorts keys by their key through scratch of the same size. The keys of one initial share
// their two high bytes, which are then neither counted nor looked at.
inline void SortTableOrderKeys(std::span<TableOrderKey> keys, std::vector<TableOrderKey>& scratch) {
    if (keys.size() < 2) return;
    std::uint64_t differ = 0;
    for (const TableOrderKey& k : keys) differ |= k.key ^ keys[0].key;
    if (differ >> 48 == 0) {
        SortTableOrderKeysByLowBytes<6>(keys, differ, scratch);
    } else {
        SortTableOrderKeysByLowBytes<8>(keys, differ, scratch);
    }
}

// Sorts keys by their key when they are made of at most 16 runs in ascending order, by merging
// neighbouring runs until one is left, through scratch; returns false, having changed nothing,
// when there are more.
inline bool MergeAscendingRuns(std::span<TableOrderKey> keys, std::vector<TableOrderKey>& scratch) {
    constexpr std::size_t kMostRuns = 16;
    std::size_t ends[kMostRuns];
    std::size_t runs = 0;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].key >= keys[i - 1].key) continue;
        if (runs + 1 == kMostRuns) return false;
        ends[runs++] = i;
    }
    ends[runs++] = keys.size();
    if (runs == 1) return true;
    scratch.resize(keys.size());
    std::span<TableOrderKey> from = keys;
    std::span<TableOrderKey> to(scratch.data(), keys.size());
    const auto byKey = [](const TableOrderKey& a, const TableOrderKey& b) { return a.key < b.key; };
    while (runs > 1) {
        std::size_t merged = 0;
        std::size_t begin = 0;
        for (std::size_t r = 0; r < runs; r += 2) {
            const std::size_t middle = ends[r];
            const std::size_t end = r + 1 < runs ? ends[r + 1] : middle;
            std::merge(from.begin() + static_cast<std::ptrdiff_t>(begin),
                       from.begin() + static_cast<std::ptrdiff_t>(middle),
                       from.begin() + static_cast<std::ptrdiff_t>(middle),
                       from.begin() + static_cast<std::ptrdiff_t>(end),
                       to.begin() + static_cast<std::ptrdiff_t>(begin), byKey);
            ends[merged++] = end;
            begin = end;
        }
        runs = merged;
        std::swap(from, to);
    }
    if (from.data() != keys.data()) std::copy(from.begin(), from.end(), keys.begin());
    return true;
}

// The numbers 0 to count - 1 in table order, readingOf(i) (a std::u16string_view) being the
// reading that entered the table i-th, written to order (count numbers), with room (count
// keys) to work in: memory the caller may hold ready. The readings must be distinct and not
// empty.
template <typename ReadingOf>
void SortInTableOrderInto(std::uint32_t count, const ReadingOf& readingOf,
                          std::span<TableOrderKey> room, std::span<std::uint32_t> order) {
    // The keys are sorted in room for count keys, each group in its place, where its keys keep
    // the order entered until it is sorted. Text dictionaries come sorted by their own order,
    // whose initials follow one another as the groups do, so the keys are first made in the
    // order entered, for as long as their groups do not go back: those stand grouped already.
    // For the readings after (all of them in a dictionary in no order), the groups are counted
    // from each reading's initial alone, the keys made so far are moved to the start of their
    // groups, and the others made straight into their places. A group is then often made of a
    // few ascending runs, as table order differs from a dictionary's own in a few characters
    // (a long-vowel mark, a symbol): those are merged; any other group is radix-sorted.
    const std::span<TableOrderKey> keys = room.first(count);
    std::size_t start[kTableOrderGroups + 1] = {};
    std::uint32_t made = 0;
    for (std::size_t latest = 0; made < count; ++made) {
        const TableOrderKey k = MakeTableOrderKey(readingOf(made), made);
        const std::size_t g = TableOrderGroup(k.key);
        if (g < latest) break;
        latest = g;
        keys[made] = k;
        ++start[g + 1];
    }
    std::size_t madeIn[kTableOrderGroups];
    std::copy_n(start + 1, kTableOrderGroups, madeIn);
    for (std::uint32_t i = made; i < count; ++i) {
        const std::u16string_view reading = readingOf(i);
        const std::uint64_t lead = IsKanaInitial(reading[0])
                                       ? std::uint64_t{reading[0]} << 48
                                       : MakeTableOrderKeyOfOtherInitial(reading, i).key;
        ++start[TableOrderGroup(lead) + 1];
    }
    for (std::size_t g = 1; g <= kTableOrderGroups; ++g) start[g] += start[g - 1];
    // A group's place starts no earlier than its keys made so far, so moving the groups from
    // the last one back overwrites none that is still to move.
    std::size_t next[kTableOrderGroups];
    std::size_t madeBefore = made;
    for (std::size_t g = kTableOrderGroups; g-- > 0;) {
        madeBefore -= madeIn[g];
        next[g] = start[g] + madeIn[g];
        if (start[g] == madeBefore) continue;
        const auto from = keys.begin() + static_cast<std::ptrdiff_t>(madeBefore);
        std::copy_backward(from, from + static_cast<std::ptrdiff_t>(madeIn[g]),
                           keys.begin() + static_cast<std::ptrdiff_t>(next[g]));
    }
    for (std::uint32_t i = made; i < count; ++i) {
        const TableOrderKey k = MakeTableOrderKey(readingOf(i), i);
        keys[next[TableOrderGroup(k.key)]++] = k;
    }
    std::vector<TableOrderKey> scratch;
    for (std::size_t g = 0; g < kTableOrderGroups; ++g) {
        const std::span<TableOrderKey> group = keys.subspan(start[g], start[g + 1] - start[g]);
        if (!MergeAscendingRuns(group, scratch)) SortTableOrderKeys(group, scratch);
    }
    for (std::uint32_t i = 0; i < count; ++i) order[i] = keys[i].entered;
    // Readings that share their first four code units: their next two decide, or else the
    // rest of them. They are looked for apart from writing the order, as two plain loops cost
    // less than one that does both; a run that is in order already, as in a sorted text
    // dictionary, is only looked at, and its readings only where their next units are equal
    // (TableOrderBefore compares those first).
    const auto before = [&](const TableOrderKey& x, const TableOrderKey& y) {
        return TableOrderBefore(x, y, readingOf);
    };
    for (std::size_t i = 1; i < count; ++i) {
        if (keys[i].key != keys[i - 1].key) continue;
        const std::size_t begin = i - 1;
        std::size_t end = i + 1;
        while (end < count && keys[end].key == keys[begin].key) ++end;
        const auto first = keys.begin() + static_cast<std::ptrdiff_t>(begin);
        const auto last = keys.begin() + static_cast<std::ptrdiff_t>(end);
        if (!std::is_sorted(first, last, before)) {
            std::sort(first, last, before);
            for (std::size_t j = begin; j < end; ++j) order[j] = keys[j].entered;
        }
        i = end;
    }
}

// The same, in memory of its own.
template <typename ReadingOf>
std::vector<std::uint32_t> SortInTableOrder(std::uint32_t count, const ReadingOf& readingOf) {
    std::vector<TableOrderKey> room(count);
    std::vector<std::uint32_t> order(count);
    SortInTableOrderInto(count, readingOf, room, order);
    return order;
}

}  // namespace tama
