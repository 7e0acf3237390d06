#include "converter/engine/table_reading.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "core/legacy_text.h"

namespace tama {
namespace {

// How many lines ahead of the one taken the table's memory is asked for.
constexpr std::size_t kPrefetchAhead = 8;

}  // namespace

TableReading::Result TableReading::ReadFile(const std::string& fileName, int descriptor) {
    report_.FileStarted(fileName);
    fileName_ = &fileName;
    lineNumber_ = 0;
    lastNoSlotLine_ = 0;
    // A file that fails part way adds nothing: what its lines added is taken back.
    const ReadingTable::Mark tableMark = table_.MarkNow();
    const EmptyReadingWords::Mark emptyMark = emptyReadingWords_.MarkNow();
    const std::int32_t readings = readingCount_;
    const std::int32_t words = wordCount_;
    const std::int32_t problems = problems_;
    const std::int32_t merged = mergedLines_;
    const TextDictionaryRead read = descriptor >= 0 ? reader_->ReadDescriptor(descriptor, *this)
                                                    : reader_->Read(fileName, *this);
    if (read.status == TextDictionaryRead::Status::Unreadable) {
        if (lineNumber_ > 0) {
            table_.Undo(tableMark);
            emptyReadingWords_.Undo(emptyMark);
            readingCount_ = readings;
            wordCount_ = words;
            problems_ = problems;
            mergedLines_ = merged;
            report_.ReadingCount(readingCount_);
            report_.WordCount(wordCount_);
        }
        ++unreadableFiles_;
        report_.FileUnreadable(fileName, read.error);
    }
    if (refusal_) return Result::Refused;
    return read.status == TextDictionaryRead::Status::Stopped ? Result::Stopped : Result::Read;
}

void TableReading::StartFile(const std::string& fileName) {
    report_.FileStarted(fileName);
    fileName_ = &fileName;
    lineNumber_ = 0;
    lastNoSlotLine_ = 0;
    fileStart_ = FileStart{table_.MarkNow(), emptyReadingWords_.MarkNow(),
                           readingCount_,    wordCount_,
                           problems_,        mergedLines_};
}

void TableReading::FileFailedPartWay(const std::string& fileName, const FileReadError& error) {
    if (fileStart_) {
        table_.Undo(fileStart_->table);
        emptyReadingWords_.Undo(fileStart_->empty);
        readingCount_ = fileStart_->readings;
        wordCount_ = fileStart_->words;
        problems_ = fileStart_->problems;
        mergedLines_ = fileStart_->merged;
        report_.ReadingCount(readingCount_);
        report_.WordCount(wordCount_);
        fileStart_.reset();
    }
    FileUnreadable(fileName, error);
}

void TableReading::FileUnreadable(const std::string& fileName, const FileReadError& error) {
    ++unreadableFiles_;
    report_.FileUnreadable(fileName, error);
}

TableReading::Result TableReading::TakeNumberedLines(
    std::size_t count, const std::function<NumberedLine(std::size_t)>& lineAt) {
    // In batches, stored as the reader stores its pieces' lines, so that the table is asked
    // for memory ahead as it is for them.
    constexpr std::size_t kBatch = 512;
    std::vector<DictionaryLine> fields;
    std::vector<StoredFields> stored;
    std::vector<std::int32_t> numbers;
    std::vector<std::uint8_t> bytes;
    if (count > 0) table_.ExpectMore(std::min<std::size_t>(count, 98304));
    for (std::size_t at = 0; at < count; at += kBatch) {
        const std::size_t end = std::min(count, at + kBatch);
        fields.clear();
        stored.clear();
        numbers.clear();
        std::size_t room = 0;
        for (std::size_t i = at; i < end; ++i) {
            const NumberedLine line = lineAt(i);
            room += 2 * (line.fields.first.size() + line.fields.second.size());
            fields.push_back(line.fields);
            numbers.push_back(line.number);
        }
        if (bytes.size() < room) bytes.resize(room);
        std::uint8_t* out = bytes.data();
        for (const DictionaryLine& line : fields) {
            StoredFields s;
            const std::size_t first = WriteLegacyBytes(line.first, out, s.firstWhole);
            s.first = {out, first};
            out += first;
            const std::size_t second = WriteLegacyBytes(line.second, out, s.secondWhole);
            s.second = {out, second};
            out += second;
            stored.push_back(s);
        }
        if (!TakeNumbered(fields, stored, numbers)) break;
    }
    if (refusal_) return Result::Refused;
    return report_.StopRequested() ? Result::Stopped : Result::Read;
}

void TableReading::FinishReading() {
    reader_.reset();
    std::vector<Prepared>().swap(prepared_);
    table_.DropIndex();
}

// Finds where every line goes and hashes its reading first, so that the table's memory for a
// line can be asked for some lines ahead of it; then takes the lines one by one, in order.
bool TableReading::Take(std::span<const DictionaryLine> lines,
                        std::span<const StoredFields> stored) {
    return TakeNumbered(lines, stored, {});
}

bool TableReading::TakeNumbered(std::span<const DictionaryLine> lines,
                                std::span<const StoredFields> stored,
                                std::span<const std::int32_t> numbers) {
    Prepare(lines, stored);
    for (std::size_t j = 0; j < lines.size(); ++j) {
        if (j + 2 * kPrefetchAhead < lines.size() &&
            prepared_[j + 2 * kPrefetchAhead].goes == Prepared::Goes::Table)
            table_.PrefetchPlace(prepared_[j + 2 * kPrefetchAhead].hash);
        if (j + kPrefetchAhead < lines.size() &&
            prepared_[j + kPrefetchAhead].goes == Prepared::Goes::Table)
            table_.PrefetchRecordAt(prepared_[j + kPrefetchAhead].hash);
        if (!numbers.empty()) {
            lineNumber_ = numbers[j];
        } else if (lineNumber_ < std::numeric_limits<std::int32_t>::max()) {
            ++lineNumber_;
        }
        if (!TakeLine(lines[j], stored[j], prepared_[j])) {
            if (!reportsEachLine_) ReportCounts();
            return false;
        }
        if (reportsEachLine_) {
            report_.Yield();
            if (report_.StopRequested()) return false;
        }
    }
    if (reportsEachLine_) return true;
    ReportCounts();
    report_.Yield();
    return !report_.StopRequested();
}

void TableReading::ReportCounts() {
    report_.ReadingCount(readingCount_);
    report_.WordCount(wordCount_);
}

// A line of a real dictionary takes some 18 bytes, and a reading some 1.2 to 1.4 lines (an
// SKK dictionary's readings some 23 bytes): sized for a reading in 24 bytes, the index seldom
// grows. The size only suggests: a file of repeated lines holds few readings, so no more than
// an index of 512 KiB is set up on its word.
void TableReading::Opened(std::uint64_t bytes) {
    constexpr std::uint64_t kMostExpected = 98304;  // three quarters of 131,072 places
    table_.ExpectMore(static_cast<std::size_t>(std::min(bytes / 24, kMostExpected)));
}

bool TableReading::GoOn() {
    report_.Yield();
    return !report_.StopRequested();
}

void TableReading::Prepare(std::span<const DictionaryLine> lines,
                           std::span<const StoredFields> stored) {
    prepared_.resize(lines.size());
    for (std::size_t j = 0; j < lines.size(); ++j) {
        Prepared& p = prepared_[j];
        p = Prepared{};
        if (lines[j].count == 0) continue;
        if (lines[j].first.empty()) {
            p.goes = Prepared::Goes::EmptyReading;
        } else if (!HasSlot(InitialSlotOfBytes(stored[j].first))) {
            p.goes = Prepared::Goes::NoSlot;
        } else {
            p.goes = Prepared::Goes::Table;
            p.hash = ReadingTable::HashOf(stored[j].first);
        }
    }
}

void TableReading::Problem(const DictionaryLine& fields, LineProblem::Kind kind,
                           std::u32string characters, std::int64_t offset) {
    ++problems_;
    report_.ProblemFound({kind, *fileName_, lineNumber_, std::u16string(fields.first),
                          std::u16string(fields.second), std::move(characters), offset});
}

// Only a text that lost a character is walked again, to name the characters.
void TableReading::StoredAsQuestionMarks(const DictionaryLine& fields, const StoredFields& stored) {
    std::u32string characters = Unrepresentable(fields.first) + Unrepresentable(fields.second);
    std::erase(characters, U'\uFFFD');  // what the reader makes of bytes that are not EUC-JP
    if (!characters.empty()) Problem(fields, LineProblem::Kind::Replaced, std::move(characters));
    if (stored.notEucJpAt >= 0) Problem(fields, LineProblem::Kind::NotEucJp, {}, stored.notEucJpAt);
}

bool TableReading::StoredAsItself(const DictionaryLine& fields, const StoredFields& stored) {
    if (!stored.firstWhole || !stored.secondWhole || stored.notEucJpAt >= 0) return false;
    const auto same = [this](std::u16string_view text, std::span<const std::uint8_t> bytes) {
        decoded_.clear();
        AppendFromLegacyBytes(bytes, decoded_);
        return decoded_ == text;
    };
    return same(fields.first, stored.first) && same(fields.second, stored.second);
}

// Returns false when the line would take the table beyond the format.
[[gnu::always_inline]] inline bool TableReading::TakeLine(const DictionaryLine& fields,
                                                          const StoredFields& stored,
                                                          const Prepared& prepared) {
    if (fields.count == 0) return true;
    if (reportsEachLine_) report_.LineTaken(fields.first, fields.second);
    if (fields.textLeftOutAfterCarriageReturn) {
        Problem(fields, LineProblem::Kind::TextLeftOutAfterCarriageReturn);
    } else if (fields.textAfterCarriageReturn) {
        Problem(fields, LineProblem::Kind::TextAfterCarriageReturn);
    }

    switch (prepared.goes) {
        case Prepared::Goes::Nowhere:
            break;
        case Prepared::Goes::EmptyReading:
            // Words without a reading are counted but never reach the dictionary.
            if (emptyReadingWords_.Add(stored.second)) ++wordCount_;
            break;
        case Prepared::Goes::NoSlot:
            // A line of another format may give several pairs of its one reading: it is left
            // out once.
            if (lineNumber_ != lastNoSlotLine_) Problem(fields, LineProblem::Kind::NoSlot);
            lastNoSlotLine_ = lineNumber_;
            break;
        case Prepared::Goes::Table: {
            const ReadingTable::Addition addition =
                table_.Add(fields.first, stored.first, prepared.hash, stored.second);
            switch (addition.added) {
                case ReadingTable::Added::BeyondFormat:
                    refusal_ =
                        BuildError{BuildError::Kind::BodyTooLarge, std::u16string(fields.first),
                                   addition.recordBytes + BytesNotHeld(stored)};
                    return false;
                case ReadingTable::Added::NewReading:
                    ++readingCount_;
                    if (reportsEachLine_) report_.ReadingCount(readingCount_);
                    ++wordCount_;
                    break;
                case ReadingTable::Added::NewWord:
                    ++wordCount_;
                    break;
                case ReadingTable::Added::AlreadyThere:
                    // A line that repeats one before it is no news; one whose texts differ
                    // from what the file stores (a "?", a best-fit twin) is merged unseen.
                    if (!StoredAsItself(fields, stored)) ++mergedLines_;
                    break;
                case ReadingTable::Added::Full:
                    break;
            }
            if (addition.added == ReadingTable::Added::Full) {
                Problem(fields, LineProblem::Kind::TooManyWords);
            } else if (!stored.firstWhole || !stored.secondWhole) {
                StoredAsQuestionMarks(fields, stored);
            }
            break;
        }
    }
    if (reportsEachLine_) report_.WordCount(wordCount_);
    return true;
}

}  // namespace tama
