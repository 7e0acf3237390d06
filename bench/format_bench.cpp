// Importing other input methods' dictionaries: a large SKK dictionary built into a dictionary
// through tamadic's --format, against a build of the same pairs written as our lines. The SKK
// form is made of the generated text dictionary at the format's limit: one okuri-nasi line per
// reading with its words in the order first read, a tenth of them annotated, and as many
// okuri-ari lines, which are counted and left out. The import should take at most twice the
// build of our lines.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "converter/engine/conversion_engine.h"
#include "converter/engine/formatted_source.h"
#include "core/formats/formatted_dictionary.h"
#include "large_input.h"
#include "testing/quiet_report.h"

namespace {

using tama::bench::LargeInput;
using tama::testing::QuietReport;

// The generated lines (EUC-JP "reading<blank or tab>word") as an SKK dictionary.
std::string SkkForm(const std::vector<std::uint8_t>& text) {
    std::vector<std::string> readings;
    std::unordered_map<std::string, std::vector<std::string>> words;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (text[end] != '\n') ++end;
        std::size_t split = start;
        while (text[split] != ' ' && text[split] != '\t') ++split;
        std::string reading(text.begin() + static_cast<std::ptrdiff_t>(start),
                            text.begin() + static_cast<std::ptrdiff_t>(split));
        std::string word(text.begin() + static_cast<std::ptrdiff_t>(split + 1),
                         text.begin() + static_cast<std::ptrdiff_t>(end));
        auto [at, added] = words.try_emplace(reading);
        if (added) readings.push_back(reading);
        bool seen = false;
        for (const std::string& w : at->second) seen = seen || w == word;
        if (!seen) at->second.push_back(std::move(word));
        start = end + 1;
    }
    std::string out = ";; -*- mode: fundamental; coding: euc-jp -*-\n;; okuri-ari entries.\n";
    for (const std::string& reading : readings) out += reading + "k /" + words[reading][0] + "/\n";
    out += ";; okuri-nasi entries.\n";
    std::size_t n = 0;
    for (const std::string& reading : readings) {
        out += reading + " /";
        for (const std::string& word : words[reading]) {
            out += word;
            if (++n % 10 == 0) out += ";annotation";
            out += "/";
        }
        out += "\n";
    }
    return out;
}

struct SkkInput {
    explicit SkkInput(const LargeInput& input) : path((input.folder / "large.skk").string()) {
        const std::string skk = SkkForm(input.dictionary.text);
        std::ofstream(path, std::ios::binary)
            .write(skk.data(), static_cast<std::streamsize>(skk.size()));
        for (const char c : skk) lines += c == '\n' ? 1 : 0;
    }
    std::string path;
    std::size_t lines = 0;
};

const LargeInput& InputOf(const benchmark::State& state) {
    return tama::bench::TheLargeInput(state.range(0) == 0
                                          ? tama::bench::WordsPerReading::OneToSix
                                          : tama::bench::WordsPerReading::MostlyOne);
}

const SkkInput& SkkOf(const LargeInput& input) {
    static std::unordered_map<const LargeInput*, std::unique_ptr<SkkInput>> made;
    std::unique_ptr<SkkInput>& skk = made[&input];
    if (!skk) skk = std::make_unique<SkkInput>(input);
    return *skk;
}

class NoFormatReport final : public tama::FormatReport {
  public:
    void FormatRead(const std::string&, const tama::FormattedFileRead&) override {}
};

// The build of our lines, as tamadic build runs it.
void BM_BuildOurLines(benchmark::State& state) {
    const LargeInput& input = InputOf(state);
    QuietReport report;
    for (auto _ : state) {
        static_cast<void>(_);
        const auto outcome =
            tama::ConvertDictionaries({input.path()}, report, input.folder / "TAMA.DIC");
        if (outcome.result != tama::ConversionOutcome::Result::Written)
            state.SkipWithError("not written");
    }
    state.counters["lines"] = static_cast<double>(input.dictionary.lines);
}
BENCHMARK(BM_BuildOurLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same pairs as SKK, detected and read as tamadic build --format auto reads them.
void BM_BuildSkk(benchmark::State& state) {
    const LargeInput& input = InputOf(state);
    const SkkInput& skk = SkkOf(input);
    QuietReport report;
    NoFormatReport formats;
    for (auto _ : state) {
        static_cast<void>(_);
        tama::FormattedSource source({}, formats);
        const auto outcome =
            tama::ConvertDictionaries({skk.path}, report, input.folder / "SKK.DIC", source);
        if (outcome.result != tama::ConversionOutcome::Result::Written)
            state.SkipWithError("not written");
    }
    state.counters["lines"] = static_cast<double>(skk.lines);
}
BENCHMARK(BM_BuildSkk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reading alone: the file detected, decoded and read into pairs.
void BM_ReadSkk(benchmark::State& state) {
    const SkkInput& skk = SkkOf(InputOf(state));
    for (auto _ : state) {
        static_cast<void>(_);
        tama::FormattedFileRead read = tama::ReadFormattedDictionaryFile(skk.path, {});
        while (read.NextPart()) {
        }
        benchmark::DoNotOptimize(read.TotalLineCount());
    }
    state.counters["lines"] = static_cast<double>(skk.lines);
}
BENCHMARK(BM_ReadSkk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Telling our own lines from the first part alone, as the editor's import does before it
// reads them with its own reader: the encoding and the format detected, nothing parsed.
void BM_DetectOurLines(benchmark::State& state) {
    const LargeInput& input = InputOf(state);
    for (auto _ : state) {
        static_cast<void>(_);
        const tama::FormattedFileRead read = tama::ReadFormattedDictionaryFile(
            input.path(), tama::FormatChoice{}, tama::OwnLinesPart::DetectOnly);
        if (!tama::ReadsAsOurOwnLines(read, tama::FormatChoice{}))
            state.SkipWithError("not told as our own lines");
    }
    state.counters["bytes"] = static_cast<double>(input.dictionary.text.size());
}
BENCHMARK(BM_DetectOurLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
