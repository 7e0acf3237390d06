/*
 * Compares two dictionaries pair by pair and prints what differs, as a command with an exit
 * status. Each input, binary or text, is first brought into the same in-memory form: readings in
 * order of arrival, each with its words once and in stored order. From there the comparison no
 * longer cares which kind of file a side came from. Readings of both sides are merged and sorted,
 * then each one yields removed words, added words and words whose relative order changed. A side
 * that cannot be read ends the run before anything is compared, with its message on stderr.
 */
#include "tools/tamadic_diff.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "converter/engine/formatted_source.h"
#include "converter/engine/run_preconditions.h"
#include "converter/engine/table_reading.h"
#include "core/dictionary_reader.h"
#include "core/legacy_text.h"
#include "core/message_text.h"
#include "core/table_order.h"
#include "core/unicode_text.h"
#include "tools/arguments.h"
#include "tools/error_text.h"
#include "tools/format_build.h"
#include "tools/problem_wording.h"

namespace tama::tool {

// Used as a printf format, with the shared format options filling the %s, so a literal percent
// sign added to this text must be doubled.
const char kDiffHelp[] =
    "Usage: tamadic diff [--stat] [--format FORMAT] [--encoding ENC] [--fold-kana] A B\n"
    "\n"
    "Compares the pairs of a reading and a word that A and B hold. Each is a binary dictionary\n"
    "(a name ending in .DIC, in any case) or a text dictionary, read as 'tamadic build' reads\n"
    "it with the same options, so that 'tamadic diff OLD.DIC new.u' shows what a build of\n"
    "new.u would change.\n"
    "\n"
    "By reading in table order it prints each pair only in A as -READING<TAB>WORD and each\n"
    "pair only in B as +READING<TAB>WORD; then each word that both hold under a reading but in\n"
    "another place among its words as ~READING<TAB>WORD<TAB>PLACE-IN-A -> PLACE-IN-B.\n"
    "\n"
    "Options:\n"
    "  --stat             print the counts only\n"
    "%s"
    "  -h, --help         show this help\n"
    "\n"
    "Exit status: 0 the same pairs in the same order, 1 they differ, 2 an error (usage, an\n"
    "unreadable file, a dictionary the editor would refuse, a text beyond the format).\n";

namespace {

constexpr int kSame = 0;
constexpr int kDifferent = 1;
// Also the result of a bad command line; no differences are printed in that case.
constexpr int kTrouble = 2;

// A reading's words as stored, in their order, each once.
struct Group {
    std::string reading;  // code-page-932 bytes
    std::vector<std::string> words;
};

// byReading maps a reading to its index in groups, and the two grow together in Add. An index
// stays valid when groups reallocates, where a pointer to a Group would not. A reading gets a
// group only along with a word, so no group is left empty.
struct Side {
    std::vector<Group> groups;
    std::unordered_map<std::string, std::size_t> byReading;

    // Keeps the first place of a repeated word: adding x, y, x under one reading leaves x, y.
    // MovedWords relies on this, since it gives each word a single place. The search is linear in
    // the words of that one reading.
    void Add(std::string reading, std::string word) {
        // The map copies reading as its key, so the move into the new group below is harmless.
        // groups.size() is read before the push and is therefore the index the new group will get.
        auto [at, added] = byReading.try_emplace(reading, groups.size());
        if (added) groups.push_back({std::move(reading), {}});
        std::vector<std::string>& words = groups[at->second].words;
        if (std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(std::move(word));
    }
};

std::string AsString(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Gives the UTF-16 form, needed for sorting and for display; matching between the two sides is
// done on the raw bytes.
std::u16string Text(const std::string& bytes) {
    return FromLegacyBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// For output only: two words count as equal by their bytes, not by this form.
std::string Shown(const std::string& bytes) {
    return ToUtf8(MessageText(Text(bytes), std::numeric_limits<std::size_t>::max()));
}

// Looks at the last four bytes only, so "OLD.DIC" and a file named just ".dic" both count as
// binary, and every other name is read as text.
bool IsBinaryName(const std::string& name) {
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    // tolower is undefined for negative values other than EOF, which a plain char above 0x7F can
    // be, hence the unsigned char parameter.
    std::transform(end.begin(), end.end(), end.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return end == ".dic";
}

std::optional<Side> ReadBinary(const std::string& name) {
    const std::string shown = ShownFileName(name);
    const DictionaryFileRead file = ReadDictionaryFileBytes(name);
    switch (file.status) {
        case DictionaryFileRead::Status::Read:
            break;
        case DictionaryFileRead::Status::SystemError:
            std::fprintf(stderr, "tamadic: cannot read %s: %s\n", shown.c_str(),
                         std::strerror(file.errorNumber));
            return std::nullopt;
        case DictionaryFileRead::Status::NotRegularFile:
            std::fprintf(stderr, "tamadic: cannot read %s: it is not a regular file\n",
                         shown.c_str());
            return std::nullopt;
        case DictionaryFileRead::Status::BodyTooLarge:
            std::fprintf(stderr, "tamadic: %s is too large to be a dictionary\n", shown.c_str());
            return std::nullopt;
    }
    // The records and words found here are locations within file.bytes, so file has to outlive the
    // loop below. AsString copies the bytes out, which lets the returned Side stand on its own.
    const DictionaryReading reading = ReadDictionary(file.bytes);
    if (reading.status != DictionaryReading::Status::Read) {
        std::fprintf(stderr, "tamadic: cannot compare %s: %s; the editor would refuse it too\n",
                     shown.c_str(), DescribeReadingFailure(reading).c_str());
        return std::nullopt;
    }
    Side side;
    for (const RecordReading& record : reading.records) {
        const std::string readingBytes = AsString(BodyBytes(file.bytes, record.reading));
        // A record names its words as a run: firstWord 7 and count 3 mean words 7, 8 and 9. If the
        // word list has only 9 entries, the run stops before index 9. A count of zero adds
        // nothing, not even the reading.
        for (std::int32_t k = 0; k < record.count; ++k) {
            const std::size_t w =
                static_cast<std::size_t>(record.firstWord) + static_cast<std::size_t>(k);
            if (w >= reading.words.size()) break;
            side.Add(readingBytes, AsString(BodyBytes(file.bytes, reading.words[w])));
        }
    }
    return side;
}

// Says what build would say of a text dictionary: its problems, an unreadable file.
class SayingConversionReport final : public ConversionReport, public FormatReport {
  public:
    void FileStarted(const std::string&) override {}
    void FileUnreadable(const std::string& fileName, const FileReadError& error) override {
        std::fprintf(stderr, "tamadic: cannot read %s: %s\n", ShownFileName(fileName).c_str(),
                     FileReadErrorText(error).c_str());
    }
    void LineTaken(std::u16string_view, std::u16string_view) override {}
    void ReadingCount(std::int32_t) override {}
    void WordCount(std::int32_t) override {}
    // Printing a problem does not fail the comparison: ReadText gives up only on an unreadable
    // file or a refused table.
    void ProblemFound(const LineProblem& problem) override {
        std::fprintf(stderr, "%s:%d: %s\n", ShownFileName(problem.fileName).c_str(), problem.line,
                     DescribeLineProblem(problem).c_str());
    }
    void RecordBuilt(std::int32_t, std::int32_t) override {}
    // Silent because ReadText prints the refusal itself, in words that fit a comparison.
    void TableRefused(const BuildError&) override {}
    void WritingStarted() override {}
    void WriteFailed(const std::string&, const WriteResult&) override {}
    void Yield() override {}
    bool StopRequested() override { return false; }
    // fputs adds no line end, so the description has to bring its own.
    void FormatRead(const std::string& fileName, const FormattedFileRead& read) override {
        std::fputs(DescribeFormatRead(fileName, read).c_str(), stderr);
    }
};

std::optional<Side> ReadText(const std::string& name, const FormatArguments& formats) {
    SayingConversionReport report;
    TableReading table(report);
    FormattedSource source(formats.choice, report);
    // The format-aware source is used only when a format option was given; otherwise the table
    // reads the file directly. Both ways fill the same table, so the checks below serve either.
    const TableReading::Result result =
        formats.given ? source.Read(table, name) : table.ReadFile(name);
    // Nothing is printed here, as wording this failure is the job of FileUnreadable in the report.
    if (table.unreadableFiles() > 0) return std::nullopt;
    if (result == TableReading::Result::Refused) {
        std::fprintf(stderr, "tamadic: cannot compare %s: %s\n", ShownFileName(name).c_str(),
                     BuildErrorText(table.refusal()).c_str());
        return std::nullopt;
    }
    ReadingTable& pairs = table.table();
    Side side;
    for (std::uint32_t i = 0; i < pairs.size(); ++i) {
        const std::string reading = AsString(pairs.ReadingBytes(i));
        const std::span<const std::uint8_t> stored = pairs.StoredWords(i);
        std::size_t start = 0;
        // Words lie end to end, each closed by a zero byte. The bytes A B 0 C 0 give "AB" at j =
        // 2, move start to 3, and give "C" at j = 4. No character of code page 932 has a zero as
        // its second byte, so a zero cannot fall inside a word.
        for (std::size_t j = 0; j < stored.size(); ++j) {
            if (stored[j] != 0) continue;
            side.Add(reading, AsString(stored.subspan(start, j - start)));
            start = j + 1;
        }
    }
    return side;
}

std::optional<Side> ReadSide(const std::string& name, const FormatArguments& formats) {
    return IsBinaryName(name) ? ReadBinary(name) : ReadText(name, formats);
}

// The words of a that b holds too and that are out of their order there: those off a longest
// run that keeps its order in both (a longest increasing run of their places in b).
std::vector<std::size_t> MovedWords(const std::vector<std::string>& a,
                                    const std::vector<std::string>& b) {
    // The keys are views of the strings in b, so b must not change while the map is in use.
    std::unordered_map<std::string_view, std::size_t> placeInB;
    for (std::size_t i = 0; i < b.size(); ++i) placeInB.emplace(b[i], i);
    std::vector<std::size_t> common;  // indices into a
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (placeInB.count(a[i]) > 0) common.push_back(i);
    }
    // Patience sorting: tails[k] is the index into common ending the best run of k + 1.
    std::vector<std::size_t> tails;
    // Links each common word to the one before it in its best run, with -1 at the start of a run.
    // The type is signed for that mark.
    std::vector<std::ptrdiff_t> before(common.size(), -1);
    for (std::size_t c = 0; c < common.size(); ++c) {
        const std::size_t place = placeInB.at(a[common[c]]);
        // The places of the tails rise strictly with k, which is what allows a binary search. It
        // finds the first tail whose place is not below this one; this word then extends the run
        // just before that tail.
        const auto at = std::lower_bound(
            tails.begin(), tails.end(), place,
            [&](std::size_t t, std::size_t p) { return placeInB.at(a[common[t]]) < p; });
        // The link stores an index into common, not a position in tails, so it stays right when
        // that tail is replaced later.
        if (at != tails.begin()) before[c] = static_cast<std::ptrdiff_t>(*(at - 1));
        if (at == tails.end()) {
            tails.push_back(c);
        } else {
            *at = c;
        }
    }
    // Walks one longest run back from its last word. With a = x, y, z and b = z, x, y the places
    // are 1, 2, 0; the run x, y is kept and z alone is moved. Words found in one side only never
    // shift the result, because only relative order counts.
    std::vector<bool> kept(common.size(), false);
    for (std::ptrdiff_t c = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back()); c >= 0;
         c = before[static_cast<std::size_t>(c)])
        kept[static_cast<std::size_t>(c)] = true;
    std::vector<std::size_t> moved;
    for (std::size_t c = 0; c < common.size(); ++c) {
        if (!kept[c]) moved.push_back(common[c]);
    }
    return moved;
}

}  // namespace

int Diff(const std::vector<std::string>& args) {
    FormatArguments formats;
    bool stat = false;
    const auto usage = [](const std::string& message) {
        std::fprintf(stderr, "tamadic: %s\nUsage: tamadic diff [--stat] A B\n", message.c_str());
        return kTrouble;
    };
    const Arguments read = ReadArguments(
        args, [&](const std::vector<std::string>& words, std::size_t& i, std::string& error) {
            if (words[i] == "--stat") {
                stat = true;
                return true;
            }
            return TakeFormatOption(words, i, formats, error);
        });
    // Help comes before the error check, so a command line that yields both prints the help and
    // returns 0.
    if (read.help) {
        std::printf(kDiffHelp, kFormatOptionsHelp);
        return kSame;
    }
    if (!read.error.empty()) return usage(read.error);
    const std::vector<std::string>& files = read.operands;
    if (files.size() != 2) return usage("give two dictionaries to compare");
    // Checked before either file is opened, since reading, sorting and showing all depend on the
    // conversion.
    if (const std::optional<std::string> missing = MissingCharacterSet()) {
        std::fprintf(stderr,
                     "tamadic: the system's iconv cannot convert %s text; nothing was done\n",
                     missing->c_str());
        return kTrouble;
    }
    // The same format options apply to both files. When A fails, B is not read, so only A's
    // messages appear.
    const std::optional<Side> a = ReadSide(files[0], formats);
    if (!a) return kTrouble;
    const std::optional<Side> b = ReadSide(files[1], formats);
    if (!b) return kTrouble;

    // All readings in table order: A's as they entered, then those only B holds.
    std::vector<const std::string*> readings;
    // These pointers lead into the groups of a and b, which are const from here on and so do not
    // move.
    for (const Group& g : a->groups) readings.push_back(&g.reading);
    for (const Group& g : b->groups) {
        if (a->byReading.count(g.reading) == 0) readings.push_back(&g.reading);
    }
    std::vector<std::u16string> texts;
    texts.reserve(readings.size());
    // All texts are in place before the sort starts, because its callback hands out views into
    // them.
    for (const std::string* r : readings) texts.push_back(Text(*r));
    const std::vector<std::uint32_t> order =
        SortInTableOrder(static_cast<std::uint32_t>(readings.size()),
                         [&](std::uint32_t i) { return std::u16string_view(texts[i]); });

    // Static so that wordsOf can return a reference to it for a reading the side lacks; such a
    // reading then compares as an empty list.
    static const std::vector<std::string> kNone;
    const auto wordsOf = [](const Side& side,
                            const std::string& reading) -> const std::vector<std::string>& {
        const auto at = side.byReading.find(reading);
        return at == side.byReading.end() ? kNone : side.groups[at->second].words;
    };
    std::size_t removed = 0;
    std::size_t added = 0;
    std::string changes;
    std::string moves;
    for (const std::uint32_t i : order) {
        const std::string& reading = *readings[i];
        const std::vector<std::string>& inA = wordsOf(*a, reading);
        const std::vector<std::string>& inB = wordsOf(*b, reading);
        const std::unordered_set<std::string_view> setA(inA.begin(), inA.end());
        const std::unordered_set<std::string_view> setB(inB.begin(), inB.end());
        const std::string shownReading = Shown(reading);
        // Within a reading, removed words come first in A's order, then added words in B's order.
        // Moves go to a separate string, so that they print after all pairs.
        for (const std::string& w : inA) {
            if (setB.count(w) > 0) continue;
            ++removed;
            if (!stat) changes += "-" + shownReading + "\t" + Shown(w) + "\n";
        }
        for (const std::string& w : inB) {
            if (setA.count(w) > 0) continue;
            ++added;
            if (!stat) changes += "+" + shownReading + "\t" + Shown(w) + "\n";
        }
        if (inA.empty() || inB.empty()) continue;
        for (const std::size_t m : MovedWords(inA, inB)) {
            const std::size_t placeInB =
                static_cast<std::size_t>(std::find(inB.begin(), inB.end(), inA[m]) - inB.begin());
            // Places are printed counting from 1 and cover all words of that side, including those
            // the other side lacks. For x, y, z against z, x, y the line for z ends in "3 -> 1".
            moves += "~" + shownReading + "\t" + Shown(inA[m]) + "\t" + std::to_string(m + 1) +
                     " -> " + std::to_string(placeInB + 1) + "\n";
        }
    }
    // The count is taken from the line ends in moves, which is why moves is filled under --stat
    // too, unlike changes.
    const std::size_t moved =
        static_cast<std::size_t>(std::count(moves.begin(), moves.end(), '\n'));
    if (stat) {
        std::printf("%zu only in %s, %zu only in %s, %zu moved\n", removed,
                    ShownFileName(files[0]).c_str(), added, ShownFileName(files[1]).c_str(), moved);
    } else {
        std::fputs(changes.c_str(), stdout);
        std::fputs(moves.c_str(), stdout);
    }
    // A change of order alone is enough for status 1, even when both sides hold the same pairs.
    return removed + added + moved == 0 ? kSame : kDifferent;
}

}  // namespace tama::tool
