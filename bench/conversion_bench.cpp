// The converter's workload at the format's limit: a text dictionary whose records come just
// under 2,000,000 bytes, converted and written.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "converter/engine/conversion_engine.h"
#include "converter/engine/dictionary_line.h"
#include "converter/engine/text_dictionary.h"
#include "large_input.h"
#include "quiet_report.h"

namespace {

using tama::bench::QuietReport;
using Input = tama::bench::LargeInput;

const Input& TheInput() { return tama::bench::TheLargeInput(); }

void BM_ConvertLargestDictionary(benchmark::State& state) {
    const Input& input = TheInput();
    QuietReport report;
    for (auto _ : state) {
        const auto outcome =
            tama::ConvertDictionaries({input.path()}, report, input.folder / "TAMA.DIC");
        if (outcome.result != tama::ConversionOutcome::Result::Written)
            state.SkipWithError("not written");
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["lines"] = static_cast<double>(input.dictionary.lines);
    state.counters["readings"] = static_cast<double>(input.dictionary.readings);
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * input.dictionary.text.size()));
}
BENCHMARK(BM_ConvertLargestDictionary)->Unit(benchmark::kMillisecond);

void BM_DecodeLargestDictionary(benchmark::State& state) {
    const Input& input = TheInput();
    for (auto _ : state) benchmark::DoNotOptimize(tama::DecodeEucJp(input.dictionary.text));
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * input.dictionary.text.size()));
}
BENCHMARK(BM_DecodeLargestDictionary)->Unit(benchmark::kMillisecond);

// The groups of the generated input in table order, as the engine gives them to the builder.
std::vector<tama::ReadingGroup> GroupsOfTheInput() {
    const Input& input = TheInput();
    const tama::TextDictionary text = tama::LoadTextDictionary(input.path());
    std::map<std::u16string, std::vector<std::u16string>> readings;  // code-unit order
    std::vector<tama::ReadingGroup> symbols;
    tama::ForEachTextLine(std::span<const std::uint8_t>(text.bytes), [&](std::u16string_view line) {
        const tama::DictionaryLine fields = tama::SplitDictionaryLine(line);
        auto& words = readings[std::u16string(fields.first)];
        if (std::find(words.begin(), words.end(), fields.second) == words.end())
            words.emplace_back(fields.second);
        return true;
    });
    std::vector<tama::ReadingGroup> groups;
    for (auto& [reading, words] : readings) {
        if (tama::InitialSlot(reading) == tama::kSymbolSlot) symbols.push_back({reading, words});
    }
    std::stable_sort(symbols.begin(), symbols.end(), [](const auto& a, const auto& b) {
        return tama::LegacyCode(a.reading) < tama::LegacyCode(b.reading);
    });
    groups = symbols;
    for (auto& [reading, words] : readings) {
        if (tama::InitialSlot(reading) != tama::kSymbolSlot) groups.push_back({reading, words});
    }
    return groups;
}

void BM_BuildLargestDictionary(benchmark::State& state) {
    const std::vector<tama::ReadingGroup> groups = GroupsOfTheInput();
    for (auto _ : state) {
        auto built = tama::BuildDictionary(groups, [](std::int32_t, std::int32_t) { return true; });
        if (built.status != tama::BuildResult::Status::Built) state.SkipWithError("not built");
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_BuildLargestDictionary)->Unit(benchmark::kMillisecond);

void BM_WriteLargestDictionary(benchmark::State& state) {
    const auto built = tama::BuildDictionary(GroupsOfTheInput(), nullptr);
    const std::filesystem::path target = TheInput().folder / "written.DIC";
    for (auto _ : state) {
        const auto written =
            tama::WriteDictionaryFile(target, built.dictionary.header, built.dictionary.body,
                                      [](std::int32_t, std::int32_t) { return true; });
        if (!written.ok()) state.SkipWithError("not written");
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * built.dictionary.body.size()));
}
BENCHMARK(BM_WriteLargestDictionary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
