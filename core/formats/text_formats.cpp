#include "core/formats/text_formats.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "core/formats/anthy_dictionary.h"
#include "core/formats/canna_dictionary.h"
#include "core/formats/csv_dictionary.h"
#include "core/formats/skk_dictionary.h"
#include "core/formats/tsv_dictionary.h"
#include "core/kana_folding.h"

namespace tama {
namespace {

constexpr TextFormatInfo kFormats[] = {
    {.format = TextFormat::Tama,
     .name = "tama",
     .described = "tama (our lines, the default)",
     .label = u"TAMAテキスト辞書 (*.u)",
     .filter = u"ﾃｷｽﾄ辞書 (*.u)|*.u"},
    {.format = TextFormat::Skk,
     .name = "skk",
     .described = "skk",
     .label = u"SKK辞書",
     .filter = u"SKK辞書 (SKK-JISYO.*)|SKK-JISYO.*",
     .read = ReadSkkDictionary},
    {.format = TextFormat::Tsv,
     .name = "tsv",
     .described = "tsv",
     .label = u"タブ区切り",
     .filter = u"ﾀﾌﾞ区切り (*.txt)|*.txt",
     .read = ReadTsvDictionary},
    {.format = TextFormat::Csv,
     .name = "csv",
     .described = "csv",
     .label = u"CSV",
     .filter = u"CSV (*.csv)|*.csv",
     .read = ReadCsvDictionary,
     .cut = PartCut::OutsideQuotes},
    {.format = TextFormat::Canna,
     .name = "canna",
     .described = "canna",
     .label = u"Canna/Anthy",
     .filter = u"Canna/Anthy (*.ctd, *.t)|*.ctd;*.t",
     .read = ReadCannaDictionary,
     .cut = PartCut::OutsideBlocks},
    {.format = TextFormat::Dic,
     .name = "dic",
     .described = "dic (a binary dictionary, taken in its order)",
     .label = u"TAMA辞書ﾌｧｲﾙ (*.DIC)",
     .filter = u"辞書ﾌｧｲﾙ (*.DIC)|*.DIC",
     .text = false},
    {.format = TextFormat::Anthy,
     .name = "anthy",
     .described = "anthy (anthy-dic-tool --dump)",
     .label = u"Anthy個人辞書 (anthy-dic-tool --dump)",
     .filter = {},  // its dump has no usual name
     .read = ReadAnthyDictionary,
     .cut = PartCut::AtBlankLines},
};

// Each format stands at its own value's place, once, so that looking one up cannot miss.
constexpr bool EachAtItsPlace() {
    for (std::size_t i = 0; i < std::size(kFormats); ++i) {
        if (static_cast<std::size_t>(kFormats[i].format) != i) return false;
    }
    return true;
}
static_assert(EachAtItsPlace(), "the table of formats follows TextFormat's order");

// A problem keeps this much of its line: enough to show, and bounded however long the line.
constexpr std::size_t kProblemTextUnits = 200;

std::uint32_t Offset(std::size_t n) {
    if (n > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("text too long");
    return static_cast<std::uint32_t>(n);
}

}  // namespace

std::span<const TextFormatInfo> TextFormats() { return kFormats; }

const TextFormatInfo& TextFormatInfoOf(TextFormat format) {
    const auto place = static_cast<std::size_t>(format);
    // A value past the last row: a format added without its row.
    if (place >= std::size(kFormats)) throw std::logic_error("a format without its row");
    return kFormats[place];
}

std::string_view TextFormatName(TextFormat format) { return TextFormatInfoOf(format).name; }

std::optional<TextFormat> TextFormatByName(std::string_view name) {
    for (const TextFormatInfo& info : kFormats) {
        if (info.name == name) return info.format;
    }
    return std::nullopt;
}

namespace format_detail {

std::optional<TextLine> LineWalker::Next() {
    if (position_ >= text_.size()) return std::nullopt;
    const std::size_t start = position_;
    std::size_t end = start;
    while (end < text_.size() && !IsLineBreak(text_[end])) ++end;
    position_ = end;
    if (position_ < text_.size()) {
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

namespace {

bool IsFieldBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Whether the line is a Canna entry: a reading, blanks (or tabs), then a "#TAG" and more.
bool HasCannaShape(std::u16string_view l) {
    const std::size_t blank = l.find_first_of(u" \t");
    if (blank == l.npos || blank == 0) return false;
    const std::size_t next = l.find_first_not_of(u" \t", blank);
    return next != l.npos && l[next] == u'#' && l.find_first_of(u" \t", next) != l.npos;
}

// Whether the line is a comma-separated record: quoted fields with commas, or an unquoted
// reading ended by a comma before any blank and a field after it ("あい,愛,名詞").
bool HasCsvShape(std::u16string_view l) {
    if (l.front() == u'"') return l.find(u"\",") != l.npos;
    const std::size_t comma = l.find(u',');
    if (comma == l.npos || comma == 0 || comma + 1 == l.size()) return false;
    const std::u16string_view reading = l.substr(0, comma);
    return reading.find_first_of(u" \t") == reading.npos && !IsFieldBlank(l[comma + 1]);
}

// DetectTextFormat's rule; decided is false when the text ended before the lines looked did.
TextFormat DetectOverLines(std::u16string_view text, bool& decided) {
    decided = true;
    // The shape of so many lines decides; an SKK marker decides at once.
    constexpr int kLinesLooked = 200;
    int looked = 0;
    int skk = 0;
    int canna = 0;
    int csv = 0;
    int tsv = 0;
    int headers = 0;  // "!" lines that are not Canna entries: a tab-separated export's header
    int anthy = 0;    // "reading frequency word" and "key = value" lines
    bool inBlockComment = false;
    bool inQuotedField = false;  // a CSV field that goes on past its line
    const auto oddQuotes = [](std::u16string_view l) {
        return std::count(l.begin(), l.end(), u'"') % 2 != 0;
    };
    format_detail::LineWalker lines(text);
    while (looked < kLinesLooked) {
        const std::optional<format_detail::TextLine> line = lines.Next();
        if (!line) {
            decided = false;
            break;
        }
        const std::u16string_view l = line->text;
        const std::size_t first = l.find_first_not_of(u" \t");
        if (first == std::u16string_view::npos) continue;
        // A C comment block, as Canna's sources open with (they go through cpp): no entry.
        if (inBlockComment || l.substr(first).starts_with(u"/*")) {
            inBlockComment = l.find(u"*/", inBlockComment ? 0 : first + 2) == l.npos;
            continue;
        }
        // The rest of a quoted field's lines belong to the record that opened it.
        if (inQuotedField) {
            inQuotedField = !oddQuotes(l);
            continue;
        }
        if (l.starts_with(u";; okuri-") || (l.starts_with(u";") && l.find(u"-*-") != l.npos))
            return TextFormat::Skk;
        if (line->number == 1 && l.starts_with(u"#anthy")) return TextFormat::Anthy;
        if (l.front() == u';' || l.front() == u'#' || l.starts_with(u"//")) continue;
        if (l.starts_with(u"!") && !HasCannaShape(l)) {
            ++headers;
            continue;
        }
        ++looked;
        const std::size_t space = l.find(u' ');
        if (space != l.npos && space > 0 && l.substr(space).starts_with(u" /") && l.back() == u'/')
            ++skk;
        if (IsAnthyEntryLine(l) || IsAnthyDefinitionLine(l)) ++anthy;
        const bool cannaLine = HasCannaShape(l);
        if (cannaLine) ++canna;
        if (HasCsvShape(l)) {
            ++csv;
            inQuotedField = oddQuotes(l);
        }
        const std::size_t tab = l.find(u'\t');
        if (!cannaLine && tab != l.npos && tab > 0 && l.find(u'\t', tab + 1) != l.npos) ++tsv;
    }
    if (looked == 0) return headers > 0 ? TextFormat::Tsv : TextFormat::Tama;
    // A header line and then tab-separated lines: the export, whatever else they fit.
    if (headers > 0 && 2 * tsv > looked) return TextFormat::Tsv;
    // Anthy's entries come with their definition lines: both shapes, most of the lines.
    if (2 * anthy > looked && anthy > std::max({skk, canna, csv, tsv})) return TextFormat::Anthy;
    const int best = std::max({skk, canna, csv, tsv});
    // Most of the lines must fit, so that a few odd words do not turn our own lines over.
    if (2 * best <= looked) return headers > 0 ? TextFormat::Tsv : TextFormat::Tama;
    if (best == skk) return TextFormat::Skk;
    if (best == canna) return TextFormat::Canna;
    if (best == tsv) return TextFormat::Tsv;
    return TextFormat::Csv;
}

}  // namespace

TextFormat DetectTextFormat(std::u16string_view text) {
    bool decided = true;
    return DetectOverLines(text, decided);
}

std::optional<TextFormat> DetectTextFormatOfHead(std::u16string_view head) {
    bool decided = true;
    const TextFormat format = DetectOverLines(head, decided);
    if (!decided) return std::nullopt;
    return format;
}

FormatReading ReadFormattedText(TextFormat format, std::u16string_view text,
                                std::span<const std::size_t> replaced,
                                const FormatOptions& options) {
    const FormatReader read = TextFormatInfoOf(format).read;
    FormatReading out = read != nullptr ? read(text, options) : FormatReading{};
    out.format = format;
    if (!replaced.empty()) {
        NoteUndecodable(text, replaced, out);
        std::stable_sort(
            out.problems.begin(), out.problems.end(),
            [](const FormatProblem& a, const FormatProblem& b) { return a.line < b.line; });
    }
    return out;
}

}  // namespace tama
