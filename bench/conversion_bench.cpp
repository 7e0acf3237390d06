// The converter's workload at the format's limit: a text dictionary whose records come just
// under 2,000,000 bytes, converted and written.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "converter/engine/conversion_engine.h"
#include "converter/engine/dictionary_line.h"
#include "converter/engine/text_dictionary.h"
#include "core/dictionary_rules.h"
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

// The readings of the generated input with their distinct words, in the order first read.
std::vector<tama::ReadingGroup> ReadingsOfTheInput() {
    const tama::TextDictionary text = tama::LoadTextDictionary(TheInput().path());
    std::vector<tama::ReadingGroup> readings;
    std::unordered_map<std::u16string, std::size_t> index;
    tama::ForEachTextLine(std::span<const std::uint8_t>(text.bytes), [&](std::u16string_view line) {
        const tama::DictionaryLine fields = tama::SplitDictionaryLine(line);
        if (fields.first.empty() || !tama::HasSlot(tama::InitialSlot(fields.first))) return true;
        const auto [at, isNew] = index.try_emplace(std::u16string(fields.first), readings.size());
        if (isNew) readings.push_back({std::u16string(fields.first), {}});
        auto& words = readings[at->second].words;
        if (std::find(words.begin(), words.end(), fields.second) == words.end())
            words.emplace_back(fields.second);
        return true;
    });
    return readings;
}

std::vector<std::uint32_t> TableOrderOf(const std::vector<tama::ReadingGroup>& readings) {
    return tama::SortInTableOrder(
        static_cast<std::uint32_t>(readings.size()),
        [&](std::uint32_t i) -> std::u16string_view { return readings[i].reading; });
}

// The groups of the generated input in table order, as the engine gives them to the builder.
std::vector<tama::ReadingGroup> GroupsOfTheInput() {
    std::vector<tama::ReadingGroup> readings = ReadingsOfTheInput();
    std::vector<tama::ReadingGroup> groups;
    for (const std::uint32_t i : TableOrderOf(readings)) groups.push_back(std::move(readings[i]));
    return groups;
}

void BM_SortLargestTableIntoTableOrder(benchmark::State& state) {
    const std::vector<tama::ReadingGroup> readings = ReadingsOfTheInput();
    for (auto _ : state) benchmark::DoNotOptimize(TableOrderOf(readings));
    state.counters["readings"] = static_cast<double>(readings.size());
}
BENCHMARK(BM_SortLargestTableIntoTableOrder)->Unit(benchmark::kMillisecond);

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
