#pragma once

// tamadic's side of other input methods' text dictionaries: the options that name a format,
// an encoding and the folding of readings, what a file was read as in English, and a build
// through them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "converter/engine/conversion_engine.h"
#include "converter/engine/formatted_source.h"

namespace tama::tool {

// The options as given; given is false while none was, so that a run without them stays the
// converter's own.
struct FormatArguments {
    FormatChoice choice{TextFormat::Tama, std::nullopt, false};
    bool given = false;
    // How many problems of one kind each file's description lists; the others are counted.
    std::size_t shownPerKind = SIZE_MAX;
};

// Takes args[i] (and the value after it) when it is --format, --encoding or --fold-kana;
// returns false when it is none of them. A bad value sets error.
bool TakeFormatOption(const std::vector<std::string>& args, std::size_t& i,
                      FormatArguments& arguments, std::string& error);

// The help text's lines for the options, the formats listed from the table of formats.
std::string FormatOptionsHelp();

// What the file was read as and what was dropped or skipped, then (unless eachProblem is
// false, as -q asks) each problem, each a line ending in a line feed: "a.skk: skk (detected),
// euc-jp (detected): 3 pairs, ...". Past shownPerKind problems of one kind, the others are
// counted in one line.
std::string DescribeFormatRead(const std::string& fileName, const FormattedFileRead& read,
                               bool eachProblem = true, std::size_t shownPerKind = SIZE_MAX);

// The format a file read as our own lines (no format named) looks like by its head, when that is
// another input method's: such a file read as our lines gives a word for each of its lines, so
// tamadic says how to name its format. Nothing for our lines, a binary dictionary, a file that
// cannot be read, or standard input.
std::optional<TextFormat> OtherFormatLook(const std::string& fileName);

// Converts files as ConvertDictionaries does, each read as arguments say; say shows what
// each file was read as. streams as ConvertDictionaries takes them (its output, here).
ConversionOutcome ConvertFormatted(const std::vector<std::string>& files, ConversionReport& report,
                                   const std::filesystem::path& output,
                                   const FormatArguments& arguments,
                                   const std::function<void(const std::string&)>& say,
                                   const ConversionStreams& streams = {}, bool eachProblem = true);

}  // namespace tama::tool
