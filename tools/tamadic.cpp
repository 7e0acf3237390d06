// tamadic: the command-line tool on the converter's engine, the dictionary writer and the
// editor's reader.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "converter/engine/conversion_engine.h"
#include "converter/engine/run_preconditions.h"
#include "core/dictionary_check.h"
#include "core/dictionary_reader.h"
#include "core/file_writer.h"
#include "core/formats/text_dictionary_writer.h"
#include "core/formats/text_formats.h"
#include "core/message_text.h"
#include "core/project_info.h"
#include "core/unicode_text.h"
#include "tools/arguments.h"
#include "tools/dump_input.h"
#include "tools/error_text.h"
#include "tools/format_build.h"
#include "tools/format_dump.h"
#include "tools/problem_wording.h"
#include "tools/tamadic_diff.h"
#include "tools/tamadic_edit.h"
#include "tools/tamadic_lookup.h"

namespace {

using tama::tool::ShownFileName;

// The exit statuses of build; kError serves the other commands too. 130 is the shell's 128 + 2 for
// SIGINT, and Build returns it for SIGTERM and SIGHUP as well, since one handler takes all three.
constexpr int kWritten = 0;
constexpr int kNothingToWrite = 1;
constexpr int kError = 2;
constexpr int kInterrupted = 130;
// The name that stands for standard input as a file to read, and for standard output as OUT.
constexpr char kStandardStream[] = "-";

// The statuses of check, where 1 means that the file was read and has problems; a file that could
// not be read ends in kError.
constexpr int kValid = 0;
constexpr int kInvalid = 1;

// Shown on standard error after a usage error. The same lines open kHelp, so a change to a
// command's form belongs in both.
constexpr char kUsage[] =
    "Usage: tamadic build [-q|-v] [--fit [--left-out FILE]] [-o OUT] FILE...\n"
    "       tamadic dump [--encoding euc-jp|utf-8] FILE.DIC\n"
    "       tamadic dump --format tsv|skk [OPTIONS] FILE.DIC\n"
    "       tamadic check FILE.DIC\n"
    "       tamadic diff [--stat] [--format FORMAT] A B\n"
    "       tamadic lookup [--contains] [--reading | --word] DIC PATTERN\n"
    "       tamadic add [-n] DIC READING WORD...\n"
    "       tamadic remove [-n] DIC READING [WORD...]\n"
    "       tamadic --help | --version\n";

constexpr char kHelp[] =
    "Usage: tamadic build [-q|-v] [--fit [--left-out FILE]] [-o OUT] FILE...\n"
    "       tamadic dump [--encoding euc-jp|utf-8] FILE.DIC\n"
    "       tamadic dump --format tsv|skk [OPTIONS] FILE.DIC\n"
    "       tamadic check FILE.DIC\n"
    "       tamadic diff [--stat] [--format FORMAT] A B\n"
    "       tamadic lookup [--contains] [--reading | --word] DIC PATTERN\n"
    "       tamadic add [-n] DIC READING WORD...\n"
    "       tamadic remove [-n] DIC READING [WORD...]\n"
    "\n"
    "tamadic builds the binary dictionary of the TAMA input method from text dictionaries,\n"
    "and turns a binary dictionary back into text, checks, compares, searches and changes it.\n"
    "\n"
    "Commands:\n"
    "  build [-o OUT] FILE...   convert the text dictionaries FILE... into OUT\n"
    "  dump FILE.DIC            print the entries of FILE.DIC as a text dictionary\n"
    "  check FILE.DIC           check that FILE.DIC is laid out as tamadic build writes it\n"
    "  diff A B                 show the pairs that A and B hold differently\n"
    "  lookup DIC PATTERN       print the entries whose reading or word begins with PATTERN\n"
    "  add DIC READING WORD...  add words to DIC in place, as the editor adds them\n"
    "  remove DIC READING       remove a reading's entries (or the WORDs given) from DIC\n"
    "\n"
    "A FILE, FILE.DIC, A or B of - is standard input, and an OUT of - standard output; ./- is\n"
    "a file of that name. The DIC of lookup, add and remove is a file, as the editor opens.\n"
    "\n"
    "Run 'tamadic COMMAND --help' for the details, 'tamadic --version' for the version and\n"
    "the licence.\n";

// Unlike the other help texts, this one is a printf format: its one %s takes the lines of
// FormatOptionsHelp, and a percent sign meant as text would have to be doubled.
constexpr char kBuildHelp[] =
    "Usage: tamadic build [-q|-v] [--fit [--left-out FILE]] [-o OUT] FILE...\n"
    "\n"
    "Converts the text dictionaries FILE..., in the order given, into one binary dictionary\n"
    "and writes it to OUT (default: TAMA.DIC in the working directory). The result is the\n"
    "same file, byte for byte, that the converter window tamaconv writes for the same files.\n"
    "\n"
    "A text dictionary is EUC-JP text with one entry per line: a reading, blanks or tabs,\n"
    "and a word. Each reading keeps its distinct words in the order first read, at most 101.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT   write the dictionary to OUT; - writes it to standard output, which\n"
    "                     must not be a terminal (the counts then go to standard error)\n"
    "  -q, --quiet        tell only the sum of the warnings, not each\n"
    "  -v, --verbose      tell every warning, not only the first 20 of each kind\n"
    "  --fit              leave out whole readings, the longest first (of one length, the\n"
    "                     last in table order first), until the dictionary is one the\n"
    "                     editor opens: a body of at most 2000000 bytes, at most 200001\n"
    "                     entries and 32767 under one slot; a reading kept keeps all its\n"
    "                     words. The readings and words left out are counted\n"
    "  --left-out FILE    with --fit: write what was left out to FILE as text dictionary\n"
    "                     lines (EUC-JP, a reading, a tab and a word), in table order\n"
    "%s"
    "  -h, --help         show this help\n"
    "\n"
    "A FILE of - is standard input, read to its end whatever it is (a pipe, a terminal);\n"
    "other FILEs must be regular files.\n"
    "\n"
    "Lines that cannot be stored (a reading that does not begin with a hiragana, \"ヴ\" or a\n"
    "full-width symbol, a word beyond the 101st of a reading) are left out, and characters\n"
    "that code page 932 cannot hold are written as \"?\"; each is reported as FILE:LINE: reason,\n"
    "the first 20 of each kind unless -v, and a line adds them up by kind, with the lines\n"
    "merged with an earlier one as the same bytes. Why nothing was written comes last.\n"
    "An unreadable file is reported and left out; the others are still converted. OUT is\n"
    "replaced only once the new dictionary is complete, so a failed or interrupted run leaves\n"
    "it as it was; an OUT that is read-only, not a regular file, or one of the FILEs is not\n"
    "replaced at all. On standard output, an interrupted or failed write leaves what went out.\n"
    "\n"
    "Exit status: 0 written, 1 nothing to write (no line gave a reading), 2 an error (usage,\n"
    "an unreadable file, a dictionary beyond the format's limits, a failed write, no memory\n"
    "left), 130 interrupted (nothing written to a file).\n"
    "\n"
    "A dictionary the format holds but the editor would not open (a body of 2000001 bytes,\n"
    "more than 200001 entries, more than 32767 under one slot) is still written, and the\n"
    "last line says so; --fit keeps within those limits.\n";

constexpr char kDumpHelp[] =
    "Usage: tamadic dump [--encoding euc-jp|utf-8] FILE.DIC\n"
    "\n"
    "Prints the entries of the binary dictionary FILE.DIC on standard output, one line per\n"
    "entry in file order: the reading, a tab and the word. When the word holds a tab, a blank\n"
    "separates instead, so that every line splits back into the same reading and word, and\n"
    "'tamadic build' of the output gives the same file again when tamadic build wrote it.\n"
    "The file is read as the editor tamaedit reads it: records are taken by their texts and\n"
    "counts, and a damaged record gives what the editor would show. A FILE.DIC of - is\n"
    "standard input.\n"
    "\n"
    "Options:\n"
    "  -e, --encoding ENC   euc-jp (the default, as text dictionaries are) or utf-8\n"
    "  --format tsv|skk     write for another input method ('tamadic dump --format tsv\n"
    "                       --help' tells more)\n"
    "  -h, --help           show this help\n"
    "\n"
    "A character with no EUC-JP form is written as \"?\", and a line that would not split back\n"
    "(a line break in the reading or the word, a blank or tab in the reading, both in the\n"
    "word) is written as it is; each is reported on standard error as FILE.DIC:OFFSET: reason,\n"
    "OFFSET being the file offset of the text.\n"
    "\n"
    "A file the editor would refuse to open is refused with its reason: one too short or too\n"
    "long, a damaged header, more than 200001 entries in all or 32767 under one slot, or a\n"
    "record that runs past the 2000000-byte body.\n"
    "\n"
    "Exit status: 0 dumped, 1 a file the editor would refuse to open, 2 an error (usage, a\n"
    "file that cannot be read or is not a regular file).\n";

constexpr char kCheckHelp[] =
    "Usage: tamadic check FILE.DIC\n"
    "\n"
    "Checks that the binary dictionary FILE.DIC is laid out exactly as tamadic build and the\n"
    "editor write it: every header entry starts a record, in ascending slot order; every\n"
    "record is filed by the header under the slot of its reading; each length field matches\n"
    "its record and no record but the last is longer than 65534 bytes; word counts are 1 to\n"
    "255; the texts are code page 932; the last record, and no other, carries the end mark\n"
    "FF FF; the terminator byte 00 follows it and nothing more; the body is at most 2000000\n"
    "bytes long and holds at most 200001 entries, 32767 under one slot, as the editor reads\n"
    "it. A file longer than that is not read past the limit: it is told at the offset where\n"
    "the limit is passed.\n"
    "\n"
    "A FILE.DIC of - is standard input.\n"
    "\n"
    "Each problem is printed on standard output as FILE.DIC:OFFSET: problem, OFFSET being\n"
    "the decimal offset from the start of the file, in file order; a last line sums up.\n"
    "\n"
    "Exit status: 0 valid, 1 invalid, 2 an error (usage, a file that cannot be read or is not\n"
    "a regular file).\n";

// errno of the first write to standard output that failed: the buffer hides it from the final
// flush once its bytes are gone.
int outputError = 0;

// Everything on standard output goes through here.
void Out(std::string_view text) {
    // The first errno is kept, since a later failure could put a less telling one in its place.
    // main reports it after the last flush.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && outputError == 0)
        outputError = errno;
}

// The type that the language lets a signal handler write. The handler does nothing else;
// StopRequested looks at the flag from the normal flow of the program.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

// Shows the engine's reports on the terminal: problems on stderr, a progress line on stderr
// when it is a terminal.
class TerminalReport : public tama::ConversionReport {
  public:
    // The progress line needs a terminal on standard error and no -q. Without it nothing is drawn,
    // so a redirected standard error gets no control characters.
    TerminalReport(std::size_t fileCount, bool quiet, bool verbose, bool toStandardOutput, bool fit,
                   bool keepLeftOut)
        : fileCount_(fileCount),
          quiet_(quiet),
          verbose_(verbose),
          toStandardOutput_(toStandardOutput),
          fit_(fit),
          keepLeftOut_(keepLeftOut),
          showProgress_(!quiet && ::isatty(STDERR_FILENO) == 1) {}

    // Runs too when an exception leaves the conversion, so that the message about it starts on a
    // clean line.
    ~TerminalReport() override { ClearProgress(); }

    void Say(const std::string& text) { Message(text); }

    // A new file means that the one before was not taken back, so its counts can join the totals
    // before they start again for this one.
    void FileStarted(const std::string& fileName) override {
        KeepFileCounts();
        ++fileNumber_;
        fileName_ = fileName;
        phase_ = Phase::Reading;
        DrawProgress(true);
    }
    // The warnings already printed for the file stay on the terminal, so shownCounts_ is not set
    // back: they have used up their share of the first 20.
    void FileUnreadable(const std::string& fileName, const tama::FileReadError& error) override {
        // Its lines are taken back, so the totals leave out what they had.
        fileCounts_.fill(0);
        Message("tamadic: cannot read " + ShownFileName(fileName) + ": " +
                tama::tool::FileReadErrorText(error) + "; it is left out\n");
    }
    void LineTaken(std::u16string_view, std::u16string_view) override {}
    // The two counts serve the progress line alone; the figures of the last line come from the
    // conversion's outcome.
    void ReadingCount(std::int32_t readings) override { readings_ = readings; }
    void WordCount(std::int32_t words) override { words_ = words; }
    // Counts before it decides whether to print, so that Summarize has the right sums even with
    // -q. Without -v, the 21st warning of a kind is counted and sets cut_, but is not printed.
    void ProblemFound(const tama::LineProblem& problem) override {
        const auto kind = static_cast<std::size_t>(problem.kind);
        ++fileCounts_[kind];
        if (quiet_) return;
        // Past the first of a kind, only the count tells the others: a refusal or the sum
        // below is not lost among thousands of lines.
        if (!verbose_ && shownCounts_[kind] >= kWarningsShown) {
            cut_ = true;
            return;
        }
        // Counted over the whole run and not for each file: 15 warnings of a kind in the first
        // file leave five for the others.
        ++shownCounts_[kind];
        Message(ShownFileName(problem.fileName) + ":" + std::to_string(problem.line) + ": " +
                tama::DescribeLineProblem(problem) + "\n");
    }

    // The line that adds up what the warnings told, one count per kind, and the lines merged
    // with an earlier one; nothing when there was none of them. Only files whose lines were
    // taken count.
    void Summarize(std::int32_t mergedLines) {
        // No further FileStarted follows the last file, so its counts are moved to the totals
        // here.
        KeepFileCounts();
        using Kind = tama::LineProblem::Kind;
        auto count = [&](Kind kind) { return problemCounts_[static_cast<std::size_t>(kind)]; };
        std::vector<std::string> parts;
        // Adds a part for a count above zero, with the noun in the right number. Three lines
        // without a slot and one merged line give "tamadic: in all, 3 lines without a slot left
        // out, 1 line merged with an earlier one as the same bytes".
        auto add = [&](std::int64_t n, const std::string& one, const std::string& many,
                       const std::string& what) {
            if (n > 0) parts.push_back(std::to_string(n) + " " + (n == 1 ? one : many) + what);
        };
        add(count(Kind::NoSlot), "line", "lines", " without a slot left out");
        add(count(Kind::TooManyWords), "word", "words", " past the 101st of a reading left out");
        add(count(Kind::Replaced), "line", "lines", " with characters written as \"?\"");
        add(count(Kind::NotEucJp), "line", "lines",
            " with bytes that are not EUC-JP written as \"?\"");
        add(count(Kind::TextAfterCarriageReturn), "line", "lines", " with text after a CR");
        add(count(Kind::TextLeftOutAfterCarriageReturn), "line", "lines",
            " with text after a CR left out as fields past the second");
        add(mergedLines, "line", "lines", " merged with an earlier one as the same bytes");
        if (parts.empty()) return;
        std::string text = "tamadic: in all, ";
        for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : ", ") + parts[i];
        // With -q this stays false, because ProblemFound returns before it can set cut_; the hint
        // at --verbose would be out of place there.
        if (cut_)
            text += " (the first " + std::to_string(kWarningsShown) +
                    " of each kind are shown; --verbose shows all)";
        Message(text + "\n");
    }
    // Why the dictionary was not built or written, told after everything else.
    void TellFailure() {
        // The reason was stored when it came up, so that it can stand below the sum of the
        // warnings, where it is easier to see.
        if (!failure_.empty()) Message(failure_);
    }
    // readings is the total to build, which takes the place of the count gathered while reading
    // and becomes the divisor of the progress bar. Nothing is drawn here; Yield does that.
    void RecordBuilt(std::int32_t number, std::int32_t readings) override {
        phase_ = Phase::Building;
        built_ = number;
        readings_ = readings;
    }
    // A table without groups has two causes. When --fit has left readings out, the text files did
    // hold entries, and the message says that none of them fits. This relies on LeftOut having
    // been called before.
    void TableRefused(const tama::BuildError& error) override {
        if (error.kind == tama::BuildError::Kind::NoGroups && leftOutReadings_ > 0) {
            failure_ = "tamadic: no reading fits what the editor reads (" +
                       tama::Counted(leftOutReadings_, "reading") +
                       " left out); nothing was written\n";
            return;
        }
        failure_ = "tamadic: the dictionary cannot be built: " + tama::tool::BuildErrorText(error) +
                   "; nothing was written\n";
    }
    // The phase set here is more than a label for the progress line: Writing answers from it, and
    // so decides what Build says after an interruption.
    void WritingStarted() override {
        phase_ = Phase::Writing;
        DrawProgress(true);
    }
    // Standard output has no file name worth showing, so only the system's reason is told for it.
    void WriteFailed(const std::string& path, const tama::WriteResult& result) override {
        if (toStandardOutput_) {
            failure_ = std::string("tamadic: cannot write the dictionary to standard output: ") +
                       std::strerror(result.errorNumber) + "\n";
            return;
        }
        failure_ = "tamadic: " + tama::tool::WriteFailureText(result, path) + "\n";
    }
    // Whether bytes of the dictionary may have gone out: on standard output, nothing takes
    // them back.
    bool Writing() const { return phase_ == Phase::Writing; }
    // The mask lets one call in 1024 through to the clock, and DrawProgress then still drops a
    // redraw within 100 ms of the last.
    void Yield() override {
        // Called per line and per byte: look at the clock only now and then.
        if (showProgress_ && (++calls_ & 1023) == 0) DrawProgress(false);
    }
    // The handlers Build installs set the flag for Ctrl-C, a termination request and a closed
    // terminal alike.
    bool StopRequested() override { return interrupted != 0; }
    // The progress line says "writing" from the start of the write to its end, and a Ctrl-C
    // is seen after the flush as well: nothing is gained from waiting on other threads.
    bool YieldsWhileFlushing() const override { return false; }
    // Only the progress line shows the counts and records as they grow, and Yield only draws
    // it; a Ctrl-C is still seen after each batch of lines and after the build.
    bool ReportsEachLine() const override { return showProgress_; }
    bool LeavesOutWhatDoesNotFit() const override { return fit_; }
    // Turns the groups into text at once, because a span does not own what it shows and cannot be
    // kept for later. The number of readings is kept even without --left-out, as TableRefused asks
    // for it.
    void LeftOut(std::span<const tama::ReadingGroup> readings) override {
        leftOutReadings_ = static_cast<std::int64_t>(readings.size());
        if (!keepLeftOut_) return;
        tama::TextDictionaryWriter writer(tama::TextEncoding::EucJp);
        std::int32_t line = 0;
        for (const tama::ReadingGroup& group : readings) {
            writer.StartReading(group.reading, line + 1);
            for (const std::u16string& word : group.words) writer.AddWord(word, ++line);
        }
        leftOut_ = writer.Take().text;
    }
    // The lines LeftOut was given, for --left-out.
    const std::string& LeftOutLines() const { return leftOut_; }

  private:
    // Which of the three forms DrawProgress gives the line, in the order a run goes through them.
    enum class Phase { Reading, Building, Writing };
    // Of each kind of warning, how many are shown unless --verbose.
    static constexpr std::int64_t kWarningsShown = 20;

    // Moves the counts and does not copy them: after the fill, a second call adds nothing.
    void KeepFileCounts() {
        for (std::size_t k = 0; k < fileCounts_.size(); ++k) problemCounts_[k] += fileCounts_[k];
        fileCounts_.fill(0);
    }

    // All messages of the report go through here: text printed straight after the progress line
    // would run on from it. The line comes back with the next draw.
    void Message(const std::string& text) {
        ClearProgress();
        std::fputs(text.c_str(), stderr);
    }

    // The return goes to the first column and the escape sequence erases to the end of the line.
    // Done only when a line stands there.
    void ClearProgress() {
        if (drawn_) std::fputs("\r\033[K", stderr);
        drawn_ = false;
    }

    // now skips the wait between two draws, for a change of phase or file that should show at
    // once; it does not override showProgress_.
    void DrawProgress(bool now) {
        if (!showProgress_) return;
        // The steady clock does not jump when the system's time is set, so the wait cannot be
        // stretched by that.
        const auto time = std::chrono::steady_clock::now();
        if (!now && time - lastDrawn_ < std::chrono::milliseconds(100)) return;
        lastDrawn_ = time;

        double done = 0;
        std::string what;
        switch (phase_) {
            case Phase::Reading:
                // Counts the files finished before this one, and FileStarted has raised
                // fileNumber_ before it draws. The second of four files gives 1 / 4 = 0.25.
                done = fileCount_ == 0
                           ? 0
                           : static_cast<double>(fileNumber_ - 1) / static_cast<double>(fileCount_);
                what = "reading " + ShownFileName(fileName_) + " (" + std::to_string(readings_) +
                       " readings, " + std::to_string(words_) + " words)";
                break;
            case Phase::Building:
                // No readings would mean a division by zero. The cast makes the division one of
                // doubles: 50 of 200 gives 0.25, not 0.
                done = readings_ == 0 ? 0 : static_cast<double>(built_) / readings_;
                what = "building " + std::to_string(built_) + " / " + std::to_string(readings_);
                break;
            case Phase::Writing:
                done = 1;
                what = "writing";
                break;
        }
        constexpr int kWidth = 30;
        // The fraction is cut off, so 0.25 of 30 fills seven places and the bar is full only at 1.
        // done has to stay within 0 to 1, as both lengths below are turned into unsigned sizes.
        const int filled = static_cast<int>(done * kWidth);
        // The erase at the end removes what is left of a longer line drawn before, such as one
        // with a longer file name.
        std::string bar = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                          std::string(static_cast<std::size_t>(kWidth - filled), '.') + "] " +
                          what + "\033[K";
        std::fputs(bar.c_str(), stderr);
        std::fflush(stderr);
        drawn_ = true;
    }

    std::size_t fileCount_;
    bool quiet_;
    bool verbose_;
    bool toStandardOutput_;
    bool fit_;
    bool keepLeftOut_;
    bool showProgress_;
    std::string leftOut_;
    // By LineProblem::Kind: of the files read whole, of the file being read, and shown.
    std::array<std::int64_t, tama::LineProblem::kKinds> problemCounts_{};
    std::array<std::int64_t, tama::LineProblem::kKinds> fileCounts_{};
    std::array<std::int64_t, tama::LineProblem::kKinds> shownCounts_{};
    bool cut_ = false;  // some warning was not shown
    // Stays 0 unless LeftOut was called; TableRefused tells its two messages apart by it.
    std::int64_t leftOutReadings_ = 0;
    // Empty as long as nothing has failed; TellFailure prints it as it is, line feed included.
    std::string failure_;
    bool drawn_ = false;
    Phase phase_ = Phase::Reading;
    std::size_t fileNumber_ = 0;
    std::string fileName_;
    // While reading, the readings so far; while building, the number to build.
    std::int32_t readings_ = 0;
    std::int32_t words_ = 0;
    std::int32_t built_ = 0;
    // Unsigned, so that it may wrap round: the mask in Yield works on across the wrap.
    unsigned calls_ = 0;
    std::chrono::steady_clock::time_point lastDrawn_{};
};

// Returns the status, so that a caller can tell the error and leave in one statement.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "tamadic: %s\n%s", message.c_str(), kUsage);
    return kError;
}

// Says which character set the system's iconv lacks, if it lacks one the commands need.
bool CharacterSetsMissing() {
    // The commands ask this after their arguments and before they open a file, so that help and
    // usage errors work on a system without these character sets.
    const std::optional<std::string> missing = tama::MissingCharacterSet();
    if (!missing) return false;
    std::fprintf(stderr,
                 "tamadic: the system's iconv cannot convert %s text, which tamadic needs (glibc's "
                 "gconv modules may be missing); nothing was done\n",
                 missing->c_str());
    return true;
}

// Writes --left-out's lines through the writer the dictionary goes through; says why not.
bool WriteLeftOut(const std::string& path, const std::string& lines) {
    // The lines go in as bytes, already encoded by LeftOut; the span only views them, so lines
    // must live until the write is done.
    const tama::WriteResult written = tama::WriteFileSafely(
        path,
        tama::FileContent{
            {}, std::span(reinterpret_cast<const std::uint8_t*>(lines.data()), lines.size())});
    if (written.ok()) return true;
    // Written after the dictionary, which stands: "nothing was written" would say it does not.
    std::string text = tama::tool::WriteFailureText(written, path);
    constexpr std::string_view kNothing = "; nothing was written";
    // Cuts the general ending off so that a truer one can follow: "REASON; nothing was written"
    // becomes "REASON; the dictionary is written, but not the lines left out".
    if (text.ends_with(kNothing)) text.resize(text.size() - kNothing.size());
    std::fprintf(stderr, "tamadic: %s; the dictionary is written, but not the lines left out\n",
                 text.c_str());
    return false;
}

// Goes from the cheap checks to the costly work: the options, the character sets, the terminal,
// then the signals and a comparison of the output names with the inputs, and only then the
// conversion. TerminalReport tells what happens on the way, and the outcome is turned into the
// last line and the exit status. Each refusal before the conversion returns with the old output
// file untouched.
int Build(const std::vector<std::string>& args) {
    std::string output = tama::kDefaultDictionaryName;
    std::vector<std::string> files;
    tama::tool::FormatArguments formats;
    bool quiet = false;
    bool verbose = false;
    bool fit = false;
    std::optional<std::string> leftOutFile;
    const tama::tool::Arguments read = tama::tool::ReadArguments(
        args, [&](const std::vector<std::string>& words, std::size_t& i, std::string& error) {
            if (words[i] == "-q" || words[i] == "--quiet") {
                quiet = true;
                return true;
            }
            if (words[i] == "--fit") {
                fit = true;
                return true;
            }
            if (words[i] == "-v" || words[i] == "--verbose") {
                verbose = true;
                return true;
            }
            // Goes through a string of its own, because leftOutFile holding a value is what tells
            // that the option was given, even with an empty name.
            std::string leftOut;
            if (tama::tool::TakeValue(words, i, "--left-out", leftOut, error, "a file name")) {
                leftOutFile = leftOut;
                return true;
            }
            // output is set in place, so the default name stands when neither form is given and
            // the last one wins when both are. What none of the three takes is left to
            // ReadArguments.
            return tama::tool::TakeValue(words, i, "-o", output, error, "a file name") ||
                   tama::tool::TakeValue(words, i, "--output", output, error, "a file name") ||
                   tama::tool::TakeFormatOption(words, i, formats, error);
        });
    // Looked at before the operands, so that help needs no FILE.
    if (read.help) {
        std::printf(kBuildHelp, tama::tool::FormatOptionsHelp().c_str());
        return kWritten;
    }
    if (!read.error.empty()) return UsageError(read.error);
    files = read.operands;
    if (output.empty()) return UsageError("the output file name is empty");
    if (files.empty()) return UsageError("no text dictionary given");
    // Without --fit no reading is left out, so there would be nothing to put into the file.
    if (leftOutFile && !fit) return UsageError("--left-out is for --fit");
    if (leftOutFile && leftOutFile->empty()) return UsageError("the --left-out file name is empty");
    if (leftOutFile && *leftOutFile == kStandardStream)
        return UsageError("--left-out needs a file name, not -");
    // The lines are written after the dictionary and would take its place.
    if (leftOutFile && *leftOutFile == output)
        return UsageError("--left-out names the output file");
    if (CharacterSetsMissing()) return kError;
    const bool toStandardOutput = output == kStandardStream;
    // Asked before anything is read, so that a long conversion does not end in this refusal.
    if (toStandardOutput && ::isatty(STDOUT_FILENO) == 1) {
        std::fputs(
            "tamadic: will not write a binary dictionary to the terminal: redirect standard "
            "output or give -o FILE; nothing was written\n",
            stderr);
        return kError;
    }
    // The conversion reads everything before it writes, but the new file would still take the
    // place of the text dictionary; standard input is looked at as the file it may be.
    std::vector<std::string> inputs = files;
    // Changes the copy alone: files keeps "-", which the conversion knows as the name of the
    // stream. Both lists keep the same order, so an index into one is good for the other.
    for (std::string& input : inputs) {
        if (input == kStandardStream) input = "/dev/stdin";
    }
    // Without SA_RESTART, so that Ctrl-C also ends a read of a pipe or a terminal that waits.
    // A closed terminal (SIGHUP) stops the run as Ctrl-C does: the old file stays as it was.
    // Set before any input is opened, so that a stop while one is looked at is a stop too.
    struct sigaction interrupt {};
    interrupt.sa_handler = OnInterrupt;
    sigemptyset(&interrupt.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the starter chose to ignore (nohup, a background job) stays ignored.
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &interrupt, nullptr);
    }
    // On standard output no file is replaced, so there is nothing to compare. The result is an
    // index, used on files to show the name as it was given.
    if (const auto input =
            toStandardOutput ? std::nullopt : tama::InputThatIsTheOutput(output, inputs)) {
        std::fprintf(stderr,
                     "tamadic: cannot write %s: it is the text dictionary %s given to read, which "
                     "it would replace; nothing was written\n",
                     ShownFileName(output).c_str(), ShownFileName(files[*input]).c_str());
        return kError;
    }
    // The same rule for the second file this run writes: it must not take the place of an input
    // either.
    if (leftOutFile) {
        if (const auto input = tama::InputThatIsTheOutput(*leftOutFile, inputs)) {
            std::fprintf(stderr,
                         "tamadic: cannot write %s: it is the text dictionary %s given to read, "
                         "which it would replace; nothing was written\n",
                         ShownFileName(*leftOutFile).c_str(), ShownFileName(files[*input]).c_str());
            return kError;
        }
    }

    // A hint and no refusal: the file is still read as our lines. It is dropped once a format
    // option shows that the user has chosen, and with -q. Standard input is passed over, since
    // what is read from a pipe for a look is gone for the conversion.
    if (!formats.given && !quiet) {
        for (const std::string& file : files) {
            if (file == kStandardStream) continue;
            if (const auto look = tama::tool::OtherFormatLook(file)) {
                const std::string_view name = tama::TextFormatInfoOf(*look).name;
                // The name is a string_view, which need not end in a null character, so its length
                // is passed along as the precision.
                std::fprintf(stderr,
                             "tamadic: %s looks like a %.*s dictionary, but is read as text "
                             "dictionary lines (a reading and a word each); give --format %.*s "
                             "or --format auto to read it as one\n",
                             ShownFileName(file).c_str(), static_cast<int>(name.size()),
                             name.data(), static_cast<int>(name.size()), name.data());
            }
        }
    }
    if (!toStandardOutput) tama::tool::SayLeftoverBackup(output);

    tama::ConversionOutcome outcome;
    bool partlyWritten = false;
    // Starts as true, so that a run without --left-out does not count as one whose lines failed to
    // be written.
    bool leftOutWritten = true;
    try {
        // Lives inside the try block: its destructor erases the progress line before the handler
        // below prints.
        TerminalReport report(files.size(), quiet, verbose, toStandardOutput, fit,
                              leftOutFile.has_value());
        // The same 20 as TerminalReport shows of each kind, here for the problems listed in each
        // file's description. With -v the default stands, which sets no limit in practice.
        if (!verbose) formats.shownPerKind = 20;
        // The name that stands for a stream, the descriptor to read it from and the one to write
        // to; -1 when the dictionary goes to a file.
        tama::ConversionStreams streams{kStandardStream, STDIN_FILENO,
                                        toStandardOutput ? STDOUT_FILENO : -1};
        // What stdio holds for standard output must go before the dictionary's bytes.
        std::fflush(stdout);
        // Without format options too: a file may be our binary dictionary, or no text.
        outcome = tama::tool::ConvertFormatted(
            files, report, output, formats, [&](const std::string& t) { report.Say(t); }, streams,
            !quiet);
        // The sum of the warnings comes first and the reason for a failure after it, so that the
        // reason is the last thing on the terminal.
        report.Summarize(outcome.mergedLines);
        report.TellFailure();
        // Asked here because the report is gone after the block, while the message for an
        // interruption is chosen further down.
        partlyWritten = toStandardOutput && report.Writing();
        // Without a written dictionary the list of what it lacks would describe nothing, so an
        // earlier file of that name is left alone.
        if (leftOutFile && outcome.result == tama::ConversionOutcome::Result::Written)
            leftOutWritten = WriteLeftOut(*leftOutFile, report.LeftOutLines());
    } catch (const std::bad_alloc&) {
        // The table, the files read and a half-written file are gone with the conversion; the
        // old file was never touched.
        std::fputs("tamadic: out of memory; nothing was written\n", stderr);
        return kError;
    }

    using Result = tama::ConversionOutcome::Result;
    // What the files gave in all, before --fit took anything out; the message for a run without
    // entries uses it.
    const std::string counts = tama::Counted(outcome.readingCount, "reading") + ", " +
                               tama::Counted(outcome.wordCount, "word");
    switch (outcome.result) {
        case Result::Written: {
            // What the dictionary holds: 500 readings read and 20 left out give "480 readings".
            std::string summary =
                tama::Counted(outcome.readingCount - outcome.leftOutReadings, "reading") + ", " +
                tama::Counted(outcome.wordCount - outcome.leftOutWords, "word");
            if (fit && outcome.leftOutReadings > 0) {
                summary += "; left out to fit, the longest readings first: " +
                           tama::Counted(outcome.leftOutReadings, "reading") + ", " +
                           tama::Counted(outcome.leftOutWords, "word");
                // The file is named only when its lines are really there; otherwise WriteLeftOut
                // has said why not.
                if (leftOutFile && leftOutWritten)
                    summary += " (written to " + ShownFileName(*leftOutFile) + ")";
            }
            // The dictionary is written all the same, so this adds to the line and leaves the
            // status as it is.
            if (outcome.editorRefusal)
                summary += "; the editor will not open it: " +
                           tama::DescribeEditorRefusal(*outcome.editorRefusal) +
                           " (--fit keeps within)";
            // With the dictionary on standard output, its counts go with the messages.
            if (toStandardOutput) {
                std::fprintf(stderr, "tamadic: standard output: %s\n", summary.c_str());
            } else {
                Out(ShownFileName(output) + ": " + summary + "\n");
            }
            // A written dictionary still ends in 2 when an input could not be read or the lines
            // left out were not saved, so that a script does not take the result for complete.
            return outcome.unreadableFiles > 0 || !leftOutWritten ? kError : kWritten;
        }
        case Result::NothingToWrite:
            std::fprintf(stderr, "tamadic: no line gave a reading (%s); nothing was written\n",
                         counts.c_str());
            // An unreadable file may be the very reason that no line was found, so it counts as an
            // error and not as an empty input.
            return outcome.unreadableFiles > 0 ? kError : kNothingToWrite;
        case Result::Stopped:
            // A file is replaced only when complete, but bytes sent to standard output cannot be
            // called back, so the two cases need different words.
            std::fputs(partlyWritten ? "tamadic: interrupted; standard output has part of the "
                                       "dictionary only\n"
                                     : "tamadic: interrupted; nothing was written\n",
                       stderr);
            return kInterrupted;
        // TellFailure has already given the reason.
        case Result::Refused:
        case Result::WriteFailed:
            return kError;
    }
    return kError;
}

// Takes the one file argument of dump and check; -h prints help.
struct FileCommand {
    std::string file;
    // The default also lets check, which takes no such option, pass the test of the encoding in
    // ParseFileCommand.
    std::string encoding = "euc-jp";
    bool help = false;
};

// Returns nothing after a usage error, with status set. When help is asked for it returns a
// command whose file is empty, so help has to be looked at before file.
std::optional<FileCommand> ParseFileCommand(const std::vector<std::string>& args,
                                            bool takesEncoding, int& status) {
    FileCommand command;
    const tama::tool::Arguments read = tama::tool::ReadArguments(
        args, [&](const std::vector<std::string>& words, std::size_t& i, std::string& error) {
            // When takesEncoding is false the callback takes no option at all, so check refuses
            // --encoding like any word it does not know.
            return takesEncoding &&
                   (tama::tool::TakeValue(words, i, "-e", command.encoding, error, "an encoding") ||
                    tama::tool::TakeValue(words, i, "--encoding", command.encoding, error,
                                          "an encoding"));
        });
    if (read.help) {
        command.help = true;
        return command;
    }
    if (!read.error.empty()) {
        status = UsageError(read.error);
        return std::nullopt;
    }
    const std::vector<std::string>& files = read.operands;
    if (command.encoding != "euc-jp" && command.encoding != "utf-8") {
        status = UsageError("unknown encoding " + command.encoding + " (euc-jp or utf-8)");
        return std::nullopt;
    }
    if (files.size() != 1) {
        status = UsageError(files.empty() ? "no dictionary file given"
                                          : "give one dictionary file only");
        return std::nullopt;
    }
    command.file = files[0];
    return command;
}

// Words the two kinds of warning of our own dump. A line does not split back when, for example,
// the reading holds a blank: the split would come there and cut the reading short.
std::string WarningText(const tama::TextExportWarning& warning) {
    if (warning.kind == tama::TextExportWarning::Kind::Unencodable) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(warning.character));
        const std::string shown = tama::ShownAsEscape(warning.character)
                                      ? ""
                                      : " (" + tama::CodePointToUtf8(warning.character) + ")";
        return std::string("the character ") + code + shown +
               " has no EUC-JP form and is written as \"?\"";
    }
    return "the line of the reading \"" + tama::ToUtf8(tama::MessageText(warning.reading)) +
           "\" and the word \"" + tama::ToUtf8(tama::MessageText(warning.word)) +
           "\" does not split back into them";
}

// The start that dump and check share: the arguments, --help, the character sets and the
// file. Nothing when there is nothing more to do, status then saying how it ended.
struct StartedFileCommand {
    FileCommand command;
    tama::DictionaryFileRead file;
};
std::optional<StartedFileCommand> StartFileCommand(const std::vector<std::string>& args,
                                                   bool takesEncoding, const char* help,
                                                   int helpStatus, int& status) {
    // Holds for any early return that does not set its own status.
    status = kError;
    std::optional<FileCommand> command = ParseFileCommand(args, takesEncoding, status);
    if (!command) return std::nullopt;
    if (command->help) {
        // Goes through Out, so that a failed write of the help is noticed in main as well.
        Out(help);
        status = helpStatus;
        return std::nullopt;
    }
    status = kError;
    if (CharacterSetsMissing()) return std::nullopt;
    // A body past the limit also comes back as a file, marked by its status: Check tells it as a
    // problem of the dictionary, and Dump leaves it to TakeForDump.
    std::optional<tama::DictionaryFileRead> file = tama::tool::ReadDictionaryOrSay(command->file);
    if (!file) return std::nullopt;
    return StartedFileCommand{std::move(*command), std::move(*file)};
}

// DumpInFormat sees the arguments first and does the whole work when another format is named.
// Otherwise it leaves in args what our own dump is to parse, without the --format that
// StartFileCommand does not know.
int Dump(const std::vector<std::string>& givenArgs) {
    std::vector<std::string> args;
    if (const std::optional<int> dumped = tama::tool::DumpInFormat(givenArgs, args)) return *dumped;
    int status = kError;
    std::optional<StartedFileCommand> started =
        StartFileCommand(args, true, kDumpHelp, kWritten, status);
    if (!started) return status;
    const FileCommand* command = &started->command;
    // Refused as the editor refuses it: the size first, then the header and the parse, and the
    // list's and the slots' limits as the editor fills them, before a record that runs past.
    const std::optional<tama::tool::DumpInput> input =
        tama::tool::TakeForDump(command->file, std::move(started->file), status);
    if (!input) return status;
    // The file was moved into input, so started->file must not be used from here on. The ranges in
    // reading point into these bytes, and both live in input until the end.
    const tama::DictionaryFileRead* file = &input->file;
    const tama::DictionaryReading& reading = input->reading;
    const std::string shown = ShownFileName(command->file);
    // ParseFileCommand lets just two names through, so what is not utf-8 is euc-jp.
    const tama::TextExport dump = tama::DumpDictionary(
        file->bytes, reading,
        command->encoding == "utf-8" ? tama::TextEncoding::Utf8 : tama::TextEncoding::EucJp);
    // Told before the text goes out. The number after the name is an offset in the binary file,
    // not a line of the output.
    for (const tama::TextExportWarning& warning : dump.warnings) {
        std::fprintf(stderr, "%s:%d: %s\n", shown.c_str(), warning.at,
                     WarningText(warning).c_str());
    }
    // A failed write is told once standard output is flushed at the end.
    Out(dump.text);
    return kWritten;
}

// The problems are this command's result and go to standard output; standard error is left for a
// run that could not check at all.
int Check(const std::vector<std::string>& args) {
    int status = kError;
    std::optional<StartedFileCommand> started =
        StartFileCommand(args, false, kCheckHelp, kValid, status);
    if (!started) return status;
    const FileCommand* command = &started->command;
    const tama::DictionaryFileRead* file = &started->file;
    tama::DictionaryCheck check;
    // With a 340-byte header the problem is told at 340 + 2000000 = 2000340. A file of 2000341
    // bytes gives a body of 2000001; a negative size is passed on as -1, which
    // DescribeDictionaryProblem words as "longer than".
    if (file->status == tama::DictionaryFileRead::Status::BodyTooLarge) {
        // Read only up to the limit, so the rest is not looked at: the one problem is told
        // where the limit is passed, with the body's whole length.
        check.problems.push_back(
            {tama::DictionaryProblem::Kind::BodyTooLarge,
             static_cast<std::int32_t>(tama::kHeaderBytes) + tama::kMaxReadBodyBytes,
             -1,
             file->fileSize < 0 ? -1
                                : file->fileSize - static_cast<std::int64_t>(tama::kHeaderBytes),
             0,
             {}});
    } else {
        check = tama::CheckDictionary(file->bytes);
    }
    const std::string shown = ShownFileName(command->file);
    for (const tama::DictionaryProblem& problem : check.problems) {
        Out(shown + ":" + std::to_string(problem.offset) + ": " +
            tama::DescribeDictionaryProblem(problem) + "\n");
    }
    // The counts of records and words are shown for a valid file only; otherwise the last line
    // counts the problems.
    if (check.valid()) {
        Out(shown + ": valid, " + tama::Counted(check.records, "record") + ", " +
            tama::Counted(check.words, "word") + "\n");
        return kValid;
    }
    Out(shown + ": invalid, " +
        tama::Counted(static_cast<std::int64_t>(check.problems.size()), "problem") + "\n");
    return kInvalid;
}

// Where this install put the licence's text: beside the program as an install lays it out,
// whatever its prefix; for a program that was not installed, where the configured prefix puts it.
std::string LicenceFile() {
    std::error_code error;
    // On Linux this link names the running program's file. With the error argument a failure does
    // not throw, and the configured path below is used.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        // Folds the ".." parts by their text alone, without looking at the disk:
        // /usr/bin/../share/x becomes /usr/share/x, which reads better in the version text.
        const std::filesystem::path installed =
            (program.parent_path() / tama::kLicenceFileFromPrograms).lexically_normal();
        // Also false when the file cannot be looked at, so a path is given from here only if the
        // file is there.
        if (std::filesystem::is_regular_file(installed, error)) return installed.string();
    }
    return tama::kLicenceFile;
}

void PrintVersion() {
    Out(std::string("tamadic (") + tama::kProjectName + ") " + tama::kVersionText + "\n" +
        tama::kCopyright + "\n" + tama::kLicenceName +
        ": free to use, copy, change and pass on, with NO WARRANTY; the full text is in\n" +
        LicenceFile() + ".\n");
}

// Picks the command by the first argument and passes on the exit status it returns. A new command
// needs a line here and in both usage texts.
int Run(const std::vector<std::string>& args) {
    if (args.empty()) return UsageError("no command given");
    if (args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
        Out(kHelp);
        return kWritten;
    }
    if (args[0] == "--version") {
        PrintVersion();
        return kWritten;
    }
    // Each command gets a new list without its own name. begin() + 1 is valid because an empty
    // list was turned away at the top.
    if (args[0] == "build") return Build({args.begin() + 1, args.end()});
    if (args[0] == "dump") return Dump({args.begin() + 1, args.end()});
    if (args[0] == "check") return Check({args.begin() + 1, args.end()});
    if (args[0] == "diff") return tama::tool::Diff({args.begin() + 1, args.end()});
    if (args[0] == "lookup") return tama::tool::Lookup({args.begin() + 1, args.end()});
    if (args[0] == "add") return tama::tool::Add({args.begin() + 1, args.end()});
    if (args[0] == "remove") return tama::tool::Remove({args.begin() + 1, args.end()});
    return UsageError("unknown command " + args[0]);
}

}  // namespace

int main(int argc, char** argv) {
    int status = kError;
    try {
        // Leaves out the program's name, so that the command is args[0] in Run.
        status = Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        // For memory that runs out outside Build's conversion. Build has its own handler, since it
        // can also say that nothing was written.
        std::fputs("tamadic: out of memory\n", stderr);
        return kError;
    }
    // Output that did not reach its file is a failure, as for any tool (a full disk, /dev/full).
    if (std::fflush(stdout) != 0 && outputError == 0) outputError = errno;
    // Some output does not pass through Out, such as the help of build and the dump in another
    // format. ferror still finds a failure there, but its errno was not kept, so the message may
    // come without a reason.
    if (outputError != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "tamadic: cannot write to standard output%s%s\n",
                     outputError != 0 ? ": " : "",
                     outputError != 0 ? std::strerror(outputError) : "");
        // Takes the place of the command's own status: a dump or a report that did not get out
        // whole must not look like a success.
        return kError;
    }
    return status;
}
