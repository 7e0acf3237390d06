#pragma once

// The reading box's kana rules, for every program that takes readings: half-width katakana
// become full-width (with a following voiced or semi-voiced mark composed into one character),
// and katakana become hiragana where code page 932 has the hiragana form.

#include <string>
#include <string_view>

namespace tama {

// The full-width form of a half-width katakana or mark (U+FF61 to U+FF9F): "ｶ" becomes "カ",
// "ﾞ" becomes "゛". Any other character comes back unchanged.
char16_t FullWidthKana(char16_t c);

// The one character for a full-width katakana with a voiced (or semi-voiced) mark ("カ" and a
// voiced mark give "ガ", "ウ" gives "ヴ"), or 0 when code page 932 has none.
char16_t ComposedKatakana(char16_t kana, bool semiVoiced);

// The hiragana of a katakana that code page 932 has one for ("ヴ", "ヵ" and "ヶ" have none and
// stay); any other character comes back unchanged.
char16_t KatakanaToHiragana(char16_t c);

// text with half-width kana made full-width and composed, then katakana made hiragana. Other
// characters (ASCII among them) stay as they are.
std::u16string FoldKana(std::u16string_view text);

// Whether FoldKana would change text: the reading of most lines is already folded.
bool KanaFoldChanges(std::u16string_view text);

}  // namespace tama
