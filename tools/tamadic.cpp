// tamadic: the command-line tool on the converter's engine and the dictionary writer.

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "converter/engine/conversion_engine.h"
#include "core/unicode_text.h"
#include "tools/error_text.h"

namespace {

constexpr int kWritten = 0;
constexpr int kNothingToWrite = 1;
constexpr int kError = 2;
constexpr int kInterrupted = 130;

constexpr char kUsage[] =
    "Usage: tamadic build [-o OUT] FILE...\n"
    "       tamadic --help\n";

constexpr char kHelp[] =
    "Usage: tamadic build [-o OUT] FILE...\n"
    "\n"
    "tamadic builds the binary dictionary of the TAMA input method from text dictionaries.\n"
    "\n"
    "Commands:\n"
    "  build [-o OUT] FILE...   convert the text dictionaries FILE... into OUT\n"
    "\n"
    "Run 'tamadic build --help' for the details.\n";

constexpr char kBuildHelp[] =
    "Usage: tamadic build [-o OUT] FILE...\n"
    "\n"
    "Converts the text dictionaries FILE..., in the order given, into one binary dictionary\n"
    "and writes it to OUT (default: TAMA.DIC in the working directory). The result is the\n"
    "same file, byte for byte, that the converter window tamaconv writes for the same files.\n"
    "\n"
    "A text dictionary is EUC-JP text with one entry per line: a reading, blanks or tabs,\n"
    "and a word. Each reading keeps its distinct words in the order first read, at most 101.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT   write the dictionary to OUT\n"
    "  -h, --help         show this help\n"
    "\n"
    "Lines that cannot be stored (a reading that does not begin with a hiragana, \"ヴ\" or a\n"
    "full-width symbol, a word beyond the 101st of a reading) are left out, and characters\n"
    "that code page 932 cannot hold are written as \"?\"; each is reported as FILE:LINE: reason.\n"
    "An unreadable file is reported and left out; the others are still converted. OUT is\n"
    "replaced only once the new dictionary is complete, so a failed run leaves it as it was;\n"
    "an OUT that is read-only or not a regular file is not replaced at all.\n"
    "\n"
    "Exit status: 0 written, 1 nothing to write (no line gave a reading), 2 an error (usage,\n"
    "an unreadable file, a dictionary beyond the format's limits, a failed write),\n"
    "130 interrupted (nothing written).\n";

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

// Shows the engine's reports on the terminal: problems on stderr, a progress line on stderr
// when it is a terminal.
class TerminalReport : public tama::ConversionReport {
  public:
    explicit TerminalReport(std::size_t fileCount)
        : fileCount_(fileCount), showProgress_(::isatty(STDERR_FILENO) == 1) {}

    ~TerminalReport() override { ClearProgress(); }

    void FileStarted(const std::string& fileName) override {
        ++fileNumber_;
        fileName_ = fileName;
        phase_ = Phase::Reading;
        DrawProgress(true);
    }
    void FileUnreadable(const std::string& fileName, const tama::FileReadError& error) override {
        Message("tamadic: cannot read " + fileName + ": " + tama::tool::FileReadErrorText(error) +
                "; it is left out\n");
    }
    void LineTaken(std::u16string_view, std::u16string_view) override {}
    void ReadingCount(std::int32_t readings) override { readings_ = readings; }
    void WordCount(std::int32_t words) override { words_ = words; }
    void ProblemFound(const tama::LineProblem& problem) override {
        Message(problem.fileName + ":" + std::to_string(problem.line) + ": " +
                tama::DescribeLineProblem(problem) + "\n");
    }
    void RecordBuilt(std::int32_t number, std::int32_t readings) override {
        phase_ = Phase::Building;
        built_ = number;
        readings_ = readings;
    }
    void TableRefused(const tama::BuildError& error) override {
        Message("tamadic: the dictionary cannot be built: " + tama::tool::BuildErrorText(error) +
                "; nothing was written\n");
    }
    void WritingStarted() override {
        phase_ = Phase::Writing;
        DrawProgress(true);
    }
    void WriteFailed(const std::string& path, const tama::WriteResult& result) override {
        Message("tamadic: " + tama::tool::WriteFailureText(result, path) +
                "; the old file is left as it was\n");
    }
    void Yield() override {
        // Called per line and per byte: look at the clock only now and then.
        if (showProgress_ && (++calls_ & 1023) == 0) DrawProgress(false);
    }
    bool StopRequested() override { return interrupted != 0; }

  private:
    enum class Phase { Reading, Building, Writing };

    void Message(const std::string& text) {
        ClearProgress();
        std::fputs(text.c_str(), stderr);
    }

    void ClearProgress() {
        if (drawn_) std::fputs("\r\033[K", stderr);
        drawn_ = false;
    }

    void DrawProgress(bool now) {
        if (!showProgress_) return;
        const auto time = std::chrono::steady_clock::now();
        if (!now && time - lastDrawn_ < std::chrono::milliseconds(100)) return;
        lastDrawn_ = time;

        double done = 0;
        std::string what;
        switch (phase_) {
            case Phase::Reading:
                done = fileCount_ == 0
                           ? 0
                           : static_cast<double>(fileNumber_ - 1) / static_cast<double>(fileCount_);
                what = "reading " + fileName_ + " (" + std::to_string(readings_) + " readings, " +
                       std::to_string(words_) + " words)";
                break;
            case Phase::Building:
                done = readings_ == 0 ? 0 : static_cast<double>(built_) / readings_;
                what = "building " + std::to_string(built_) + " / " + std::to_string(readings_);
                break;
            case Phase::Writing:
                done = 1;
                what = "writing";
                break;
        }
        constexpr int kWidth = 30;
        const int filled = static_cast<int>(done * kWidth);
        std::string bar = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                          std::string(static_cast<std::size_t>(kWidth - filled), '.') + "] " +
                          what + "\033[K";
        std::fputs(bar.c_str(), stderr);
        std::fflush(stderr);
        drawn_ = true;
    }

    std::size_t fileCount_;
    bool showProgress_;
    bool drawn_ = false;
    Phase phase_ = Phase::Reading;
    std::size_t fileNumber_ = 0;
    std::string fileName_;
    std::int32_t readings_ = 0;
    std::int32_t words_ = 0;
    std::int32_t built_ = 0;
    unsigned calls_ = 0;
    std::chrono::steady_clock::time_point lastDrawn_{};
};

int UsageError(const std::string& message) {
    std::fprintf(stderr, "tamadic: %s\n%s", message.c_str(), kUsage);
    return kError;
}

int Build(const std::vector<std::string>& args) {
    std::string output = tama::kDefaultDictionaryName;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kBuildHelp, stdout);
            return kWritten;
        } else if (arg == "-o" || arg == "--output") {
            if (i + 1 == args.size()) return UsageError(arg + " needs a file name");
            output = args[++i];
        } else if (arg.rfind("--output=", 0) == 0) {
            output = arg.substr(9);
        } else if (arg.rfind("-o", 0) == 0) {
            output = arg.substr(2);
        } else {
            return UsageError("unknown option " + arg);
        }
    }
    if (output.empty()) return UsageError("the output file name is empty");
    if (files.empty()) return UsageError("no text dictionary given");

    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    tama::ConversionOutcome outcome;
    {
        TerminalReport report(files.size());
        outcome = tama::ConvertDictionaries(files, report, output);
    }

    using Result = tama::ConversionOutcome::Result;
    const std::string counts = std::to_string(outcome.readingCount) + " readings, " +
                               std::to_string(outcome.wordCount) + " words";
    switch (outcome.result) {
        case Result::Written:
            std::printf("%s: %s\n", output.c_str(), counts.c_str());
            return outcome.unreadableFiles > 0 ? kError : kWritten;
        case Result::NothingToWrite:
            std::fprintf(stderr, "tamadic: no line gave a reading (%s); nothing was written\n",
                         counts.c_str());
            return outcome.unreadableFiles > 0 ? kError : kNothingToWrite;
        case Result::Stopped:
            std::fprintf(stderr, "tamadic: interrupted; nothing was written\n");
            return kInterrupted;
        case Result::Refused:
        case Result::WriteFailed:
            return kError;
    }
    return kError;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return UsageError("no command given");
    if (args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
        std::fputs(kHelp, stdout);
        return kWritten;
    }
    if (args[0] == "build") return Build({args.begin() + 1, args.end()});
    return UsageError("unknown command " + args[0]);
}
