/*
 * Changes a binary dictionary in place from the command line, through the editor's own model. Add
 * and Remove follow the same path: StartEdit turns the arguments into texts and loads the file,
 * the command changes the loaded list in memory while gathering its output lines, and SaveEdit
 * writes the file and then prints them. An error found before SaveEdit therefore leaves the file
 * as it was, even when part of the list has already been changed. EditStart carries the identity
 * of the file from the load to the save, so that a change made in between by another program is
 * noticed. LoadForCommand also serves lookup, which is why the verb in its message is a parameter.
 */
#include "tools/tamadic_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "converter/engine/run_preconditions.h"
#include "core/dictionary_reader.h"
#include "core/message_text.h"
#include "core/unicode_text.h"
#include "editor/model/dictionary_saver.h"
#include "editor/model/reading_filter.h"
#include "tools/arguments.h"
#include "tools/error_text.h"
#include "tools/problem_wording.h"

namespace tama::tool {
namespace {

// These are the exit statuses that the help texts promise to scripts. kChanged also stands for a
// dry run that would have changed something, and for --help.
constexpr int kChanged = 0;
constexpr int kNothingChanged = 1;
constexpr int kEditTrouble = 2;

// The limits are written out as plain numbers here, while the no-room message in Add takes them
// from kMaxEntries and kMaxSlotEntries. A change to either constant needs this text changed by
// hand.
constexpr char kAddHelp[] =
    "Usage: tamadic add [-n] DIC READING WORD...\n"
    "\n"
    "Adds each WORD under READING to the binary dictionary DIC and writes DIC back in place,\n"
    "as the editor tamaedit adds and saves. READING passes the editor's reading filter:\n"
    "katakana and half-width forms become full-width hiragana, everything but the hiragana,\n"
    "\"ヴ\" and the full-width symbols below \"０\" is dropped, and the first 16 characters are\n"
    "kept. Each WORD is cut to the 32 bytes of code page 932 that the word box keeps (a\n"
    "character the file cannot hold becomes \"?\"). The new words stand first among the\n"
    "reading's words, in the order given, and a new reading goes where the editor puts it; a\n"
    "word the reading holds already keeps its place. Each word added is printed as\n"
    "+READING<TAB>WORD once DIC is written.\n"
    "\n"
    "Options:\n"
    "  -n, --dry-run   print what would be added, and write nothing\n"
    "  -h, --help      show this help\n"
    "\n"
    "DIC is replaced only once the new dictionary is complete, keeping its permissions. It is\n"
    "not replaced at all when another program has changed it since it was read, when the\n"
    "editor's list or the reading's slot has no room left (200001 entries, 32767 under one\n"
    "slot), or when the editor would refuse to open it.\n"
    "\n"
    "Exit status: 0 added (with -n: would be), 1 nothing to add (DIC holds every word\n"
    "already), 2 an error (usage, a reading that the filter empties, an empty word or one with\n"
    "a control character, a file the editor would refuse, no room, a change by another program,\n"
    "a failed write).\n";

constexpr char kRemoveHelp[] =
    "Usage: tamadic remove [-n] DIC READING [WORD...]\n"
    "\n"
    "Removes from the binary dictionary DIC the entries of READING with each WORD, or all of\n"
    "READING's entries when no WORD is given, and writes DIC back in place, as the editor\n"
    "tamaedit deletes and saves. READING is taken as it stands when DIC holds it, and else as\n"
    "the editor's reading filter makes it (see 'tamadic add --help'); each WORD is taken as it\n"
    "stands. Each entry removed is printed as -READING<TAB>WORD once DIC is written; a WORD\n"
    "that READING does not hold is told on standard error.\n"
    "\n"
    "Options:\n"
    "  -n, --dry-run   print what would be removed, and write nothing\n"
    "  -h, --help      show this help\n"
    "\n"
    "DIC is replaced only once the new dictionary is complete, keeping its permissions, and\n"
    "not at all when another program has changed it since it was read or when the editor\n"
    "would refuse to open it. A dictionary is never left empty: removing its last entries is\n"
    "refused, as the editor refuses to save an empty list.\n"
    "\n"
    "Exit status: 0 removed (with -n: would be), 1 nothing to remove, 2 an error (usage, a\n"
    "file the editor would refuse, a change by another program, a failed write).\n";

// A text from the dictionary as a line shows it: never a control or reordering character.
std::string ShownEntryText(std::u16string_view text) {
    // The largest possible limit keeps a long text from being shortened, since these lines are the
    // command's output and not a message for a person to skim.
    return ToUtf8(MessageText(text, std::numeric_limits<std::size_t>::max()));
}

// The tab between reading and word is the only raw tab on the line, because ShownEntryText writes
// one inside a text as an escape. The word made of a, a tab and b comes out as a\tb, so a script
// can split the line at its tab.
std::string EntryLine(char sign, std::u16string_view reading, std::u16string_view word) {
    return sign + ShownEntryText(reading) + "\t" + ShownEntryText(word) + "\n";
}

// Returns the status so that a caller can report and leave in one statement. StartEdit ignores the
// result, having set its own status beforehand.
int EditUsage(const char* usage, const std::string& message) {
    std::fprintf(stderr, "tamadic: %s\n%s", message.c_str(), usage);
    return kEditTrouble;
}

// True means that the message has been printed and the caller has only to stop.
bool EditCharacterSetsMissing() {
    const std::optional<std::string> missing = MissingCharacterSet();
    if (!missing) return false;
    std::fprintf(stderr, "tamadic: the system's iconv cannot convert %s text; nothing was done\n",
                 missing->c_str());
    return true;
}

// The loader reports its progress to a LoadReport; a command has no progress to show, so both
// calls do nothing.
class SilentLoad final : public editor::LoadReport {
  public:
    void BodyRead(std::int32_t, std::int32_t) override {}
    void RecordParsed(std::int32_t, std::int32_t) override {}
};

// The start of add and remove: -n, help, the operands as texts, the dictionary loaded.
struct EditStart {
    // Set by -n: the whole edit still runs in memory, and SaveEdit alone looks at this flag to
    // leave out the write.
    bool dryRun = false;
    std::string file;
    std::u16string reading;
    std::vector<std::u16string> words;
    // Holds both the list that Add and Remove change and the identity of the file as it was read,
    // which SaveEdit hands to the saver.
    editor::LoadResult loaded;
};

// Gives nothing when the command is to end at once, with everything already printed and the exit
// status in status: kChanged after --help, kEditTrouble otherwise. When it gives a start, status
// has no meaning for the caller, whose own result decides.
std::optional<EditStart> StartEdit(const std::vector<std::string>& args, const char* help,
                                   const char* usage, std::size_t leastWords, int& status) {
    EditStart start;
    const Arguments read = ReadArguments(
        args, [&](const std::vector<std::string>& words, std::size_t& i, std::string&) {
            // Returning false tells ReadArguments that the option is not one of this command's.
            if (words[i] != "-n" && words[i] != "--dry-run") return false;
            start.dryRun = true;
            return true;
        });
    // Help comes before the error and operand checks, so that "tamadic add --help" works without a
    // dictionary or a reading.
    if (read.help) {
        std::fputs(help, stdout);
        status = kChanged;
        return std::nullopt;
    }
    // Set once here for every failing return below, none of which touches it again.
    status = kEditTrouble;
    if (!read.error.empty()) {
        EditUsage(usage, read.error);
        return std::nullopt;
    }
    // The 2 are the dictionary and the reading. Add asks for one word more, so "add D.DIC あ" stops
    // here with "no word given", while Remove asks for none and takes two operands as an order to
    // remove the whole reading.
    if (read.operands.size() < 2 + leastWords) {
        EditUsage(usage, read.operands.empty()       ? "no dictionary file given"
                         : read.operands.size() == 1 ? "no reading given"
                                                     : "no word given");
        return std::nullopt;
    }
    // The file name stays the bytes it was given as; only the reading and the words have to be
    // UTF-8, since they are compared with the dictionary's texts.
    start.file = read.operands[0];
    for (std::size_t i = 1; i < read.operands.size(); ++i) {
        std::optional<std::u16string> text = TextOfArgument(read.operands[i]);
        if (!text) {
            EditUsage(usage, (i == 1 ? std::string("the reading ") : std::string("a word ")) +
                                 ShownFileName(read.operands[i]) + " is not UTF-8 text");
            return std::nullopt;
        }
        if (i == 1) {
            start.reading = std::move(*text);
        } else {
            start.words.push_back(std::move(*text));
        }
    }
    // Asked before the file is opened, so that a system without the needed conversion gets this
    // one message rather than a failure in the middle of loading or saving.
    if (EditCharacterSetsMissing()) return std::nullopt;
    // LoadForCommand has already said why on standard error when it gives nothing, so no second
    // message follows.
    std::optional<editor::LoadResult> loaded = LoadForCommand(start.file, "change");
    if (!loaded) return std::nullopt;
    start.loaded = std::move(*loaded);
    return start;
}

// Saves the changed dictionary over the file it was loaded from, as the editor's Save does,
// and prints lines once it is written; with -n, prints them and writes nothing.
int SaveEdit(const EditStart& start, const editor::EditorDictionary& dictionary,
             const std::vector<std::string>& lines) {
    if (!start.dryRun) {
        // The identity taken at load lets the saver refuse with ChangedOutside instead of
        // overwriting what another program has written since.
        const editor::SaveOutcome outcome =
            editor::SaveDictionary(dictionary, start.file, start.loaded.identity, {}, {});
        const std::string shown = ShownFileName(start.file);
        using Status = editor::SaveOutcome::Status;
        switch (outcome.status) {
            case Status::Saved:
                break;
            case Status::ChangedOutside:
                std::fprintf(stderr,
                             "tamadic: cannot write %s: another program has changed it since "
                             "it was read; nothing was written\n",
                             shown.c_str());
                return kEditTrouble;
            case Status::Refused:
                std::fprintf(stderr, "tamadic: cannot write %s: %s; nothing was written\n",
                             shown.c_str(), BuildErrorText(outcome.buildError).c_str());
                return kEditTrouble;
            case Status::Failed:
                std::fprintf(stderr, "tamadic: %s\n",
                             WriteFailureText(outcome.write, start.file).c_str());
                return kEditTrouble;
            case Status::Cancelled:
                // Only a wait for another program's lock is given up, and this one waits.
                std::fputs("tamadic: interrupted; nothing was written\n", stderr);
                return kEditTrouble;
        }
    }
    // Reached only after a completed save or in a dry run. Every failing case above returns first,
    // so without -n a line on standard output means that the file holds the change.
    for (const std::string& line : lines) std::fputs(line.c_str(), stdout);
    return kChanged;
}

}  // namespace

// The editor's loader alone decides whether the file is accepted. A file with format problems
// still counts as loaded, and only gets a warning. When the loader refuses the contents, the file
// is read a second time by the dictionary reader, purely to find words for the reason.
std::optional<editor::LoadResult> LoadForCommand(const std::string& name, const char* verb) {
    SilentLoad report;
    editor::LoadResult result = editor::LoadDictionaryFile(name, report);
    if (result.status == editor::LoadResult::Status::Loaded) {
        // The editor warns at Open of such a file: its entries may stand under other tabs.
        if (result.firstProblem)
            std::fprintf(stderr,
                         "tamadic: %s does not keep to the format in %zu %s (tamadic check lists "
                         "them), the first at byte %lld: %s; it is taken as the editor opens it\n",
                         ShownFileName(name).c_str(), result.problems,
                         result.problems == 1 ? "place" : "places",
                         static_cast<long long>(result.firstProblem->offset),
                         DescribeDictionaryProblem(*result.firstProblem).c_str());
        return result;
    }
    using Reason = editor::LoadResult::Reason;
    std::string why;
    // Stays true only when the contents of the file are at fault. A missing file ends with the
    // system's text alone, while a 10-byte file gets "; the editor would refuse it too" after its
    // reason.
    bool editorRefuses = true;
    switch (result.reason) {
        case Reason::System:
            why = std::strerror(result.errorNumber);
            editorRefuses = false;
            break;
        case Reason::NotRegularFile:
            why = "it is not a regular file";
            editorRefuses = false;
            break;
        case Reason::OutOfMemory:
            why = "out of memory";
            editorRefuses = false;
            break;
        default: {
            // The reading's own words for it, as dump gives them.
            const DictionaryFileRead file = ReadDictionaryFileBytes(name);
            const DictionaryReading reading = ReadDictionary(file.bytes);
            // The causes are tried from the outside in: first the size of the file, then an entry
            // past the limits, and what is left is worded as a failure of the reading itself.
            if (file.status == DictionaryFileRead::Status::BodyTooLarge) {
                why = "it is larger than the " + std::to_string(kHeaderBytes + kMaxReadBodyBytes) +
                      " bytes the editor reads";
            } else if (const auto limit = FirstEntryPastLimits(reading)) {
                why = DescribeEntryLimit(*limit);
            } else {
                why = DescribeReadingFailure(reading);
            }
        }
    }
    std::fprintf(stderr, "tamadic: cannot %s %s: %s%s\n", verb, ShownFileName(name).c_str(),
                 why.c_str(), editorRefuses ? "; the editor would refuse it too" : "");
    return std::nullopt;
}

// Checks all of the words before it adds the first, then adds them to the list in memory. Every
// refusal returns before SaveEdit, so the words are written together or not at all.
int Add(const std::vector<std::string>& args) {
    constexpr char kUsageLine[] = "Usage: tamadic add [-n] DIC READING WORD...\n";
    int status = kEditTrouble;
    std::optional<EditStart> start = StartEdit(args, kAddHelp, kUsageLine, 1, status);
    if (!start) return status;
    // Unlike in Remove, the filter is always applied here, because a new entry may only get a
    // reading that the editor itself could have given it: ｶｲabc１ becomes かい. A reading without any
    // character the filter keeps, such as abc, becomes empty and is refused.
    const std::u16string reading = editor::FilterReadingInput(start->reading);
    if (reading.empty())
        return EditUsage(kUsageLine,
                         "the reading " + QuotedMessageText(start->reading) +
                             " keeps nothing through the editor's reading filter (hiragana, "
                             "\"ヴ\" and the full-width symbols below \"０\")");
    std::vector<std::u16string> words;
    for (const std::u16string& given : start->words) {
        // The word box is one line: a line break or a tab could not be typed there, and a dump
        // of the dictionary could not split such a word back.
        if (std::any_of(given.begin(), given.end(),
                        [](char16_t c) { return c < 0x20 || c == 0x7F; }))
            return EditUsage(kUsageLine, "the word " + QuotedMessageText(given) +
                                             " holds a control character (a line break, a tab)");
        // Cut after the control-character check, so that check covers the whole word as given,
        // including a tail that the cut drops. From here on only the cut form counts: 40 digits in
        // a row are added, compared and printed as their first 32.
        std::u16string word = editor::CutWord(given);
        if (word.empty()) return EditUsage(kUsageLine, "a word is empty");
        words.push_back(std::move(word));
    }

    editor::EditorDictionary& dictionary = start->loaded.dictionary;
    const std::string shown = ShownFileName(start->file);
    // Added last to first, so that each goes in front of the one after it, the given order
    // standing first among the reading's words.
    std::vector<bool> added(words.size(), false);
    // The index is tested before it is lowered, so the body runs from size - 1 down to 0 without
    // the unsigned value wrapping inside it. For the words 逢 哀, 哀 is added first and 逢 then goes
    // in front of it.
    for (std::size_t i = words.size(); i-- > 0;) {
        const editor::AddResult result = dictionary.AddEntry(reading, words[i]);
        using Outcome = editor::AddResult::Outcome;
        // Words added in earlier rounds exist only in the loaded list, which is dropped on return,
        // so the message can truly say that nothing was written.
        if (result.outcome == Outcome::ListFull || result.outcome == Outcome::SlotFull) {
            const std::string room =
                result.outcome == Outcome::ListFull
                    ? "the editor's list holds " + std::to_string(kMaxEntries) + " entries at most"
                    : SlotName(editor::SlotOfReading(reading)) + " holds " +
                          std::to_string(kMaxSlotEntries) + " entries at most";
            std::fprintf(stderr,
                         "tamadic: no room in %s for the reading %s and the word %s: %s; nothing "
                         "was written\n",
                         shown.c_str(), QuotedMessageText(reading).c_str(),
                         QuotedMessageText(words[i]).c_str(), room.c_str());
            return kEditTrouble;
        }
        // Kept by position, because the adding runs backwards while the lines below are to follow
        // the order given.
        added[i] = result.inserted();
    }
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (added[i]) {
            lines.push_back(EntryLine('+', reading, words[i]));
        } else if (std::find(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(i),
                             words[i]) == words.begin() + static_cast<std::ptrdiff_t>(i)) {
            std::fprintf(stderr, "tamadic: %s holds the reading %s with the word %s already\n",
                         shown.c_str(), QuotedMessageText(reading).c_str(),
                         QuotedMessageText(words[i]).c_str());
        }
    }
    // With no new entry the save is skipped altogether, so the file is not rewritten with the same
    // contents. One new word among several held ones is enough for a save and status 0.
    if (lines.empty()) return kNothingChanged;
    return SaveEdit(*start, dictionary, lines);
}

// Works in two passes: it first collects the indices of the matching entries without touching the
// list, then deletes them once the refusals are past and the output lines are made.
int Remove(const std::vector<std::string>& args) {
    constexpr char kUsageLine[] = "Usage: tamadic remove [-n] DIC READING [WORD...]\n";
    int status = kEditTrouble;
    std::optional<EditStart> start = StartEdit(args, kRemoveHelp, kUsageLine, 0, status);
    if (!start) return status;
    editor::EditorDictionary& dictionary = start->loaded.dictionary;
    // Taken before any deletion. The searches below and the check against removing everything both
    // rely on the list still having this many entries.
    const std::int32_t count = dictionary.EntryCount();
    const auto holds = [&](std::u16string_view reading) {
        for (std::int32_t i = 0; i < count; ++i) {
            if (dictionary.Entry(i).reading == reading) return true;
        }
        return false;
    };
    // The reading as given comes first, so that an entry whose stored reading the filter would
    // alter can still be named and removed. Only when no entry has it is the filter tried: アオ is
    // not held, becomes あお, and finds that reading's entries.
    const std::u16string reading =
        holds(start->reading) ? start->reading : editor::FilterReadingInput(start->reading);
    const std::vector<std::u16string>& words = start->words;
    // Filled in list order, so the indices rise. The deletion at the end depends on that.
    std::vector<std::int32_t> removed;
    std::vector<bool> found(words.size(), false);
    for (std::int32_t i = 0; i < count; ++i) {
        const editor::EntryView entry = dictionary.Entry(i);
        if (entry.reading != reading) continue;
        if (words.empty()) {
            removed.push_back(i);
            continue;
        }
        // Words are compared exactly as given, without the cut that Add makes. The search runs for
        // each entry, so if the list holds the same word twice under the reading, both entries go.
        const auto at = std::find(words.begin(), words.end(), entry.word);
        if (at == words.end()) continue;
        removed.push_back(i);
        found[static_cast<std::size_t>(at - words.begin())] = true;
    }
    const std::string shown = ShownFileName(start->file);
    for (std::size_t w = 0; w < words.size(); ++w) {
        // The search above stops at the first equal word, so a repeated argument has its found
        // mark at its first place only. Looking for an earlier equal word silences the repeats:
        // "あい 無 無" is told once, and "あい 藍 藍" gives no message when 藍 is held.
        if (found[w] || std::find(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(w),
                                  words[w]) != words.begin() + static_cast<std::ptrdiff_t>(w))
            continue;
        std::fprintf(stderr, "tamadic: %s has no entry of the reading %s with the word %s\n",
                     shown.c_str(), QuotedMessageText(reading).c_str(),
                     QuotedMessageText(words[w]).c_str());
    }
    // Without words the loop above has nothing to go through, so the missing reading is told here.
    if (words.empty() && removed.empty())
        std::fprintf(stderr, "tamadic: %s has no entry of the reading %s\n", shown.c_str(),
                     QuotedMessageText(reading).c_str());
    if (removed.empty()) return kNothingChanged;
    // Compared before anything is deleted, so a refusal covers dry runs as well and leaves both
    // list and file untouched.
    if (static_cast<std::int32_t>(removed.size()) == count) {
        std::fprintf(stderr,
                     "tamadic: cannot remove every entry of %s: a dictionary holds one at "
                     "least; nothing was written\n",
                     shown.c_str());
        return kEditTrouble;
    }
    std::vector<std::string> lines;
    // The lines have to be made before the deletion, after which these indices would name other
    // entries or none.
    for (const std::int32_t i : removed) {
        const editor::EntryView entry = dictionary.Entry(i);
        lines.push_back(EntryLine('-', entry.reading, entry.word));
    }
    // From the last, so that the indices before stay where they were.
    for (std::size_t k = removed.size(); k-- > 0;) dictionary.DeleteEntry(removed[k]);
    return SaveEdit(*start, dictionary, lines);
}

}  // namespace tama::tool
