#include "editor/model/text_import.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/dictionary_builder.h"
#include "core/dictionary_writer.h"
#include "core/legacy_text.h"
#include "core/message_text.h"
#include "core/text_dictionary_line.h"
#include "core/text_dictionary_reader.h"

namespace tama::editor {

namespace {

using PairView = std::pair<std::u16string_view, std::u16string_view>;

struct PairHash {
    std::size_t operator()(const PairView& pair) const {
        const std::size_t r = std::hash<std::u16string_view>{}(pair.first);
        const std::size_t w = std::hash<std::u16string_view>{}(pair.second);
        return r ^ (w + 0x9E3779B97F4A7C15ull + (r << 6) + (r >> 2));
    }
};

// What a problem keeps of a text: enough for a message to show it, and to show that it is cut.
std::u16string HeldText(std::u16string_view text) {
    std::size_t units = 0;
    for (std::size_t shown = 0; units < text.size() && shown <= kMessageTextCharacters; ++shown) {
        const bool pair = units + 1 < text.size() && text[units] >= 0xD800 &&
                          text[units] < 0xDC00 && text[units + 1] >= 0xDC00 &&
                          text[units + 1] < 0xE000;
        units += pair ? 2 : 1;
    }
    return std::u16string(text.substr(0, units));
}

// The pairs taken so far, found by their hash: an open-addressing table of their hashes and
// places, eight bytes a slot, so that finding a repeat among some hundred thousand pairs costs
// about one cache miss for the slot and one for the pair, not a chain of nodes.
class DistinctPairs {
  public:
    explicit DistinctPairs(const std::deque<DicEntry>& pairs) : pairs_(pairs), slots_(4096) {}

    bool Contains(std::u16string_view reading, std::u16string_view word, std::uint32_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; slots_[i].placePlusOne != 0; i = (i + 1) & mask) {
            if (slots_[i].hash != hash) continue;
            const DicEntry& pair = pairs_[slots_[i].placePlusOne - 1];
            if (pair.reading == reading && pair.word == word) return true;
        }
        return false;
    }

    // Adds the pair at place, which Contains did not find.
    void Add(std::uint32_t hash, std::uint32_t place) {
        if (2 * (count_ + 1) > slots_.size()) Grow();
        Put({hash, place + 1});
        ++count_;
    }

  private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t placePlusOne = 0;  // 0: empty
    };

    void Put(const Slot& slot) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = slot.hash & mask;
        while (slots_[i].placePlusOne != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }

    void Grow() {
        std::vector<Slot> old(2 * slots_.size());
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.placePlusOne != 0) Put(slot);
        }
    }

    const std::deque<DicEntry>& pairs_;
    std::vector<Slot> slots_;  // a power of two, at most half full
    std::size_t count_ = 0;
};

// Takes the lines the converter's reader gives, already split and stored as the dictionary
// stores them, into an ImportReading.
class ImportLines final : public TextDictionaryReader::Lines {
  public:
    ImportLines(ImportReading& reading, ImportReadReport& report)
        : reading_(reading), report_(report) {}

    void StartFile(const std::string& fileName, std::int32_t file) {
        fileName_ = &fileName;
        file_ = file;
        lineNumber_ = 0;
        fileBytes_ = 0;
    }

    bool Take(std::span<const DictionaryLine> lines,
              std::span<const StoredFields> stored) override {
        for (std::size_t j = 0; j < lines.size(); ++j) {
            if (lineNumber_ < std::numeric_limits<std::int32_t>::max()) ++lineNumber_;
            if (!TakeLine(lines[j], stored[j])) return false;
        }
        return GoOn();
    }

    bool GoOn() override {
        stopped_ = stopped_ || report_.StopRequested();
        return !stopped_;
    }

    void Opened(std::uint64_t bytes) override {
        fileBytes_ = bytes;
        report_.Progress(*fileName_, 0, bytes);
    }

    void PieceRead(std::uint64_t bytesRead) override {
        report_.Progress(*fileName_, bytesRead, fileBytes_);
    }

    // Takes a line another format's reader gave, stored as the converter's reader would
    // store it. Returns false when the pairs have passed what a dictionary can hold.
    bool TakeNumbered(const NumberedLine& line) {
        lineNumber_ = line.number;
        StoredFields stored;
        stored.first = Stored(line.fields.first, firstBytes_, stored.firstWhole);
        stored.second = Stored(line.fields.second, secondBytes_, stored.secondWhole);
        return TakeLine(line.fields, stored);
    }

    bool stopped() const { return stopped_; }
    bool limitPassed() const { return limitPassed_; }

    std::vector<DicEntry> TakePairs() {
        std::vector<DicEntry> pairs;
        pairs.reserve(pairs_.size());
        for (DicEntry& pair : pairs_) pairs.push_back(std::move(pair));
        return pairs;
    }

  private:
    static std::span<const std::uint8_t> Stored(std::u16string_view text,
                                                std::vector<std::uint8_t>& bytes, bool& whole) {
        if (bytes.size() < 2 * text.size()) bytes.resize(2 * text.size());
        whole = true;
        const std::size_t length = WriteLegacyBytes(text, bytes.data(), whole);
        return std::span<const std::uint8_t>(bytes.data(), length);
    }

    // Returns false when the pairs have passed what a dictionary can hold.
    bool TakeLine(const DictionaryLine& fields, const StoredFields& stored) {
        using Kind = ImportProblem::Kind;
        if (fields.count == 0) return true;
        if (fields.textAfterCarriageReturn) Problem(Kind::TextAfterCarriageReturn, fields);
        if (fields.first.empty()) {
            Problem(Kind::NoReading, fields);
        } else if (!InSlotDomain(fields.first)) {
            Problem(Kind::NoSlot, fields);
        } else if (fields.second.empty()) {
            Problem(Kind::NoWord, fields);
        } else if (!stored.firstWhole) {
            Problem(Kind::Unencodable, fields, *FirstUnrepresentable(fields.first));
        } else if (!stored.secondWhole) {
            Problem(Kind::Unencodable, fields, *FirstUnrepresentable(fields.second));
        } else if (const std::size_t record = RecordLength(stored); record > kMaxRecordLength) {
            // Refused even where it could be the last record, which may be longer: any entry
            // added after it would make the dictionary one that cannot be saved.
            Problem(Kind::RecordTooLong, fields, 0, record);
        } else {
            return TakePair(fields, stored);
        }
        return true;
    }

    // The length of a record of the reading with the one word.
    static std::size_t RecordLength(const StoredFields& stored) {
        return 2 + stored.first.size() + 1 + 1 + stored.second.size() + 1;
    }

    bool TakePair(const DictionaryLine& fields, const StoredFields& stored) {
        const auto hash = static_cast<std::uint32_t>(PairHash{}({fields.first, fields.second}));
        if (distinct_.Contains(fields.first, fields.second, hash)) {
            ++reading_.repeats;
            return true;
        }
        pairs_.push_back({std::u16string(fields.first), std::u16string(fields.second)});
        reading_.places.push_back({file_, lineNumber_});
        const DicEntry& pair = pairs_.back();
        distinct_.Add(hash, static_cast<std::uint32_t>(pairs_.size() - 1));
        // Whatever else the dictionary holds, each distinct reading takes a record of its own
        // and each distinct pair its word in it: a lower bound of the body the import makes.
        recordBytes_ += stored.second.size() + 1;
        if (readings_.insert(pair.reading).second) recordBytes_ += 2 + stored.first.size() + 2;
        if (pairs_.size() > static_cast<std::size_t>(kMaxEntries)) {
            PassLimit(ImportLimitPassed::Kind::Entries, pairs_.size());
        } else if (recordBytes_ > kMaxRecordBytes) {
            PassLimit(ImportLimitPassed::Kind::RecordBytes, recordBytes_);
        }
        return !limitPassed_;
    }

    void PassLimit(ImportLimitPassed::Kind kind, std::size_t value) {
        limitPassed_ = true;
        reading_.limit = {kind, *fileName_, lineNumber_, value};
    }

    void Problem(ImportProblem::Kind kind, const DictionaryLine& fields, char32_t character = 0,
                 std::size_t value = 0) {
        std::int32_t& count = reading_.problemCounts[static_cast<std::size_t>(kind)];
        if (count < std::numeric_limits<std::int32_t>::max()) ++count;
        if (static_cast<std::size_t>(count) > kImportProblemsKept) return;
        reading_.problems.push_back({kind, *fileName_, lineNumber_, HeldText(fields.first),
                                     HeldText(fields.second), character, value});
    }

    ImportReading& reading_;
    ImportReadReport& report_;
    const std::string* fileName_ = nullptr;
    std::int32_t file_ = 0;
    std::int32_t lineNumber_ = 0;
    std::uint64_t fileBytes_ = 0;
    // The pairs taken, and views of them for finding repeats: a deque never moves its elements.
    std::deque<DicEntry> pairs_;
    DistinctPairs distinct_{pairs_};
    std::unordered_set<std::u16string_view> readings_;
    std::size_t recordBytes_ = 0;
    std::vector<std::uint8_t> firstBytes_;
    std::vector<std::uint8_t> secondBytes_;
    bool stopped_ = false;
    bool limitPassed_ = false;
};

class NoReport final : public ImportReadReport {
  public:
    void Progress(const std::string&, std::uint64_t, std::uint64_t) override {}
    bool StopRequested() override { return false; }
};

// The length of a reading's record as Save would build it, as far as it has come: 4 + the
// reading's bytes once it has a word, and each word's bytes and terminator.
struct RecordSize {
    std::int32_t words = 0;
    std::size_t bytes = 0;
};

std::size_t LegacyLength(std::u16string_view text, std::vector<std::uint8_t>& scratch) {
    if (scratch.size() < 2 * text.size()) scratch.resize(2 * text.size());
    bool stored = true;
    return WriteLegacyBytes(text, scratch.data(), stored);
}

// The pairs AddEntry would find present before the import: for each reading, the words of the
// run of that reading that starts at its insertion place, as far as the run stays inside the
// reading's slot. The insertion place is the slot's first entry whose reading is not less than
// the reading; for readings taken in ascending order it only moves forward, so one walk over
// each slot serves all its readings.
void AddPresentPairs(const EditorDictionary& dictionary, std::vector<std::u16string_view>& readings,
                     std::unordered_set<PairView, PairHash>& present,
                     std::unordered_map<std::u16string_view, RecordSize>& records,
                     std::vector<std::uint8_t>& scratch) {
    std::sort(readings.begin(), readings.end(), [](std::u16string_view a, std::u16string_view b) {
        const std::int16_t sa = SlotOfReading(a);
        const std::int16_t sb = SlotOfReading(b);
        return sa != sb ? sa < sb : CompareCodeUnits(a, b) < 0;
    });
    std::int16_t slot = -1;
    std::int32_t at = 0;
    std::int32_t end = 0;
    for (const std::u16string_view reading : readings) {
        const std::int16_t s = SlotOfReading(reading);
        if (s != slot) {
            slot = s;
            const SlotInfo& info = dictionary.Slots()[static_cast<std::size_t>(s)];
            at = info.first;
            end = info.count == 0 ? info.first : info.first + info.count;
        }
        while (at < end && CompareCodeUnits(dictionary.Entry(at).reading, reading) < 0) ++at;
        RecordSize& record = records[reading];
        for (std::int32_t i = at; i < end && dictionary.Entry(i).reading == reading; ++i) {
            const std::u16string_view word = dictionary.Entry(i).word;
            present.insert({reading, word});
            if (record.words == 0) record.bytes = 4 + LegacyLength(reading, scratch);
            ++record.words;
            record.bytes += LegacyLength(word, scratch) + 1;
        }
    }
}

// The bytes of all records Save would build: one for each run of equal readings.
std::size_t RecordBytes(const EditorDictionary& dictionary, std::vector<std::uint8_t>& scratch) {
    std::size_t bytes = 0;
    for (std::int32_t i = 0; i < dictionary.EntryCount(); ++i) {
        const EntryView entry = dictionary.Entry(i);
        if (i == 0 || entry.reading != dictionary.Entry(i - 1).reading)
            bytes += 4 + LegacyLength(entry.reading, scratch);
        bytes += LegacyLength(entry.word, scratch) + 1;
    }
    return bytes;
}

}  // namespace

ImportReading ReadTextDictionaries(const std::vector<std::string>& fileNames,
                                   ImportReadReport& report) {
    ImportReading reading;
    ImportLines lines(reading, report);
    TextDictionaryReader reader;
    for (std::size_t file = 0; file < fileNames.size(); ++file) {
        const std::string& fileName = fileNames[file];
        lines.StartFile(fileName, static_cast<std::int32_t>(file));
        const TextDictionaryRead read = reader.Read(fileName, lines);
        if (read.status == TextDictionaryRead::Status::Unreadable)
            reading.unreadable.push_back({fileName, read.error});
        if (lines.limitPassed() || lines.stopped()) {
            reading.status = lines.limitPassed() ? ImportReading::Status::LimitPassed
                                                 : ImportReading::Status::Stopped;
            reading.places.clear();
            return reading;
        }
    }
    reading.pairs = lines.TakePairs();
    return reading;
}

ImportReading ReadFormattedDictionaryImport(const std::string& fileName, const FormatChoice& choice,
                                            ImportReadReport& report) {
    const auto ours = [&](bool detected) {
        ImportReading reading = ReadTextDictionaries({fileName}, report);
        reading.format.formatDetected = detected && !choice.format;
        reading.format.encodingDetected = detected && !choice.encoding;
        return reading;
    };
    if (choice.format == TextFormat::Tama && !choice.foldKana &&
        (!choice.encoding || *choice.encoding == CharacterEncoding::EucJp))
        return ours(false);
    FormattedFileRead read = ReadFormattedDictionaryFile(fileName, choice);
    if (read.status == FormattedFileRead::Status::Unreadable) {
        // Too large to read whole: only our own lines, read a piece at a time, could be of it.
        if (read.error.kind == FileReadError::Kind::TooLarge && !choice.format &&
            !choice.encoding && !choice.foldKana)
            return ours(true);
        ImportReading reading;
        reading.unreadable.push_back({fileName, read.error});
        return reading;
    }
    if (ReadsAsOurOwnLines(read, choice)) {
        read = FormattedFileRead();  // the memory is the reader's now
        return ours(true);
    }

    ImportReading reading;
    ImportFormatRead& format = reading.format;
    format.format = read.format;
    format.encoding = read.encoding;
    format.formatDetected = read.formatDetected;
    format.encodingDetected = read.encodingDetected;
    format.byteOrderMark = read.byteOrderMark;
    const FormatReading& formatted = *read.reading;
    format.okuriAriLeftOut = formatted.okuriAriLeftOut;
    format.partsOfSpeechDropped = formatted.partsOfSpeechDropped;
    format.commentsDropped = formatted.commentsDropped;
    format.foldedReadings = formatted.foldedReadings;
    for (const FormatProblem& problem : formatted.problems) {
        if (problem.kind == FormatProblem::Kind::Undecodable) continue;
        if (format.problemCount < std::numeric_limits<std::int32_t>::max()) ++format.problemCount;
        if (format.problems.size() < kImportProblemsKept)
            format.problems.push_back({problem.kind, problem.line, HeldText(problem.text)});
    }

    ImportLines lines(reading, report);
    lines.StartFile(fileName, 0);
    const std::size_t count = read.LineCount();
    for (std::size_t i = 0; i < count; ++i) {
        // Asked now and then: the box lets events in no more often than once a frame anyway.
        const bool stop = (i % 4096 == 0 && !lines.GoOn()) || !lines.TakeNumbered(read.Line(i));
        if (stop) break;
    }
    if (!lines.stopped() && !lines.limitPassed()) lines.GoOn();
    if (lines.limitPassed() || lines.stopped()) {
        reading.status = lines.limitPassed() ? ImportReading::Status::LimitPassed
                                             : ImportReading::Status::Stopped;
        reading.places.clear();
        return reading;
    }
    reading.pairs = lines.TakePairs();
    return reading;
}

ImportReading ReadTextDictionaries(const std::vector<std::string>& fileNames) {
    NoReport report;
    return ReadTextDictionaries(fileNames, report);
}

ImportCheck CheckImport(const EditorDictionary& dictionary, std::span<const DicEntry> pairs) {
    std::unordered_set<std::u16string_view> distinct;
    std::vector<std::u16string_view> readings;
    for (const DicEntry& pair : pairs) {
        if (!InSlotDomain(pair.reading) || pair.word.empty())
            throw std::invalid_argument("an imported pair needs a reading with a slot and a word");
        if (distinct.insert(pair.reading).second) readings.push_back(pair.reading);
    }
    std::unordered_set<PairView, PairHash> present;
    std::unordered_map<std::u16string_view, RecordSize> records;
    std::vector<std::uint8_t> scratch;
    AddPresentPairs(dictionary, readings, present, records, scratch);

    ImportCheck check;
    // The first pair that takes the dictionary past one of the format's limits.
    ImportCheck passed;
    std::size_t body = RecordBytes(dictionary, scratch);
    std::array<std::int32_t, kSlotCount> inserted{};
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const DicEntry& pair = pairs[i];
        if (!present.insert({pair.reading, pair.word}).second) {
            ++check.alreadyPresent;
            continue;
        }
        ++check.newEntries;
        ++inserted[static_cast<std::size_t>(SlotOfReading(pair.reading))];
        if (passed.outcome != ImportCheck::Outcome::Fits) continue;
        RecordSize& record = records[pair.reading];
        const std::size_t before = record.bytes;
        if (record.words == 0) record.bytes = 4 + LegacyLength(pair.reading, scratch);
        ++record.words;
        record.bytes += LegacyLength(pair.word, scratch) + 1;
        body += record.bytes - before;
        if (record.words > static_cast<std::int32_t>(kMaxWordsPerRecord)) {
            passed.outcome = ImportCheck::Outcome::TooManyWords;
            passed.value = static_cast<std::size_t>(record.words);
        } else if (record.bytes > kMaxRecordLength) {
            passed.outcome = ImportCheck::Outcome::RecordTooLong;
            passed.value = record.bytes;
        } else if (body > kMaxRecordBytes) {
            passed.outcome = ImportCheck::Outcome::BodyTooLarge;
            passed.value = body;
        }
        if (passed.outcome != ImportCheck::Outcome::Fits)
            passed.pair = static_cast<std::int32_t>(i);
    }

    if (dictionary.EntryCount() + check.newEntries > kMaxEntries) {
        check.outcome = ImportCheck::Outcome::ListFull;
        return check;
    }
    for (std::size_t s = 0; s < inserted.size(); ++s) {
        if (dictionary.Slots()[s].count + inserted[s] > kMaxSlotEntries) {
            check.outcome = ImportCheck::Outcome::SlotFull;
            check.fullSlot = static_cast<std::int16_t>(s);
            return check;
        }
    }
    check.outcome = passed.outcome;
    check.pair = passed.pair;
    check.value = passed.value;
    return check;
}

ImportResult ApplyImport(EditorDictionary& dictionary, std::span<const DicEntry> pairs,
                         const ImportProgress& progress) {
    ImportResult result;
    result.check = CheckImport(dictionary, pairs);
    if (!result.check.fits()) {
        result.status = ImportResult::Status::Refused;
        return result;
    }
    const bool wasSaved = dictionary.Saved();
    const auto takeOut = [&] {
        for (auto it = result.added.rbegin(); it != result.added.rend(); ++it)
            dictionary.DeleteEntry(it->position);
        dictionary.SetSaved(wasSaved);
        result.added.clear();
    };
    result.added.reserve(static_cast<std::size_t>(result.check.newEntries));
    const auto total = static_cast<std::int32_t>(pairs.size());
    try {
        for (std::int32_t i = 0; i < total; ++i) {
            const DicEntry& pair = pairs[static_cast<std::size_t>(i)];
            const AddResult added = dictionary.AddEntry(pair.reading, pair.word);
            if (added.refused())
                throw std::logic_error("an import that was checked to fit did not");
            if (added.inserted()) result.added.push_back({added.position, pair});
            if (progress && !progress(i + 1, total)) {
                takeOut();
                result.status = ImportResult::Status::Stopped;
                return result;
            }
        }
    } catch (...) {
        // Running out of memory (or a failing progress) part way leaves the list as it was too;
        // a failed AddEntry has changed nothing.
        takeOut();
        throw;
    }
    return result;
}

}  // namespace tama::editor
