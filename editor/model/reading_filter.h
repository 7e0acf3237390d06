#pragma once

// What the reading box keeps of what was typed: full-width hiragana, the symbols below "０"
// and "ヴ", at most 16 characters.

#include <cstddef>
#include <string>
#include <string_view>

namespace tama::editor {

inline constexpr std::size_t kMaxReadingCharacters = 16;
inline constexpr std::size_t kMaxWordBytes = 32;

// ASCII and half-width katakana become their full-width forms (a half-width kana followed by a
// voiced or semi-voiced mark becomes the one composed character), and katakana become hiragana
// where code page 932 has the hiragana form ("ヴ", "ヵ" and "ヶ" have none and stay).
std::u16string ToFullWidthHiragana(std::u16string_view text);

// The reading filter: the conversion above, then only the characters whose legacy code lies
// below "０", above "ｚ" up to "ん", or is "ヴ", then the first 16 characters.
std::u16string FilterReadingInput(std::u16string_view text);

// The word box's cut: the first 32 bytes of the word's code-page-932 form, back as text, so a
// character the file cannot hold shows as "?" before it is stored.
std::u16string CutWord(std::u16string_view word);

}  // namespace tama::editor
