/*
 * Writes the entries of one binary dictionary to standard output as tab-separated or SKK text.
 * DumpInFormat goes over the arguments twice: the first pass takes out just --format and gives the
 * rest back to the caller when no other format is asked for, the second parses the remaining
 * options. The file then goes through ReadForDump, its texts are decoded into vectors that the
 * entries view, and a writer builds the whole output in memory. Warnings go to standard error
 * before the output bytes are written.
 */
#include "tools/format_dump.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "converter/engine/run_preconditions.h"
#include "core/dictionary_reader.h"
#include "core/formats/skk_dictionary.h"
#include "core/formats/text_encoding.h"
#include "core/formats/tsv_dictionary.h"
#include "core/legacy_text.h"
#include "core/message_text.h"
#include "core/unicode_text.h"
#include "tools/arguments.h"
#include "tools/dump_input.h"
#include "tools/error_text.h"
#include "tools/problem_wording.h"

namespace tama::tool {
namespace {

// The exit statuses set here. The status for a file that the editor would refuse comes from
// ReadForDump instead, through its status argument.
constexpr int kDumped = 0;
constexpr int kError = 2;

constexpr char kHelp[] =
    "Usage: tamadic dump --format tsv [--windows] [--part-of-speech POS] FILE.DIC\n"
    "       tamadic dump --format skk [--encoding euc-jp|utf-8] FILE.DIC\n"
    "\n"
    "Prints the entries of the binary dictionary FILE.DIC on standard output for another\n"
    "input method, in file order.\n"
    "\n"
    "  tsv   a user dictionary of tab-separated lines, READING<TAB>WORD<TAB>POS: UTF-8 with\n"
    "        LF, or with --windows UTF-16LE with a byte order mark, CR LF and the header line\n"
    "        \"!Microsoft IME Dictionary Tool\", as the Windows input method imports it; POS is\n"
    "        the part of speech of every entry (default 名詞)\n"
    "  skk   an SKK dictionary of okuri-nasi entries, one line per reading with its words in\n"
    "        file order; a word holding \"/\" or \";\" is written as (concat \"...\") with\n"
    "        \\057 and \\073; EUC-JP (the default) or UTF-8\n"
    "\n"
    "An entry the form cannot carry (a tab or a line break in it, a reading that would read\n"
    "back otherwise) is left out, and a character the encoding lacks is written as \"?\"; each\n"
    "is reported on standard error as FILE.DIC:OFFSET: reason.\n"
    "\n"
    "Exit status: 0 dumped, 1 a file the editor would refuse to open, 2 an error (usage, a\n"
    "file that cannot be read or is not a regular file). A FILE.DIC of - is standard input.\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "tamadic: %s\nUsage: tamadic dump --format tsv|skk [OPTIONS] FILE.DIC\n",
                 message.c_str());
    return kError;
}

// Takes the option as two arguments or as one with "=". An option at the end without a value gives
// an empty string and not nothing, so that DumpInFormat can tell "--format needs a value" from no
// --format at all: "--format=skk" gives "skk", a last "--format" gives "".
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
               std::optional<std::string>& value) {
    if (args[i] == name) {
        // The increment leaves i on the value, so the caller's loop goes on after it.
        value = i + 1 < args.size() ? std::optional<std::string>(args[++i]) : std::nullopt;
        if (!value) value = std::string();
        return true;
    }
    // rfind with position 0 looks at the start of the argument only, which makes it a prefix test.
    if (args[i].rfind(name + "=", 0) == 0) {
        value = args[i].substr(name.size() + 1);
        return true;
    }
    return false;
}

// format is the name as typed on the command line; encoding is the one the file is written in,
// which for tsv depends on --windows.
std::string WarningText(const FormatWriteWarning& warning, const char* format,
                        CharacterEncoding encoding) {
    if (warning.kind == FormatWriteWarning::Kind::LeftOut) {
        return "the entry of the reading " + QuotedMessageText(warning.reading) + " and the word " +
               QuotedMessageText(warning.word) + " cannot be written as " + format +
               "; it is left out";
    }
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(warning.character));
    // A character that ShownAsEscape picks out is told by its code alone, so that it does not
    // reach the terminal as it is.
    const std::string shown =
        ShownAsEscape(warning.character) ? "" : " (" + CodePointToUtf8(warning.character) + ")";
    return std::string("the character ") + code + shown + " has no " +
           std::string(CharacterEncodingName(encoding)) + " form and is written as \"?\"";
}

}  // namespace

std::optional<int> DumpInFormat(const std::vector<std::string>& args,
                                std::vector<std::string>& rest) {
    // First only --format, so that our own dump goes on without it.
    std::optional<std::string> format;
    // rest is filled anew, whatever the caller left in it.
    rest.clear();
    for (std::size_t i = 0; i < args.size(); ++i) {
        // From "--" on, all is copied, the "--" included: the second parse still needs to see it,
        // and a file named --format behind it must not be taken as the option.
        if (args[i] == "--") {
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        std::optional<std::string> value;
        if (TakeValue(args, i, "--format", value)) {
            // The last --format wins, so "--format tsv --format tama" goes back to our own dump.
            format = value;
        } else {
            rest.push_back(args[i]);
        }
    }
    if (!format || *format == "tama") return std::nullopt;

    std::optional<std::string> encoding;
    std::optional<std::string> partOfSpeech;
    bool windows = false;
    const Arguments read = ReadArguments(
        rest, [&](const std::vector<std::string>& words, std::size_t& i, std::string& error) {
            if (words[i] == "--windows") {
                windows = true;
                return true;
            }
            // A plain string with an error argument picks the shared TakeValue, which reports a
            // missing value through error, and not the one above.
            std::string value;
            if (TakeValue(words, i, "--part-of-speech", value, error)) {
                partOfSpeech = value;
                return true;
            }
            if (TakeValue(words, i, "--encoding", value, error) ||
                TakeValue(words, i, "-e", value, error)) {
                encoding = value;
                return true;
            }
            return false;
        });
    // Help comes before the checks on the format and the file, so that it can be asked for with
    // neither being right.
    if (read.help) {
        std::fputs(kHelp, stdout);
        return kDumped;
    }
    if (!read.error.empty()) return UsageError(read.error);
    const std::vector<std::string>& files = read.operands;
    if (*format != "tsv" && *format != "skk")
        return UsageError(format->empty() ? "--format needs a value"
                                          : "unknown format " + *format + " (tama, tsv or skk)");
    const bool tsv = *format == "tsv";
    CharacterEncoding written = CharacterEncoding::EucJp;
    if (tsv) {
        // --windows alone decides the encoding of tsv, so an --encoding is refused here and not
        // silently dropped.
        if (encoding) return UsageError("tsv is written in UTF-8, or UTF-16LE with --windows");
        written = windows ? CharacterEncoding::Utf16Le : CharacterEncoding::Utf8;
    } else {
        if (windows || partOfSpeech) return UsageError("--windows and --part-of-speech are tsv's");
        if (encoding) {
            // A name can be a known encoding and still not one for SKK here, such as UTF-16LE, so
            // the result is compared with the two that are taken.
            const std::optional<CharacterEncoding> named = CharacterEncodingByName(*encoding);
            if (!named || (*named != CharacterEncoding::EucJp && *named != CharacterEncoding::Utf8))
                return UsageError("unknown encoding " + *encoding + " (euc-jp or utf-8)");
            written = *named;
        }
    }
    if (files.size() != 1)
        return UsageError(files.empty() ? "no dictionary file given"
                                        : "give one dictionary file only");
    // An empty value is refused; without the option the writer's own default stands.
    if (partOfSpeech && partOfSpeech->empty()) return UsageError("the part of speech is empty");
    if (const std::optional<std::string> missing = MissingCharacterSet()) {
        std::fprintf(stderr,
                     "tamadic: the system's iconv cannot convert %s text; nothing was done\n",
                     missing->c_str());
        return kError;
    }

    const std::string& name = files[0];
    const std::string shown = ShownFileName(name);
    int status = kError;
    // Read and refused as the editor refuses it, as the dump in our own lines is.
    const std::optional<DumpInput> input = ReadForDump(name, status);
    if (!input) return status;
    const DictionaryFileRead& file = input->file;
    const DictionaryReading& reading = input->reading;
    // The texts first, so that the entries can view them.
    struct Word {
        // An index and not a view: readings still grows while the words are collected, and
        // push_back may move its strings.
        std::size_t record;
        std::u16string text;
        std::int32_t at;
    };
    std::vector<std::u16string> readings;
    std::vector<Word> words;
    for (const RecordReading& record : reading.records) {
        // One reading is added per record, even for a record without words, so the last element is
        // the reading of the record at hand.
        readings.push_back(FromLegacyBytes(BodyBytes(file.bytes, record.reading)));
        for (int w = 0; w < record.count; ++w) {
            const std::size_t index =
                static_cast<std::size_t>(record.firstWord) + static_cast<std::size_t>(w);
            // The record's count comes from the file; the loop ends where the list of words does,
            // whatever the count says.
            if (index >= reading.words.size()) break;
            const BodyRange range = reading.words[index];
            // Ranges count from the start of the body and messages from the start of the file:
            // behind the 340-byte header, a word at body offset 10 is told at 350.
            words.push_back({readings.size() - 1, FromLegacyBytes(BodyBytes(file.bytes, range)),
                             static_cast<std::int32_t>(kHeaderBytes) + range.start});
        }
    }
    std::vector<FormatEntry> entries;
    entries.reserve(words.size());
    // readings and words must not change from here until the writer is done, as the entries view
    // their strings.
    for (const Word& w : words) entries.push_back({readings[w.record], w.text, w.at});
    FormatWrite out;
    if (tsv) {
        TsvWriteOptions options;
        options.windows = windows;
        if (partOfSpeech) {
            const std::string& named = *partOfSpeech;
            // The command-line argument is taken as UTF-8, whatever the locale says.
            const DecodedText decoded = DecodeText(
                std::span(reinterpret_cast<const std::uint8_t*>(named.data()), named.size()),
                CharacterEncoding::Utf8);
            options.partOfSpeech = decoded.text;
        }
        out = WriteTsvDictionary(entries, options);
    } else {
        out = WriteSkkDictionary(entries, written);
    }
    for (const FormatWriteWarning& warning : out.warnings) {
        std::fprintf(stderr, "%s:%d: %s\n", shown.c_str(), warning.at,
                     WarningText(warning, format->c_str(), written).c_str());
    }
    // A failed write is told once standard output is flushed at the end.
    std::fwrite(out.bytes.data(), 1, out.bytes.size(), stdout);
    // Entries left out and characters replaced are told as warnings and do not change the status.
    return kDumped;
}

}  // namespace tama::tool
