#pragma once

// What a front end checks before it starts a conversion, so that a run that cannot work ends
// at once with a clear message instead of failing deep inside or destroying an input.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tama {

// The character sets the programs convert with the system's iconv: code page 932 ("CP932")
// to and from UTF-16, and EUC-JP as Windows reads and writes it ("EUC-JP-MS"). Returns the
// name of the first one that iconv cannot open, if any.
std::optional<std::string> MissingCharacterSet();

// The index of the first input that is the file output names, also through another name (a
// symbolic or hard link): writing output would replace that input. Names that lead to no
// file are no one's.
std::optional<std::size_t> InputThatIsTheOutput(const std::filesystem::path& output,
                                                const std::vector<std::string>& inputs);

}  // namespace tama
