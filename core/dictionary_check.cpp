#include "core/dictionary_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

#include "core/dictionary_builder.h"
#include "core/dictionary_reader.h"
#include "core/dictionary_writer.h"
#include "core/legacy_text.h"

namespace tama {
namespace {

using Kind = DictionaryProblem::Kind;

constexpr std::uint16_t kEndMark = 0xFFFF;
constexpr auto kBodyOffset = static_cast<std::int32_t>(kHeaderBytes);

// A record as its bytes lay it out, positions in the body.
struct Record {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::uint16_t lengthField = 0;
    std::int32_t readingStart = 0;
    std::int32_t readingLength = 0;
    std::int32_t countPosition = 0;
    std::uint8_t count = 0;
    std::vector<BodyRange> words;
};

class Checker {
  public:
    Checker(std::span<const std::uint8_t> file, const DictionaryReading* read)
        : file_(file), read_(read) {}

    DictionaryCheck Run() {
        if (file_.size() < kHeaderBytes) {
            Add(Kind::TooShort, 0, static_cast<std::int64_t>(file_.size()));
            return Finish();
        }
        const std::size_t length = file_.size() - kHeaderBytes;
        if (length > static_cast<std::size_t>(kMaxReadBodyBytes)) {
            Add(Kind::BodyTooLarge, kBodyOffset + kMaxReadBodyBytes,
                static_cast<std::int64_t>(length));
            // Offsets must stay within 32 bits to be told.
            if (length >
                static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - kBodyOffset))
                return Finish();
        }
        body_ = file_.subspan(kHeaderBytes);
        length_ = static_cast<std::int32_t>(length);
        for (std::size_t s = 0; s < kSlotCount; ++s) {
            std::uint32_t v = 0;
            for (std::size_t b = 0; b < 4; ++b) v |= std::uint32_t{file_[4 * s + b]} << (8 * b);
            header_[s] = static_cast<std::int32_t>(v);
        }

        WalkRecords();
        CheckHeaderAndSlots();
        CheckEntryLimits();
        return Finish();
    }

  private:
    void Add(Kind kind, std::int32_t offset, std::int64_t value = 0, std::int64_t other = 0,
             std::int32_t slot = -1, std::u16string reading = {}) {
        problems_.push_back({kind, offset, slot, value, other, std::move(reading)});
    }

    // The position just past the zero byte that ends the string at position, if the body holds
    // that zero byte.
    std::optional<std::int32_t> StringEnd(std::int32_t position) const {
        if (position >= length_) return std::nullopt;
        const void* zero =
            std::memchr(body_.data() + position, 0, static_cast<std::size_t>(length_ - position));
        if (!zero) return std::nullopt;
        return static_cast<std::int32_t>(static_cast<const std::uint8_t*>(zero) - body_.data()) + 1;
    }

    // The record at start, or nothing when the body ends inside it. record's room for words is
    // used again, so that a walk of the records allocates next to nothing.
    bool ParseRecord(std::int32_t start, Record& record) const {
        if (start + 2 > length_) return false;
        record.words.clear();
        record.start = start;
        record.lengthField =
            static_cast<std::uint16_t>(body_[static_cast<std::size_t>(start)] |
                                       (body_[static_cast<std::size_t>(start) + 1] << 8));
        record.readingStart = start + 2;
        const auto readingEnd = StringEnd(record.readingStart);
        if (!readingEnd) return false;
        record.readingLength = *readingEnd - 1 - record.readingStart;
        record.countPosition = *readingEnd;
        if (record.countPosition >= length_) return false;
        record.count = body_[static_cast<std::size_t>(record.countPosition)];
        std::int32_t position = record.countPosition + 1;
        for (int w = 0; w < record.count; ++w) {
            const auto wordEnd = StringEnd(position);
            if (!wordEnd) return false;
            record.words.push_back({position, *wordEnd - 1 - position});
            position = *wordEnd;
        }
        record.end = position;
        return true;
    }

    // Whether the bytes at start read as a sound record, so that an end mark before them is
    // one too early rather than followed by stray bytes.
    bool RecordFollows(std::int32_t start) const {
        Record record;
        if (!ParseRecord(start, record) || record.readingLength == 0 || record.count == 0)
            return false;
        return record.lengthField == kEndMark || record.lengthField == record.end - start;
    }

    std::span<const std::uint8_t> Bytes(std::int32_t start, std::int32_t length) const {
        return body_.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    }

    // Whether the bytes are code page 932 characters throughout: nothing that decodes to the
    // replacement character, and no lead byte cut off from its trail byte at the end.
    void CheckText(std::int32_t start, std::int32_t length, const std::u16string& reading) {
        if (!DecodesWhole(Bytes(start, length)))
            Add(Kind::UndecodableText, kBodyOffset + start, 0, 0, -1, reading);
    }

    void CheckRecord(const Record& record) {
        const std::int32_t at = kBodyOffset + record.start;
        const std::u16string reading =
            FromLegacyBytes(Bytes(record.readingStart, record.readingLength));
        if (record.readingLength == 0) Add(Kind::EmptyReading, at);
        CheckText(record.readingStart, record.readingLength, reading);
        if (record.count == 0)
            Add(Kind::NoWords, kBodyOffset + record.countPosition, 0, 0, -1, reading);
        for (const BodyRange& word : record.words) CheckText(word.start, word.length, reading);
        readings_.push_back(reading);
        records_.push_back(record.start);
        starts_.push_back(record.start);
        words_ += record.count;

        // A record with the end mark is taken for the last; EndMarkNotLast tells when it is not.
        if (record.lengthField == kEndMark) return;
        const std::int32_t length = record.end - record.start;
        if (FitOfRecord(record.count, static_cast<std::size_t>(length), false) ==
            RecordFit::TooLong) {
            Add(Kind::RecordTooLong, at, length, 0, -1, reading);
        } else if (record.lengthField != length) {
            Add(Kind::LengthMismatch, at, record.lengthField, length, -1, reading);
        }
    }

    // After the last record: the terminator byte and nothing else.
    void CheckEnd(std::int32_t end) {
        if (end == length_) {
            Add(Kind::NoTerminator, kBodyOffset + end);
            return;
        }
        const std::uint8_t terminator = body_[static_cast<std::size_t>(end)];
        if (terminator != 0) Add(Kind::BadTerminator, kBodyOffset + end, terminator);
        if (end + 1 < length_) Add(Kind::TrailingBytes, kBodyOffset + end + 1, length_ - end - 1);
    }

    void WalkRecords() {
        if (length_ <= 1) {
            Add(Kind::NoRecords, kBodyOffset);
            if (length_ == 1) CheckEnd(0);
            return;
        }
        std::int32_t position = 0;
        Record record;
        for (;;) {
            if (!ParseRecord(position, record)) {
                starts_.push_back(position);  // a header entry may still point at it rightly
                Add(Kind::RecordCutOff, kBodyOffset + position, length_ - position);
                return;
            }
            CheckRecord(record);
            const std::int32_t at = kBodyOffset + record.start;
            position = record.end;
            if (record.lengthField == kEndMark) {
                if (position + 1 < length_ && RecordFollows(position)) {
                    Add(Kind::EndMarkNotLast, at, 0, 0, -1, readings_.back());
                    continue;
                }
                CheckEnd(position);
                return;
            }
            // One byte left is the terminator; none left, the body ends without it. Either
            // way this record was the last, and it lacks the end mark.
            if (position + 1 >= length_ &&
                (position == length_ || body_[static_cast<std::size_t>(position)] == 0)) {
                Add(Kind::EndMarkMissing, at, record.lengthField, 0, -1, readings_.back());
                if (position == length_) CheckEnd(position);
                return;
            }
        }
    }

    // Header entries must start records, in ascending slot order, and each record must be
    // filed (by the entry at or before it) under its reading's slot.
    void CheckHeaderAndSlots() {
        struct Listed {
            std::int32_t slot;
            std::int32_t start;
        };
        std::vector<Listed> listed;
        bool anyListed = false;
        for (std::int32_t s = 0; s < kSlotCount; ++s) {
            const std::int32_t value = header_[static_cast<std::size_t>(s)];
            if (value == kNoRecord) continue;
            anyListed = true;
            if (!std::binary_search(starts_.begin(), starts_.end(), value)) {
                Add(Kind::HeaderNotRecordStart, 4 * s, value, 0, s);
            } else if (!listed.empty() && value <= listed.back().start) {
                Add(Kind::HeaderOutOfOrder, 4 * s, value, listed.back().slot, s);
            } else {
                listed.push_back({s, value});
            }
        }
        if (records_.empty()) return;
        if (!anyListed) {
            Add(Kind::NoListedSlot, 0);
            return;
        }
        if (listed.empty()) return;  // the entries' own problems say it all

        std::size_t next = 0;  // the first listed entry past the current record
        for (std::size_t r = 0; r < records_.size(); ++r) {
            while (next < listed.size() && listed[next].start <= records_[r]) ++next;
            const std::int32_t at = kBodyOffset + records_[r];
            const std::u16string& reading = readings_[r];
            const std::int16_t readingSlot = reading.empty() ? -1 : InitialSlot(reading);
            if (!reading.empty() && !HasSlot(readingSlot)) {
                Add(Kind::ReadingWithoutSlot, at, readingSlot, 0, -1, reading);
            }
            if (next == 0) {
                Add(Kind::RecordInNoSlot, at, 0, 0, -1, reading);
                continue;
            }
            const std::int32_t filed = listed[next - 1].slot;
            if (HasSlot(readingSlot) && readingSlot != filed)
                Add(Kind::ReadingInOtherSlot, at, readingSlot, 0, filed, reading);
        }
    }

    // The editor's limits count the words as its reader files them, so its reader tells.
    void CheckEntryLimits() {
        std::optional<DictionaryReading> own;
        if (read_ == nullptr) own = ReadDictionary(file_);
        const DictionaryReading& reading = read_ != nullptr ? *read_ : *own;
        if (reading.status != DictionaryReading::Status::Read &&
            reading.status != DictionaryReading::Status::RunsPastBuffer)
            return;
        const std::optional<EntryLimitPassed> limit = FirstEntryPastLimits(reading);
        if (!limit) return;
        if (limit->kind == EntryLimitPassed::Kind::TooManyEntries) {
            Add(Kind::TooManyEntries, limit->offset, kMaxEntries);
        } else {
            Add(Kind::SlotTooFull, limit->offset, kMaxSlotEntries, 0, limit->slot);
        }
    }

    DictionaryCheck Finish() {
        std::stable_sort(problems_.begin(), problems_.end(),
                         [](const auto& x, const auto& y) { return x.offset < y.offset; });
        DictionaryCheck check;
        check.problems = std::move(problems_);
        check.records = static_cast<std::int32_t>(records_.size());
        check.words = words_;
        return check;
    }

    std::span<const std::uint8_t> file_;
    const DictionaryReading* read_;
    std::span<const std::uint8_t> body_;
    std::int32_t length_ = 0;
    std::array<std::int32_t, kSlotCount> header_{};
    std::vector<std::int32_t> records_;  // starts of the complete records, ascending
    std::vector<std::int32_t> starts_;   // and of the one the body ends inside
    std::vector<std::u16string> readings_;
    std::int32_t words_ = 0;
    std::vector<DictionaryProblem> problems_;
};

}  // namespace

DictionaryCheck CheckDictionary(std::span<const std::uint8_t> fileBytes) {
    return Checker(fileBytes, nullptr).Run();
}

DictionaryCheck CheckDictionary(std::span<const std::uint8_t> fileBytes,
                                const DictionaryReading& read) {
    return Checker(fileBytes, &read).Run();
}

}  // namespace tama
