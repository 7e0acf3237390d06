#pragma once

// Tab-separated user dictionaries, as the common input methods export them:
// "reading<TAB>word<TAB>part of speech[<TAB>comment]", or "reading<TAB>word" alone. The lines
// that start with "!" (the "!Microsoft IME Dictionary Tool" header and the lines after it) are
// skipped and counted; parts of speech and comments are dropped and counted.

#include <string_view>

#include "core/text_formats.h"

namespace tama {

FormatReading ReadTsvDictionary(std::u16string_view text, const FormatOptions& options = {});

// The first line of the header such exports carry.
inline constexpr std::u16string_view kMicrosoftImeHeader = u"!Microsoft IME Dictionary Tool";

}  // namespace tama
