/*
 * Checks how text is folded for searching and how folded queries find the readings or words of a
 * dictionary. Many of the tests share the dictionary Sample builds, and the table tests run
 * SearchEntries on it and compare pairs or hit positions. Hits are expected in list order, so the
 * expected vectors depend on where AddEntry puts a pair as well as on the matching. Later tests
 * cover slot-based tabs, the cap on returned hits, and one EntrySearch object used again while its
 * dictionary changes.
 */
#include "editor/model/entry_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tama::editor {
namespace {

// Reads the entries out one by one into copies of their own, so a list taken before a search can
// be compared with one taken after it.
std::vector<DicEntry> ListOf(const EditorDictionary& d) {
    std::vector<DicEntry> out;
    out.reserve(static_cast<std::size_t>(d.EntryCount()));
    for (std::int32_t i = 0; i < d.EntryCount(); ++i) out.push_back(d.Entry(i).Copy());
    return out;
}

// The pairs the hits name, in hit order.
std::vector<DicEntry> PairsOf(const EditorDictionary& d, const SearchResult& result) {
    // A hit carries an index and no text, so d must be the dictionary that was searched, unchanged
    // since then.
    std::vector<DicEntry> out;
    for (const SearchHit& hit : result.hits) out.push_back(d.Entry(hit.index).Copy());
    return out;
}

// The pairs are added out of order on purpose: "、" comes last here but ends up at index 0. Of two
// pairs with the same reading, the one added later comes first in the list, which is why the
// expected results below name 藍 before 愛.
EditorDictionary Sample() {
    EditorDictionary d;
    const std::vector<DicEntry> pairs = {
        {u"あい", u"愛"},       {u"あい", u"藍"},           {u"あいず", u"合図"},
        {u"いあい", u"居合"},   {u"かき", u"柿"},           {u"かぎ", u"鍵"},
        {u"かめら", u"カメラ"}, {u"かめら", u"ｶﾒﾗ"},        {u"えーびーしー", u"ABC"},
        {u"えーびー", u"ＡＢ"}, {u"ヴぁ", u"ヴァイオリン"}, {u"ヴぁ", u"ｳﾞｧｲｵﾘﾝ"},
        {u"、", u"読点"},
    };
    for (const DicEntry& p : pairs) d.AddEntry(p.reading, p.word);
    return d;
}

TEST(FoldForSearch, MatchesKanaAndWidthFormsAlike) {
    struct Case {
        std::u16string text;
        std::u16string folded;
    };
    // Folding can shorten a text: the six code units of "ｶﾞｷﾞﾊﾟ" become three, since each mark
    // merges with the kana before it. A mark with no combined form stays a character of its own.
    const Case cases[] = {
        {u"カタカナ", u"かたかな"},
        {u"ｶﾀｶﾅ", u"かたかな"},
        {u"ｶﾞｷﾞﾊﾟ", u"がぎぱ"},  // half-width marks join their kana
        {u"ｳﾞ", u"ゔ"},          // and "ヴ" becomes its hiragana too
        {u"ヴヵヶ", u"ゔゕゖ"},
        {u"か\u3099ハ\u309A", u"がぱ"},  // combining marks join as well
        {u"ｯﾞ", u"っ゛"},                // no voiced "ッ": the mark stays, full-width
        {u"ｰ｡･", u"ー。・"},
        {u"ヽヾ", u"ゝゞ"},
        {u"ＡＢＣａ１！", u"abca1!"},  // full-width ASCII becomes ASCII
        {u"ABCxyz", u"abcxyz"},
        {u"愛　Ａ B", u"愛 a b"},
        {u"漢字〜", u"漢字〜"},
        {u"\uFFFF", u"\uFFFD"},  // never the search's own separator
        {u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(FoldForSearch(c.text), c.folded);
    }
}

// Query and reading have to be folded alike for these to match, so the same expected list is used
// for several spellings of one query.
TEST(EntrySearch, FindsReadingsByPrefixOrSubstringInAnyKanaForm) {
    const EditorDictionary d = Sample();
    struct Case {
        std::u16string query;
        SearchMatch match;
        std::vector<DicEntry> expected;
    };
    const std::vector<DicEntry> aiPrefix = {
        {u"あい", u"藍"}, {u"あい", u"愛"}, {u"あいず", u"合図"}};
    // "いあい" holds "あい" from its second character on, so it is found as a substring but not as a
    // prefix.
    const std::vector<DicEntry> aiAnywhere = {
        {u"あい", u"藍"}, {u"あい", u"愛"}, {u"あいず", u"合図"}, {u"いあい", u"居合"}};
    // The stored reading "ヴぁ" mixes katakana and hiragana. It folds to "ゔぁ", and so does the
    // three-unit query "ｳﾞｧ".
    const std::vector<DicEntry> vu = {{u"ヴぁ", u"ｳﾞｧｲｵﾘﾝ"}, {u"ヴぁ", u"ヴァイオリン"}};
    const Case cases[] = {
        {u"あい", SearchMatch::Prefix, aiPrefix},
        {u"アイ", SearchMatch::Prefix, aiPrefix},
        {u"ｱｲ", SearchMatch::Prefix, aiPrefix},
        {u"あい", SearchMatch::Substring, aiAnywhere},
        {u"ｱｲ", SearchMatch::Substring, aiAnywhere},
        {u"かき", SearchMatch::Prefix, {{u"かき", u"柿"}}},  // not "かぎ"
        {u"ｶｷﾞ", SearchMatch::Prefix, {{u"かぎ", u"鍵"}}},
        {u"めら", SearchMatch::Prefix, {}},
        {u"めら", SearchMatch::Substring, {{u"かめら", u"ｶﾒﾗ"}, {u"かめら", u"カメラ"}}},
        {u"ｳﾞｧ", SearchMatch::Prefix, vu},
        {u"ゔぁ", SearchMatch::Prefix, vu},  // "ゔ" as an input method may give it
        {u"ヴ", SearchMatch::Substring, vu},
        {u"、", SearchMatch::Prefix, {{u"、", u"読点"}}},
        {u"ん", SearchMatch::Substring, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query.begin(), c.query.end()));
        const SearchResult r = SearchEntries(d, {c.query, SearchField::Reading, c.match});
        EXPECT_EQ(PairsOf(d, r), c.expected);
        // These lists are far below the default limit, so the total equals the number of hits
        // returned.
        EXPECT_EQ(r.total, static_cast<std::int32_t>(c.expected.size()));
        EXPECT_FALSE(r.Truncated());
    }
}

TEST(EntrySearch, FindsWordsBySubstringInAnyWidthOrKanaForm) {
    const EditorDictionary d = Sample();
    struct Case {
        std::u16string query;
        SearchMatch match;
        std::vector<DicEntry> expected;
    };
    const std::vector<DicEntry> camera = {{u"かめら", u"ｶﾒﾗ"}, {u"かめら", u"カメラ"}};
    // Words are folded as readings are: "ＡＢ" becomes "ab" and "ABC" becomes "abc", so the query
    // "ab" finds both. For "合", 合図 starts with it while 居合 only ends with it, which separates the
    // two kinds of match.
    const Case cases[] = {
        {u"メラ", SearchMatch::Substring, camera},
        {u"ｶﾒ", SearchMatch::Substring, camera},
        {u"かめ", SearchMatch::Substring, camera},
        {u"ab", SearchMatch::Substring, {{u"えーびー", u"ＡＢ"}, {u"えーびーしー", u"ABC"}}},
        {u"ＢＣ", SearchMatch::Substring, {{u"えーびーしー", u"ABC"}}},
        {u"ｵﾘﾝ", SearchMatch::Substring, {{u"ヴぁ", u"ｳﾞｧｲｵﾘﾝ"}, {u"ヴぁ", u"ヴァイオリン"}}},
        {u"愛", SearchMatch::Substring, {{u"あい", u"愛"}}},
        {u"合", SearchMatch::Substring, {{u"あいず", u"合図"}, {u"いあい", u"居合"}}},
        {u"合", SearchMatch::Prefix, {{u"あいず", u"合図"}}},
        {u"あい", SearchMatch::Substring, {}},  // a reading is no word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query.begin(), c.query.end()));
        const SearchResult r = SearchEntries(d, {c.query, SearchField::Word, c.match});
        EXPECT_EQ(PairsOf(d, r), c.expected);
        EXPECT_EQ(r.total, static_cast<std::int32_t>(c.expected.size()));
    }
}

// By plain comparison, a query that folds to nothing would be a prefix and a substring of any text
// and would bring back all 13 pairs. It has to give no hits instead, for both fields and both
// kinds of match.
TEST(EntrySearch, AQueryThatFoldsToNothingMatchesNothing) {
    const EditorDictionary d = Sample();
    for (const SearchField field : {SearchField::Reading, SearchField::Word}) {
        for (const SearchMatch match : {SearchMatch::Prefix, SearchMatch::Substring}) {
            const SearchResult r = SearchEntries(d, {u"", field, match});
            EXPECT_TRUE(r.hits.empty());
            EXPECT_EQ(r.total, 0);
        }
    }
    EXPECT_EQ(SearchEntries(EditorDictionary{}, {u"あ"}).total, 0);
}

TEST(EntrySearch, GivesEachHitItsTabAndRow) {
    const EditorDictionary d = Sample();
    // 0 、 | 1 あい 2 あい 3 あいず 4 いあい 5 えーびー 6 えーびーしー | 7 かき 8 かぎ 9 かめら
    // 10 かめら | 11 ヴぁ 12 ヴぁ
    struct Case {
        std::u16string query;
        SearchMatch match;
        std::vector<SearchHit> expected;
    };
    // A hit is written as index, tab, row, with the index counted from 0 and the row from 1 within
    // its tab. Tab 2 starts at index 1, so "いあい" at index 4 is row 4; tab 3 starts at index 7, so
    // "かぎ" at index 8 is row 2.
    const Case cases[] = {
        {u"、", SearchMatch::Prefix, {{0, 1, 1}}},
        {u"いあ", SearchMatch::Prefix, {{4, 2, 4}}},
        {u"び", SearchMatch::Substring, {{5, 2, 5}, {6, 2, 6}}},
        {u"か", SearchMatch::Prefix, {{7, 3, 1}, {8, 3, 2}, {9, 3, 3}, {10, 3, 4}}},
        {u"ぁ", SearchMatch::Substring, {{11, 12, 1}, {12, 12, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query.begin(), c.query.end()));
        const SearchResult r = SearchEntries(d, {c.query, SearchField::Reading, c.match});
        EXPECT_EQ(r.hits, c.expected);
        // Tab and row must lead back to the same entry through the dictionary's own lookup, which
        // checks the two against each other.
        for (const SearchHit& hit : r.hits)
            EXPECT_EQ(d.EntryIndexOfRow(hit.tab, hit.row), hit.index);
    }
}

TEST(EntrySearch, TakesTheTabFromTheSlotThatHoldsALoadedEntry) {
    // The header filed "か" under slot 2 (tab "あ"), and "A", which has no slot, under slot 0.
    EntryList entries;
    entries.push_back({u"A", u"英字"});
    entries.push_back({u"あ", u"亜"});
    entries.push_back({u"か", u"蚊"});
    entries.push_back({u"さ", u"差"});
    // Slots not set below stay zero and so hold no entries. Each SlotInfo gives the index of its
    // first entry and then the count, and the three ranges together cover the four entries without
    // overlap.
    SlotTable slots{};
    slots[0] = SlotInfo{0, 1};
    slots[2] = SlotInfo{1, 2};
    slots[21] = SlotInfo{3, 1};
    const EditorDictionary d(std::move(entries), slots);

    const SearchResult r = SearchEntries(d, {u"カ", SearchField::Reading, SearchMatch::Prefix});
    ASSERT_EQ(r.hits.size(), 1u);
    // In Sample "か" readings are on tab 3, but here slot 2 decides and gives tab 2. That slot
    // starts at index 1, so index 2 is its second row.
    EXPECT_EQ(r.hits[0], (SearchHit{2, 2, 2}));
    EXPECT_EQ(SearchEntries(d, {u"ａ", SearchField::Reading}).hits,
              (std::vector<SearchHit>{{0, 1, 1}}));
    EXPECT_EQ(SearchEntries(d, {u"差", SearchField::Word}).hits,
              (std::vector<SearchHit>{{3, 4, 1}}));
}

TEST(EntrySearch, LeavesTheListAsItWas) {
    EditorDictionary d = Sample();
    // Adding the pairs changed the dictionary, so the flag is set afterwards; a search that
    // counted as a change could then be noticed at the end.
    d.SetSaved(true);
    const std::vector<DicEntry> before = ListOf(d);
    const SlotTable slots = d.Slots();
    const std::uint64_t generation = d.Generation();
    // One object runs all four searches, so whatever it keeps for readings and for words is
    // covered too.
    EntrySearch search;
    for (const SearchField field : {SearchField::Reading, SearchField::Word}) {
        for (const SearchMatch match : {SearchMatch::Prefix, SearchMatch::Substring})
            search.Find(d, {u"ｱ", field, match});
    }
    EXPECT_EQ(ListOf(d), before);
    EXPECT_EQ(d.Slots(), slots);
    EXPECT_EQ(d.Generation(), generation);
    EXPECT_TRUE(d.Saved());
}

TEST(EntrySearch, ReturnsTheFirstHitsUpToTheLimitAndCountsAll) {
    EditorDictionary d;
    // The words run from U+4E00 to U+52AF, so all 1200 pairs differ while sharing one reading. The
    // "い" pair added after them must not be counted.
    for (int i = 0; i < 1200; ++i)
        d.AddEntry(u"あ", std::u16string(1, static_cast<char16_t>(0x4E00 + i)));
    d.AddEntry(u"い", u"胃");
    const SearchQuery query{u"あ", SearchField::Reading, SearchMatch::Prefix};

    SearchResult r = SearchEntries(d, query);
    EXPECT_EQ(r.total, 1200);
    ASSERT_EQ(r.hits.size(), static_cast<std::size_t>(kMaxSearchHits));
    EXPECT_TRUE(r.Truncated());
    // The returned hits must be the first ones without gaps. "あ" opens both the list and its tab,
    // so each row is simply the index plus one.
    for (std::size_t i = 0; i < r.hits.size(); ++i) {
        EXPECT_EQ(r.hits[i].index, static_cast<std::int32_t>(i));
        EXPECT_EQ(r.hits[i].row, static_cast<std::int32_t>(i) + 1);
    }

    // A smaller limit cuts the hits but not the count, and a limit of 0 means no hits at all
    // rather than no limit.
    r = SearchEntries(d, query, 3);
    EXPECT_EQ(r.hits.size(), 3u);
    EXPECT_EQ(r.total, 1200);
    r = SearchEntries(d, query, 0);
    EXPECT_TRUE(r.hits.empty());
    EXPECT_EQ(r.total, 1200);
}

TEST(EntrySearch, SeesEveryChangeOfTheListItKeepsTextsOf) {
    EditorDictionary d = Sample();
    EntrySearch search;
    const SearchQuery query{u"ｷﾂﾈ", SearchField::Reading, SearchMatch::Prefix};
    // This first search comes before the pair exists, so texts kept from it would be out of date
    // for the next one.
    EXPECT_EQ(search.Find(d, query).total, 0);

    const std::int32_t fox = d.AddEntry(u"きつね", u"狐").position;
    SearchResult r = search.Find(d, query);
    ASSERT_EQ(r.hits.size(), 1u);
    EXPECT_EQ(r.hits[0].index, fox);

    const SearchQuery word{u"狐", SearchField::Word};
    EXPECT_EQ(search.Find(d, word).total, 1);
    // Only the word changes here and the entry keeps its index, so the old word must stop matching
    // and the new one must match at once.
    d.SetWord(fox, u"きつね");
    EXPECT_EQ(search.Find(d, word).total, 0);
    EXPECT_EQ(search.Find(d, {u"キツネ", SearchField::Word}).total, 1);

    d.DeleteEntry(fox);
    EXPECT_EQ(search.Find(d, query).total, 0);

    // Another dictionary searched with the same object gives its own hits.
    EditorDictionary other;
    // "きつねび" starts with the folded query, while d has lost its fox entry by now. Going to the
    // other dictionary and back shows that texts kept for one are not used for the other.
    other.AddEntry(u"きつねび", u"狐火");
    EXPECT_EQ(search.Find(other, query).total, 1);
    EXPECT_EQ(search.Find(d, query).total, 0);
}

}  // namespace
}  // namespace tama::editor
