#include "core/formats/canna_dictionary.h"

#include <string>

namespace tama {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The next blank-separated token from at, its escapes taken; false at the end of the line.
// quoted tells whether the token's first character was escaped (so "\#" is no tag).
bool NextToken(std::u16string_view line, std::size_t& at, std::u16string& token, bool& quoted) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size()) return false;
    token.clear();
    quoted = line[at] == u'\\';
    while (at < line.size() && !IsBlank(line[at])) {
        if (line[at] == u'\\' && at + 1 < line.size()) ++at;
        token.push_back(line[at++]);
    }
    return true;
}

}  // namespace

FormatReading ReadCannaDictionary(std::u16string_view text, const FormatOptions& options) {
    using Kind = FormatProblem::Kind;
    FormatReading out = format_detail::StartReading(TextFormat::Canna, text);
    format_detail::LineWalker lines(text);
    std::u16string reading;
    std::u16string token;
    bool inBlockComment = false;
    while (const std::optional<format_detail::TextLine> line = lines.Next()) {
        const std::u16string_view l = line->text;
        // A C comment block, which Canna's sources hold for cpp to take out.
        const std::size_t first = l.find_first_not_of(u" \t");
        if (inBlockComment ||
            (first != std::u16string_view::npos && l.substr(first).starts_with(u"/*"))) {
            inBlockComment = l.find(u"*/", inBlockComment ? 0 : first + 2) == l.npos;
            ++out.commentLinesSkipped;
            continue;
        }
        std::size_t at = 0;
        bool quoted = false;
        if (!NextToken(l, at, reading, quoted)) continue;
        if (!quoted && (reading.front() == u'#' || reading.front() == u';')) {
            ++out.commentLinesSkipped;
            continue;
        }
        bool took = false;
        while (NextToken(l, at, token, quoted)) {
            if (!quoted && token.front() == u'#') {
                ++out.partsOfSpeechDropped;
                continue;
            }
            // "@" stands for the reading itself, as Canna's own tools expand it.
            format_detail::AddPair(out, options, line->number, reading,
                                   !quoted && token == u"@" ? std::u16string_view(reading)
                                                            : std::u16string_view(token));
            took = true;
        }
        if (!took) format_detail::AddProblem(out, Kind::NoWord, line->number, l);
    }
    return out;
}

}  // namespace tama
