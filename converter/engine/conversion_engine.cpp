/*
 * Turns the named text dictionaries into one binary dictionary, through a Conversion object made
 * for each call. Run feeds the files in order into one TableReading, which gathers them in a
 * single table, and passes on to BuildAndWrite once the last file is read. BuildAndWrite builds
 * header and body in memory, then writes them to a descriptor or to the output path. The report is
 * told of progress along the way and asked whether to stop. Each return goes through Finish, which
 * adds the counts reached by then.
 */
#include "converter/engine/conversion_engine.h"

#include "converter/engine/fitting.h"
#include "converter/engine/table_reading.h"
#include "core/formats/text_dictionary_line.h"
#include "core/formats/text_dictionary_reader.h"
#include "core/legacy_text.h"
#include "core/table_order.h"

namespace tama {

namespace {

// One run's state. The table and the left-out totals build up in the members and are not cleared
// between calls, so an object serves a single Run.
class Conversion {
  public:
    Conversion(ConversionReport& report, DictionarySource* source, const ConversionStreams& streams)
        : report_(report), streams_(streams), reading_(report), source_(source) {}

    // Returns at the first refusal or stop. The output is not touched until the last file has been
    // read and the table built.
    ConversionOutcome Run(const std::vector<std::string>& fileNames,
                          const std::filesystem::path& output) {
        for (const std::string& fileName : fileNames) {
            // An empty inputName means that no stream is in use, so it is tested first; otherwise
            // an empty file name would match it and be read from descriptor -1.
            const bool fromStream = !streams_.inputName.empty() && fileName == streams_.inputName;
            TableReading::Result read = TableReading::Result::Read;
            if (source_ == nullptr) {
                read = fromStream ? reading_.ReadFile(fileName, streams_.inputDescriptor)
                                  : reading_.ReadFile(fileName);
            } else {
                read = fromStream
                           ? source_->ReadStream(reading_, fileName, streams_.inputDescriptor)
                           : source_->Read(reading_, fileName);
            }
            // The reason for the refusal is kept by reading_, so it is told to the report here,
            // before Finish.
            if (read == TableReading::Result::Refused) {
                report_.TableRefused(reading_.refusal());
                return Finish(ConversionOutcome::Result::Refused);
            }
            // The report is asked again after each file, the last one included, so a stop that the
            // reader did not return itself still prevents the build.
            if (read == TableReading::Result::Stopped || report_.StopRequested())
                return Finish(ConversionOutcome::Result::Stopped);
        }
        if (reading_.table().empty()) return Finish(ConversionOutcome::Result::NothingToWrite);
        return BuildAndWrite(output);
    }

  private:
    // The body is built straight from the table in table order; the table's texts are already
    // the bytes the body holds.
    ConversionOutcome BuildAndWrite(const std::filesystem::path& output) {
        reading_.FinishReading();
        ReadingTable& table = reading_.table();
        const std::int32_t readings = reading_.readingCount();
        // A report that is not told of each line is told of the records once they are all
        // built: the build then calls no function a record.
        std::vector<std::uint32_t> leftOut;
        // Left empty unless the report wants readings left out; the build is then given no choice
        // to make, and leftOut stays empty.
        ReadingTable::OrderChoice choose;
        if (report_.LeavesOutWhatDoesNotFit()) {
            // Reorders the build's own list of records and returns how many at its front are to be
            // built. It captures table and leftOut by reference, which holds because both outlive
            // the build, and leftOut is read again below for the slot counts.
            choose = [&](std::span<std::uint32_t> order) {
                const std::size_t kept = LeaveOutWhatDoesNotFit(table, order, leftOut);
                if (!leftOut.empty()) TellLeftOut(table, leftOut);
                return kept;
            };
        }
        // Returning false from the callback asks the build to stop. It yields first, so that a
        // stop asked for among the window's pending events is seen at this record and not at the
        // next.
        BuildResult built = report_.ReportsEachLine()
                                ? table.BuildInTableOrder(
                                      [&](std::int32_t number, std::int32_t) {
                                          report_.RecordBuilt(number, readings);
                                          report_.Yield();
                                          return !report_.StopRequested();
                                      },
                                      choose)
                                : table.BuildInTableOrder({}, choose);
        // The single report for a run without line reports. A stop found here changes the status
        // from Built to Stopped, so the test below serves both kinds of run.
        if (built.status == BuildResult::Status::Built && !report_.ReportsEachLine()) {
            report_.RecordBuilt(readings, readings);
            report_.Yield();
            if (report_.StopRequested()) built.status = BuildResult::Status::Stopped;
        }
        if (built.status == BuildResult::Status::Stopped)
            return Finish(ConversionOutcome::Result::Stopped);
        if (built.status == BuildResult::Status::Refused) {
            report_.TableRefused(built.error);
            return Finish(ConversionOutcome::Result::Refused);
        }

        // Worked out from the body's size and the words per slot, with the left-out readings taken
        // away, so that it judges the dictionary being written and not the whole table. It does
        // not prevent the write; Finish hands it out once the write succeeds.
        editorRefusal_ =
            EditorRefusalOf(built.dictionary.body.size(), EntriesBySlot(table, leftOut));
        report_.WritingStarted();
        // Asked before the file is opened, after each written piece, while another program
        // holds the folder's lock, and once more before the old file is replaced: a stop asked
        // while the file was flushed still keeps the old file. The window goes on processing
        // its events while the disk, or the other program, takes its time.
        if (report_.StopRequested()) return Finish(ConversionOutcome::Result::Stopped);
        // Shared by the progress callback and the checks passed to WriteDictionaryFile, so a stop
        // is answered the same way at each of them. Yielding comes first, as a stop may arrive
        // through the events it processes.
        const auto goOn = [&] {
            report_.Yield();
            return !report_.StopRequested();
        };
        const auto progress = [&](std::int32_t, std::int32_t) { return goOn(); };
        // An empty FlushWait is passed when the report has no use for yields during the flush.
        const FlushWait whileFlushing =
            report_.YieldsWhileFlushing() ? FlushWait([&] { report_.Yield(); }) : FlushWait();
        // Descriptor 0 already counts as a stream; the default of -1 selects the file. A stream
        // replaces no file, so it takes just the progress check, without the flush wait and the
        // other two checks.
        const WriteResult written =
            streams_.outputDescriptor >= 0
                ? WriteDictionaryStream(streams_.outputDescriptor, built.dictionary.header,
                                        built.dictionary.body, progress)
                : WriteDictionaryFile(output, built.dictionary.header, built.dictionary.body,
                                      progress, goOn, whileFlushing, goOn);
        switch (written.status) {
            case WriteResult::Status::Written:
                return Finish(ConversionOutcome::Result::Written);
            case WriteResult::Status::Stopped:
                return Finish(ConversionOutcome::Result::Stopped);
            case WriteResult::Status::Failed:
                report_.WriteFailed(output.string(), written);
                return Finish(ConversionOutcome::Result::WriteFailed);
        }
        // Reached only if status holds none of the values above; such a result counts as a failed
        // write.
        return Finish(ConversionOutcome::Result::WriteFailed);
    }

    // The counts come from reading_ as it stands, so a stopped or refused run reports what it had
    // read by then. They still include left-out readings, which are given separately.
    ConversionOutcome Finish(ConversionOutcome::Result result) const {
        ConversionOutcome outcome;
        outcome.result = result;
        outcome.readingCount = reading_.readingCount();
        outcome.wordCount = reading_.wordCount();
        outcome.unreadableFiles = reading_.unreadableFiles();
        outcome.problems = reading_.problems();
        outcome.mergedLines = reading_.mergedLines();
        outcome.leftOutReadings = leftOutReadings_;
        outcome.leftOutWords = leftOutWords_;
        // For any other result no new dictionary was completed, so the refusal is left unset even
        // if it was already worked out.
        if (result == ConversionOutcome::Result::Written) outcome.editorRefusal = editorRefusal_;
        return outcome;
    }

    // The readings left out, with their words, to the report.
    void TellLeftOut(const ReadingTable& table, std::span<const std::uint32_t> leftOut) {
        std::vector<ReadingGroup> groups;
        groups.reserve(leftOut.size());
        for (const std::uint32_t i : leftOut) {
            ReadingGroup& group = groups.emplace_back();
            group.reading = table.Reading(i);
            const std::span<const std::uint8_t> words = table.StoredWords(i);
            // Each word ends at its zero byte.
            for (std::size_t start = 0, k = 0; k < words.size(); ++k) {
                // For the bytes 41 42 00 43 00 the zero at k = 2 gives the word of bytes 0 to 1
                // and moves start to 3; the zero at k = 4 then gives the one byte at 3. Bytes
                // after the last zero would give no word.
                if (words[k] != 0) continue;
                group.words.push_back(FromLegacyBytes(words.subspan(start, k - start)));
                start = k + 1;
            }
            leftOutWords_ += static_cast<std::int32_t>(group.words.size());
        }
        leftOutReadings_ = static_cast<std::int32_t>(groups.size());
        report_.LeftOut(groups);
    }

    ConversionReport& report_;
    // Held by reference, so the caller's ConversionStreams must live until Run returns.
    const ConversionStreams& streams_;
    TableReading reading_;
    // Null when the files are read by reading_ directly; not owned.
    DictionarySource* source_;
    std::int32_t leftOutReadings_ = 0;
    std::int32_t leftOutWords_ = 0;
    std::optional<EditorRefusal> editorRefusal_;
};

}  // namespace

ConversionOutcome ConvertDictionaries(const std::vector<std::string>& fileNames,
                                      ConversionReport& report,
                                      const std::filesystem::path& output) {
    // The temporary ConversionStreams lives until the end of this full expression, and so through
    // the whole of Run. Splitting the statement in two would leave streams_ dangling.
    return Conversion(report, nullptr, ConversionStreams{}).Run(fileNames, output);
}

ConversionOutcome ConvertDictionaries(const std::vector<std::string>& fileNames,
                                      ConversionReport& report, const std::filesystem::path& output,
                                      DictionarySource& source) {
    return Conversion(report, &source, ConversionStreams{}).Run(fileNames, output);
}

ConversionOutcome ConvertDictionaries(const std::vector<std::string>& fileNames,
                                      ConversionReport& report, const std::filesystem::path& output,
                                      const ConversionStreams& streams) {
    return Conversion(report, nullptr, streams).Run(fileNames, output);
}

ConversionOutcome ConvertDictionaries(const std::vector<std::string>& fileNames,
                                      ConversionReport& report, const std::filesystem::path& output,
                                      DictionarySource& source, const ConversionStreams& streams) {
    return Conversion(report, &source, streams).Run(fileNames, output);
}

}  // namespace tama
