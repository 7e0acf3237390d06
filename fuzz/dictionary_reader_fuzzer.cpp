// The editor's reader and the strict check on arbitrary bytes: neither may read outside the
// data or fail, what they give must describe the data, and a file that the strict check
// passes must be read by the reader record for record.

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>

#include "core/dictionary_check.h"
#include "core/dictionary_reader.h"
#include "fuzz/fuzz_check.h"

namespace {

using tama::fuzz::Require;

// A range the reader gives lies within the body, or is empty.
bool InBody(tama::BodyRange range, std::size_t size) {
    // An empty range covers no byte, so its start is only kept from being negative and may lie
    // past the end of the body.
    if (range.length == 0) return range.start >= 0;
    // The start counts from the body and size is the whole file's, so the header is added before
    // comparing: start 10 and length 5 need a file of at least kHeaderBytes + 15 bytes. The signs
    // are tested first, because a negative number cast to std::size_t would turn into a huge one.
    return range.start >= 0 && range.length > 0 &&
           tama::kHeaderBytes + static_cast<std::size_t>(range.start) +
                   static_cast<std::size_t>(range.length) <=
               size;
}

void CheckReading(const tama::DictionaryReading& reading, std::span<const std::uint8_t> bytes) {
    using Status = tama::DictionaryReading::Status;
    // Readings with another status are not checked further. The unsigned subtraction below counts
    // on the header being there; with fewer bytes than that it would wrap.
    if (reading.status != Status::Read && reading.status != Status::RunsPastBuffer) return;
    Require(reading.bodyLength == static_cast<std::int32_t>(bytes.size() - tama::kHeaderBytes),
            "the body is what follows the header");
    Require(reading.entryCount == static_cast<std::int32_t>(reading.words.size()),
            "the entry count is the number of words");
    std::int32_t previousEnd = -1;
    std::size_t words = 0;
    for (const tama::RecordReading& record : reading.records) {
        // On whole numbers this means start >= previousEnd: after a record that ends at 40, a
        // start of 40 passes and 39 fails. Gaps between records are allowed.
        Require(record.start > previousEnd - 1, "records follow one another");
        Require(record.end > record.start, "a record has bytes");
        Require(InBody(record.reading, bytes.size()), "a reading lies within the body");
        // All records share one flat word list, so firstWord must be the sum of the earlier
        // counts: after records of 2 and 3 words the next one starts at word 5.
        Require(record.firstWord == static_cast<std::int32_t>(words), "words follow one another");
        Require(tama::HasSlot(record.slot), "a record is filed under a slot");
        words += record.count;
        previousEnd = record.end;
    }
    // The loop ties each record to the words before it; only this total shows words left over
    // after the last record.
    Require(words == reading.words.size(), "the counts add up to the words");
    for (const tama::BodyRange& word : reading.words)
        Require(InBody(word, bytes.size()), "a word lies within the body");
    // A reading that runs past the buffer is exempt from the slot totals and the last slot.
    if (reading.status == Status::Read) {
        Require(std::accumulate(reading.slotEntries.begin(), reading.slotEntries.end(), 0) ==
                    reading.entryCount,
                "the slots' entries add up to the entries");
        Require(tama::HasSlot(reading.lastSlot), "the parse ends in a slot");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    // The reader runs before the strict check and whatever that finds, so its reading is also
    // tested on files the check refuses.
    const tama::DictionaryReading reading = tama::ReadDictionary(bytes);
    CheckReading(reading, bytes);

    const tama::DictionaryCheck check = tama::CheckDictionary(bytes);
    std::int32_t previous = 0;
    for (const tama::DictionaryProblem& problem : check.problems) {
        Require(problem.offset >= previous, "problems come in file order");
        // An offset equal to size is allowed, for a problem at the end: in a file of 10 bytes, 10
        // passes and 11 fails.
        Require(problem.offset >= 0 && static_cast<std::size_t>(problem.offset) <= size,
                "a problem lies within the file or at its end");
        previous = problem.offset;
    }
    // The implication goes one way: when the strict check finds a file invalid, nothing is asked
    // about whether the reader could read it.
    if (check.valid()) {
        Require(reading.status == tama::DictionaryReading::Status::Read,
                "the reader reads what the strict check passes");
        Require(static_cast<std::int32_t>(reading.records.size()) == check.records,
                "the reader finds the records the check found");
        Require(reading.entryCount == check.words, "the reader finds the words the check found");
        Require(reading.endMarkFound, "a valid file has the end mark");
    }
    return 0;
}
