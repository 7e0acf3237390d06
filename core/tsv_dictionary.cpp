/*
 * Walks the text line by line and turns each usable line into a reading and word pair added to one
 * result. Header lines and dropped fields are only counted, while a malformed line is recorded as
 * a problem with its number and the walk goes on.
 */
#include "core/tsv_dictionary.h"

namespace tama {

FormatReading ReadTsvDictionary(std::u16string_view text, const FormatOptions& options) {
    using Kind = FormatProblem::Kind;
    FormatReading out;
    format_detail::ReserveFor(out, text);
    out.format = TextFormat::Tsv;
    format_detail::LineWalker lines(text);
    while (const std::optional<format_detail::TextLine> line = lines.Next()) {
        const std::u16string_view l = line->text;
        if (l.empty()) continue;
        if (l.front() == u'!') {
            ++out.headerLinesSkipped;
            continue;
        }
        const std::size_t tab = l.find(u'\t');
        if (tab == std::u16string_view::npos || tab == 0) {
            // A line of blanks is no entry; one without a tab or a reading is not the format.
            if (l.find_first_not_of(u" ") != std::u16string_view::npos)
                format_detail::AddProblem(out, Kind::NotTheFormat, line->number, l);
            continue;
        }
        const std::u16string_view reading = l.substr(0, tab);
        std::u16string_view rest = l.substr(tab + 1);
        // With no further tab, find gives npos, the largest value, so min makes the word run to
        // the line's end.
        const std::size_t wordEnd = std::min(rest.find(u'\t'), rest.size());
        const std::u16string_view word = rest.substr(0, wordEnd);
        rest = wordEnd == rest.size() ? std::u16string_view() : rest.substr(wordEnd + 1);
        if (word.empty()) {
            format_detail::AddProblem(out, Kind::NoWord, line->number, l);
            continue;
        }
        // Asks whether a tab ended the word; rest has already moved on, so its old length is
        // worked out from l. For "a<TAB>b<TAB>c" that is 1 < 5 - 1 - 1; for "a<TAB>b", 1 < 1
        // fails.
        if (wordEnd < l.size() - tab - 1) {
            const std::size_t posEnd = std::min(rest.find(u'\t'), rest.size());
            if (posEnd > 0) ++out.partsOfSpeechDropped;
            // The comment and any field after it.
            if (posEnd < rest.size() &&
                rest.substr(posEnd + 1).find_first_not_of(u"\t ") != std::u16string_view::npos)
                ++out.commentsDropped;
        }
        format_detail::AddPair(out, options, line->number, reading, word);
    }
    return out;
}

}  // namespace tama
