// A text dictionary of arbitrary bytes: EUC-JP decoding with the line splitter, then the whole
// conversion engine on it as a file. The lines the engine takes must be those of the whole
// text decoded at once, and the dictionary it writes must read back with the readings and
// words of the lines it kept.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "converter/engine/conversion_engine.h"
#include "core/dictionary_check.h"
#include "core/dictionary_reader.h"
#include "core/formats/text_dictionary_line.h"
#include "core/formats/text_dictionary_reader.h"
#include "core/legacy_text.h"
#include "fuzz/fuzz_check.h"

namespace {

using tama::fuzz::Require;
using Bytes = std::vector<std::uint8_t>;

struct Line {
    std::u16string reading;
    std::u16string word;
};

// Remembers the lines the engine took and the words it left out.
class Report final : public tama::ConversionReport {
  public:
    void FileStarted(const std::string&) override {}
    void FileUnreadable(const std::string&, const tama::FileReadError&) override {
        Require(false, "the text dictionary can be read");
    }
    void LineTaken(std::u16string_view reading, std::u16string_view word) override {
        taken.push_back({std::u16string(reading), std::u16string(word)});
    }
    void ReadingCount(std::int32_t) override {}
    void WordCount(std::int32_t) override {}
    void ProblemFound(const tama::LineProblem& problem) override {
        if (problem.kind == tama::LineProblem::Kind::TooManyWords) leftOut.insert(problem.line);
    }
    void RecordBuilt(std::int32_t, std::int32_t) override {}
    void TableRefused(const tama::BuildError&) override {}
    void WritingStarted() override {}
    void WriteFailed(const std::string&, const tama::WriteResult&) override {
        Require(false, "the dictionary can be written");
    }
    void Yield() override {}
    bool StopRequested() override { return false; }

    std::vector<Line> taken;
    std::set<std::int32_t> leftOut;  // line numbers of words past a reading's 101st
};

void RemoveFolder();

// A folder of this process's own, in memory where the system has one, for the input and the
// dictionary.
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::error_code error;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::filesystem::path path = base / ("tama-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    // Registered after the path is made, so that it runs before the path is destroyed.
    [[maybe_unused]] static const bool removedAtExit = std::atexit(RemoveFolder) == 0;
    return folder;
}

// libFuzzer ends a run with exit(); a crash leaves the folder for its input to be looked at.
void RemoveFolder() {
    std::error_code error;
    std::filesystem::remove_all(Folder(), error);
}

Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The lines of the text, split at LF; a final LF ends the last line.
std::vector<std::u16string_view> LinesOf(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(u'\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void CheckSplit(std::u16string_view line, const tama::DictionaryLine& fields) {
    const std::size_t firstNonBlank = line.find_first_not_of(u' ');
    Require((fields.count == 0) == (firstNonBlank == std::u16string_view::npos),
            "a line has no field exactly when it holds blanks only");
    if (fields.count == 0) return;
    Require(fields.count >= 1 && (fields.count >= 2 || fields.second.empty()),
            "a line of one field has no word");
    Require(fields.first.find_first_of(u" \t\r") == std::u16string_view::npos,
            "a reading holds no separator");
    Require(fields.second.find(u'\r') == std::u16string_view::npos, "a word holds no CR");
    Require(line.substr(firstNonBlank).starts_with(fields.first), "the reading starts the line");
    Require(line.find(fields.second) != std::u16string_view::npos, "the word comes from the line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::u16string text = tama::DecodeEucJp(bytes);
    Require(
        std::count(bytes.begin(), bytes.end(), '\n') == std::count(text.begin(), text.end(), u'\n'),
        "every LF survives decoding");
    Require(text.find(u'\0') == std::u16string::npos, "no text holds a NUL");

    std::vector<Line> expected;
    for (const std::u16string_view line : LinesOf(text)) {
        const tama::DictionaryLine fields = tama::SplitDictionaryLine(line);
        CheckSplit(line, fields);
        if (fields.count > 0)
            expected.push_back({std::u16string(fields.first), std::u16string(fields.second)});
    }

    const std::filesystem::path input = Folder() / "in.u";
    const std::filesystem::path output = Folder() / "TAMA.DIC";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::filesystem::remove(output);
    Report report;
    const tama::ConversionOutcome outcome =
        tama::ConvertDictionaries({input.string()}, report, output);
    Require(report.taken.size() == expected.size(), "the engine takes each line with a field");
    for (std::size_t i = 0; i < expected.size(); ++i) {
        Require(report.taken[i].reading == expected[i].reading &&
                    report.taken[i].word == expected[i].word,
                "the engine's lines are those of the text decoded at once");
    }

    // What the file must hold, as code-page-932 bytes: the readings of the kept lines, and
    // each of their words unless it was left out.
    using Pair = std::pair<Bytes, Bytes>;
    std::set<Bytes> readings;
    std::set<Pair> pairs;
    std::set<Pair> keptPairs;
    std::int32_t lineNumber = 0;
    std::size_t taken = 0;
    for (const std::u16string_view line : LinesOf(text)) {
        ++lineNumber;
        if (tama::SplitDictionaryLine(line).count == 0) continue;
        const Line& l = expected[taken++];
        if (l.reading.empty() || !tama::HasSlot(tama::InitialSlot(l.reading))) continue;
        const Bytes reading = tama::ToLegacyBytes(l.reading);
        readings.insert(reading);
        pairs.insert({reading, tama::ToLegacyBytes(l.word)});
        if (report.leftOut.count(lineNumber) == 0)
            keptPairs.insert({reading, tama::ToLegacyBytes(l.word)});
    }

    using Result = tama::ConversionOutcome::Result;
    if (readings.empty()) {
        Require(outcome.result == Result::NothingToWrite, "no kept line, no dictionary");
        return 0;
    }
    if (outcome.result == Result::Refused) return 0;  // beyond the format's limits
    Require(outcome.result == Result::Written, "a dictionary is written");

    const Bytes file = ReadAll(output);
    Require(tama::CheckDictionary(file).valid(), "the written file passes the strict check");
    const tama::DictionaryReading reading = tama::ReadDictionary(file);
    Require(reading.status == tama::DictionaryReading::Status::Read, "the written file reads");
    std::set<Bytes> fileReadings;
    std::set<Pair> filePairs;
    for (const tama::RecordReading& record : reading.records) {
        const auto r = tama::BodyBytes(file, record.reading);
        const Bytes readingBytes(r.begin(), r.end());
        fileReadings.insert(readingBytes);
        Require(record.count <= tama::kMaxWordsPerReading, "a reading keeps at most 101 words");
        for (std::int32_t w = 0; w < record.count; ++w) {
            const auto word =
                tama::BodyBytes(file, reading.words[static_cast<std::size_t>(record.firstWord) +
                                                    static_cast<std::size_t>(w)]);
            filePairs.insert({readingBytes, Bytes(word.begin(), word.end())});
        }
    }
    Require(fileReadings == readings, "the file holds the readings of the kept lines");
    Require(std::includes(filePairs.begin(), filePairs.end(), keptPairs.begin(), keptPairs.end()),
            "the file holds every word that was not left out");
    Require(std::includes(pairs.begin(), pairs.end(), filePairs.begin(), filePairs.end()),
            "the file holds no word that no line gave");
    return 0;
}
