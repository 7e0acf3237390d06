#pragma once

// The conversion engine: text dictionaries -> reading table -> binary dictionary.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "converter/engine/conversion_report.h"

namespace tama {

// Converts the files in the order given (names relative to the working directory) and
// writes the dictionary to output. Nothing is written when the run is stopped, when no line
// gave a reading, or when the table is beyond the format's limits. Files are read a piece at a
// time, and reading stops at the first line whose reading or word would take the records past
// what a body holds (TableRefused, BodyTooLarge), so memory stays within what the table may
// take whatever the input. Only regular files are read; others are reported unreadable.
ConversionOutcome ConvertDictionaries(const std::vector<std::string>& fileNames,
                                      ConversionReport& report,
                                      const std::filesystem::path& output = kDefaultDictionaryName);

ConversionOutcome ConvertDictionaries(const std::vector<std::string>& fileNames,
                                      ConversionReport& report, const std::filesystem::path& output,
                                      const ConversionStreams& streams);

}  // namespace tama
