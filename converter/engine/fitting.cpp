/*
 * Chooses which records a dictionary keeps so that it stays within the limits. A first pass
 * measures the records and drops those that cannot stand alone; if the totals are still over, a
 * second walk drops readings from the longest down, and the order is then compacted in place.
 * EntriesBySlot counts afresh from the table what remains under each slot.
 */
#include "converter/engine/fitting.h"

#include <algorithm>
#include <numeric>

namespace tama {

namespace {

// What the walk needs of a record, gathered once so that sorting does not go back to the table.
struct Kept {
    std::uint32_t length = 0;  // the record's bytes in a body
    std::uint16_t textLength = 0;
    std::uint16_t words = 0;
    std::int16_t slot = 0;
};

}  // namespace

std::size_t LeaveOutWhatDoesNotFit(const ReadingTable& table, std::span<std::uint32_t> order,
                                   std::vector<std::uint32_t>& leftOut) {
    const std::size_t n = order.size();
    std::vector<Kept> records(n);
    std::vector<bool> out(n);
    // These totals cover the records not marked in out; whatever marks a record later must also
    // subtract it here.
    std::size_t recordBytes = 0;
    std::int64_t entries = 0;
    std::array<std::int64_t, kSlotCount> bySlot{};
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t i = order[k];
        const std::span<const std::uint8_t> reading = table.ReadingBytes(i);
        Kept& r = records[k];
        // Four bytes besides the texts: a reading of 6 bytes with 10 bytes of stored words counts
        // as 20.
        r.length = static_cast<std::uint32_t>(4 + reading.size() + table.StoredWords(i).size());
        r.textLength =
            static_cast<std::uint16_t>(std::min<std::size_t>(table.Reading(i).size(), UINT16_MAX));
        r.words = static_cast<std::uint16_t>(table.WordCount(i));
        r.slot = InitialSlotOfBytes(reading);
        // Only the last record may be longer than the others: it stays last whatever is left
        // out before it.
        if (FitOfRecord(r.words, r.length, k + 1 == n) != RecordFit::Fits) {
            // Its sizes were never added to the totals, so the walk below must skip it and not
            // subtract them.
            out[k] = true;
            continue;
        }
        recordBytes += r.length;
        entries += r.words;
        // The slot is used directly as an index, so a reading in the table must have one; lines
        // whose reading has none are left out earlier as NoSlot.
        bySlot[static_cast<std::size_t>(r.slot)] += r.words;
    }

    const auto bodyOver = [&] {
        return recordBytes + 1 > static_cast<std::size_t>(kMaxReadBodyBytes);
    };
    std::size_t slotsOver = 0;
    for (const std::int64_t count : bySlot) slotsOver += count > kMaxSlotEntries ? 1 : 0;
    if (bodyOver() || entries > kMaxEntries || slotsOver > 0) {
        std::vector<std::uint32_t> longestFirst(n);
        std::iota(longestFirst.begin(), longestFirst.end(), 0u);
        // Sorts positions in order, not table indices, so the larger position is the later record.
        // Lengths 5, 9, 9 at positions 0, 1, 2 give 2, 1, 0.
        std::sort(longestFirst.begin(), longestFirst.end(), [&](std::uint32_t a, std::uint32_t b) {
            const std::uint16_t la = records[a].textLength;
            const std::uint16_t lb = records[b].textLength;
            return la != lb ? la > lb : a > b;
        });
        // Limits only ever come nearer as readings go, so one walk serves all of them: a
        // reading goes while the whole is over, or while its own slot is.
        for (const std::uint32_t k : longestFirst) {
            const bool whole = bodyOver() || entries > kMaxEntries;
            if (!whole && slotsOver == 0) break;
            if (out[k]) continue;
            const Kept& r = records[k];
            std::int64_t& inSlot = bySlot[static_cast<std::size_t>(r.slot)];
            // With the whole within its limits, a reading goes only if its own slot is over;
            // shorter ones further on may still have to go.
            if (!whole && inSlot <= kMaxSlotEntries) continue;
            out[k] = true;
            recordBytes -= r.length;
            entries -= r.words;
            // Taken before the subtraction, so that slotsOver drops once, at the step that brings
            // the slot back to its limit or below.
            const bool wasOver = inSlot > kMaxSlotEntries;
            inSlot -= r.words;
            if (wasOver && inSlot <= kMaxSlotEntries) --slotsOver;
        }
    }

    leftOut.clear();
    std::size_t kept = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (out[k]) {
            leftOut.push_back(order[k]);
        } else {
            // kept never passes k, so no unread entry is overwritten. With 7, 3, 9 and the middle
            // one out, order starts 7, 9, leftOut holds 3 and 2 is returned; what stands after the
            // kept ones is stale.
            order[kept++] = order[k];
        }
    }
    return kept;
}

std::array<std::int64_t, kSlotCount> EntriesBySlot(const ReadingTable& table,
                                                   std::span<const std::uint32_t> leftOut) {
    std::array<std::int64_t, kSlotCount> bySlot{};
    const auto slotOf = [&](std::uint32_t i) {
        return static_cast<std::size_t>(InitialSlotOfBytes(table.ReadingBytes(i)));
    };
    for (std::uint32_t i = 0; i < table.size(); ++i)
        bySlot[slotOf(i)] += static_cast<std::int64_t>(table.WordCount(i));
    // leftOut holds table indices, each at most once; a repeated one would be subtracted twice.
    for (const std::uint32_t i : leftOut)
        bySlot[slotOf(i)] -= static_cast<std::int64_t>(table.WordCount(i));
    return bySlot;
}

}  // namespace tama
