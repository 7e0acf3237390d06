/*
 * Prints the entries of a dictionary whose reading or word matches a pattern, without changing the
 * file. Lookup checks its arguments, loads the dictionary through the loading code it shares with
 * add and remove, and leaves the comparing to the editor's search. That search handles one field
 * at a time, so a lookup in both fields runs it twice and merges the two lists of indices. The
 * merge relies on each list being in dictionary order, which is also the order of the output.
 */
#include "tools/tamadic_lookup.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>

#include "converter/engine/run_preconditions.h"
#include "core/message_text.h"
#include "core/unicode_text.h"
#include "editor/model/entry_search.h"
#include "tools/arguments.h"
#include "tools/error_text.h"
#include "tools/tamadic_edit.h"

namespace tama::tool {
namespace {

// Finding nothing has a status of its own, apart from trouble, so that a script can test for an
// entry. --help also ends with kFound.
constexpr int kFound = 0;
constexpr int kNoneFound = 1;
constexpr int kLookupTrouble = 2;

constexpr char kLookupUsage[] =
    "Usage: tamadic lookup [--contains] [--reading | --word] DIC PATTERN\n";

constexpr char kLookupHelp[] =
    "Usage: tamadic lookup [--contains] [--reading | --word] DIC PATTERN\n"
    "\n"
    "Prints the entries of the binary dictionary DIC whose reading or word begins with\n"
    "PATTERN, one a line as READING<TAB>WORD in UTF-8, in the order DIC holds them (table\n"
    "order, as tamadic build and the editor write it). DIC is read as the editor tamaedit\n"
    "opens it, and PATTERN is compared as its search compares: katakana and half-width kana as\n"
    "hiragana, full-width letters, digits and the ideographic space as ASCII, capitals as small\n"
    "letters. A control or reordering character of an entry is written as an escape (\\t,\n"
    "\\x1B, \\u202E), and a backslash as \\\\.\n"
    "\n"
    "Options:\n"
    "  -c, --contains   the entries whose reading or word holds PATTERN anywhere\n"
    "  -r, --reading    look at the readings only\n"
    "  -w, --word       look at the words only\n"
    "  -h, --help       show this help\n"
    "\n"
    "Exit status: 0 found, 1 none found, 2 an error (usage, a file that cannot be read or that\n"
    "the editor would refuse).\n";

// No length limit, so a long entry is printed whole. The escapes keep each entry on one line with
// a single raw tab.
std::string ShownLookupText(std::u16string_view text) {
    return ToUtf8(MessageText(text, std::numeric_limits<std::size_t>::max()));
}

int LookupUsage(const std::string& message) {
    std::fprintf(stderr, "tamadic: %s\n%s", message.c_str(), kLookupUsage);
    return kLookupTrouble;
}

}  // namespace

int Lookup(const std::vector<std::string>& args) {
    bool contains = false;
    // Both fields are searched unless an option narrows it. Each option switches the other field
    // off, so both can only be false when -r and -w were given together.
    bool readings = true;
    bool words = true;
    const Arguments read = ReadArguments(
        args, [&](const std::vector<std::string>& given, std::size_t& i, std::string& error) {
            const std::string& arg = given[i];
            if (arg == "-c" || arg == "--contains") {
                contains = true;
            } else if (arg == "-r" || arg == "--reading") {
                words = false;
            } else if (arg == "-w" || arg == "--word") {
                readings = false;
            } else {
                return false;
            }
            // Looked at after each option, so the clash is found in whichever order the two come,
            // while -r given twice does no harm.
            if (!readings && !words) error = "--reading and --word cannot go together";
            return true;
        });
    if (read.help) {
        std::fputs(kLookupHelp, stdout);
        return kFound;
    }
    if (!read.error.empty()) return LookupUsage(read.error);
    if (read.operands.size() != 2)
        return LookupUsage(read.operands.empty()       ? "no dictionary file given"
                           : read.operands.size() == 1 ? "no pattern given"
                                                       : "give one dictionary and one pattern");
    const std::optional<std::u16string> pattern = TextOfArgument(read.operands[1]);
    if (!pattern)
        return LookupUsage("the pattern " + ShownFileName(read.operands[1]) + " is not UTF-8 text");
    // The folded form is tested because that is what the search compares. An empty pattern is
    // refused, since every entry begins with nothing and the whole dictionary would match.
    if (editor::FoldForSearch(*pattern).empty()) return LookupUsage("the pattern is empty");
    if (const std::optional<std::string> missing = MissingCharacterSet()) {
        std::fprintf(stderr,
                     "tamadic: the system's iconv cannot convert %s text; nothing was done\n",
                     missing->c_str());
        return kLookupTrouble;
    }
    const std::optional<editor::LoadResult> loaded = LoadForCommand(read.operands[0], "read");
    if (!loaded) return kLookupTrouble;
    const editor::EditorDictionary& dictionary = loaded->dictionary;

    // The search of each field in list order, merged.
    const auto find = [&](editor::SearchField field) {
        std::vector<std::int32_t> found;
        // The pattern is passed unfolded, as the search does its own folding. The largest count as
        // the limit means that no hits are left out.
        const editor::SearchResult result = editor::SearchEntries(
            dictionary,
            {*pattern, field,
             contains ? editor::SearchMatch::Substring : editor::SearchMatch::Prefix},
            std::numeric_limits<std::int32_t>::max());
        for (const editor::SearchHit& hit : result.hits) found.push_back(hit.index);
        return found;
    };
    std::vector<std::int32_t> hits;
    // Stays empty with --word, in which case the union below is just the list of word hits.
    if (readings) hits = find(editor::SearchField::Reading);
    if (words) {
        const std::vector<std::int32_t> byWord = find(editor::SearchField::Word);
        std::vector<std::int32_t> both;
        // set_union needs both lists in rising order, and gives an entry that matched in both
        // fields once. Reading hits 0, 1 and word hits 1, 3 become 0, 1, 3.
        std::set_union(hits.begin(), hits.end(), byWord.begin(), byWord.end(),
                       std::back_inserter(both));
        hits = std::move(both);
    }
    // Gathered into one string and written in one call. With no hits it is empty and nothing is
    // printed.
    std::string out;
    for (const std::int32_t i : hits) {
        const editor::EntryView entry = dictionary.Entry(i);
        out += ShownLookupText(entry.reading) + "\t" + ShownLookupText(entry.word) + "\n";
    }
    // A failed write is told once standard output is flushed at the end.
    std::fwrite(out.data(), 1, out.size(), stdout);
    return hits.empty() ? kNoneFound : kFound;
}

}  // namespace tama::tool
