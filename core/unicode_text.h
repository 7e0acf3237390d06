#pragma once

// UTF-8 for the terminal, messages and text files; text is UTF-16 inside.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tama {

// Unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::string CodePointToUtf8(char32_t codePoint);

// The UTF-8 bytes of one code point (a scalar value or a lone surrogate), appended to out.
void AppendUtf8(char32_t codePoint, std::string& out);

// One code point appended to out as UTF-16: a surrogate pair above U+FFFF.
void AppendUtf16(char32_t codePoint, std::u16string& out);

// The code point that starts at text[i], a surrogate pair taken whole; an unpaired surrogate
// comes back as itself. i is left on the code point's last unit.
char32_t CodePointAt(std::u16string_view text, std::size_t& i);

// The UTF-8 sequence of the left bytes at p (left > 0): its length, with its code point in
// codePoint, or 0 when it is not a valid shortest-form sequence of a scalar value.
std::size_t Utf8Sequence(const std::uint8_t* p, std::size_t left, char32_t& codePoint);

}  // namespace tama
