/*
 * Turns tab-separated dictionary lines into reading and word pairs, and writes entries back as
 * such lines. The reader walks decoded text once, and each line ends up skipped, reported as a
 * problem or added as one pair, so a bad line never stops the rest. The writer drops entries whose
 * text would break the line structure, and encodes the others one line at a time onto a single
 * byte string.
 */
#include "core/formats/tsv_dictionary.h"

#include "core/formats/text_encoding.h"

namespace tama {

FormatReading ReadTsvDictionary(std::u16string_view text, const FormatOptions& options) {
    using Kind = FormatProblem::Kind;
    FormatReading out = format_detail::StartReading(TextFormat::Tsv, text);
    format_detail::LineWalker lines(text);
    while (const std::optional<format_detail::TextLine> line = lines.Next()) {
        const std::u16string_view l = line->text;
        if (l.empty()) continue;
        // Tested on every line, not just at the top, so a reading that starts with "!" can never
        // be read as an entry.
        if (l.front() == u'!') {
            ++out.headerLinesSkipped;
            continue;
        }
        // Gboard's "# Gboard Dictionary version:1" and Kotoeri's "//" lines.
        if (l.front() == u'#' || l.starts_with(u"//")) {
            ++out.commentLinesSkipped;
            continue;
        }
        const std::size_t tab = l.find(u'\t');
        if (tab == std::u16string_view::npos || tab == 0) {
            // A line of blanks is no entry; one without a tab or a reading is not the format.
            if (l.find_first_not_of(u' ') != std::u16string_view::npos)
                format_detail::AddProblem(out, Kind::NotTheFormat, line->number, l);
            continue;
        }
        const std::u16string_view reading = l.substr(0, tab);
        std::u16string_view rest = l.substr(tab + 1);
        // find gives npos when no second tab follows; min turns that into the end of the line, so
        // a bare "reading<TAB>word" passes.
        const std::size_t wordEnd = std::min(rest.find(u'\t'), rest.size());
        const std::u16string_view word = rest.substr(0, wordEnd);
        rest = wordEnd == rest.size() ? std::u16string_view() : rest.substr(wordEnd + 1);
        if (word.empty()) {
            format_detail::AddProblem(out, Kind::NoWord, line->number, l);
            continue;
        }
        // True only when a tab ended the word; rest has been moved on by now, so the length after
        // the first tab is worked out again. For "あい<TAB>愛<TAB>名詞<TAB>メモ" that is 1 < 7, then
        // posEnd is 2 of 5, and both a part of speech and a comment are counted.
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

FormatWrite WriteTsvDictionary(std::span<const FormatEntry> entries,
                               const TsvWriteOptions& options) {
    using Kind = FormatWriteWarning::Kind;
    FormatWrite out;
    TextEncoder encoder(options.windows ? CharacterEncoding::Utf16Le : CharacterEncoding::Utf8);
    std::vector<char32_t> missing;
    std::u16string line;
    const std::u16string_view end = options.windows ? u"\r\n" : u"\n";
    if (options.windows) {
        // The encoder writes no byte order mark for UTF-16, so it is put here, ahead of the header
        // line.
        out.bytes = "\xFF\xFE";
        encoder.Append(std::u16string(kMicrosoftImeHeader) + std::u16string(end), out.bytes,
                       nullptr);
    }
    const auto carried = [](std::u16string_view text) {
        return !text.empty() && text.find_first_of(u"\t\r\n") == std::u16string_view::npos;
    };
    for (const FormatEntry& entry : entries) {
        // carried rejects an empty reading first, which is what makes front() valid here. A
        // leading "!" would be read back as a header line.
        if (!carried(entry.reading) || !carried(entry.word) || entry.reading.front() == u'!') {
            out.warnings.push_back({Kind::LeftOut, entry.at, std::u16string(entry.reading),
                                    std::u16string(entry.word), 0});
            continue;
        }
        // bytes is still empty until an entry is written, so this looks at the first one kept,
        // even when earlier ones were left out.
        if (out.bytes.empty() && entry.reading.front() == u'\uFEFF') {
            // The first character would read as a byte order mark and vanish: a real one first.
            out.bytes = "\xEF\xBB\xBF";
        }
        line.assign(entry.reading);
        line += u'\t';
        line += entry.word;
        line += u'\t';
        line += options.partOfSpeech;
        line += end;
        missing.clear();
        // The line is written even so, with "?" for each character listed in missing; each gets
        // its own warning.
        if (!encoder.Append(line, out.bytes, &missing)) {
            for (const char32_t c : missing)
                out.warnings.push_back({Kind::Unencodable, entry.at, std::u16string(entry.reading),
                                        std::u16string(entry.word), c});
        }
    }
    return out;
}

}  // namespace tama
