/*
 * Turns typed text into what the reading and word fields can hold. A reading is first widened and
 * folded to hiragana, then filtered by each character's legacy code and cut by character count, so
 * the codes tested are those of the converted text. A word is only cut by its legacy byte length.
 */
#include "editor/model/reading_filter.h"

#include <array>

#include "core/kana_folding.h"
#include "core/legacy_text.h"

namespace tama::editor {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool KeptInReading(std::u16string_view character) {
    const std::int16_t c = LegacyCode(character);
    return c < kLegacyWideZero || (c > kLegacyWideSmallZ && c <= kLegacyN) || c == kLegacyVu;
}

}  // namespace

std::u16string ToFullWidthHiragana(std::u16string_view text) {
    // ASCII first: the kana rules leave it alone, and no full-width form of it is kana.
    std::u16string wide(text);
    for (char16_t& c : wide) {
        if (c == u' ')
            c = u'　';
        else if (c >= 0x21 && c <= 0x7E)
            c = static_cast<char16_t>(c + 0xFEE0);
    }
    return FoldKana(wide);
}

std::u16string FilterReadingInput(std::u16string_view text) {
    const std::u16string converted = ToFullWidthHiragana(text);
    std::u16string kept;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < converted.size() && characters < kMaxReadingCharacters;) {
        // A surrogate pair is one character; code page 932 holds none of them.
        const std::size_t length = IsHighSurrogate(converted[i]) && i + 1 < converted.size() &&
                                           IsLowSurrogate(converted[i + 1])
                                       ? 2
                                       : 1;
        const std::u16string_view character(converted.data() + i, length);
        // Dropped characters do not count toward the limit, so text after them can still fill the
        // reading. Of "aか𠮷い" the widened "ａ" fails the code test, the surrogate pair is passed
        // over whole, and "かい" is kept as two characters.
        if (length == 1 && KeptInReading(character)) {
            kept.append(character);
            ++characters;
        }
        i += length;
    }
    return kept;
}

std::u16string CutWord(std::u16string_view word) { return CutToLegacyBytes(word, kMaxWordBytes); }

}  // namespace tama::editor
