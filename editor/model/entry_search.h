#pragma once

// Searching all entries of the editor's dictionary by reading or by word, with the forms a user
// does not tell apart matched alike. A search only reads the list.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/model/entry_list.h"

namespace tama::editor {

inline constexpr std::int32_t kMaxSearchHits = 1000;

enum class SearchField { Reading, Word };
enum class SearchMatch { Prefix, Substring };

struct SearchQuery {
    std::u16string text;
    SearchField field = SearchField::Reading;
    SearchMatch match = SearchMatch::Substring;
};

struct SearchHit {
    std::int32_t index = 0;  // the entry
    std::int16_t tab = 0;    // 1 to 12: the tab of the slot whose range holds the entry
    std::int32_t row = 0;    // its grid row in that tab (RowOfEntry)

    bool operator==(const SearchHit&) const = default;
};

struct SearchResult {
    std::vector<SearchHit> hits;  // the first matches, in list order, at most the limit asked
    std::int32_t total = 0;       // all matching entries

    bool Truncated() const { return total > static_cast<std::int32_t>(hits.size()); }
};

// The form texts are compared in: half-width katakana become full-width (with a following
// voiced or semi-voiced mark, half-width or combining, made one character), katakana become
// hiragana ("ヴ" becomes "ゔ"), full-width ASCII and the ideographic space become ASCII, and
// Latin capitals become small letters. Everything else stays as it is.
std::u16string FoldForSearch(std::u16string_view text);

// Keeps the folded texts of the dictionary it last searched, and folds anew only when that
// dictionary's generation (or entry count) differs, so repeated searches of an unchanged list
// cost one pass over the kept texts. The window keeps one for the life of the window.
class EntrySearch {
  public:
    // The entries whose folded reading (or word) starts with (or contains) the folded query,
    // in list order; the first limit of them with their tab and row, and the count of all. A
    // query that folds to nothing matches nothing.
    SearchResult Find(const EditorDictionary& dictionary, const SearchQuery& query,
                      std::int32_t limit = kMaxSearchHits);

  private:
    // Folded texts one after another, each after a separator no folded text holds, with a
    // final separator; piece k starts at starts[k] and covers the entries firstEntry[k] up to
    // firstEntry[k + 1] - 1. Equal readings that follow one another are folded once.
    struct Column {
        std::u16string text;
        std::vector<std::uint32_t> starts;
        std::vector<std::int32_t> firstEntry;
    };

    void Refold(const EditorDictionary& dictionary);

    std::uint64_t generation_ = 0;  // no dictionary has generation 0
    std::int32_t entryCount_ = -1;
    Column readings_;
    Column words_;
};

// A search without a kept fold, for a single question.
SearchResult SearchEntries(const EditorDictionary& dictionary, const SearchQuery& query,
                           std::int32_t limit = kMaxSearchHits);

}  // namespace tama::editor
