// The editor's search on a full dictionary: the one the converter makes of the generated text
// dictionary (records just under 2,000,000 bytes, about 200,000 entries), loaded as the editor
// loads it. Searches of an unchanged list reuse the folded texts; the first search after a
// change folds the whole list again.

#include <benchmark/benchmark.h>

#include "converter/engine/conversion_engine.h"
#include "editor/model/dictionary_loader.h"
#include "editor/model/entry_search.h"
#include "large_input.h"
#include "quiet_report.h"

namespace {

using tama::editor::SearchField;
using tama::editor::SearchMatch;
using tama::editor::SearchQuery;

class SilentLoadReport final : public tama::editor::LoadReport {
  public:
    void BodyRead(std::int32_t, std::int32_t) override {}
    void RecordParsed(std::int32_t, std::int32_t) override {}
};

tama::editor::EditorDictionary& FullDictionary() {
    static tama::editor::EditorDictionary dictionary = [] {
        const tama::bench::LargeInput& input = tama::bench::TheLargeInput();
        const std::filesystem::path target = input.folder / "search.DIC";
        tama::bench::QuietReport quiet;
        tama::ConvertDictionaries({input.path()}, quiet, target);
        SilentLoadReport report;
        tama::editor::LoadResult loaded = tama::editor::LoadDictionaryFile(target, report);
        if (loaded.status != tama::editor::LoadResult::Status::Loaded) std::abort();
        return std::move(loaded.dictionary);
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

}  // namespace

BENCHMARK_MAIN();
