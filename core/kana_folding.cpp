/*
 * Folds text one UTF-16 unit at a time: a half-width kana is widened through a table, joined with
 * a half-width mark after it where a composed form exists, and then shifted to hiragana by a fixed
 * offset. No state is kept between calls.
 */
#include "core/kana_folding.h"

#include <algorithm>
#include <array>

namespace tama {
namespace {

// Full-width forms of U+FF61 to U+FF9F, the half-width katakana and their marks.
constexpr std::array<char16_t, 0x3F> kHalfWidthKana = {
    u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ',
    u'ョ', u'ッ', u'ー', u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ',
    u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ', u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ',
    u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ', u'ム', u'メ', u'モ', u'ヤ',
    u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン', u'゛', u'゜'};

constexpr char16_t kHalfVoiced = 0xFF9E;
constexpr char16_t kHalfSemiVoiced = 0xFF9F;

bool IsHalfWidthKana(char16_t c) { return c >= 0xFF61 && c <= 0xFF9F; }

}  // namespace

char16_t FullWidthKana(char16_t c) {
    return IsHalfWidthKana(c) ? kHalfWidthKana[static_cast<std::size_t>(c - 0xFF61)] : c;
}

char16_t ComposedKatakana(char16_t kana, bool semiVoiced) {
    if (semiVoiced) {
        // ハ to ホ run in threes (plain, voiced, semi-voiced): ヒ is 3 from ハ and gives ピ, two
        // further on.
        if (kana >= u'ハ' && kana <= u'ホ' && (kana - u'ハ') % 3 == 0) return kana + 2;
        return 0;
    }
    if (kana == u'ウ') return u'ヴ';
    // カ to ト: the voiced form follows each of them, but ッ (U+30C3) has none.
    if (kana >= u'カ' && kana <= u'ト') {
        // Up to チ plain and voiced forms alternate: キ is 2 from カ and gives ギ, while ガ, 1 away,
        // gives 0. ッ breaks this parity for the rest.
        if (kana <= u'チ') return (kana - u'カ') % 2 == 0 ? kana + 1 : 0;
        if (kana == u'ツ' || kana == u'テ' || kana == u'ト') return kana + 1;
        return 0;
    }
    if (kana >= u'ハ' && kana <= u'ホ' && (kana - u'ハ') % 3 == 0) return kana + 1;
    return 0;
}

char16_t KatakanaToHiragana(char16_t c) {
    // ァ to ン have hiragana forms in code page 932; ヴ, ヵ and ヶ do not.
    if (c >= u'ァ' && c <= u'ン') return static_cast<char16_t>(c - 0x60);
    if (c == u'ヽ' || c == u'ヾ') return static_cast<char16_t>(c - 0x60);
    return c;
}

std::u16string FoldKana(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (IsHalfWidthKana(c)) {
            c = FullWidthKana(c);
            if (i + 1 < text.size() &&
                (text[i + 1] == kHalfVoiced || text[i + 1] == kHalfSemiVoiced)) {
                // A mark that does not compose is not skipped: ｱﾞ gives あ, then ゛ on the next
                // pass.
                if (const char16_t composed = ComposedKatakana(c, text[i + 1] == kHalfSemiVoiced)) {
                    c = composed;
                    ++i;
                }
            }
        }
        // Hiragana comes last because ComposedKatakana matches katakana only.
        out.push_back(KatakanaToHiragana(c));
    }
    return out;
}

// Composition needs no test here, since it starts only from a half-width kana, itself a change.
bool KanaFoldChanges(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char16_t c) { return IsHalfWidthKana(c) || KatakanaToHiragana(c) != c; });
}

}  // namespace tama
