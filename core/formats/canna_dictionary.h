#pragma once

// Canna's and Anthy's text dictionaries: "reading #TAG[*freq] word [word ...] [#TAG word ...]",
// several words to a line, each under the part of speech before it. The tags are dropped and
// counted; a word "@" is the reading itself ("\@" is the at sign); a backslash takes the
// character after it as it stands ("\ " for a blank in a word). Lines starting with "#" or ";",
// and "/* */" blocks, are comments.

#include <string_view>

#include "core/formats/text_formats.h"

namespace tama {

FormatReading ReadCannaDictionary(std::u16string_view text, const FormatOptions& options = {});

}  // namespace tama
