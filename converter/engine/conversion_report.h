#pragma once

// What the conversion engine and its parts share with those who drive it: the limits, the
// problems a line can have, the report interface, the outcome and the standard streams. Kept
// apart from the engine's entry point so that its parts need not include it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dictionary_builder.h"
#include "core/dictionary_reader.h"
#include "core/dictionary_writer.h"
#include "core/file_read_error.h"
#include "core/reading_words.h"

namespace tama {

inline constexpr char kDefaultDictionaryName[] = "TAMA.DIC";

// A line the engine could not take as it stands. Line numbers count from 1 in each file.
struct LineProblem {
    enum class Kind {
        NoSlot,        // the reading's initial has no slot: the line was left out
        TooManyWords,  // the reading already held 101 words: the word was left out
        Replaced,      // characters that code page 932 cannot store: written as "?"
        // Text follows a carriage return inside the line: the CR only separates fields there,
        // so a file whose lines end in CR alone reads as one line. The line is taken as split,
        // and nothing of it is left out.
        TextAfterCarriageReturn,
        // The reading or the word holds bytes that are not EUC-JP text (or a NUL): written as
        // "?".
        NotEucJp,
        // As TextAfterCarriageReturn, but some of that text stands in the third field or later,
        // which is left out.
        TextLeftOutAfterCarriageReturn,
    };
    static constexpr std::size_t kKinds = 6;
    Kind kind;
    std::string fileName;
    std::int32_t line = 0;
    std::u16string reading;
    std::u16string word;
    std::u32string characters;  // for Replaced: each one, in the reading then in the word
    std::int64_t offset = -1;   // for NotEucJp: where in the file the first of those bytes is
};

// What the engine tells its window, tool or test, in the order things happen.
class ConversionReport {
  public:
    virtual ~ConversionReport() = default;

    virtual void FileStarted(const std::string& fileName) = 0;
    virtual void FileUnreadable(const std::string& fileName, const FileReadError& error) = 0;
    // For each line with at least one field, before the table is looked up. The texts stay
    // valid until the next LineTaken or RecordBuilt, or until ConvertDictionaries returns, so a
    // window may keep them to show the latest line when it repaints instead of copying each.
    virtual void LineTaken(std::u16string_view reading, std::u16string_view word) = 0;
    virtual void ReadingCount(std::int32_t readings) = 0;
    virtual void WordCount(std::int32_t words) = 0;
    virtual void ProblemFound(const LineProblem& problem) = 0;
    virtual void RecordBuilt(std::int32_t number, std::int32_t readings) = 0;
    virtual void TableRefused(const BuildError& error) = 0;
    // Once, before the file is opened: what is shown now stays up during the write and the
    // flush, which on slow media take seconds.
    virtual void WritingStarted() = 0;
    // result tells the step that failed and its errno.
    virtual void WriteFailed(const std::string& path, const WriteResult& result) = 0;
    // Let the window process its pending events: after each line, built record and written
    // piece, and every kFlushWaitInterval while the file and its folder are flushed.
    virtual void Yield() = 0;
    virtual bool StopRequested() = 0;
    // Whether Yield is to be called while the file and its folder are flushed. A report whose
    // Yield would show nothing new then (tamadic's) answers false: the flush then waits on the
    // engine's own thread, which spares the run the two threads it would start for it.
    virtual bool YieldsWhileFlushing() const { return true; }
    // Whether LineTaken, ReadingCount, WordCount, Yield and StopRequested are to be called for
    // each line, and RecordBuilt, Yield and StopRequested for each record. A report that
    // answers false shows no progress (the command line's without a progress line): it is
    // spared LineTaken, gets the counts, Yield and StopRequested once per batch of lines the
    // reader hands on, and RecordBuilt, Yield and StopRequested once all records are built;
    // the calls a line and a record cost a real dictionary's run some 3 %. ProblemFound and
    // the other reports come as before.
    virtual bool ReportsEachLine() const { return true; }
    // Whether the run leaves out whole readings, the longest first, until the dictionary is
    // one the editor opens (core/dictionary_reader.h's limits, converter/engine/fitting.h),
    // rather than refuse a table beyond the format. It then reads up to kMaxFittedRecordBytes.
    virtual bool LeavesOutWhatDoesNotFit() const { return false; }
    // Once, before the build, when such a run leaves readings out: each with its words, as
    // they are stored (characters the file could not hold are "?"), in table order.
    virtual void LeftOut(std::span<const ReadingGroup> readings) { (void)readings; }
};

struct ConversionOutcome {
    enum class Result { Written, NothingToWrite, Stopped, Refused, WriteFailed };
    Result result = Result::NothingToWrite;
    std::int32_t readingCount = 0;
    std::int32_t wordCount = 0;
    std::int32_t unreadableFiles = 0;
    std::int32_t problems = 0;
    // Lines whose reading and word the table held already as the same bytes, though their
    // texts are not what those bytes read back as; a line that repeats another is not counted.
    std::int32_t mergedLines = 0;
    // What a run that leaves out what does not fit left out; readingCount and wordCount count
    // these too.
    std::int32_t leftOutReadings = 0;
    std::int32_t leftOutWords = 0;
    // For a dictionary written: why the editor would not open it, when it would not (the
    // format holds it, so it is still written).
    std::optional<EditorRefusal> editorRefusal;
};

// What a command line's "-" stands for: each file named inputName is read from inputDescriptor
// (standard input) to its end, whatever it is, and when outputDescriptor is 0 or more the
// dictionary is written there in order (standard output) instead of replacing output's file.
struct ConversionStreams {
    std::string inputName;  // empty: every name is a file's
    int inputDescriptor = -1;
    int outputDescriptor = -1;
};

}  // namespace tama
