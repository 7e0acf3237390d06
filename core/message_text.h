#pragma once

// How the programs' messages show text that came from their input. Readings and words can be
// of any length and hold any character, and a message must stay one short line that neither
// acts on a terminal nor breaks a label.

#include <cstddef>
#include <string>
#include <string_view>

namespace tama {

// Longer texts are cut to this many characters, followed by "…".
inline constexpr std::size_t kMessageTextCharacters = 40;

// Whether a character is shown as an escape: the C0 and C1 control characters and DEL, the
// line and paragraph separators, and the bidirectional embeddings, overrides and isolates,
// which would reorder the rest of the line.
bool ShownAsEscape(char32_t c);

// text with each character ShownAsEscape written as "\t", "\n", "\r" or "\xHH" (below 0x100)
// or "\uHHHH", and a backslash as "\\", so that an escape is never ambiguous. A text longer
// than limit characters (code points, each escape counting as one) keeps its first limit and
// gets "…". An unpaired surrogate becomes U+FFFD.
std::u16string MessageText(std::u16string_view text, std::size_t limit = kMessageTextCharacters);

// MessageText of text in UTF-8 and in double quotes, as the English messages quote readings
// and words.
std::string QuotedMessageText(std::u16string_view text);

// A file name given as its bytes: valid UTF-8 as its characters, each byte that is not part
// of a valid UTF-8 sequence as "\xHH", escapes as MessageText makes them; never cut.
std::u16string MessageFileName(std::string_view bytes);

// Whether bytes are valid UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

}  // namespace tama
