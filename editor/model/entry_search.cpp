/*
 * Finds dictionary entries by reading or word, comparing a folded query with folded copies of the
 * entries' texts. AppendFolded brings both sides to one form, so a plain string search suffices.
 * Refold joins the folded texts into one long string per field, with tables that lead from a
 * position back to entries. Find calls it first when the dictionary's generation or entry count
 * differs, then scans one string, and HitAt adds tab and row to the hits within the limit.
 */
#include "editor/model/entry_search.h"

#include <algorithm>
#include <stdexcept>

#include "core/kana_folding.h"

namespace tama::editor {

namespace {

// Stands before each folded text; a text that holds it has it folded to U+FFFD, so a match
// never reaches over the end of a text, and a prefix match is a match of it and the query.
constexpr char16_t kSeparator = 0xFFFF;

constexpr char16_t kHalfVoiced = 0xFF9E;
constexpr char16_t kHalfSemiVoiced = 0xFF9F;
constexpr char16_t kCombiningVoiced = 0x3099;
constexpr char16_t kCombiningSemiVoiced = 0x309A;
constexpr char16_t kKanaDistance = 0x60;  // from a hiragana to its katakana

bool IsHiragana(char16_t c) { return c >= u'ぁ' && c <= u'ゖ'; }
bool IsKatakana(char16_t c) { return c >= u'ァ' && c <= u'ヶ'; }

char16_t SmallLetter(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Appends to out so that many texts can share one buffer. The result is no longer than text: a
// kana and its mark can become one unit, and other units map one to one.
void AppendFolded(std::u16string_view text, std::u16string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c < 0x80) {
            out.push_back(SmallLetter(c));
            continue;
        }
        c = FullWidthKana(c);
        if (i + 1 < text.size()) {
            const char16_t mark = text[i + 1];
            const bool voiced = mark == kHalfVoiced || mark == kCombiningVoiced;
            const bool semiVoiced = mark == kHalfSemiVoiced || mark == kCombiningSemiVoiced;
            // Composition works on katakana, so a hiragana is shifted there and shifted back
            // below: "か" (U+304B) with U+3099 goes by "カ" (U+30AB) and "ガ" (U+30AC) to "が"
            // (U+304C).
            const char16_t katakana = IsHiragana(c) ? static_cast<char16_t>(c + kKanaDistance) : c;
            if ((voiced || semiVoiced) && IsKatakana(katakana)) {
                // On zero the mark is not skipped, so it is folded as a character of its own on
                // the next turn.
                if (const char16_t composed = ComposedKatakana(katakana, semiVoiced)) {
                    c = composed;
                    ++i;
                }
            }
        }
        if (IsKatakana(c) || c == u'ヽ' || c == u'ヾ') {
            c = static_cast<char16_t>(c - kKanaDistance);
        } else if (c >= 0xFF01 && c <= 0xFF5E) {
            c = SmallLetter(static_cast<char16_t>(c - 0xFF01 + u'!'));
        } else if (c == u'　') {
            c = u' ';
        } else if (c == kSeparator) {
            // The query is folded here too, so a U+FFFF typed into it cannot act as a separator.
            c = u'\uFFFD';
        }
        out.push_back(c);
    }
}

// The hit for entry index. Hits come in ascending index order, and the occupied slots tile the
// list in ascending order, so slot only moves forward over one search.
SearchHit HitAt(const EditorDictionary& dictionary, std::int32_t index, std::size_t& slot) {
    const SlotTable& slots = dictionary.Slots();
    // Empty slots are passed over. With slots {0,3}, {3,0}, {3,2} (first, count), entry 3 leaves
    // the first as 3 >= 3, skips the empty one and stops at the third, as 3 < 5.
    while (slot < static_cast<std::size_t>(kSlotCount) &&
           (slots[slot].count == 0 || index >= slots[slot].first + slots[slot].count))
        ++slot;
    if (slot == static_cast<std::size_t>(kSlotCount))
        throw std::logic_error("no slot holds the entry");
    const std::int16_t tab = EditorDictionary::TabOfSlot(static_cast<std::int16_t>(slot));
    return SearchHit{index, tab, dictionary.RowOfEntry(tab, index)};
}

}  // namespace

std::u16string FoldForSearch(std::u16string_view text) {
    std::u16string folded;
    folded.reserve(text.size());
    AppendFolded(text, folded);
    return folded;
}

void EntrySearch::Refold(const EditorDictionary& dictionary) {
    const EntryList& entries = dictionary.Entries();
    const std::int32_t count = entries.size();
    for (Column* column : {&readings_, &words_}) {
        const std::size_t units = column->text.size();
        column->text.clear();
        column->text.reserve(units);
        column->starts.clear();
        column->firstEntry.clear();
    }
    const auto startPiece = [](Column& column, std::int32_t entry) {
        column.text.push_back(kSeparator);
        column.starts.push_back(static_cast<std::uint32_t>(column.text.size()));
        column.firstEntry.push_back(entry);
    };
    std::u16string_view previousReading;
    for (std::int32_t i = 0; i < count; ++i) {
        const EntryView entry = entries[i];
        // The first entry needs its own test: previousReading starts empty, so an empty first
        // reading would otherwise get no piece.
        if (i == 0 || entry.reading != previousReading) {
            startPiece(readings_, i);
            AppendFolded(entry.reading, readings_.text);
            previousReading = entry.reading;
        }
        startPiece(words_, i);
        AppendFolded(entry.word, words_.text);
    }
    // The final separator closes the last piece; the extra start and first entry bound it.
    for (Column* column : {&readings_, &words_}) startPiece(*column, count);
    generation_ = dictionary.Generation();
    entryCount_ = count;
}

SearchResult EntrySearch::Find(const EditorDictionary& dictionary, const SearchQuery& query,
                               std::int32_t limit) {
    if (dictionary.Generation() != generation_ || dictionary.EntryCount() != entryCount_)
        Refold(dictionary);

    SearchResult result;
    const bool prefix = query.match == SearchMatch::Prefix;
    std::u16string needle;
    if (prefix) needle.push_back(kSeparator);
    AppendFolded(query.text, needle);
    if (needle.size() == (prefix ? 1u : 0u)) return result;

    const Column& column = query.field == SearchField::Reading ? readings_ : words_;
    const std::u16string_view text(column.text);
    const std::size_t limitHits = static_cast<std::size_t>(std::max(limit, 0));
    std::size_t piece = 0;
    std::size_t slot = 0;
    for (std::size_t at = text.find(needle); at != std::u16string_view::npos;
         at = text.find(needle, at)) {
        // The piece whose text holds the match (for a prefix, the text after the separator).
        const auto matched = static_cast<std::uint32_t>(at + (prefix ? 1 : 0));
        // The last start not beyond the match names its piece. The words "ab" and "cab" have
        // starts 1, 4 and 8 (the bound); "b" found at 2 gives piece 0, and found at 6 gives piece
        // 1. Matches only move forward, so the search begins at the previous piece.
        piece = static_cast<std::size_t>(
            std::upper_bound(column.starts.begin() + static_cast<std::ptrdiff_t>(piece),
                             column.starts.end(), matched) -
            column.starts.begin() - 1);
        for (std::int32_t e = column.firstEntry[piece]; e < column.firstEntry[piece + 1]; ++e) {
            ++result.total;
            if (result.hits.size() < limitHits) result.hits.push_back(HitAt(dictionary, e, slot));
        }
        // Leaving the rest of the piece counts its entries once however often the query occurs in
        // it. Resuming on the separator itself lets a prefix query match the next piece.
        at = column.starts[piece + 1] - 1;  // the next piece's separator
    }
    return result;
}

SearchResult SearchEntries(const EditorDictionary& dictionary, const SearchQuery& query,
                           std::int32_t limit) {
    EntrySearch search;
    return search.Find(dictionary, query, limit);
}

}  // namespace tama::editor
