/*
 * Takes the options that say how source files are to be read, words what each read found, and
 * starts the conversion with them. TakeFormatOption fills a FormatArguments, and ConvertFormatted
 * hands its choice to a FormattedSource together with a SayingReport. That report turns a finished
 * read into text through DescribeFormatRead and passes it to the caller's say function.
 * OtherFormatLook is independent of this path: it examines the start of a file and tells whether
 * it looks like a format other than tama.
 */
#include "tools/format_build.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>
#include <vector>

#include "core/dictionary_reader.h"
#include "core/formats/text_encoding.h"
#include "core/formats/text_formats.h"
#include "core/message_text.h"
#include "tools/arguments.h"
#include "tools/error_text.h"

namespace tama::tool {

namespace {

// The help's lines end by this column; the text of an option begins at kHelpIndent.
constexpr std::size_t kHelpColumns = 85;
constexpr std::size_t kHelpIndent = 21;

// The formats as --format takes them, text formats first: "tama, skk, ... or dic", or with
// what each is when described.
std::string ListedFormats(bool described) {
    // Goes over the table twice, first for text formats and then for the rest, so that each group
    // keeps the table's own order.
    std::vector<std::string_view> listed;
    for (const bool text : {true, false}) {
        for (const TextFormatInfo& info : TextFormats()) {
            if (info.text == text) listed.push_back(described ? info.described : info.name);
        }
    }
    std::string out;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        // The last item is joined by "or" and the ones before it by commas: three names give "a, b
        // or c", two give "a or b".
        if (i > 0) out += i + 1 == listed.size() ? " or " : ", ";
        out += listed[i];
    }
    return out;
}

// start, then text broken at its blanks into lines of the help's width.
std::string Wrapped(const std::string& start, std::string_view text) {
    std::string out = start;
    std::size_t column = start.size();
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        text = blank == text.npos ? std::string_view() : text.substr(blank + 1);
        // The 1 is the blank before the word. From column 78 a word of 6 letters ends at 85 and
        // stays, while one of 7 moves to the next line. A word is not split, so one wider than the
        // line runs over.
        if (column + 1 + word.size() > kHelpColumns) {
            // One blank short of the indent, because the blank added before each word supplies the
            // last: 20 and 1 make 21.
            out += '\n' + std::string(kHelpIndent - 1, ' ');
            column = kHelpIndent - 1;
        }
        out += ' ';
        out += word;
        column += 1 + word.size();
    }
    return out + '\n';
}

// Appends one part of the summary line, so 3 dropped comments become ", 3 comments dropped". A
// count of zero adds nothing, which lets the caller list all its counts without tests of its own.
void Count(std::string& out, std::int32_t n, const char* one, const char* many, const char* what) {
    if (n == 0) return;
    out += ", " + std::to_string(n) + " " + (n == 1 ? one : many) + " " + what;
}

// The problem holds only its kind, line and text; the names of the encoding and the format come
// from the read it belongs to.
std::string ProblemText(const FormatProblem& problem, const FormattedFileRead& read) {
    using Kind = FormatProblem::Kind;
    switch (problem.kind) {
        case Kind::Undecodable:
            return "the line holds bytes that are not " +
                   std::string(CharacterEncodingName(read.encoding)) +
                   " text; each is read as U+FFFD";
        case Kind::NotTheFormat:
            return "the line " + QuotedMessageText(problem.text) + " is not a " +
                   std::string(TextFormatName(read.format)) + " entry; it is left out";
        case Kind::NoWord:
            return "the line " + QuotedMessageText(problem.text) + " has no word; it is left out";
        case Kind::UnclosedQuote:
            return "a quoted field is not closed before the end of the file; the record is left "
                   "out";
        case Kind::Program:
            return "the candidate " + QuotedMessageText(problem.text) +
                   " is a program, not a word; it is left out";
        case Kind::UnknownEscape:
            return "the candidate " + QuotedMessageText(problem.text) +
                   " holds an escape that is not known; the character after the backslash is "
                   "taken as it stands";
    }
    return "the line cannot be taken";
}

class SayingReport final : public FormatReport {
  public:
    SayingReport(const std::function<void(const std::string&)>& say, bool eachProblem,
                 std::size_t shownPerKind)
        : say_(say), eachProblem_(eachProblem), shownPerKind_(shownPerKind) {}
    void FormatRead(const std::string& fileName, const FormattedFileRead& read) override {
        say_(DescribeFormatRead(fileName, read, eachProblem_, shownPerKind_));
    }

  private:
    // Held by reference, so the function must outlive the report. ConvertFormatted keeps to this
    // by making the report for the length of one call.
    const std::function<void(const std::string&)>& say_;
    bool eachProblem_;
    std::size_t shownPerKind_;
};

}  // namespace

// Returns true once the option is one of these three, even when its value is wrong, and leaves the
// fault in error; false lets the caller try its other options. error must be empty on entry, since
// TakeValue does not clear it on success and any text in it is taken for a failure.
bool TakeFormatOption(const std::vector<std::string>& args, std::size_t& i,
                      FormatArguments& arguments, std::string& error) {
    std::string value;
    if (args[i] == "--fold-kana") {
        arguments.choice.foldKana = true;
        arguments.given = true;
        return true;
    }
    if (TakeValue(args, i, "--format", value, error)) {
        arguments.given = true;
        if (!error.empty()) return true;
        if (value == "auto") {
            // Clears an earlier choice, so the last option wins: "--format skk --format auto" ends
            // in detection.
            arguments.choice.format.reset();
        } else if (const auto format = TextFormatByName(value)) {
            arguments.choice.format = *format;
        } else {
            error = "unknown format " + value + " (auto, " + ListedFormats(false) + ")";
        }
        return true;
    }
    if (TakeValue(args, i, "--encoding", value, error)) {
        arguments.given = true;
        if (!error.empty()) return true;
        if (value == "auto") {
            arguments.choice.encoding.reset();
        } else if (const auto encoding = CharacterEncodingByName(value)) {
            arguments.choice.encoding = *encoding;
        } else {
            error = "unknown encoding " + value +
                    " (auto, utf-8, utf-16le, utf-16be, euc-jp or shift_jis)";
        }
        return true;
    }
    return false;
}

std::string FormatOptionsHelp() {
    // Only the list of formats is wrapped by code, because its length follows the table. The lines
    // after it are laid out by hand to the same indent, so a change of kHelpIndent or kHelpColumns
    // has to be carried over to them.
    return Wrapped("  --format FORMAT    read the FILEs as", ListedFormats(true) + ", or auto:") +
           "                     detected for each file from its content; a file read as any but\n"
           "                     tama in euc-jp may be 256 MiB at most. A binary dictionary is\n"
           "                     recognised by its header whatever the format named, and a file\n"
           "                     that is no text (zero bytes, a binary magic) is refused\n"
           "  --encoding ENC     read them as utf-8, utf-16le, utf-16be, euc-jp or shift_jis, or\n"
           "                     auto (the default beside another format; tama is euc-jp)\n"
           "  --fold-kana        turn katakana and half-width kana in readings into hiragana\n";
}

// Writes one summary line for the file and, when eachProblem is set, the problems below it, up to
// shownPerKind of each kind, followed by counts of those held back. read.reading must be set, as
// it is used without a test.
std::string DescribeFormatRead(const std::string& fileName, const FormattedFileRead& read,
                               bool eachProblem, std::size_t shownPerKind) {
    const FormatReading& r = *read.reading;
    const std::string shown = ShownFileName(fileName);
    std::string out = shown + ": " + std::string(TextFormatName(read.format)) +
                      (read.formatDetected ? " (detected)" : "");
    // Used with words that begin with a blank, since they follow the number directly: ": 1 pair"
    // or ": 12 pairs".
    const auto counted = [&read](const char* one, const char* many) {
        const auto count = read.TotalLineCount();
        return ": " + std::to_string(count) + (count == 1 ? one : many);
    };
    if (read.format == TextFormat::Dic) {
        // A binary dictionary is summed up without an encoding or a byte order mark, which belong
        // to text.
        out += counted(" pair", " pairs");
    } else {
        out += ", " + std::string(CharacterEncodingName(read.encoding)) +
               (read.byteOrderMark ? " with a byte order mark" : "") +
               (read.encodingDetected ? " (detected)" : "");
        // Our lines found in a large file are read again by the converter's reader, which
        // counts them: only its first part was read here.
        if (read.Whole())
            out += read.format == TextFormat::Tama ? counted(" line", " lines")
                                                   : counted(" pair", " pairs");
    }
    Count(out, r.partsOfSpeechDropped, "part of speech", "parts of speech", "dropped");
    if (read.format == TextFormat::Skk) {
        Count(out, r.commentsDropped, "annotation", "annotations", "dropped");
    } else {
        Count(out, r.commentsDropped, "comment", "comments", "dropped");
    }
    Count(out, r.okuriAriLeftOut, "okuri-ari entry", "okuri-ari entries", "left out");
    Count(out, r.affixesLeftOut, "prefix or suffix entry", "prefix or suffix entries", "left out");
    Count(out, r.numericTemplatesLeftOut, "numeric template", "numeric templates", "left out");
    Count(out, r.headerLinesSkipped, "header line", "header lines", "skipped");
    Count(out, r.commentLinesSkipped, "comment line", "comment lines", "skipped");
    Count(out, r.foldedReadings, "reading", "readings", "folded into hiragana");
    // Adds the problems kept and the ones only counted, so the total is right even when the list
    // was cut. The sum is made in 64 bits.
    const std::int64_t left = static_cast<std::int64_t>(r.problems.size()) + read.problemsLeftOut;
    if (left > 0) out += ", " + std::to_string(left) + (left == 1 ? " problem" : " problems");
    out += "\n";
    if (!eachProblem) return out;
    std::map<FormatProblem::Kind, std::size_t> ofKind;
    for (const FormatProblem& problem : r.problems) {
        // Counts before it skips, because the loop below needs the full number of each kind. With
        // shownPerKind 3 and five problems of one kind, three are printed here and "2 more" are
        // told there.
        if (++ofKind[problem.kind] > shownPerKind) continue;
        out +=
            shown + ":" + std::to_string(problem.line) + ": " + ProblemText(problem, read) + "\n";
    }
    for (const auto& [kind, count] : ofKind) {
        if (count > shownPerKind)
            out += shown + ": " + std::to_string(count - shownPerKind) +
                   " more problems of that kind are not shown (--verbose shows all)\n";
    }
    // These were not kept, so their kinds are not known here and they are missing from the counts
    // above.
    if (read.problemsLeftOut > 0)
        out += shown + ": " + std::to_string(read.problemsLeftOut) +
               " more problems, past the first " + std::to_string(kFormatProblemsKept) +
               ", are counted only\n";
    return out;
}

// Gives a format only when the start of the file points to one other than tama. A file that cannot
// be read, is empty, has a binary dictionary's header or decodes badly gives nothing, the same
// answer as for tama.
std::optional<TextFormat> OtherFormatLook(const std::string& fileName) {
    // A few lines are enough for the shapes that tell the formats apart.
    constexpr std::size_t kHeadBytes = 16 * 1024;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the process's controlling one.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::vector<std::uint8_t> head(kHeadBytes);
    // pread fails on a pipe or FIFO, so such a file gives nothing and none of its bytes are used
    // up.
    const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    head.resize(static_cast<std::size_t>(n));
    if (HasDictionaryHeader(head, head.size())) return std::nullopt;
    // The last line may be cut short: only whole lines are weighed.
    if (head.size() == kHeadBytes) {
        // Searching from the back finds the last line feed, and the distance to rend is the length
        // up to and including it: "ab\ncd" is cut to 3 bytes, "ab\n". Without any line feed the
        // whole piece is kept.
        const auto lastBreak = std::find(head.rbegin(), head.rend(), std::uint8_t{'\n'});
        if (lastBreak != head.rend())
            head.resize(static_cast<std::size_t>(head.rend() - lastBreak));
    }
    // The test below allows one replacement for every 64 units of decoded text: 6,400 units may
    // hold 100 of them, and 101 end the look.
    const DecodedText decoded = DecodeDetected(head);
    // Bytes that decode badly in every encoding are no text of any format.
    if (decoded.replaced.size() * 64 > decoded.text.size()) return std::nullopt;
    const TextFormat format = DetectTextFormat(decoded.text);
    if (format == TextFormat::Tama) return std::nullopt;
    return format;
}

ConversionOutcome ConvertFormatted(const std::vector<std::string>& files, ConversionReport& report,
                                   const std::filesystem::path& output,
                                   const FormatArguments& arguments,
                                   const std::function<void(const std::string&)>& say,
                                   const ConversionStreams& streams, bool eachProblem) {
    // Made before the source that is given it, so it is also destroyed after it.
    SayingReport sayer(say, eachProblem, arguments.shownPerKind);
    FormattedSource source(arguments.choice, sayer);
    return ConvertDictionaries(files, report, output, source, streams);
}

}  // namespace tama::tool
