#pragma once

// What the readers of other input methods' text dictionaries give: (reading, word, line) pairs
// and a list of problems, never stopping at a bad line. Each format has its own reader
// (skk_dictionary.h, tsv_dictionary.h, csv_dictionary.h, canna_dictionary.h,
// anthy_dictionary.h), named in the table of formats (TextFormats); our own lines are the
// converter's to read. The readers take decoded text (text_encoding.h); what the
// format cannot carry into a dictionary (parts of speech, comments, annotations) is dropped
// and counted.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tama {

// In the order the editor offers them (the table of formats, TextFormats, follows it).
enum class TextFormat {
    Tama,   // ours: "reading word", the converter's rules
    Skk,    // "reading /word1/word2;annotation/"
    Tsv,    // "reading<TAB>word<TAB>part of speech[<TAB>comment]", with or without a header
    Csv,    // "reading","word","part of speech", quoted as RFC 4180 quotes
    Canna,  // Canna's and Anthy's "reading #TAG[*freq] word [#TAG word ...]"
    Dic,    // our own binary dictionary: its readings and words in its order
    Anthy,  // anthy-dic-tool --dump: "reading frequency word", "key = value" lines, a blank line
};

// The names the tools take and show (TextFormats' names).
std::string_view TextFormatName(TextFormat format);
std::optional<TextFormat> TextFormatByName(std::string_view name);

// A line the reader could not take as it stands. Line numbers count from 1; a line break is an
// LF, a CR LF or a lone CR.
struct FormatProblem {
    enum class Kind {
        Undecodable,    // bytes the encoding does not hold: read as U+FFFD
        NotTheFormat,   // the line does not have the format's shape: left out
        NoWord,         // a reading without a word: left out
        UnclosedQuote,  // a quoted field runs to the end of the file: the record is left out
        Program,        // an SKK candidate that is a program, not a word: left out
        UnknownEscape,  // an SKK concat string with an escape it does not know: kept as written
    };
    Kind kind = Kind::NotTheFormat;
    std::int32_t line = 0;
    std::u16string text;  // the line, or the candidate, as read

    bool operator==(const FormatProblem&) const = default;
};

// A pair of a reading and a word, as offsets into FormatReading::texts.
struct FormatPair {
    std::int32_t line = 0;
    std::uint32_t reading = 0;
    std::uint32_t readingLength = 0;
    std::uint32_t word = 0;
    std::uint32_t wordLength = 0;
};

struct FormatReading {
    TextFormat format = TextFormat::Tama;
    std::u16string texts;                 // the pairs' readings and words, one after another
    std::vector<FormatPair> pairs;        // in file order, repeats kept
    std::vector<FormatProblem> problems;  // in file order

    // What the format holds that a dictionary has no place for, and what was skipped.
    std::int32_t partsOfSpeechDropped = 0;     // tsv, csv: fields; canna: tags
    std::int32_t commentsDropped = 0;          // tsv, csv: comment fields; skk: annotations
    std::int32_t okuriAriLeftOut = 0;          // skk: entries of a reading with okurigana
    std::int32_t affixesLeftOut = 0;           // skk: prefix and suffix entries ("お>", ">さん")
    std::int32_t numericTemplatesLeftOut = 0;  // skk: entries with "#" in the reading
    std::int32_t headerLinesSkipped = 0;       // tsv: the "!" lines of an export
    std::int32_t commentLinesSkipped = 0;      // skk, canna: ";" or "#" lines
    std::int32_t foldedReadings = 0;           // lines whose reading the kana folding changed

    std::u16string_view Reading(const FormatPair& pair) const {
        return std::u16string_view(texts).substr(pair.reading, pair.readingLength);
    }
    std::u16string_view Word(const FormatPair& pair) const {
        return std::u16string_view(texts).substr(pair.word, pair.wordLength);
    }
};

// An entry for a writer: a reading and a word, and where it stands, as the caller numbers its
// entries (tamadic dump: the file offset of the text).
struct FormatEntry {
    std::u16string_view reading;
    std::u16string_view word;
    std::int32_t at = 0;
};

// Something a writer could not write as it stands.
struct FormatWriteWarning {
    enum class Kind {
        Unencodable,  // character has no form in the encoding: written as "?"
        LeftOut,      // the format cannot carry the entry (a line break, a separator, nothing)
    };
    Kind kind = Kind::Unencodable;
    std::int32_t at = 0;
    std::u16string reading;
    std::u16string word;
    char32_t character = 0;  // for Unencodable

    bool operator==(const FormatWriteWarning&) const = default;
};

struct FormatWrite {
    std::string bytes;
    std::vector<FormatWriteWarning> warnings;
};

// How a reader is asked to read.
struct FormatOptions {
    // Readings put through the reading box's kana rules (katakana to hiragana, half-width
    // kana to full-width); each line so changed is counted.
    bool foldKana = false;
};

// How a file in the format may be cut into parts read one at a time, so that no part begins
// inside an entry.
enum class PartCut {
    AtLines,        // after any line
    OutsideQuotes,  // after a line break outside quotes (a quoted field may hold one)
    AtBlankLines,   // after a blank line, which ends an entry of several lines
    OutsideBlocks,  // after a line outside "/* */" comment blocks
};

using FormatReader = FormatReading (*)(std::u16string_view text, const FormatOptions& options);

// What a format is, said once. Every list of formats comes from the table, in its order:
// tamadic's --format names, help and errors, the editor's offers and file filters, the
// fuzzer's rounds.
struct TextFormatInfo {
    TextFormat format = TextFormat::Tama;
    std::string_view name;       // what --format takes and tamadic shows
    std::string_view described;  // how tamadic's help names it
    std::u16string_view label;   // the editor's offer of it
    // The editor's file filter for its usual file names ("label (*.x)|*.x"), or none.
    std::u16string_view filter;
    bool text = true;             // false: a binary file, listed after the text formats
    FormatReader read = nullptr;  // none: our own lines (the converter's) and the dictionary
    PartCut cut = PartCut::AtLines;
};

// The formats, in TextFormat's order, which the editor offers them in.
std::span<const TextFormatInfo> TextFormats();
const TextFormatInfo& TextFormatInfoOf(TextFormat format);

// The format of a text by the shape of its first lines: a "!" header line (one that is no Canna
// entry) the tab-separated export, ";" comments and "reading /word/" lines SKK, "reading #TAG
// word" lines Canna's (blanks or tabs between, after any "/* */" comment block), quoted fields
// with commas or an unquoted reading before a comma the comma-separated form, three or more
// tab-separated fields the tab-separated form; anything else (our lines, two tab-separated
// fields among them) ours. Comment lines ("#", ";", "//") do not count, but a first line
// "#anthy" is Anthy's dump, as are "reading frequency word" lines with "key = value" lines.
TextFormat DetectTextFormat(std::u16string_view text);
// The same for the head of a longer text, cut just after a line break: what DetectTextFormat
// gives for the whole text when the head's lines decide it, else nothing (more lines are needed).
std::optional<TextFormat> DetectTextFormatOfHead(std::u16string_view head);

// Reads text in the format; replaced holds the offsets of the U+FFFD that decoding made of
// bytes the encoding lacks (DecodedText::replaced), so that their lines are named. Our own
// format is the converter's to read: Tama here gives nothing.
FormatReading ReadFormattedText(TextFormat format, std::u16string_view text,
                                std::span<const std::size_t> replaced = {},
                                const FormatOptions& options = {});

namespace format_detail {

// One line of the text without its line break, and its number.
struct TextLine {
    std::u16string_view text;
    std::int32_t number = 0;
};

// Walks text line by line, at LF, CR LF and lone CR.
class LineWalker {
  public:
    explicit LineWalker(std::u16string_view text) : text_(text) {}

    // The next line, or nothing at the end of the text.
    std::optional<TextLine> Next();

  private:
    std::u16string_view text_;
    std::size_t position_ = 0;
    std::int32_t number_ = 0;
};

// Whether c breaks a line: an LF or a CR.
inline bool IsLineBreak(char16_t c) { return c == u'\n' || c == u'\r'; }

// A reading of text in format, not yet begun, with room made for what a text of that size
// gives, so that the pairs are not moved as they grow.
FormatReading StartReading(TextFormat format, std::u16string_view text);

// Adds a pair, folding the reading when asked. Pairs of one line share the reading the line's
// first pair gave: a line has one reading.
void AddPair(FormatReading& out, const FormatOptions& options, std::int32_t line,
             std::u16string_view reading, std::u16string_view word);
void AddProblem(FormatReading& out, FormatProblem::Kind kind, std::int32_t line,
                std::u16string_view text);

}  // namespace format_detail

}  // namespace tama
