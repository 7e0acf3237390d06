#include "editor/model/text_import.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "core/dictionary_builder.h"
#include "core/dictionary_writer.h"
#include "core/formats/text_dictionary_line.h"
#include "core/formats/text_dictionary_reader.h"
#include "core/input_content.h"
#include "core/legacy_text.h"
#include "core/message_text.h"

namespace tama::editor {

namespace {

// A text's hash, eight bytes at a time: cheaper than the standard library's for the few code
// units of a reading or a word, and as well spread in the low bits the tables use.
std::uint64_t HashOfText(std::u16string_view text) {
    const auto mix = [](std::uint64_t x) {
        x *= 0xBF58476D1CE4E5B9ull;
        return x ^ (x >> 31);
    };
    const auto load = [](const char16_t* at, auto value) {
        std::memcpy(&value, at, sizeof value);
        return static_cast<std::uint64_t>(value);
    };
    const char16_t* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * 0xC2B2AE3D27D4EB4Full);
    if (n >= 4) {
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4)
            h = mix(h ^ load(p + i, std::uint64_t{})) + 0x94D049BB133111EBull;
        // The last units, in the last eight bytes (some of them hashed already): no loop over
        // the few left.
        if (i < n) h = mix(h ^ load(p + n - 4, std::uint64_t{}));
    } else if (n == 3) {
        h = mix(h ^ load(p, std::uint32_t{}) ^ (load(p + 1, std::uint32_t{}) << 32));
    } else if (n == 2) {
        h = mix(h ^ load(p, std::uint32_t{}));
    } else if (n == 1) {
        h = mix(h ^ p[0]);
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 33);
}

// A pair's hash from its reading's and its word's, so that it is known before the reading is
// found.
std::uint32_t PairHashOf(std::uint64_t reading, std::uint64_t word) {
    const std::uint64_t h = (reading * 0x9E3779B97F4A7C15ull) ^ word;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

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

// The readings or the pairs taken so far, found by their hash: an open-addressing table of
// their hashes and indexes (and what else a slot keeps to tell them apart), so that finding one
// among some hundred thousand costs about one cache miss, which a batch of lines asks for ahead
// (Prefetch) rather than waits for.
template <typename Slot>
class IndexTable {
  public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    IndexTable() : slots_(4096) {}

    // Room for that many indexes in all, made at once rather than grown step by step.
    void Expect(std::size_t count) {
        std::size_t size = slots_.size();
        while (size < 2 * count) size *= 2;
        if (size != slots_.size()) Resize(size);
    }

    void Prefetch(std::uint32_t hash) const {
        __builtin_prefetch(slots_.data() + (hash & (slots_.size() - 1)));
    }

    // The first slot of hash that same says holds the one looked for, or nullptr.
    template <typename Same>
    const Slot* Find(std::uint32_t hash, Same same) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; slots_[i].indexPlusOne != 0; i = (i + 1) & mask) {
            if (slots_[i].hash == hash && same(slots_[i])) return &slots_[i];
        }
        return nullptr;
    }

    // Adds a slot that Find did not find.
    void Add(const Slot& slot) {
        if (2 * (count_ + 1) > slots_.size()) Resize(2 * slots_.size());
        Put(slot);
        ++count_;
    }

  private:
    void Put(const Slot& slot) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = slot.hash & mask;
        while (slots_[i].indexPlusOne != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }

    void Resize(std::size_t size) {
        std::vector<Slot> old(size);
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.indexPlusOne != 0) Put(slot);
        }
    }

    std::vector<Slot> slots_;  // a power of two, at most half full
    std::size_t count_ = 0;
};

constexpr std::uint32_t kNoReading = 0xFFFFFFFF;

// A pair in the table of pairs, told apart from others of its hash by its record.
struct PairSlot {
    std::uint32_t hash = 0;
    std::uint32_t indexPlusOne = 0;  // 0: empty
};

// A reading in the table of readings, with where its text stands, so that telling it apart
// reads the text alone.
struct ReadingSlot {
    std::uint32_t hash = 0;
    std::uint32_t indexPlusOne = 0;  // 0: empty
    ImportPairs::TextPlace text;
};

// A line's hashes, worked out for a batch of lines before any is taken.
struct LineHashes {
    std::uint32_t reading = 0;
    std::uint32_t pair = 0;
};

// Takes the lines the converter's reader gives, already split and stored as the dictionary
// stores them, into an ImportReading.
class ImportLines final : public TextDictionaryReader::Lines {
  public:
    ImportLines(ImportReading& reading, ImportReadReport& report)
        : reading_(reading),
          report_(report),
          mostEntries_(report.ReadsPastLimits() ? kMaxFittedEntries : kMaxEntries),
          mostRecordBytes_(report.ReadsPastLimits() ? kMaxFittedRecordBytes : kMaxRecordBytes) {}

    void StartFile(const std::string& fileName, std::int32_t file) {
        fileName_ = &fileName;
        file_ = file;
        lineNumber_ = 0;
        fileBytes_ = 0;
    }

    bool Take(std::span<const DictionaryLine> lines,
              std::span<const StoredFields> stored) override {
        // Each line's table slots are asked for some lines ahead of it, and the text of the
        // reading its slot leads to some lines after that, so that the cache misses overlap
        // instead of coming one after another.
        hashes_.resize(lines.size());
        const auto hashed = [&lines](std::size_t j) {
            return !lines[j].first.empty() && !lines[j].second.empty();
        };
        for (std::size_t j = 0; j < lines.size(); ++j) {
            if (hashed(j)) hashes_[j] = HashesOf(lines[j]);
        }
        constexpr std::size_t kAhead = 8;
        for (std::size_t j = 0; j < lines.size(); ++j) {
            if (const std::size_t far = j + 2 * kAhead; far < lines.size() && hashed(far)) {
                readings_.Prefetch(hashes_[far].reading);
                distinct_.Prefetch(hashes_[far].pair);
            }
            if (const std::size_t near = j + kAhead; near < lines.size() && hashed(near)) {
                const ReadingSlot* slot =
                    readings_.Find(hashes_[near].reading, [](const ReadingSlot&) { return true; });
                if (slot != nullptr) __builtin_prefetch(pairs_.TextAt(slot->text).data());
            }
            if (lineNumber_ < std::numeric_limits<std::int32_t>::max()) ++lineNumber_;
            if (!TakeLine(lines[j], stored[j], hashes_[j])) return false;
        }
        return GoOn();
    }

    bool GoOn() override {
        stopped_ = stopped_ || report_.StopRequested();
        return !stopped_;
    }

    void Opened(std::uint64_t bytes) override {
        fileBytes_ = bytes;
        // Room for as many pairs as lines of two kana could give, up to one more than the read
        // takes, and for texts of as many code units as the file has bytes, up to what the
        // records may take, so that the pairs are as a rule never moved: pages never written
        // cost nothing.
        constexpr std::uint64_t kShortestLineBytes = 6;  // "あ 亜" and LF
        constexpr std::uint64_t kUsualLineBytes = 16;
        const std::uint64_t most = static_cast<std::uint64_t>(mostEntries_) + 1;
        const std::uint64_t mostUnits = mostRecordBytes_ + kMaxRecordLength;
        const std::uint64_t morePairs = most > pairs_.size() ? most - pairs_.size() : 0;
        pairs_.reserve(
            static_cast<std::size_t>(std::min(morePairs, bytes / kShortestLineBytes + 1)),
            static_cast<std::size_t>(std::min(mostUnits, bytes + 1)));
        // The tables are sized for lines of a dozen bytes, up to one dictionary's pairs: they
        // grow past that only when a read to fit goes on.
        const std::uint64_t mostExpected = static_cast<std::uint64_t>(kMaxEntries) + 1;
        distinct_.Expect(static_cast<std::size_t>(
            std::min(mostExpected, pairs_.size() + bytes / kUsualLineBytes + 1)));
        readings_.Expect(static_cast<std::size_t>(
            std::min(mostExpected, pairs_.ReadingCount() + bytes / (4 * kUsualLineBytes) + 1)));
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
        const bool hashed = !line.fields.first.empty() && !line.fields.second.empty();
        return TakeLine(line.fields, stored, hashed ? HashesOf(line.fields) : LineHashes{});
    }

    bool stopped() const { return stopped_; }
    bool limitPassed() const { return limitPassed_; }

    ImportPairs TakePairs() { return std::move(pairs_); }

  private:
    static LineHashes HashesOf(const DictionaryLine& fields) {
        const std::uint64_t reading = HashOfText(fields.first);
        return {static_cast<std::uint32_t>(reading),
                PairHashOf(reading, HashOfText(fields.second))};
    }

    static std::span<const std::uint8_t> Stored(std::u16string_view text,
                                                std::vector<std::uint8_t>& bytes, bool& whole) {
        if (bytes.size() < 2 * text.size()) bytes.resize(2 * text.size());
        whole = true;
        const std::size_t length = WriteLegacyBytes(text, bytes.data(), whole);
        return std::span<const std::uint8_t>(bytes.data(), length);
    }

    // Returns false when the pairs have passed what a dictionary can hold.
    bool TakeLine(const DictionaryLine& fields, const StoredFields& stored,
                  const LineHashes& hashes) {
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
        } else if (const std::size_t record = RecordLength(stored) + BytesNotHeld(stored);
                   FitOfRecord(1, record, false) == RecordFit::TooLong) {
            // A line alone cannot tell whether its reading's record would end the dictionary,
            // the one place a longer record may stand; one line this long is left out as a
            // record that is not the last.
            Problem(Kind::RecordTooLong, fields, 0, record);
        } else {
            return TakePair(fields, stored, hashes);
        }
        return true;
    }

    // The length of a record of the reading with the one word.
    static std::size_t RecordLength(const StoredFields& stored) {
        return 2 + stored.first.size() + 1 + 1 + stored.second.size() + 1;
    }

    bool TakePair(const DictionaryLine& fields, const StoredFields& stored,
                  const LineHashes& hashes) {
        // A file's lines come as a rule a reading's words together: the last line's reading,
        // still in the cache, is known without finding it among the readings.
        std::uint32_t reading = lastReading_;
        if (reading == kNoReading || pairs_.TextAt(lastReadingText_) != fields.first) {
            const ReadingSlot* slot =
                readings_.Find(hashes.reading, [&](const ReadingSlot& candidate) {
                    return pairs_.TextAt(candidate.text) == fields.first;
                });
            reading = slot != nullptr ? slot->indexPlusOne - 1 : kNoReading;
            if (slot != nullptr) lastReadingText_ = slot->text;
        }
        if (reading != kNoReading && distinct_.Find(hashes.pair, [&](const PairSlot& candidate) {
                const std::uint32_t p = candidate.indexPlusOne - 1;
                return pairs_.ReadingOf(p) == reading && pairs_.Word(p) == fields.second;
            }) != nullptr) {
            ++reading_.repeats;
            lastReading_ = reading;
            return true;
        }
        // Whatever else the dictionary holds, each distinct reading takes a record of its own
        // and each distinct pair its word in it: a lower bound of the body the import makes.
        if (reading == kNoReading) {
            reading = pairs_.AddReading(fields.first, stored.first.size());
            lastReadingText_ = pairs_.ReadingPlace(reading);
            readings_.Add({hashes.reading, reading + 1, lastReadingText_});
            recordBytes_ += 2 + stored.first.size() + 2;
        }
        lastReading_ = reading;
        pairs_.AddPair(reading, fields.second, stored.second.size());
        reading_.places.push_back({file_, lineNumber_});
        distinct_.Add({hashes.pair, static_cast<std::uint32_t>(pairs_.size())});
        recordBytes_ += stored.second.size() + 1;
        if (pairs_.size() > static_cast<std::size_t>(mostEntries_)) {
            PassLimit(ImportLimitPassed::Kind::Entries, pairs_.size());
        } else if (recordBytes_ > mostRecordBytes_) {
            PassLimit(ImportLimitPassed::Kind::RecordBytes, recordBytes_);
        }
        return !limitPassed_;
    }

    void PassLimit(ImportLimitPassed::Kind kind, std::size_t value) {
        limitPassed_ = true;
        reading_.limit = {kind, *fileName_, lineNumber_, value,
                          kind == ImportLimitPassed::Kind::Entries
                              ? static_cast<std::size_t>(mostEntries_)
                              : mostRecordBytes_};
    }

    void Problem(ImportProblem::Kind kind, const DictionaryLine& fields, char32_t character = 0,
                 std::size_t value = 0) {
        // A line of another format gives a pair for each of its words: the line is told, and
        // counted, once for each kind.
        ImportPlace& last = lastProblem_[static_cast<std::size_t>(kind)];
        if (last == ImportPlace{file_, lineNumber_}) return;
        last = {file_, lineNumber_};
        std::int32_t& count = reading_.problemCounts[static_cast<std::size_t>(kind)];
        if (count < std::numeric_limits<std::int32_t>::max()) ++count;
        if (static_cast<std::size_t>(count) > kImportProblemsKept) return;
        reading_.problems.push_back({kind, *fileName_, lineNumber_, HeldText(fields.first),
                                     HeldText(fields.second), character, value});
    }

    ImportReading& reading_;
    ImportReadReport& report_;
    std::int32_t mostEntries_;
    std::size_t mostRecordBytes_;
    const std::string* fileName_ = nullptr;
    std::int32_t file_ = 0;
    std::int32_t lineNumber_ = 0;
    std::array<ImportPlace, kImportProblemKinds> lastProblem_ = [] {
        std::array<ImportPlace, kImportProblemKinds> none{};
        none.fill({-1, 0});
        return none;
    }();
    std::uint64_t fileBytes_ = 0;
    // The pairs taken, which the tables find by their indexes.
    ImportPairs pairs_;
    IndexTable<PairSlot> distinct_;
    IndexTable<ReadingSlot> readings_;
    std::uint32_t lastReading_ = kNoReading;
    ImportPairs::TextPlace lastReadingText_;
    std::vector<LineHashes> hashes_;  // the current batch's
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

// The reading of the record that ends the list once the placed entries are in, which alone may
// be longer than others: the last placed entry's when it goes at the end, else the last entry's
// there now.
std::u16string_view LastReadingAfter(const EditorDictionary& dictionary,
                                     const std::vector<PlacedEntry>& placed,
                                     std::int32_t entriesAfter) {
    if (!placed.empty() && placed.back().index == entriesAfter - 1) return placed.back().reading;
    if (dictionary.EntryCount() > 0) return dictionary.Entry(dictionary.EntryCount() - 1).reading;
    return {};
}

// The body bytes the list's records take now; goOn is asked after each entry, and nothing comes
// back when it asks to stop.
template <typename GoOn>
std::optional<std::size_t> ListBodyBytes(const EditorDictionary& dictionary, GoOn goOn) {
    std::size_t body = 0;
    for (std::int32_t i = 0; i < dictionary.EntryCount(); ++i) {
        const EntryView entry = dictionary.Entry(i);
        if (i == 0 || entry.reading != dictionary.Entry(i - 1).reading)
            body += 4 + LegacyLength(entry.reading);
        body += LegacyLength(entry.word) + 1;
        if (!goOn()) return std::nullopt;
    }
    return body;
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
    const OwnLinesFirst first = DecideOwnLinesFirst(fileName, choice);
    if (first.way == OwnLinesFirst::Way::OurOwnLines) return ours(false);
    if (first.way == OwnLinesFirst::Way::NotText) {
        ImportReading reading;
        reading.unreadable.push_back({fileName, first.error});
        return reading;
    }
    FormattedFileRead read =
        ReadFormattedDictionaryFile(fileName, first.readAs, OwnLinesPart::DetectOnly);
    if (read.status == FormattedFileRead::Status::Unreadable) {
        // Too large to read whole: only our own lines, read a piece at a time, could be of it.
        if (read.error.kind == FileReadError::Kind::TooLarge && !choice.format &&
            !choice.encoding && !choice.foldKana) {
            const std::optional<InputLook> look = LookAtFile(fileName);
            if (!look || look->content != InputContent::NotText) return ours(true);
            read.error = FileReadError{};
            read.error.kind = FileReadError::Kind::NotText;
            read.error.content = look->notText;
        }
        ImportReading reading;
        reading.unreadable.push_back({fileName, read.error});
        return reading;
    }
    if (ReadsAsOurOwnLines(read, choice)) {
        read = FormattedFileRead();  // the memory is the reader's now
        return ours(true);
    }

    ImportReading reading;
    ImportLines lines(reading, report);
    lines.StartFile(fileName, 0);
    // A part of the file at a time, so that a large file never stands whole in memory and a
    // stop is asked for from the first part on.
    do {
        report.Progress(fileName, read.BytesRead(), read.FileBytes());
        const std::size_t count = read.LineCount();
        for (std::size_t i = 0; i < count; ++i) {
            // Asked now and then: the box lets events in no more often than once a frame.
            const bool stop = (i % 4096 == 0 && !lines.GoOn()) || !lines.TakeNumbered(read.Line(i));
            if (stop) break;
        }
    } while (!lines.stopped() && !lines.limitPassed() && lines.GoOn() && read.NextPart());
    if (read.status == FormattedFileRead::Status::Unreadable) {
        ImportReading unreadable;
        unreadable.unreadable.push_back({fileName, read.error});
        return unreadable;
    }

    ImportFormatRead& format = reading.format;
    format.format = read.format;
    format.encoding = read.encoding;
    format.formatDetected = read.formatDetected;
    format.encodingDetected = read.encodingDetected;
    format.byteOrderMark = read.byteOrderMark;
    const FormatReading& formatted = *read.reading;
    format.okuriAriLeftOut = formatted.okuriAriLeftOut;
    format.affixesLeftOut = formatted.affixesLeftOut;
    format.numericTemplatesLeftOut = formatted.numericTemplatesLeftOut;
    format.partsOfSpeechDropped = formatted.partsOfSpeechDropped;
    format.commentsDropped = formatted.commentsDropped;
    format.foldedReadings = formatted.foldedReadings;
    for (const FormatProblem& problem : formatted.problems) {
        if (problem.kind == FormatProblem::Kind::Undecodable) continue;
        if (format.problemCount < std::numeric_limits<std::int32_t>::max()) ++format.problemCount;
        if (format.problems.size() < kImportProblemsKept)
            format.problems.push_back({problem.kind, problem.line, HeldText(problem.text)});
    }
    const std::int64_t more = std::min<std::int64_t>(
        read.problemsLeftOut, std::numeric_limits<std::int32_t>::max() - format.problemCount);
    format.problemCount += static_cast<std::int32_t>(more);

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

namespace {

// Asks progress whether to go on once enough work has been done since it last asked: a few
// thousand comparisons or entries, well under a millisecond.
class PlanSteps {
  public:
    PlanSteps(const ImportProgress& progress, std::size_t total)
        : progress_(progress), total_(static_cast<std::int32_t>(total)) {}

    // Counts units of work; false when progress asks to stop.
    bool Work(std::size_t units, std::int32_t done = 0) {
        if (!progress_) return true;
        work_ += units;
        if (work_ < kUnitsPerStep) return true;
        return Ask(done);
    }
    // Asks now.
    bool Ask(std::int32_t done) {
        work_ = 0;
        return !progress_ || progress_(done, total_);
    }

  private:
    static constexpr std::size_t kUnitsPerStep = 4096;
    const ImportProgress& progress_;
    std::int32_t total_;
    std::size_t work_ = 0;
};

// A distinct reading as the sort sees it: the first four code units of its text (zeros past its
// end, which order as the whole texts do wherever they differ), its slot, and its index among
// the pairs' readings. Most comparisons end in the key itself, without reading the text; each
// pass of the sort moves every key, so it is kept to 16 bytes.
struct ReadingKey {
    std::uint64_t head;
    std::uint32_t reading;
    std::int16_t slot;
};

std::uint64_t HeadOf(std::u16string_view reading) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 4; ++i)
        head = (head << 16) | (i < reading.size() ? reading[i] : 0u);
    return head;
}

// Sorts the keys by slot and reading: by the heads first, a byte at a time from the last (stable
// passes, a byte all keys share passed over), then by slot; keys whose heads tie are put in order
// by their whole readings, in runs that are as a rule short. Steps are asked between passes and
// runs.
bool SortInSteps(std::vector<ReadingKey>& keys, const ImportPairs& pairs, PlanSteps& steps) {
    const std::size_t n = keys.size();
    std::vector<ReadingKey> buffer(n);
    const auto pass = [&](auto bucketOf, std::size_t buckets) {
        std::vector<std::size_t> next(buckets + 1, 0);
        for (const ReadingKey& key : keys) ++next[bucketOf(key) + 1];
        if (std::find(next.begin(), next.end(), n) != next.end()) return;  // one bucket: in order
        for (std::size_t b = 1; b <= buckets; ++b) next[b] += next[b - 1];
        for (const ReadingKey& key : keys) buffer[next[bucketOf(key)]++] = key;
        keys.swap(buffer);
    };
    for (unsigned shift = 0; shift < 64; shift += 8) {
        pass(
            [shift](const ReadingKey& key) {
                return static_cast<std::size_t>((key.head >> shift) & 0xFF);
            },
            256);
        if (!steps.Work(n)) return false;
    }
    pass([](const ReadingKey& key) { return static_cast<std::size_t>(key.slot); }, kSlotCount);
    if (!steps.Work(n)) return false;

    const auto byReading = [&pairs](const ReadingKey& a, const ReadingKey& b) {
        return CompareCodeUnits(pairs.Reading(a.reading), pairs.Reading(b.reading)) < 0;
    };
    for (std::size_t first = 0; first < n;) {
        std::size_t end = first + 1;
        while (end < n && keys[end].slot == keys[first].slot && keys[end].head == keys[first].head)
            ++end;
        if (end - first > 1) {
            std::stable_sort(keys.begin() + static_cast<std::ptrdiff_t>(first),
                             keys.begin() + static_cast<std::ptrdiff_t>(end), byReading);
        }
        if (!steps.Work(end - first)) return false;
        first = end;
    }
    return true;
}

// A reading's record as the import grows it: the words and bytes it has, what a first word adds
// for the reading itself, and whether it is the record that ends the list.
struct GrowingRecord {
    std::int32_t words = 0;
    std::size_t bytes = 0;
    std::size_t readingBytes = 0;  // 4 + the reading's bytes
    bool last = false;
};

}  // namespace

ImportPlan PlanImport(const EditorDictionary& dictionary, const ImportPairs& pairs,
                      const ImportProgress& progress) {
    ImportPlan plan;
    plan.generation = dictionary.Generation();
    const std::size_t n = pairs.size();
    const std::size_t readingCount = pairs.ReadingCount();
    PlanSteps steps(progress, n);
    const auto stop = [&plan] {
        ImportPlan stopped;
        stopped.stopped = true;
        stopped.generation = plan.generation;
        return stopped;
    };

    // Each reading once, sorted; then each pair after its reading's, in the pairs' order among
    // the reading's, by counting.
    std::vector<ReadingKey> keys;
    keys.reserve(readingCount);
    for (std::uint32_t r = 0; r < readingCount; ++r) {
        const std::u16string_view reading = pairs.Reading(r);
        if (!InSlotDomain(reading))
            throw std::invalid_argument("an imported pair needs a reading with a slot and a word");
        keys.push_back({HeadOf(reading), r, SlotOfReading(reading)});
    }
    std::vector<std::uint32_t> firstOfReading(readingCount + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (pairs.Word(i).empty())
            throw std::invalid_argument("an imported pair needs a reading with a slot and a word");
        ++firstOfReading[pairs.ReadingOf(i)];
    }
    if (!steps.Work(n + readingCount)) return stop();
    if (!SortInSteps(keys, pairs, steps)) return stop();
    std::uint32_t pairsBefore = 0;
    for (const ReadingKey& key : keys) {
        const std::uint32_t count = firstOfReading[key.reading];
        firstOfReading[key.reading] = pairsBefore;
        pairsBefore += count;
    }
    std::vector<std::uint32_t> sorted(n);
    {
        std::vector<std::uint32_t> next(firstOfReading.begin(), firstOfReading.end() - 1);
        for (std::size_t i = 0; i < n; ++i)
            sorted[next[pairs.ReadingOf(i)]++] = static_cast<std::uint32_t>(i);
    }
    if (!steps.Work(n)) return stop();

    // Where each slot's entries begin, or would begin: an empty slot's place is the first of
    // the next occupied one, as AddEntry finds it.
    const SlotTable& slots = dictionary.Slots();
    std::array<std::int32_t, kSlotCount> slotStart{};
    std::int32_t next = slots[kEndSentinel].first;
    for (std::size_t s = kSlotCount; s-- > 0;) {
        if (slots[s].count != 0) next = slots[s].first;
        slotStart[s] = next;
    }

    // One walk over the sorted readings and each slot's entries together: a reading's place is
    // the slot's first entry whose reading is not less than it, which for readings in ascending
    // order only moves forward.
    std::vector<GrowingRecord> records(readingCount);
    std::vector<std::int32_t> placedOfPair(n, -1);  // -1: present, left out
    std::array<std::int32_t, kSlotCount> inserted{};
    std::vector<std::u16string_view> words;
    std::unordered_set<std::u16string_view> wordSet;
    const bool mayRepeat = pairs.MayRepeat();
    constexpr std::size_t kPairsAhead = 8;
    plan.placed.reserve(n);
    std::int16_t slot = -1;
    std::int32_t at = 0;
    std::int32_t slotEnd = 0;
    std::size_t k = 0;
    for (std::size_t sortedReading = 0; sortedReading < keys.size(); ++sortedReading) {
        const ReadingKey& key = keys[sortedReading];
        // The reading's pairs are sorted[k] up to the next reading's first.
        const std::size_t groupEnd =
            sortedReading + 1 < keys.size() ? firstOfReading[keys[sortedReading + 1].reading] : n;
        const std::u16string_view reading = pairs.Reading(key.reading);
        std::size_t work = groupEnd - k;
        if (key.slot != slot) {
            slot = key.slot;
            const SlotInfo& info = slots[static_cast<std::size_t>(slot)];
            at = slotStart[static_cast<std::size_t>(slot)];
            slotEnd = at + (info.count != 0 ? info.count : 0);
        }
        for (; at < slotEnd && CompareCodeUnits(dictionary.Entry(at).reading, reading) < 0; ++at)
            ++work;

        // The run of the reading at its place, which AddEntry's duplicate check walks.
        GrowingRecord& record = records[key.reading];
        record.readingBytes = 4 + pairs.ReadingBytes(key.reading);
        words.clear();
        for (std::int32_t i = at; i < dictionary.EntryCount(); ++i) {
            const EntryView entry = dictionary.Entry(i);
            if (entry.reading != reading) break;
            words.push_back(entry.word);
            record.bytes += LegacyLength(entry.word) + 1;
        }
        work += words.size();
        record.words = static_cast<std::int32_t>(words.size());
        if (record.words > 0) record.bytes += record.readingBytes;
        // Few words are compared one by one; many through a set. Pairs that hold each pair once
        // are compared with the words the reading has only, and with none when it has none, so
        // that their texts are not read.
        const bool bySet = words.size() + (mayRepeat ? groupEnd - k : 0) > 16;
        if (bySet) {
            wordSet.clear();
            wordSet.insert(words.begin(), words.end());
        }
        const bool compared = mayRepeat || !words.empty();
        const auto s = static_cast<std::size_t>(slot);
        for (; k < groupEnd; ++k) {
            const std::uint32_t pair = sorted[k];
            // The pairs are met in the readings' order, not their own: asked for ahead.
            if (k + kPairsAhead < n) pairs.Prefetch(sorted[k + kPairsAhead]);
            const std::u16string_view word = pairs.Word(pair);
            if (compared) {
                const bool present =
                    bySet ? !(mayRepeat ? wordSet.insert(word).second : !wordSet.contains(word))
                          : std::find(words.begin(), words.end(), word) != words.end();
                if (present) {
                    ++plan.check.alreadyPresent;
                    continue;
                }
                if (!bySet && mayRepeat) words.push_back(word);
            }
            placedOfPair[pair] = static_cast<std::int32_t>(plan.placed.size());
            plan.placed.push_back(
                {at + static_cast<std::int32_t>(plan.placed.size()), slot, reading, word});
            ++inserted[s];
        }
        // Asked after a few thousand entries and pairs: a reading's walk is at most one slot's
        // entries, well under a frame.
        if (!steps.Work(work, static_cast<std::int32_t>(k))) return stop();
    }
    if (!steps.Ask(static_cast<std::int32_t>(n))) return stop();
    plan.check.newEntries = static_cast<std::int32_t>(plan.placed.size());
    plan.placedInPairOrder.reserve(plan.placed.size());
    for (const std::int32_t placed : placedOfPair) {
        if (placed >= 0) plan.placedInPairOrder.push_back(placed);
    }

    ImportCheck& check = plan.check;
    if (dictionary.EntryCount() + check.newEntries > kMaxEntries) {
        check.outcome = ImportCheck::Outcome::ListFull;
        return plan;
    }
    for (std::size_t s = 0; s < inserted.size(); ++s) {
        if (slots[s].count + inserted[s] > kMaxSlotEntries) {
            check.outcome = ImportCheck::Outcome::SlotFull;
            check.fullSlot = static_cast<std::int16_t>(s);
            return plan;
        }
    }

    // The format's limits, pair by pair in the pairs' order: the first that passes one names it.
    // The record of the list's last entry is the last, which alone may be longer than others:
    // the last new entry's when it goes at the end, else the last entry's there now.
    const std::u16string_view lastReading =
        LastReadingAfter(dictionary, plan.placed, dictionary.EntryCount() + check.newEntries);
    for (std::uint32_t r = 0; r < readingCount; ++r)
        records[r].last = pairs.Reading(r) == lastReading;
    const std::optional<std::size_t> listBody =
        ListBodyBytes(dictionary, [&] { return steps.Work(1, static_cast<std::int32_t>(n)); });
    if (!listBody) return stop();
    std::size_t body = *listBody;
    for (std::size_t i = 0; i < n; ++i) {
        if (placedOfPair[i] < 0) continue;
        GrowingRecord& record = records[pairs.ReadingOf(i)];
        const std::size_t before = record.bytes;
        if (record.words == 0) record.bytes = record.readingBytes;
        ++record.words;
        record.bytes += pairs.WordBytes(i) + 1;
        body += record.bytes - before;
        const RecordFit fit =
            FitOfRecord(static_cast<std::size_t>(record.words), record.bytes, record.last);
        if (fit == RecordFit::TooManyWords) {
            check.outcome = ImportCheck::Outcome::TooManyWords;
            check.value = static_cast<std::size_t>(record.words);
        } else if (fit == RecordFit::TooLong) {
            check.outcome = ImportCheck::Outcome::RecordTooLong;
            check.value = record.bytes;
        } else if (!BodyFits(body)) {
            check.outcome = ImportCheck::Outcome::BodyTooLarge;
            check.value = body;
        }
        if (check.outcome != ImportCheck::Outcome::Fits) {
            check.pair = static_cast<std::int32_t>(i);
            return plan;
        }
    }
    return plan;
}

ImportCheck CheckImport(const EditorDictionary& dictionary, const ImportPairs& pairs) {
    return PlanImport(dictionary, pairs).check;
}

ImportCheck CheckImport(const EditorDictionary& dictionary, std::span<const DicEntry> pairs) {
    return CheckImport(dictionary, ImportPairs(pairs));
}

ImportResult ApplyImport(EditorDictionary& dictionary, const ImportPlan& plan) {
    ImportResult result;
    result.check = plan.check;
    if (plan.stopped) {
        result.status = ImportResult::Status::Stopped;
        return result;
    }
    if (!plan.check.fits()) {
        result.status = ImportResult::Status::Refused;
        return result;
    }
    if (plan.generation != dictionary.Generation())
        throw std::logic_error("an import planned for another list");
    result.added.reserve(plan.placed.size());
    for (const std::int32_t i : plan.placedInPairOrder)
        result.added.push_back(plan.placed[static_cast<std::size_t>(i)].index);
    dictionary.InsertEntries(plan.placed);
    return result;
}

ImportFit FitImport(const EditorDictionary& dictionary, const ImportPairs& pairs,
                    const ImportProgress& progress) {
    ImportFit stopped;
    stopped.stopped = true;
    // The plan of all of them says where each new pair goes: in list order, a reading's new
    // words together.
    const ImportPlan plan = PlanImport(dictionary, pairs, progress);
    if (plan.stopped) return stopped;
    const std::vector<PlacedEntry>& placed = plan.placed;
    PlanSteps steps(progress, pairs.size());
    const auto done = static_cast<std::int32_t>(pairs.size());

    // Each reading that gains words: what its record will be, and what that adds.
    struct Gain {
        std::u16string_view reading;
        std::int16_t slot = 0;
        std::int32_t newPairs = 0;
        std::int32_t words = 0;  // of its record once they are in
        std::size_t recordBytes = 0;
        std::size_t addedBytes = 0;
    };
    std::vector<Gain> gains;
    for (std::size_t k = 0; k < placed.size();) {
        Gain gain;
        gain.reading = placed[k].reading;
        gain.slot = placed[k].slot;
        // The words the reading has already stand after its new ones, where they stood.
        const std::int32_t at = placed[k].index - static_cast<std::int32_t>(k);
        std::size_t newWords = 0;
        for (; k < placed.size() && placed[k].reading == gain.reading; ++k) {
            ++gain.newPairs;
            newWords += LegacyLength(placed[k].word) + 1;
        }
        std::size_t presentWords = 0;
        gain.words = gain.newPairs;
        for (std::int32_t i = at; i < dictionary.EntryCount(); ++i) {
            const EntryView entry = dictionary.Entry(i);
            if (entry.reading != gain.reading) break;
            ++gain.words;
            presentWords += LegacyLength(entry.word) + 1;
        }
        const std::size_t readingBytes = 4 + LegacyLength(gain.reading);
        gain.recordBytes = readingBytes + presentWords + newWords;
        // A new reading's record adds the reading too.
        gain.addedBytes = newWords + (gain.words == gain.newPairs ? readingBytes : 0);
        gains.push_back(gain);
        if (!steps.Work(static_cast<std::size_t>(gain.words), done)) return stopped;
    }
    // The record that ends the list may be longer than others.
    const std::u16string_view lastReading =
        LastReadingAfter(dictionary, placed, dictionary.EntryCount() + plan.check.newEntries);
    const std::optional<std::size_t> listBody =
        ListBodyBytes(dictionary, [&] { return steps.Work(1, done); });
    if (!listBody) return stopped;
    std::size_t body = *listBody;
    std::int64_t entries = dictionary.EntryCount();
    std::array<std::int64_t, kSlotCount> bySlot{};
    for (std::size_t s = 0; s < bySlot.size(); ++s) bySlot[s] = dictionary.Slots()[s].count;
    std::vector<bool> out(gains.size());
    std::vector<std::size_t> longestFirst;
    for (std::size_t k = 0; k < gains.size(); ++k) {
        const Gain& gain = gains[k];
        if (FitOfRecord(static_cast<std::size_t>(gain.words), gain.recordBytes,
                        gain.reading == lastReading) != RecordFit::Fits) {
            out[k] = true;
            continue;
        }
        body += gain.addedBytes;
        entries += gain.newPairs;
        bySlot[static_cast<std::size_t>(gain.slot)] += gain.newPairs;
        longestFirst.push_back(k);
    }
    std::stable_sort(longestFirst.begin(), longestFirst.end(), [&](std::size_t a, std::size_t b) {
        const std::size_t la = gains[a].reading.size();
        const std::size_t lb = gains[b].reading.size();
        return la != lb ? la > lb : a > b;
    });
    if (!steps.Ask(done)) return stopped;
    std::size_t slotsOver = 0;
    for (const std::int64_t count : bySlot) slotsOver += count > kMaxSlotEntries ? 1 : 0;
    // As the converter's walk: a reading goes while the whole is over, or its own slot is.
    for (const std::size_t k : longestFirst) {
        const bool whole =
            body + 1 > static_cast<std::size_t>(kMaxReadBodyBytes) || entries > kMaxEntries;
        if (!whole && slotsOver == 0) break;
        const Gain& gain = gains[k];
        std::int64_t& inSlot = bySlot[static_cast<std::size_t>(gain.slot)];
        if (!whole && inSlot <= kMaxSlotEntries) continue;
        out[k] = true;
        body -= gain.addedBytes;
        entries -= gain.newPairs;
        const bool wasOver = inSlot > kMaxSlotEntries;
        inSlot -= gain.newPairs;
        if (wasOver && inSlot <= kMaxSlotEntries) --slotsOver;
    }

    ImportFit fit;
    std::unordered_set<std::u16string_view> leftOut;
    for (std::size_t k = 0; k < gains.size(); ++k) {
        if (!out[k]) continue;
        leftOut.insert(gains[k].reading);
        ++fit.leftOutReadings;
        fit.leftOutPairs += gains[k].newPairs;
    }
    std::vector<bool> kept(pairs.ReadingCount());
    for (std::uint32_t r = 0; r < kept.size(); ++r) {
        kept[r] = !leftOut.contains(pairs.Reading(r));
        if (!steps.Work(1, done)) return stopped;
    }
    fit.pairs = pairs.Kept(kept);
    return fit;
}

ImportFit FitImport(const EditorDictionary& dictionary, std::span<const DicEntry> pairs,
                    const ImportProgress& progress) {
    return FitImport(dictionary, ImportPairs(pairs), progress);
}

ImportResult ApplyImport(EditorDictionary& dictionary, const ImportPairs& pairs,
                         const ImportProgress& progress) {
    return ApplyImport(dictionary, PlanImport(dictionary, pairs, progress));
}

ImportResult ApplyImport(EditorDictionary& dictionary, std::span<const DicEntry> pairs,
                         const ImportProgress& progress) {
    return ApplyImport(dictionary, ImportPairs(pairs), progress);
}

}  // namespace tama::editor
