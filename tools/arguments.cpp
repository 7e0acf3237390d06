/*
 * Walks a command's words once, left to right, and sorts them into operands, a request for help or
 * the first usage error. ReadArguments hands each option word to the command's taker, which can
 * use TakeValue to pick the value out. Both work on the same index, so a value taken from the next
 * word is not met again as an operand. TextOfArgument stands apart and turns a UTF-8 word into
 * UTF-16.
 */
#include "tools/arguments.h"

#include "core/unicode_text.h"

namespace tama::tool {

Arguments ReadArguments(const std::vector<std::string>& args, const OptionTaker& take) {
    Arguments read;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            read.operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            read.help = true;
            return read;
        } else if (!take(args, i, read.error)) {
            read.error = "unknown option " + arg;
            return read;
        } else if (!read.error.empty()) {
            // A taker also returns true for an option it knows with a wrong value, so error is the
            // only sign of that.
            return read;
        }
    }
    return read;
}

bool TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string_view name,
               std::string& value, std::string& error, std::string_view what) {
    const std::string& arg = args[i];
    if (arg == name) {
        if (i + 1 == args.size()) {
            error = std::string(name) + " needs " + std::string(what);
            return true;
        }
        value = args[++i];
        return true;
    }
    // A name of two characters is short: "-x" takes "5" from "-x5". A long name needs the "=", so
    // "--formatskk" is not taken for "--format".
    const bool isLong = name.size() > 2;
    if (isLong && arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
        arg[name.size()] == '=') {
        value = arg.substr(name.size() + 1);
        return true;
    }
    if (!isLong && arg.size() > name.size() && arg.compare(0, name.size(), name) == 0) {
        value = arg.substr(name.size());
        return true;
    }
    return false;
}

std::optional<std::u16string> TextOfArgument(std::string_view arg) {
    std::u16string text;
    const auto* p = reinterpret_cast<const std::uint8_t*>(arg.data());
    for (std::size_t i = 0; i < arg.size();) {
        char32_t codePoint = 0;
        const std::size_t length = Utf8Sequence(p + i, arg.size() - i, codePoint);
        // Length 0 marks invalid UTF-8; going on with it would leave i where it is and never end.
        if (length == 0) return std::nullopt;
        AppendUtf16(codePoint, text);
        i += length;
    }
    return text;
}

}  // namespace tama::tool
