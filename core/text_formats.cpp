/*
 * Holds what the format readers share: splitting text into numbered lines, storing pairs and
 * problems in one FormatReading, guessing a format from the first lines, and choosing the reader
 * for a format. ReadFormattedText hands the decoded text to one reader, then adds a problem for
 * each line that holds a replaced character and puts the problems back in line order. Pairs hold
 * offsets into the shared texts string, not views, so they stay right when that string grows. A
 * line's pairs have to be added one after another, because AddPair compares only with the last
 * pair.
 */
#include "core/text_formats.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

#include "core/canna_dictionary.h"
#include "core/csv_dictionary.h"
#include "core/kana_folding.h"
#include "core/skk_dictionary.h"
#include "core/tsv_dictionary.h"

namespace tama {
namespace {

// Both name lookups walk this table, so an entry here serves either direction.
constexpr std::array<std::pair<TextFormat, std::string_view>, 5> kFormatNames = {{
    {TextFormat::Tama, "tama"},
    {TextFormat::Skk, "skk"},
    {TextFormat::Tsv, "tsv"},
    {TextFormat::Csv, "csv"},
    {TextFormat::Canna, "canna"},
}};

// A problem keeps this much of its line: enough to show, and bounded however long the line.
constexpr std::size_t kProblemTextUnits = 200;

// Pairs keep 32-bit offsets and lengths; a larger size throws here instead of wrapping round to a
// wrong place in texts.
std::uint32_t Offset(std::size_t n) {
    if (n > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("text too long");
    return static_cast<std::uint32_t>(n);
}

}  // namespace

std::string_view TextFormatName(TextFormat format) {
    for (const auto& [f, name] : kFormatNames) {
        if (f == format) return name;
    }
    // Reached only by a value outside the table, since every enumerator is in it.
    return "tama";
}

std::optional<TextFormat> TextFormatByName(std::string_view name) {
    for (const auto& [f, known] : kFormatNames) {
        if (known == name) return f;
    }
    return std::nullopt;
}

namespace format_detail {

// A break ends a line and does not begin another: "a\n" gives one line, "\n" one empty line, and
// an empty text none. The view returned points into the walked text, which NoteUndecodable needs
// to work out offsets.
std::optional<TextLine> LineWalker::Next() {
    if (position_ >= text_.size()) return std::nullopt;
    const std::size_t start = position_;
    std::size_t end = start;
    while (end < text_.size() && !IsLineBreak(text_[end])) ++end;
    position_ = end;
    if (position_ < text_.size()) {
        // CR LF is one break: in "a\r\nb" the line ends at 1, this step moves on to the LF at 2
        // and the next to b at 3, so no empty line appears between them.
        if (text_[position_] == u'\r' && position_ + 1 < text_.size() &&
            text_[position_ + 1] == u'\n')
            ++position_;
        ++position_;
    }
    if (number_ < std::numeric_limits<std::int32_t>::max()) ++number_;
    return TextLine{text_.substr(start, end - start), number_};
}

FormatReading StartReading(TextFormat format, std::u16string_view text) {
    FormatReading out;
    out.format = format;
    // A pair's texts take no more units than its line; a pair takes some ten units of a line.
    out.texts.reserve(text.size());
    out.pairs.reserve(text.size() / 10);
    return out;
}

void AddPair(FormatReading& out, const FormatOptions& options, std::int32_t line,
             std::u16string_view reading, std::u16string_view word) {
    FormatPair pair;
    pair.line = line;
    // The reading argument is ignored for a line's later words, so foldedReadings goes up at most
    // once a line, however many words it has.
    if (!out.pairs.empty() && out.pairs.back().line == line) {
        // Another word of the same line: its reading is there already.
        pair.reading = out.pairs.back().reading;
        pair.readingLength = out.pairs.back().readingLength;
    } else {
        pair.reading = Offset(out.texts.size());
        if (options.foldKana && KanaFoldChanges(reading)) {
            out.texts += FoldKana(reading);
            ++out.foldedReadings;
        } else {
            out.texts += reading;
        }
        // Measured from what was appended, not from the argument, because folding may have changed
        // the number of units.
        pair.readingLength = Offset(out.texts.size() - pair.reading);
    }
    pair.word = Offset(out.texts.size());
    out.texts += word;
    pair.wordLength = Offset(word.size());
    out.pairs.push_back(pair);
}

void AddProblem(FormatReading& out, FormatProblem::Kind kind, std::int32_t line,
                std::u16string_view text) {
    out.problems.push_back({kind, line, std::u16string(text.substr(0, kProblemTextUnits))});
}

}  // namespace format_detail

namespace {

// Names the lines that hold a replaced offset, one problem a line.
void NoteUndecodable(std::u16string_view text, std::span<const std::size_t> replaced,
                     FormatReading& out) {
    format_detail::LineWalker lines(text);
    std::size_t next = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    while (next < replaced.size()) {
        const std::optional<format_detail::TextLine> line = lines.Next();
        if (!line) break;
        start = static_cast<std::size_t>(line->text.data() - text.data());
        end = start + line->text.size();
        if (replaced[next] < start) {
            ++next;  // on a line break: cannot be, but never loop on it
            continue;
        }
        if (replaced[next] >= end) continue;
        format_detail::AddProblem(out, FormatProblem::Kind::Undecodable, line->number, line->text);
        while (next < replaced.size() && replaced[next] < end) ++next;
    }
}

}  // namespace

TextFormat DetectTextFormat(std::u16string_view text) {
    // The shape of so many lines decides; a header or an SKK marker decides at once.
    constexpr int kLinesLooked = 200;
    int looked = 0;
    int skk = 0;
    int canna = 0;
    int csv = 0;
    int tsv = 0;
    format_detail::LineWalker lines(text);
    while (looked < kLinesLooked) {
        const std::optional<format_detail::TextLine> line = lines.Next();
        if (!line) break;
        const std::u16string_view l = line->text;
        if (l.find_first_not_of(u" \t") == std::u16string_view::npos) continue;
        if (l.starts_with(u"!")) return TextFormat::Tsv;
        if (l.starts_with(u";; okuri-") || (l.starts_with(u";") && l.find(u"-*-") != l.npos))
            return TextFormat::Skk;
        if (l.front() == u';' || l.front() == u'#') continue;
        // Only lines that may be entries count towards the limit and the majority; blank and
        // comment lines were passed over above.
        ++looked;
        const std::size_t space = l.find(u' ');
        if (space != l.npos && space > 0 && l.substr(space).starts_with(u" /") && l.back() == u'/')
            ++skk;
        if (space != l.npos && space > 0) {
            // After the tag another blank is needed, so that a word can follow it; a lone "reading
            // #TAG" does not count.
            const std::size_t next = l.find_first_not_of(u" \t", space);
            if (next != l.npos && l[next] == u'#' && l.find_first_of(u" \t", next) != l.npos)
                ++canna;
        }
        if (l.front() == u'"' && l.find(u"\",") != l.npos) ++csv;
        const std::size_t tab = l.find(u'\t');
        // Two tabs, so three fields, are asked for: a line of two fields is left to our own
        // format.
        if (tab != l.npos && tab > 0 && l.find(u'\t', tab + 1) != l.npos) ++tsv;
    }
    if (looked == 0) return TextFormat::Tama;
    // With 10 lines looked at, 5 that fit still give Tama and 6 give the format.
    const int best = std::max({skk, canna, csv, tsv});
    // Most of the lines must fit, so that a few odd words do not turn our own lines over.
    if (2 * best <= looked) return TextFormat::Tama;
    // One line can count for two forms, as a quoted line with tabs does for csv and tsv, so the
    // best counts can be equal; the order of these tests then decides.
    if (best == skk) return TextFormat::Skk;
    if (best == canna) return TextFormat::Canna;
    if (best == tsv) return TextFormat::Tsv;
    return TextFormat::Csv;
}

FormatReading ReadFormattedText(TextFormat format, std::u16string_view text,
                                std::span<const std::size_t> replaced,
                                const FormatOptions& options) {
    FormatReading out;
    switch (format) {
        case TextFormat::Tama:
            break;
        case TextFormat::Skk:
            out = ReadSkkDictionary(text, options);
            break;
        case TextFormat::Tsv:
            out = ReadTsvDictionary(text, options);
            break;
        case TextFormat::Csv:
            out = ReadCsvDictionary(text, options);
            break;
        case TextFormat::Canna:
            out = ReadCannaDictionary(text, options);
            break;
    }
    // Set after the switch, because a reader's result replaces the whole of out.
    out.format = format;
    if (!replaced.empty()) {
        NoteUndecodable(text, replaced, out);
        // The new problems stand at the end, after the reader's own. The stable sort moves them to
        // their lines and keeps the reader's problem first where a line has both.
        std::stable_sort(
            out.problems.begin(), out.problems.end(),
            [](const FormatProblem& a, const FormatProblem& b) { return a.line < b.line; });
    }
    return out;
}

}  // namespace tama
