#include "editor/model/dictionary_loader.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include "core/dictionary_reader.h"

namespace tama::editor {
namespace {

constexpr std::int32_t kBodyReadReportEvery = 3000;
constexpr std::int32_t kRecordReportEvery = 300;

using Status = LoadResult::Status;
using Reason = LoadResult::Reason;

// Moves the result out, so that reporting a failure allocates nothing.
LoadResult&& Fail(LoadResult& result, Status status, Reason reason, int errorNumber = 0) {
    result.status = status;
    result.reason = reason;
    result.errorNumber = errorNumber;
    return std::move(result);
}

// A byte-by-byte read makes one read per body byte and one more that meets the end; a body
// too large fails at the read for the position after the buffer's last.
void ReportBodyReads(const DictionaryFileRead& file, LoadReport& report) {
    if (file.bytes.size() < kHeaderBytes) return;
    const auto reads = static_cast<std::int32_t>(
        std::min<std::size_t>(file.bytes.size() - kHeaderBytes + 1, kLastBufferPosition + 1));
    const auto bodyBytes = static_cast<std::int32_t>(
        std::min<std::int64_t>(file.fileSize - static_cast<std::int64_t>(kHeaderBytes),
                               std::numeric_limits<std::int32_t>::max()));
    for (std::int32_t count = kBodyReadReportEvery; count <= reads; count += kBodyReadReportEvery)
        report.BodyRead(count, bodyBytes);
}

Reason ReasonOf(DictionaryReading::Status status) {
    using ReadStatus = DictionaryReading::Status;
    switch (status) {
        case ReadStatus::Read:
            return Reason::None;
        case ReadStatus::TooShort:
            return Reason::TooShort;
        case ReadStatus::BodyTooLarge:
            return Reason::BodyTooLarge;
        case ReadStatus::BadHeader:
            return Reason::BadHeader;
        case ReadStatus::NoListedSlot:
            return Reason::NoListedSlot;
        case ReadStatus::RunsPastBuffer:
            return Reason::RunsPastBuffer;
    }
    return Reason::None;
}

// Fills the list record by record, in the order the loader's parse meets them, so the list's
// and the slots' limits fail at the same word and the progress reports before it are the same.
void FillDictionary(std::span<const std::uint8_t> fileBytes, const DictionaryReading& reading,
                    LoadReport& report, LoadResult& result) {
    EntryList entries;
    // The editor's list has a fixed capacity, taken once here as in a fresh editor.
    // Each text takes at most a code unit per byte, so the body's length bounds them all.
    entries.reserve(static_cast<std::size_t>(kMaxEntries),
                    static_cast<std::size_t>(reading.bodyLength));
    std::array<std::int32_t, kSlotCount> perSlot{};
    const std::optional<EntryLimitPassed> limit = FirstEntryPastLimits(reading);

    for (std::size_t r = 0; r < reading.records.size(); ++r) {
        const RecordReading& record = reading.records[r];
        // The reading's text is stored once for all the words of its record.
        const EntryList::TextRef readingText =
            entries.AddLegacyText(BodyBytes(fileBytes, record.reading));
        std::int32_t& inSlot = perSlot[static_cast<std::size_t>(record.slot)];
        for (int w = 0; w < record.count; ++w) {
            if (limit && limit->record == r && limit->word == w) {
                Fail(result, Status::ParseFailed,
                     limit->kind == EntryLimitPassed::Kind::TooManyEntries ? Reason::TooManyEntries
                                                                           : Reason::SlotTooFull);
                return;
            }
            const BodyRange word = reading.words[static_cast<std::size_t>(record.firstWord) +
                                                 static_cast<std::size_t>(w)];
            entries.PushBack(readingText, entries.AddLegacyText(BodyBytes(fileBytes, word)));
            ++inSlot;
        }
        // The record with the end mark ends the parse before its progress would be shown.
        if (!record.endMark && record.end % kRecordReportEvery == 0)
            report.RecordParsed(record.end, reading.bodyCount);
    }
    if (reading.status == DictionaryReading::Status::RunsPastBuffer) {
        Fail(result, Status::ParseFailed, Reason::RunsPastBuffer);
        return;
    }

    // The parse passed through the listed slots in order up to the last one; those it never
    // reached stay (0, 0).
    SlotTable slots{};
    std::int32_t first = 0;
    for (int s = 0; s <= reading.lastSlot; ++s) {
        if (reading.header.offsets[static_cast<std::size_t>(s)] == kNoRecord) continue;
        const std::int32_t count = perSlot[static_cast<std::size_t>(s)];
        slots[static_cast<std::size_t>(s)] = SlotInfo{first, static_cast<std::int16_t>(count)};
        first += count;
    }
    result.dictionary = EditorDictionary(std::move(entries), slots);
}

}  // namespace

LoadResult LoadDictionaryFile(const std::filesystem::path& path, LoadReport& report) {
    // Made first and returned on every path, so that running out of memory later needs no
    // new allocation to be reported.
    LoadResult result;
    try {
        const FileIdentity before = StatFile(path);
        const DictionaryFileRead file = ReadDictionaryFileBytes(path);
        switch (file.status) {
            case DictionaryFileRead::Status::Read:
            case DictionaryFileRead::Status::BodyTooLarge:
                break;
            case DictionaryFileRead::Status::SystemError:
                return Fail(result, Status::Unreadable, Reason::System, file.errorNumber);
            case DictionaryFileRead::Status::NotRegularFile:
                return Fail(result, Status::Unreadable, Reason::NotRegularFile);
        }
        ReportBodyReads(file, report);
        if (file.status == DictionaryFileRead::Status::BodyTooLarge)
            return Fail(result, Status::Unreadable, Reason::BodyTooLarge);

        const DictionaryReading reading = ReadDictionary(file.bytes);
        switch (reading.status) {
            case DictionaryReading::Status::Read:
            case DictionaryReading::Status::RunsPastBuffer:
                FillDictionary(file.bytes, reading, report, result);
                if (result.status == Status::Loaded) {
                    result.identity = WithBytes(before, file.bytes);
                    // The reader takes what it can; what it took need not be what the file
                    // means, and the user is told.
                    DictionaryCheck check = CheckDictionary(file.bytes, reading);
                    result.problems = check.problems.size();
                    if (!check.valid()) result.firstProblem = std::move(check.problems.front());
                }
                return result;
            case DictionaryReading::Status::BodyTooLarge:
                return Fail(result, Status::Unreadable, Reason::BodyTooLarge);
            case DictionaryReading::Status::TooShort:
            case DictionaryReading::Status::BadHeader:
            case DictionaryReading::Status::NoListedSlot:
                break;
        }
        return Fail(result, Status::Damaged, ReasonOf(reading.status));
    } catch (const std::bad_alloc&) {
        return Fail(result, Status::ParseFailed, Reason::OutOfMemory);
    }
}

}  // namespace tama::editor
