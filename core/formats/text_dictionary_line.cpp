#include "core/formats/text_dictionary_line.h"

namespace tama {

// The rule's text form; its byte forms are LineSplitter::Feed and SplitWholeLine in
// text_dictionary_reader.cpp.
DictionaryLine SplitDictionaryLine(std::u16string_view line) {
    DictionaryLine result;
    const std::size_t first = line.find_first_not_of(u' ');
    if (first == std::u16string_view::npos) return result;

    // Until the first separator both blank and tab separate; after it, only that character.
    // The carriage return separates throughout.
    char16_t separator = 0;
    auto isSeparator = [&](char16_t c) {
        if (c == u'\r') return true;
        return separator == 0 ? (c == u' ' || c == u'\t') : c == separator;
    };

    std::int32_t field = 1;
    std::size_t fieldStart = first;
    std::size_t i = first;
    bool afterCarriageReturn = false;
    auto keep = [&](std::size_t end) {
        const std::u16string_view text = line.substr(fieldStart, end - fieldStart);
        if (field == 1) result.first = text;
        if (field == 2) result.second = text;
    };
    while (i < line.size()) {
        const char16_t c = line[i];
        if (!isSeparator(c)) {
            if (afterCarriageReturn && c != u' ' && c != u'\t') {
                result.textAfterCarriageReturn = true;
                if (field > 2) result.textLeftOutAfterCarriageReturn = true;
            }
            ++i;
            continue;
        }
        keep(i);
        separator = c;
        afterCarriageReturn = afterCarriageReturn || c == u'\r';
        ++field;
        while (i < line.size() && line[i] == c) ++i;
        fieldStart = i;
    }
    keep(line.size());
    result.count = field;
    return result;
}

}  // namespace tama
