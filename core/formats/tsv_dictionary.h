#pragma once

// Tab-separated user dictionaries, as the common input methods export them:
// "reading<TAB>word<TAB>part of speech[<TAB>comment]", or "reading<TAB>word" alone. The lines
// that start with "!" (the "!Microsoft IME Dictionary Tool" header and the lines after it) are
// skipped and counted, and so are comment lines ("#" as Gboard's export begins, "//" as
// Kotoeri's); parts of speech and comments are dropped and counted.

#include <span>
#include <string>
#include <string_view>

#include "core/formats/text_formats.h"

namespace tama {

FormatReading ReadTsvDictionary(std::u16string_view text, const FormatOptions& options = {});

// The first line of the header such exports carry.
inline constexpr std::u16string_view kMicrosoftImeHeader = u"!Microsoft IME Dictionary Tool";

struct TsvWriteOptions {
    // The Windows form: UTF-16LE with a byte order mark, CR LF, and the header line; else
    // UTF-8 with LF and no header.
    bool windows = false;
    std::u16string partOfSpeech = u"名詞";  // one for every entry
};

// "reading<TAB>word<TAB>part of speech" lines in the entries' order. An entry whose reading or
// word is empty or holds a tab or a line break, or whose reading starts with "!" (a header
// line), cannot be carried: it is left out, with a warning.
FormatWrite WriteTsvDictionary(std::span<const FormatEntry> entries,
                               const TsvWriteOptions& options = {});

}  // namespace tama
