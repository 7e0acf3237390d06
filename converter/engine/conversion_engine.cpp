#include "converter/engine/conversion_engine.h"

#include <algorithm>

#include "converter/engine/dictionary_line.h"
#include "converter/engine/text_dictionary.h"
#include "core/dictionary_rules.h"
#include "core/message_text.h"
#include "core/unicode_text.h"

namespace tama {

std::string DescribeLineProblem(const LineProblem& problem) {
    const std::string reading = "\"" + ToUtf8(MessageText(problem.reading)) + "\"";
    switch (problem.kind) {
        case LineProblem::Kind::NoSlot:
            return "the reading " + reading +
                   " does not begin with a hiragana, \"ヴ\" or a full-width symbol; the line is "
                   "left out";
        case LineProblem::Kind::TooManyWords:
            return "the reading " + reading + " already has " +
                   std::to_string(kMaxWordsPerReading) + " words; the word \"" +
                   ToUtf8(MessageText(problem.word)) + "\" is left out";
        case LineProblem::Kind::Replaced: {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(problem.character));
            const std::string shown = ShownAsEscape(problem.character)
                                          ? ""
                                          : " (" + CodePointToUtf8(problem.character) + ")";
            return std::string("the character ") + code + shown +
                   " has no code page 932 form and is written as \"?\"";
        }
    }
    return "the line cannot be taken";
}

namespace {

// One reading of the table: its words in the order first read, at most 101.
struct ReadingRecord {
    std::u16string reading;
    std::vector<std::u16string> words;
};

// Adds word to words unless it is there already or words is full.
enum class WordAdded { Added, AlreadyThere, Full };
WordAdded AddDistinctWord(std::vector<std::u16string>& words, std::u16string_view word) {
    if (std::find(words.begin(), words.end(), word) != words.end()) return WordAdded::AlreadyThere;
    if (words.size() >= kMaxWordsPerReading) return WordAdded::Full;
    words.emplace_back(word);
    return WordAdded::Added;
}

// The readings in the order first read, with a hash index. The table order only matters to
// the dictionary, so it is settled once, before the build, instead of on every insertion.
class ReadingTable {
  public:
    // Makes room for up to lines more readings without moving the records again.
    void ExpectMore(std::size_t lines) { records_.reserve(records_.size() + lines); }

    // Returns the record of reading, and whether it was made now.
    std::pair<ReadingRecord*, bool> FindOrAdd(std::u16string_view reading) {
        // At most half full; kept as small as that allows, since each lookup is a cache miss.
        if (2 * (records_.size() + 1) > slots_.size())
            Rehash(std::max<std::size_t>(1024, 2 * slots_.size()));
        const std::uint64_t hash = Hash(reading);
        const std::size_t mask = slots_.size() - 1;
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t i = hash & mask; slots_[i].record != 0; i = (i + 1) & mask) {
            ReadingRecord& record = records_[slots_[i].record - 1];
            if (slots_[i].tag == tag && record.reading == reading) return {&record, false};
        }
        records_.push_back({std::u16string(reading), {}});
        Place(hash, static_cast<std::uint32_t>(records_.size() - 1));
        return {&records_.back(), true};
    }

    bool empty() const { return records_.empty(); }

    // Empties the table into reading groups in table order.
    std::vector<ReadingGroup> TakeGroupsInTableOrder() {
        const std::vector<std::uint32_t> order = SortInTableOrder(
            static_cast<std::uint32_t>(records_.size()),
            [this](std::uint32_t i) -> std::u16string_view { return records_[i].reading; });
        std::vector<ReadingGroup> groups;
        groups.reserve(order.size());
        for (const std::uint32_t i : order)
            groups.push_back({std::move(records_[i].reading), std::move(records_[i].words)});
        records_.clear();
        slots_.clear();
        return groups;
    }

  private:
    struct Slot {
        std::uint32_t tag = 0;     // the hash's high half
        std::uint32_t record = 0;  // index + 1; 0 for an empty slot
    };

    static std::uint64_t Hash(std::u16string_view text) {
        std::uint64_t h = 14695981039346656037ull;  // FNV-1a over the code units
        for (const char16_t c : text) h = (h ^ c) * 1099511628211ull;
        return h ^ (h >> 31);
    }

    void Rehash(std::size_t capacity) {
        slots_.assign(capacity, Slot{});
        for (std::uint32_t i = 0; i < records_.size(); ++i) Place(Hash(records_[i].reading), i);
    }

    void Place(std::uint64_t hash, std::uint32_t index) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        while (slots_[i].record != 0) i = (i + 1) & mask;
        slots_[i] = {static_cast<std::uint32_t>(hash >> 32), index + 1};
    }

    std::vector<ReadingRecord> records_;
    std::vector<Slot> slots_;  // open addressing, linear probing, a power of two in size
};

class Conversion {
  public:
    explicit Conversion(ConversionReport& report) : report_(report) {}

    ConversionOutcome Run(const std::vector<std::string>& fileNames,
                          const std::filesystem::path& output) {
        for (const std::string& fileName : fileNames) {
            if (!ReadFile(fileName) || report_.StopRequested())
                return Finish(ConversionOutcome::Result::Stopped);
        }
        if (table_.empty()) return Finish(ConversionOutcome::Result::NothingToWrite);
        return BuildAndWrite(output);
    }

  private:
    // Returns false when the user stopped the run.
    bool ReadFile(const std::string& fileName) {
        report_.FileStarted(fileName);
        const TextDictionary file = LoadTextDictionary(fileName);
        if (!file.loaded) {
            ++outcome_.unreadableFiles;
            report_.FileUnreadable(fileName, file.error);
            return true;
        }
        table_.ExpectMore(
            static_cast<std::size_t>(std::count(file.bytes.begin(), file.bytes.end(), '\n')) + 1);
        std::int32_t lineNumber = 0;
        return ForEachTextLine(std::span<const std::uint8_t>(file.bytes),
                               [&](std::u16string_view line) {
                                   TakeLine(fileName, ++lineNumber, line);
                                   report_.Yield();
                                   return !report_.StopRequested();
                               });
    }

    void TakeLine(const std::string& fileName, std::int32_t lineNumber, std::u16string_view line) {
        const DictionaryLine fields = SplitDictionaryLine(line);
        if (fields.count == 0) return;
        report_.LineTaken(fields.first, fields.second);

        auto problem = [&](LineProblem::Kind kind, char32_t character = 0) {
            ++outcome_.problems;
            report_.ProblemFound({kind, fileName, lineNumber, std::u16string(fields.first),
                                  std::u16string(fields.second), character});
        };

        if (fields.first.empty()) {
            // Words without a reading are counted but never reach the dictionary.
            if (AddDistinctWord(emptyReadingWords_, fields.second) == WordAdded::Added)
                ++wordCount_;
        } else if (!HasSlot(InitialSlot(fields.first))) {
            problem(LineProblem::Kind::NoSlot);
        } else {
            auto [record, isNew] = table_.FindOrAdd(fields.first);
            if (isNew) {
                ++readingCount_;
                report_.ReadingCount(readingCount_);
            }
            const WordAdded added = AddDistinctWord(record->words, fields.second);
            if (added == WordAdded::Added) ++wordCount_;
            if (added == WordAdded::Full) {
                problem(LineProblem::Kind::TooManyWords);
            } else if (auto c = FirstUnrepresentable(fields.first)) {
                problem(LineProblem::Kind::Replaced, *c);
            } else if (auto w = FirstUnrepresentable(fields.second)) {
                problem(LineProblem::Kind::Replaced, *w);
            }
        }
        report_.WordCount(wordCount_);
    }

    ConversionOutcome BuildAndWrite(const std::filesystem::path& output) {
        const std::vector<ReadingGroup> groups = table_.TakeGroupsInTableOrder();
        const std::int32_t readings = readingCount_;
        BuildResult built = BuildDictionary(groups, [&](std::int32_t number, std::int32_t) {
            report_.RecordBuilt(number, readings);
            report_.Yield();
            return !report_.StopRequested();
        });
        if (built.status == BuildResult::Status::Stopped)
            return Finish(ConversionOutcome::Result::Stopped);
        if (built.status == BuildResult::Status::Refused) {
            report_.TableRefused(built.error);
            return Finish(ConversionOutcome::Result::Refused);
        }

        report_.WritingStarted();
        // After each written piece, and once more before the old file is replaced: a stop
        // asked while the file was flushed still keeps the old file.
        const auto goOn = [&] {
            report_.Yield();
            return !report_.StopRequested();
        };
        const WriteResult written = WriteDictionaryFile(
            output, built.dictionary.header, built.dictionary.body,
            [&](std::int32_t, std::int32_t) { return goOn(); }, goOn);
        switch (written.status) {
            case WriteResult::Status::Written:
                return Finish(ConversionOutcome::Result::Written);
            case WriteResult::Status::Stopped:
                return Finish(ConversionOutcome::Result::Stopped);
            case WriteResult::Status::Failed:
                report_.WriteFailed(output.string(), written);
                return Finish(ConversionOutcome::Result::WriteFailed);
        }
        return Finish(ConversionOutcome::Result::WriteFailed);
    }

    ConversionOutcome Finish(ConversionOutcome::Result result) {
        outcome_.result = result;
        outcome_.readingCount = readingCount_;
        outcome_.wordCount = wordCount_;
        return outcome_;
    }

    ConversionReport& report_;
    ReadingTable table_;
    std::vector<std::u16string> emptyReadingWords_;
    std::int32_t readingCount_ = 0;
    std::int32_t wordCount_ = 0;
    ConversionOutcome outcome_;
};

}  // namespace

ConversionOutcome ConvertDictionaries(const std::vector<std::string>& fileNames,
                                      ConversionReport& report,
                                      const std::filesystem::path& output) {
    return Conversion(report).Run(fileNames, output);
}

}  // namespace tama
