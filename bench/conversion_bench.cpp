// The converter's workload at the format's limit, whole and phase by phase: a text dictionary
// whose records come just under 2,000,000 bytes, read, tabled, sorted, built and written. Each
// benchmark runs on both shapes of generated dictionary: argument 0 has one to six words a
// reading, argument 1 mostly one, as real dictionaries have.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>

#include "converter/engine/conversion_engine.h"
#include "converter/engine/reading_table.h"
#include "converter/engine/table_reading.h"
#include "core/formats/text_dictionary_reader.h"
#include "large_input.h"
#include "testing/quiet_report.h"

namespace {

using tama::bench::LargeInput;
using tama::testing::QuietReport;

const LargeInput& InputOf(const benchmark::State& state) {
    return tama::bench::TheLargeInput(state.range(0) == 0
                                          ? tama::bench::WordsPerReading::OneToSix
                                          : tama::bench::WordsPerReading::MostlyOne);
}

void CountInput(benchmark::State& state, const LargeInput& input) {
    state.counters["lines"] = static_cast<double>(input.dictionary.lines);
    state.counters["readings"] = static_cast<double>(input.dictionary.readings);
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(input.dictionary.text.size()));
}

// Counts what the lines hold, so that nothing is optimised away.
class LineCounter final : public tama::TextDictionaryReader::Lines {
  public:
    bool Take(std::span<const tama::DictionaryLine> lines,
              std::span<const tama::StoredFields> stored) override {
        for (std::size_t j = 0; j < lines.size(); ++j)
            characters += lines[j].first.size() + stored[j].second.size();
        return true;
    }
    bool GoOn() override { return true; }
    std::size_t characters = 0;
};

// The table of the input as the engine's reading phase leaves it, made once.
tama::ReadingTable& TableOf(const LargeInput& input) {
    static QuietReport report;
    static std::map<const LargeInput*, std::unique_ptr<tama::TableReading>> tables;
    std::unique_ptr<tama::TableReading>& reading = tables[&input];
    if (!reading) {
        reading = std::make_unique<tama::TableReading>(report);
        reading->ReadFile(input.path());
        reading->FinishReading();
    }
    return reading->table();
}

// The build's progress as the engine reports it: a record built, a yield, the stop question.
tama::BuildProgress EngineBuildProgress(tama::ConversionReport* report) {
    return [report](std::int32_t number, std::int32_t total) {
        report->RecordBuilt(number, total);
        report->Yield();
        return !report->StopRequested();
    };
}

void BM_Convert(benchmark::State& state) {
    const LargeInput& input = InputOf(state);
    QuietReport report;
    for (auto _ : state) {
        const auto outcome =
            tama::ConvertDictionaries({input.path()}, report, input.folder / "TAMA.DIC");
        if (outcome.result != tama::ConversionOutcome::Result::Written)
            state.SkipWithError("not written");
    }
    CountInput(state, input);
}
BENCHMARK(BM_Convert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reading in pieces, splitting, decoding and storing the first two fields.
void BM_Decode(benchmark::State& state) {
    const LargeInput& input = InputOf(state);
    tama::TextDictionaryReader reader;
    for (auto _ : state) {
        LineCounter counter;
        reader.Read(input.path(), counter);
        benchmark::DoNotOptimize(counter.characters);
    }
    CountInput(state, input);
}
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The engine's reading phase: the decode, and each line's reading and word encoded and put
// into the table, with its reports.
void BM_LineLoop(benchmark::State& state) {
    const LargeInput& input = InputOf(state);
    QuietReport report;
    for (auto _ : state) {
        tama::TableReading reading(report);
        reading.ReadFile(input.path());
        benchmark::DoNotOptimize(reading.table().size());
    }
    CountInput(state, input);
}
BENCHMARK(BM_LineLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Sort(benchmark::State& state) {
    const tama::ReadingTable& table = TableOf(InputOf(state));
    for (auto _ : state) benchmark::DoNotOptimize(table.TableOrder());
    state.counters["readings"] = table.size();
}
BENCHMARK(BM_Sort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Build(benchmark::State& state) {
    const tama::ReadingTable& table = TableOf(InputOf(state));
    const std::vector<std::uint32_t> order = table.TableOrder();
    QuietReport report;
    tama::ConversionReport* engineReport = &report;
    benchmark::DoNotOptimize(engineReport);
    for (auto _ : state) {
        const tama::BuildResult built = table.Build(order, EngineBuildProgress(engineReport));
        if (built.status != tama::BuildResult::Status::Built) state.SkipWithError("not built");
        benchmark::DoNotOptimize(built.dictionary.body.data());
    }
    state.counters["readings"] = table.size();
}
BENCHMARK(BM_Build)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The write as the engine makes it, with a yield and a stop question after each body byte
// through the report; and without a progress callback, to show what those cost.
void WriteBenchmark(benchmark::State& state, bool perByteProgress) {
    const LargeInput& input = InputOf(state);
    const tama::ReadingTable& table = TableOf(input);
    const tama::BuiltDictionary built = table.Build(table.TableOrder(), nullptr).dictionary;
    const std::filesystem::path target = input.folder / "written.DIC";
    QuietReport report;
    // Called through a pointer the compiler cannot see through, as the engine calls its report.
    tama::ConversionReport* engineReport = &report;
    benchmark::DoNotOptimize(engineReport);
    const tama::WriteProgress progress = [&](std::int32_t, std::int32_t) {
        engineReport->Yield();
        return !engineReport->StopRequested();
    };
    for (auto _ : state) {
        const auto written = tama::WriteDictionaryFile(target, built.header, built.body,
                                                       perByteProgress ? progress : nullptr);
        if (!written.ok()) state.SkipWithError("not written");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(built.body.size()));
}
void BM_Write(benchmark::State& state) { WriteBenchmark(state, true); }
BENCHMARK(BM_Write)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
void BM_WriteWithoutProgress(benchmark::State& state) { WriteBenchmark(state, false); }
BENCHMARK(BM_WriteWithoutProgress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
