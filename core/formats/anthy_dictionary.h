#pragma once

// Anthy's private dictionary as anthy-dic-tool --dump writes it: for each word a line
// "reading frequency word", then "key = value" lines that define its part of speech
// ("品詞 = 名詞", "な接続 = y", ...), then a blank line. The frequency and the definition are
// dropped (the definition counted as one part of speech); "#" lines are comments.

#include <string_view>

#include "core/formats/text_formats.h"

namespace tama {

FormatReading ReadAnthyDictionary(std::u16string_view text, const FormatOptions& options = {});

// Whether the line has the shape of an entry's first line: a reading, blanks, a frequency of
// digits, blanks and a word.
bool IsAnthyEntryLine(std::u16string_view line);
// Whether the line has the shape of a definition line: "key = value".
bool IsAnthyDefinitionLine(std::u16string_view line);

}  // namespace tama
