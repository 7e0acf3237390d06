#pragma once

// tamadic dump --format tsv|skk: a binary dictionary written for other input methods.

#include <optional>
#include <string>
#include <vector>

namespace tama::tool {

// Takes dump's arguments. When they name an export format other than ours, dumps in it and
// returns the exit status; otherwise returns nothing and gives in rest the arguments for our
// own dump (without a --format tama).
std::optional<int> DumpInFormat(const std::vector<std::string>& args,
                                std::vector<std::string>& rest);

}  // namespace tama::tool
