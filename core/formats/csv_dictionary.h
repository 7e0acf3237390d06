#pragma once

// Comma-separated user dictionaries: "reading","word","part of speech"[,"comment"], each field
// quoted or not as RFC 4180 has it ("" stands for a quote inside quotes, and a quoted field may
// hold commas and line breaks). Parts of speech and comments are dropped and counted; lines
// that begin with "//" (as Kotoeri's) or "#" are comment lines.

#include <string>
#include <string_view>

#include "core/formats/text_formats.h"

namespace tama {

FormatReading ReadCsvDictionary(std::u16string_view text, const FormatOptions& options = {});

// field quoted as RFC 4180 quotes it.
std::u16string CsvField(std::u16string_view field);

}  // namespace tama
