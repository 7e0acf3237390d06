/*
 * Turns Anthy's dumped dictionary into pairs of reading and word, one line at a time. An entry
 * line opens an entry and hands over its pair at once; the definition lines under it only add to a
 * count, and a blank line closes it. The public entry test uses the same splitter as the reader,
 * so both accept the same lines.
 */
#include "core/formats/anthy_dictionary.h"

namespace tama {
namespace {

bool IsEntryBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Both are views into the line that was split, valid only as long as its text.
struct EntryLine {
    std::u16string_view reading;
    std::u16string_view word;
};

// The reading and the word of an entry's first line, or nothing when it is not one.
std::optional<EntryLine> SplitEntryLine(std::u16string_view line) {
    std::size_t at = 0;
    while (at < line.size() && IsEntryBlank(line[at])) ++at;
    const std::size_t readingStart = at;
    while (at < line.size() && !IsEntryBlank(line[at])) ++at;
    const std::u16string_view reading = line.substr(readingStart, at - readingStart);
    while (at < line.size() && IsEntryBlank(line[at])) ++at;
    const std::size_t digitsStart = at;
    while (at < line.size() && line[at] >= u'0' && line[at] <= u'9') ++at;
    if (at == digitsStart || at == line.size() || !IsEntryBlank(line[at])) return std::nullopt;
    while (at < line.size() && IsEntryBlank(line[at])) ++at;
    // The word runs to the last non-blank, so blanks inside it stay: "a 1 b c " gives the word "b
    // c".
    std::size_t end = line.size();
    while (end > at && IsEntryBlank(line[end - 1])) --end;
    if (reading.empty() || end == at) return std::nullopt;
    return EntryLine{reading, line.substr(at, end - at)};
}

}  // namespace

bool IsAnthyEntryLine(std::u16string_view line) { return SplitEntryLine(line).has_value(); }

bool IsAnthyDefinitionLine(std::u16string_view line) {
    const std::size_t equals = line.find(u" = ");
    // The key may hold no blank: "a 1 = b" is an entry whose word is "= b". Testing equals > 0
    // first also means front() has a character to return.
    return equals != std::u16string_view::npos && equals > 0 && !IsEntryBlank(line.front()) &&
           line.substr(0, equals).find_first_of(u" \t") == std::u16string_view::npos;
}

FormatReading ReadAnthyDictionary(std::u16string_view text, const FormatOptions& options) {
    using Kind = FormatProblem::Kind;
    FormatReading out = format_detail::StartReading(TextFormat::Anthy, text);
    format_detail::LineWalker lines(text);
    bool inEntry = false;
    bool defined = false;  // the entry's definition has been counted
    while (const std::optional<format_detail::TextLine> line = lines.Next()) {
        const std::u16string_view l = line->text;
        if (l.find_first_not_of(u" \t") == std::u16string_view::npos) {
            inEntry = false;
            continue;
        }
        if (l.front() == u'#') {
            ++out.commentLinesSkipped;
            continue;
        }
        // Outside an entry such a line falls through to the splitter, which finds "=" where digits
        // must stand, so it is reported as NotTheFormat.
        if (inEntry && IsAnthyDefinitionLine(l)) {
            if (!defined) ++out.partsOfSpeechDropped;
            defined = true;
            continue;
        }
        const std::optional<EntryLine> entry = SplitEntryLine(l);
        if (!entry) {
            // inEntry keeps its value, so definition lines after a bad line still belong to the
            // entry before it.
            format_detail::AddProblem(out, Kind::NotTheFormat, line->number, l);
            continue;
        }
        format_detail::AddPair(out, options, line->number, entry->reading, entry->word);
        inEntry = true;
        defined = false;
    }
    return out;
}

}  // namespace tama
