#pragma once

// UTF-8 for the terminal and for messages; text is UTF-16 inside.

#include <string>
#include <string_view>

namespace tama {

// Unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::string CodePointToUtf8(char32_t codePoint);

}  // namespace tama
