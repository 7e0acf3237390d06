#pragma once

// Importing text dictionaries (EUC-JP, a reading and a word per line, as the converter reads
// them) into the editor's dictionary, in two steps: the files are read and every line that
// cannot be stored is named before anything changes; then the pairs go in by AddEntry's rule,
// all of them or, when the list, a slot or the format cannot take them, none. Both steps report
// as they go and can be stopped, leaving the dictionary as it was.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/file_read_error.h"
#include "core/formats/formatted_dictionary.h"
#include "core/formats/text_encoding.h"
#include "core/formats/text_formats.h"
#include "editor/model/entry_list.h"
#include "editor/model/import_pairs.h"

namespace tama::editor {

// A line of a text dictionary that the editor cannot store, or takes only in part. Line
// numbers count from 1 in each file, as the converter counts them; the reading and the word are
// the line's first two fields, cut to what a message shows of them (MessageText's limit and one
// character more, so that the cut still shows).
struct ImportProblem {
    enum class Kind {
        NoReading,      // the line begins with a tab, so its reading is empty
        NoSlot,         // the reading's initial has no slot (katakana, kanji, ASCII, ...)
        NoWord,         // the line holds a reading only
        Unencodable,    // character, in the reading or the word, has no code page 932 form
                        // (U+FFFD for bytes that are not EUC-JP)
        RecordTooLong,  // the reading and the word alone make a record of value bytes, more
                        // than the format's limit for a record
        // Text follows a carriage return inside the line (a file whose lines end in CR alone
        // reads as one line). Only a warning: the line is still taken as split, its fields
        // after the second left out, as the converter takes it.
        TextAfterCarriageReturn,
    };
    Kind kind = Kind::NoSlot;
    std::string fileName;
    std::int32_t line = 0;
    std::u16string reading;
    std::u16string word;
    char32_t character = 0;  // for Unencodable
    std::size_t value = 0;   // for RecordTooLong

    bool operator==(const ImportProblem&) const = default;
};
inline constexpr std::size_t kImportProblemKinds = 6;
static_assert(static_cast<std::size_t>(ImportProblem::Kind::TextAfterCarriageReturn) + 1 ==
              kImportProblemKinds);

// A read keeps the first this many problems of each kind, and counts them all.
inline constexpr std::size_t kImportProblemsKept = 100;

struct UnreadableTextDictionary {
    std::string fileName;
    FileReadError error;
};

// Where the pairs read so far passed what one dictionary can hold, so that no import of them
// could ever be saved: the read stops at that line.
struct ImportLimitPassed {
    enum class Kind {
        Entries,      // value: the distinct pairs, more than kMaxEntries
        RecordBytes,  // value: the bytes their records take at least, more than kMaxRecordBytes
    };
    Kind kind = Kind::Entries;
    std::string fileName;
    std::int32_t line = 0;
    std::size_t value = 0;
    std::size_t most = 0;  // the limit passed: kMaxEntries or kMaxRecordBytes, or their fitted
};

// A line of the files read: the file's index in the names given, and its line number.
struct ImportPlace {
    std::int32_t file = 0;
    std::int32_t line = 0;

    bool operator==(const ImportPlace&) const = default;
};

// What a file of any input method's format was read as, and what its reader dropped or could
// not take, before the pairs are checked as our own lines are.
struct ImportFormatRead {
    TextFormat format = TextFormat::Tama;
    CharacterEncoding encoding = CharacterEncoding::EucJp;
    bool formatDetected = false;
    bool encodingDetected = false;
    bool byteOrderMark = false;
    std::int32_t okuriAriLeftOut = 0;
    std::int32_t affixesLeftOut = 0;
    std::int32_t numericTemplatesLeftOut = 0;
    std::int32_t partsOfSpeechDropped = 0;
    std::int32_t commentsDropped = 0;
    std::int32_t foldedReadings = 0;
    // The reader's problems, the first kImportProblemsKept, and how many there are. Bytes the
    // encoding does not hold are not among them: they reach the pairs as U+FFFD, which the
    // import names as a character it cannot store.
    std::vector<FormatProblem> problems;
    std::int32_t problemCount = 0;
};

struct ImportReading {
    enum class Status {
        Read,         // every file to its end (or unreadable)
        Stopped,      // the report asked to stop
        LimitPassed,  // limit says where; the pairs are of no use
    };
    Status status = Status::Read;
    // The lines that can be stored, each pair once, in the order of its first line; repeats
    // counts the lines that repeat a pair before them.
    ImportPairs pairs;
    std::vector<ImportPlace> places;  // each pair's first line
    std::int32_t repeats = 0;
    // File order, each line once a kind (a line of another format may give several pairs);
    // at most kImportProblemsKept a kind.
    std::vector<ImportProblem> problems;
    std::array<std::int32_t, kImportProblemKinds> problemCounts{};  // by Kind, all of them
    std::vector<UnreadableTextDictionary> unreadable;               // such a file adds nothing
    ImportLimitPassed limit;                                        // for LimitPassed
    ImportFormatRead format;  // what ReadFormattedDictionaryImport read the file as

    std::int32_t ProblemCount(ImportProblem::Kind kind) const {
        return problemCounts[static_cast<std::size_t>(kind)];
    }
    // Whether every file was read and every line that holds something can be stored whole.
    bool Clean() const { return status == Status::Read && problems.empty() && unreadable.empty(); }
};

// What a read tells while it goes on, so that a window can show progress and stop it.
class ImportReadReport {
  public:
    virtual ~ImportReadReport() = default;
    // After each piece of a file is read: the bytes read of it so far, and its size when it
    // was opened.
    virtual void Progress(const std::string& fileName, std::uint64_t bytesRead,
                          std::uint64_t fileBytes) = 0;
    // Asked after each piece, and within a long line; true stops the read.
    virtual bool StopRequested() = 0;
    // Whether the pairs are to be read past what one dictionary holds, up to kMaxFittedEntries
    // and kMaxFittedRecordBytes, for FitImport to leave out what does not fit.
    virtual bool ReadsPastLimits() const { return false; }
};

// Reads the files in the order given with TextDictionaryReader, as the converter reads them
// (EUC-JP as Windows decodes it, lines ending at LF, a piece at a time, split by
// SplitDictionaryLine's rule); lines of blanks only are skipped as the converter skips them. A
// reading is taken when its initial has a slot, as the converter takes it: it need not be what
// the reading box would keep. Words are taken as they stand, not cut to the word box's 32
// bytes, as a loaded file's words are; a line whose record alone would pass the format's limit
// (65,534 bytes) is refused. The read stops at the line whose pair takes the distinct pairs past
// kMaxEntries, or their records past kMaxRecordBytes, so memory stays bounded whatever the files
// hold. Limits that depend on the dictionary (its entries, a slot's count) are CheckImport's.
ImportReading ReadTextDictionaries(const std::vector<std::string>& fileNames,
                                   ImportReadReport& report);
ImportReading ReadTextDictionaries(const std::vector<std::string>& fileNames);

// Reads one file of any format as choice names it, detecting what it leaves empty, and takes
// its pairs by the rules ReadTextDictionaries takes our lines by (the same problems, repeats and
// limits). Our own lines in EUC-JP, readings not folded, go through ReadTextDictionaries, a
// piece at a time; so does a file over the formatted reader's size when nothing was named. Any
// other file is read whole (up to kMaxInputFileBytes) and its pairs taken after it.
ImportReading ReadFormattedDictionaryImport(const std::string& fileName, const FormatChoice& choice,
                                            ImportReadReport& report);

// What applying pairs would do to the dictionary as it stands.
struct ImportCheck {
    enum class Outcome {
        Fits,
        ListFull,
        SlotFull,
        // The dictionary would no longer fit the format, so Save would refuse it: a reading's
        // record would hold more than 255 words or, not being the last, be longer than 65,534
        // bytes, or the records would take more than 2,000,000 bytes. pair is the first pair
        // that takes it there.
        TooManyWords,   // value: the words of the reading's record
        RecordTooLong,  // value: the bytes of the reading's record
        BodyTooLarge,   // value: the bytes of all records
    };
    Outcome outcome = Outcome::Fits;
    std::int32_t newEntries = 0;      // pairs that would be inserted
    std::int32_t alreadyPresent = 0;  // pairs AddEntry would find present (repeats included)
    std::int16_t fullSlot = -1;       // for SlotFull: the first slot that would pass 32,767
    std::int32_t pair = -1;           // for the format's limits: the pair's index
    std::size_t value = 0;

    bool fits() const { return outcome == Outcome::Fits; }
};

// done: pairs handled so far; total: all pairs. Returns whether to go on.
using ImportProgress = std::function<bool(std::int32_t done, std::int32_t total)>;

// What an import of pairs will do to the dictionary as it stands, worked out without changing
// anything: the check, and the place of each pair that goes in. Each pair must have a reading in
// the slot domain and a word (as ReadTextDictionaries gives them).
//
// A pair goes where AddEntry would put it, and is left out where AddEntry would find it present,
// except that the new words of one reading go in as one block, in the order of the pairs, in
// front of the words the reading has: so a file's candidate order is kept (AddEntry pair by pair
// would turn it over), the words already there keep their order, and the import of one pair is
// AddEntry's add. New readings that meet at one place stand in code-unit order, as AddEntry
// would leave them.
//
// The check: a list that would pass the entry limit is ListFull even when a slot would pass its
// own as well; the format's limits come after both, at the first pair in the pairs' order that
// passes one, by FitOfRecord: a record is held to 65,534 bytes unless it would be the last one,
// which Save lets be longer.
struct ImportPlan {
    bool stopped = false;  // progress asked to stop; nothing else is filled in
    ImportCheck check;
    std::uint64_t generation = 0;     // of the dictionary planned for
    std::vector<PlacedEntry> placed;  // the new entries in list order, views of the pairs
    std::vector<std::int32_t> placedInPairOrder;  // indexes into placed, in the pairs' order
};

// Works out the plan in steps, one pass over the list and the pairs after sorting the pairs,
// calling progress, when given, between steps of a few thousand comparisons at most.
// The plan's views are into pairs, which must outlive it.
ImportPlan PlanImport(const EditorDictionary& dictionary, const ImportPairs& pairs,
                      const ImportProgress& progress = nullptr);

// The plan's check alone.
ImportCheck CheckImport(const EditorDictionary& dictionary, const ImportPairs& pairs);
ImportCheck CheckImport(const EditorDictionary& dictionary, std::span<const DicEntry> pairs);

// What fits of an import, whole readings left out until the dictionary the pairs go into
// fits the format and what the editor reads: each record, a body of at most kMaxReadBodyBytes
// (so that the saved file opens again), kMaxEntries in all and kMaxSlotEntries in each slot.
// Readings are left out as tamadic build --fit leaves them out: the longest first (by code
// units), of one length the later in list order first; a reading that stays keeps all its
// pairs. Nothing of the dictionary is left out.
struct ImportFit {
    bool stopped = false;  // progress asked to stop; nothing else is filled in
    ImportPairs pairs;     // those that stay, in the order given
    std::int32_t leftOutReadings = 0;
    std::int32_t leftOutPairs = 0;  // pairs not present already
};
// progress, when given, is called between steps of a few thousand pairs or entries at most,
// as PlanImport calls it.
ImportFit FitImport(const EditorDictionary& dictionary, const ImportPairs& pairs,
                    const ImportProgress& progress = nullptr);
ImportFit FitImport(const EditorDictionary& dictionary, std::span<const DicEntry> pairs,
                    const ImportProgress& progress = nullptr);

struct ImportResult {
    enum class Status {
        Applied,
        Refused,  // the check does not fit: nothing was changed
        Stopped,  // progress asked to stop: nothing was changed
    };
    Status status = Status::Applied;
    ImportCheck check;
    // The index of each entry inserted in the list after the import, in the order of the
    // pairs; empty unless Applied.
    std::vector<std::int32_t> added;

    bool applied() const { return status == Status::Applied; }
};

// Puts a plan that fits into the dictionary it was made for, unchanged since, in one pass
// (InsertEntries); a plan that does not fit, or was stopped, changes nothing.
// The plan's views must still be good: the pairs it was made of stay as they were.
ImportResult ApplyImport(EditorDictionary& dictionary, const ImportPlan& plan);

// PlanImport, then ApplyImport of its plan.
ImportResult ApplyImport(EditorDictionary& dictionary, const ImportPairs& pairs,
                         const ImportProgress& progress = nullptr);
ImportResult ApplyImport(EditorDictionary& dictionary, std::span<const DicEntry> pairs,
                         const ImportProgress& progress = nullptr);

}  // namespace tama::editor
