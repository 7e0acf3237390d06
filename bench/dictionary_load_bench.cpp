// The editor's load at the format's limit: the dictionary the converter makes of the generated
// text dictionary (records just under 2,000,000 bytes), read by the core's reader alone and
// loaded into an EditorDictionary, and checked strictly as tamadic check does.

#include <benchmark/benchmark.h>

#include "converter/engine/conversion_engine.h"
#include "core/dictionary_check.h"
#include "core/dictionary_reader.h"
#include "editor/model/dictionary_loader.h"
#include "large_dictionary.h"

namespace {

using tama::bench::SilentLoadReport;

const std::filesystem::path& TheDictionary() { return tama::bench::TheLargeDictionary(); }

void BM_ReadLargestDictionary(benchmark::State& state) {
    const tama::DictionaryFileRead file = tama::ReadDictionaryFileBytes(TheDictionary());
    std::int32_t words = 0;
    for (auto _ : state) {
        const tama::DictionaryReading reading = tama::ReadDictionary(file.bytes);
        if (reading.status != tama::DictionaryReading::Status::Read)
            state.SkipWithError("not read");
        words = reading.entryCount;
        benchmark::DoNotOptimize(reading);
    }
    state.counters["bytes"] = static_cast<double>(file.bytes.size());
    state.counters["words"] = words;
}
BENCHMARK(BM_ReadLargestDictionary)->Unit(benchmark::kMillisecond);

void BM_LoadLargestDictionary(benchmark::State& state) {
    SilentLoadReport report;
    for (auto _ : state) {
        const tama::editor::LoadResult result =
            tama::editor::LoadDictionaryFile(TheDictionary(), report);
        if (result.status != tama::editor::LoadResult::Status::Loaded)
            state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_LoadLargestDictionary)->Unit(benchmark::kMillisecond);

void BM_CheckLargestDictionary(benchmark::State& state) {
    const tama::DictionaryFileRead file = tama::ReadDictionaryFileBytes(TheDictionary());
    for (auto _ : state) {
        const tama::DictionaryCheck check = tama::CheckDictionary(file.bytes);
        if (!check.valid()) state.SkipWithError("not valid");
        benchmark::DoNotOptimize(check);
    }
}
BENCHMARK(BM_CheckLargestDictionary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
