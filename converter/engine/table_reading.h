#pragma once

// The reading phase of a conversion: text dictionaries read line by line into the reading
// table, with the reports each line makes. ConvertDictionaries runs it over its files, then
// builds from the table.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "converter/engine/conversion_report.h"
#include "converter/engine/reading_table.h"
#include "core/formats/text_dictionary_reader.h"

namespace tama {

class TableReading final : private TextDictionaryReader::Lines {
  public:
    explicit TableReading(ConversionReport& report)
        : report_(report), reportsEachLine_(report.ReportsEachLine()) {
        if (report.LeavesOutWhatDoesNotFit()) table_.AllowRecordBytes(kMaxFittedRecordBytes);
    }

    enum class Result {
        Read,     // to its end, or it was unreadable (and reported so)
        Stopped,  // the stop question said stop
        Refused,  // a line would take the table beyond the format: refusal() says why
    };
    // Reports the file started, reads its lines into the table, and reports the file
    // unreadable when it is. With a descriptor (0 or more), the lines are read from it, under
    // fileName's name.
    Result ReadFile(const std::string& fileName, int descriptor = -1);

    // For lines another reader made of a file (core/formats/formatted_dictionary.h): reports the
    // file started, or unreadable; then takes its lines, each at its own line number, as ReadFile
    // takes the lines it reads.
    void StartFile(const std::string& fileName);
    void FileUnreadable(const std::string& fileName, const FileReadError& error);
    // For a file whose lines were taken part by part since StartFile and whose reading then
    // failed: takes back what they added, as ReadFile does for its own file, and reports it
    // unreadable, so that such a file adds nothing.
    void FileFailedPartWay(const std::string& fileName, const FileReadError& error);
    Result TakeNumberedLines(std::size_t count,
                             const std::function<NumberedLine(std::size_t)>& lineAt);

    // Ends the reading: frees what only reading needs (the reader's buffers, the look-up
    // index), so that the build has that memory. No file can be read after.
    void FinishReading();

    ReadingTable& table() { return table_; }
    const BuildError& refusal() const { return *refusal_; }
    std::int32_t readingCount() const { return readingCount_; }
    std::int32_t wordCount() const { return wordCount_; }
    std::int32_t unreadableFiles() const { return unreadableFiles_; }
    std::int32_t problems() const { return problems_; }
    std::int32_t mergedLines() const { return mergedLines_; }

  private:
    // Where a line goes, and its reading's hash, found before the line is taken.
    struct Prepared {
        enum class Goes { Nowhere, EmptyReading, NoSlot, Table };
        Goes goes = Goes::Nowhere;
        std::uint32_t hash = 0;
    };

    bool Take(std::span<const DictionaryLine> lines, std::span<const StoredFields> stored) override;
    // Take with the lines' numbers, or counting on from the last when numbers is empty.
    bool TakeNumbered(std::span<const DictionaryLine> lines, std::span<const StoredFields> stored,
                      std::span<const std::int32_t> numbers);
    bool GoOn() override;
    // ReadingCount and WordCount with the counts so far.
    void ReportCounts();
    void Opened(std::uint64_t bytes) override;
    void Prepare(std::span<const DictionaryLine> lines, std::span<const StoredFields> stored);
    bool TakeLine(const DictionaryLine& fields, const StoredFields& stored,
                  const Prepared& prepared);
    void Problem(const DictionaryLine& fields, LineProblem::Kind kind,
                 std::u32string characters = {}, std::int64_t offset = -1);
    // Whether the line's texts are what their stored bytes read back as: then a line the
    // table holds already repeats an earlier one, rather than merging with it as the same bytes.
    bool StoredAsItself(const DictionaryLine& fields, const StoredFields& stored);
    // The line's characters that are stored as "?": those code page 932 lacks, and bytes that
    // are not EUC-JP text, told apart.
    void StoredAsQuestionMarks(const DictionaryLine& fields, const StoredFields& stored);

    ConversionReport& report_;
    bool reportsEachLine_;  // else the counts, Yield and StopRequested come once per batch
    std::optional<TextDictionaryReader> reader_{std::in_place};
    ReadingTable table_;
    EmptyReadingWords emptyReadingWords_;
    std::vector<Prepared> prepared_;  // the current lines', reused
    std::u16string decoded_;          // StoredAsItself's, reused
    const std::string* fileName_ = nullptr;
    std::int32_t lineNumber_ = 0;
    std::int32_t lastNoSlotLine_ = 0;  // the line of the last NoSlot problem of the file
    std::int32_t readingCount_ = 0;
    std::int32_t wordCount_ = 0;
    std::int32_t unreadableFiles_ = 0;
    std::int32_t problems_ = 0;
    std::int32_t mergedLines_ = 0;
    std::optional<BuildError> refusal_;
    // What stood before the file StartFile began, for FileFailedPartWay.
    struct FileStart {
        ReadingTable::Mark table;
        EmptyReadingWords::Mark empty;
        std::int32_t readings = 0;
        std::int32_t words = 0;
        std::int32_t problems = 0;
        std::int32_t merged = 0;
    };
    std::optional<FileStart> fileStart_;
};

// Reads one file of a run into the table, reporting as TableReading::ReadFile does; the run's
// default reads our text dictionary, and a source may read other formats.
class DictionarySource {
  public:
    virtual ~DictionarySource() = default;
    virtual TableReading::Result Read(TableReading& table, const std::string& fileName) = 0;
    // The command line's input stream, named name, from its open descriptor; by default read
    // as our own lines.
    virtual TableReading::Result ReadStream(TableReading& table, const std::string& name,
                                            int descriptor) {
        return table.ReadFile(name, descriptor);
    }
};

// ConvertDictionaries with each file read by source.
ConversionOutcome ConvertDictionaries(const std::vector<std::string>& fileNames,
                                      ConversionReport& report, const std::filesystem::path& output,
                                      DictionarySource& source);
// And with the command line's streams: a file named streams.inputName is read from its
// descriptor by source's ReadStream, the others by its Read.
ConversionOutcome ConvertDictionaries(const std::vector<std::string>& fileNames,
                                      ConversionReport& report, const std::filesystem::path& output,
                                      DictionarySource& source, const ConversionStreams& streams);

}  // namespace tama
