// The editor model's search, import and export on a full dictionary: the one the converter
// makes of the generated text dictionary (records just under 2,000,000 bytes, about 200,000
// entries), loaded as the editor loads it. Searches of an unchanged list reuse the folded texts;
// the first search after a change folds the whole list again.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "converter/engine/conversion_engine.h"
#include "editor/model/dictionary_export.h"
#include "editor/model/dictionary_loader.h"
#include "editor/model/entry_search.h"
#include "editor/model/text_import.h"
#include "large_input.h"
#include "testing/quiet_report.h"

namespace {

using tama::editor::SearchField;
using tama::editor::SearchMatch;
using tama::editor::SearchQuery;

class SilentLoadReport final : public tama::editor::LoadReport {
  public:
    void BodyRead(std::int32_t, std::int32_t) override {}
    void RecordParsed(std::int32_t, std::int32_t) override {}
};

// The dictionary the converter makes of the text dictionary at source, loaded as the editor
// loads it.
tama::editor::EditorDictionary ConvertedAndLoaded(const std::string& source,
                                                  const std::filesystem::path& target) {
    tama::testing::QuietReport quiet;
    tama::ConvertDictionaries({source}, quiet, target);
    SilentLoadReport report;
    tama::editor::LoadResult loaded = tama::editor::LoadDictionaryFile(target, report);
    if (loaded.status != tama::editor::LoadResult::Status::Loaded) std::abort();
    return std::move(loaded.dictionary);
}

tama::editor::EditorDictionary& FullDictionary() {
    static tama::editor::EditorDictionary dictionary = [] {
        const tama::bench::LargeInput& input = tama::bench::TheLargeInput();
        return ConvertedAndLoaded(input.path(), input.folder / "search.DIC");
    }();
    return dictionary;
}

// A full dictionary with room for 100,000 bytes of records more, so that an import into it can
// still be saved (the import refuses one that could not).
const tama::editor::EditorDictionary& NearlyFullDictionary() {
    static const tama::editor::EditorDictionary dictionary = [] {
        const tama::bench::LargeInput& input = tama::bench::TheLargeInput();
        const std::filesystem::path source = input.folder / "nearly-full.u";
        const tama::bench::GeneratedDictionary text =
            tama::bench::GenerateTextDictionary(tama::bench::kLargestRecordBytes - 100000);
        std::ofstream(source, std::ios::binary)
            .write(reinterpret_cast<const char*>(text.text.data()),
                   static_cast<std::streamsize>(text.text.size()));
        return ConvertedAndLoaded(source.string(), input.folder / "nearly-full.DIC");
    }();
    return dictionary;
}

void Search(benchmark::State& state, const SearchQuery& query) {
    const tama::editor::EditorDictionary& dictionary = FullDictionary();
    tama::editor::EntrySearch search;
    search.Find(dictionary, query);  // folds once
    tama::editor::SearchResult result;
    for (auto _ : state) {
        result = search.Find(dictionary, query);
        benchmark::DoNotOptimize(result);
    }
    state.counters["entries"] = dictionary.EntryCount();
    state.counters["total"] = result.total;
}

void BM_SearchReadingPrefix(benchmark::State& state) {
    Search(state, {u"ｶｷ", SearchField::Reading, SearchMatch::Prefix});
}
BENCHMARK(BM_SearchReadingPrefix)->Unit(benchmark::kMillisecond);

void BM_SearchReadingSubstring(benchmark::State& state) {
    Search(state, {u"カキ", SearchField::Reading, SearchMatch::Substring});
}
BENCHMARK(BM_SearchReadingSubstring)->Unit(benchmark::kMillisecond);

// Nearly every reading holds "あ" somewhere: the cost of counting and placing many hits.
void BM_SearchReadingCommonKana(benchmark::State& state) {
    Search(state, {u"あ", SearchField::Reading, SearchMatch::Substring});
}
BENCHMARK(BM_SearchReadingCommonKana)->Unit(benchmark::kMillisecond);

void BM_SearchWordSubstring(benchmark::State& state) {
    Search(state, {u"亜", SearchField::Word, SearchMatch::Substring});
}
BENCHMARK(BM_SearchWordSubstring)->Unit(benchmark::kMillisecond);

void BM_SearchWordNotFound(benchmark::State& state) {
    Search(state, {u"ｶﾀｶﾅ", SearchField::Word, SearchMatch::Substring});
}
BENCHMARK(BM_SearchWordNotFound)->Unit(benchmark::kMillisecond);

// A correction before each search: the search folds the whole list again.
void BM_SearchAfterAChange(benchmark::State& state) {
    tama::editor::EditorDictionary& dictionary = FullDictionary();
    const std::u16string word(dictionary.Entry(0).word);
    tama::editor::EntrySearch search;
    const SearchQuery query{u"ｶｷ", SearchField::Reading, SearchMatch::Prefix};
    for (auto _ : state) {
        dictionary.SetWord(0, word);
        benchmark::DoNotOptimize(search.Find(dictionary, query));
    }
}
BENCHMARK(BM_SearchAfterAChange)->Unit(benchmark::kMillisecond);

void BM_ExportFullDictionary(benchmark::State& state) {
    const tama::editor::EditorDictionary& dictionary = FullDictionary();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tama::editor::ExportTextDictionary(dictionary, tama::TextEncoding::EucJp));
    }
}
BENCHMARK(BM_ExportFullDictionary)->Unit(benchmark::kMillisecond);

// A small text dictionary of new words for readings spread over all slots, read and added to
// a copy of a nearly full dictionary (the copy is not timed).
void BM_ImportIntoFullDictionary(benchmark::State& state) {
    const tama::bench::LargeInput& input = tama::bench::TheLargeInput();
    const std::filesystem::path path = input.folder / "import.u";
    {
        const tama::bench::GeneratedDictionary small =
            tama::bench::GenerateTextDictionary(static_cast<std::size_t>(state.range(0)), 7);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(small.text.data()),
                   static_cast<std::streamsize>(small.text.size()));
    }
    std::int32_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tama::editor::EditorDictionary copy = NearlyFullDictionary();
        state.ResumeTiming();
        const tama::editor::ImportReading reading =
            tama::editor::ReadTextDictionaries({path.string()});
        const tama::editor::ImportResult result = tama::editor::ApplyImport(copy, reading.pairs);
        if (!result.applied()) state.SkipWithError("refused");
        added = static_cast<std::int32_t>(result.added.size());
    }
    state.counters["added"] = added;
    state.counters["entries"] = NearlyFullDictionary().EntryCount();
}
BENCHMARK(BM_ImportIntoFullDictionary)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The import's read of a text dictionary of some 30 MB: the generated one written ten times
// over, so each pair is kept once and the rest counted as repeats.
void BM_ReadLargeRepeatedTextDictionary(benchmark::State& state) {
    const tama::bench::LargeInput& input = tama::bench::TheLargeInput();
    const std::filesystem::path path = input.folder / "repeated.u";
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 10; ++i)
            out.write(reinterpret_cast<const char*>(input.dictionary.text.data()),
                      static_cast<std::streamsize>(input.dictionary.text.size()));
    }
    tama::editor::ImportReading reading;
    for (auto _ : state) {
        reading = tama::editor::ReadTextDictionaries({path.string()});
        if (reading.status != tama::editor::ImportReading::Status::Read)
            state.SkipWithError("not read");
    }
    state.SetBytesProcessed(state.iterations() * 10 *
                            static_cast<std::int64_t>(input.dictionary.text.size()));
    state.counters["pairs"] = static_cast<double>(reading.pairs.size());
    state.counters["repeats"] = reading.repeats;
}
BENCHMARK(BM_ReadLargeRepeatedTextDictionary)->Unit(benchmark::kMillisecond);

// The whole generated text dictionary (records just under the format's limit) read and added
// to an empty dictionary: the largest import that can succeed.
void BM_ImportLargeIntoEmptyDictionary(benchmark::State& state) {
    const tama::bench::LargeInput& input = tama::bench::TheLargeInput();
    std::int32_t added = 0;
    for (auto _ : state) {
        tama::editor::EditorDictionary dictionary;
        const tama::editor::ImportReading reading =
            tama::editor::ReadTextDictionaries({input.path()});
        const tama::editor::ImportResult result =
            tama::editor::ApplyImport(dictionary, reading.pairs);
        if (!result.applied()) state.SkipWithError("refused");
        added = static_cast<std::int32_t>(result.added.size());
    }
    state.counters["added"] = added;
}
BENCHMARK(BM_ImportLargeIntoEmptyDictionary)->Unit(benchmark::kMillisecond);

// The pairs of the whole generated text dictionary, read once, in its order or shuffled.
const tama::editor::ImportPairs& LargePairs(bool shuffled) {
    static const tama::editor::ImportPairs inOrder =
        tama::editor::ReadTextDictionaries({tama::bench::TheLargeInput().path()}).pairs;
    static const tama::editor::ImportPairs mixed = [] {
        std::vector<tama::editor::DicEntry> pairs = inOrder.Copies();
        std::mt19937 random(7);
        std::shuffle(pairs.begin(), pairs.end(), random);
        return tama::editor::ImportPairs(pairs);
    }();
    return shuffled ? mixed : inOrder;
}

// The read of the whole generated text dictionary alone, and the import of its pairs alone
// (the check and the one pass that puts them in), in the file's order and shuffled.
void BM_ReadLargeTextDictionary(benchmark::State& state) {
    const tama::bench::LargeInput& input = tama::bench::TheLargeInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(tama::editor::ReadTextDictionaries({input.path()}));
}
BENCHMARK(BM_ReadLargeTextDictionary)->Unit(benchmark::kMillisecond);

void BM_ApplyLargeImport(benchmark::State& state) {
    const tama::editor::ImportPairs& pairs = LargePairs(state.range(0) != 0);
    for (auto _ : state) {
        tama::editor::EditorDictionary dictionary;
        const tama::editor::ImportResult result = tama::editor::ApplyImport(dictionary, pairs);
        if (!result.applied()) state.SkipWithError("refused");
    }
    state.SetLabel(state.range(0) != 0 ? "shuffled" : "in order");
}
BENCHMARK(BM_ApplyLargeImport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A whole tab deleted in one step and put back, as the window's delete and its undo do: the
// tab "あ", at the front of the list, which moves the most.
void BM_DeleteAndRestoreAWholeTab(benchmark::State& state) {
    tama::editor::EditorDictionary& dictionary = FullDictionary();
    const tama::editor::EntryRange tab = dictionary.EntriesOfTab(2);
    std::vector<std::int32_t> indexes(static_cast<std::size_t>(tab.count));
    for (std::int32_t i = 0; i < tab.count; ++i)
        indexes[static_cast<std::size_t>(i)] = tab.first + i;
    const std::vector<std::int16_t> slots = dictionary.SlotsHoldingIndexes(indexes);
    std::vector<tama::editor::DicEntry> copies;
    copies.reserve(indexes.size());
    for (const std::int32_t i : indexes) copies.push_back(dictionary.Entry(i).Copy());
    std::vector<tama::editor::PlacedEntry> placed;
    placed.reserve(indexes.size());
    for (std::size_t k = 0; k < indexes.size(); ++k)
        placed.push_back({indexes[k], slots[k], copies[k].reading, copies[k].word});
    for (auto _ : state) {
        dictionary.DeleteEntries(indexes);
        dictionary.InsertEntries(placed);
    }
    state.counters["rows"] = tab.count;
}
BENCHMARK(BM_DeleteAndRestoreAWholeTab)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
