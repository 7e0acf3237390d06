#pragma once

// How tamadic's commands read their words: operands and options in any order, "--" ending the
// options, "-" an operand (standard input), -h or --help asking for help. Each command says
// which options it takes; the walk over the words is written once, here.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tama::tool {

// Given the words and the index of an option word: takes it (moving i past a value it took)
// and returns true, setting error when its value is wrong; returns false for an option the
// command does not know.
using OptionTaker =
    std::function<bool(const std::vector<std::string>& args, std::size_t& i, std::string& error)>;

struct Arguments {
    std::vector<std::string> operands;
    bool help = false;  // -h or --help came before any error: nothing else was looked at
    std::string error;  // a usage error, the first one met
};

Arguments ReadArguments(const std::vector<std::string>& args, const OptionTaker& take);

// For takers: args[i] is name followed by its value, or "name=VALUE" for a long name, or
// "-xVALUE" for a short one. Sets value (or error, "name needs what", when none follows).
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string_view name,
               std::string& value, std::string& error, std::string_view what = "a value");

// A text given on the command line (a reading, a word, a pattern) as UTF-8; nothing when it is
// not valid UTF-8.
std::optional<std::u16string> TextOfArgument(std::string_view arg);

}  // namespace tama::tool
