/*
 * Splits comma-separated text into records and hands on the first two fields of each as reading
 * and word. The splitter walks the text once, keeping its place and line number between calls, so
 * a record may span several lines and is reported by the one it starts on. The reader passes over
 * blank and comment records, reports those without a reading or a word, and counts what it drops
 * from the rest. CsvField does the reverse for a single field.
 */
#include "core/formats/csv_dictionary.h"

#include <limits>
#include <vector>

namespace tama {
namespace {

using format_detail::IsLineBreak;

// Reads records field by field, counting lines as it goes.
class CsvRecords {
  public:
    explicit CsvRecords(std::u16string_view text) : text_(text) {}

    enum class Read { Record, End, UnclosedQuote };

    // The next record's fields, its first line and its text. A blank line is a record of one
    // empty field.
    Read Next(std::vector<std::u16string>& fields, std::int32_t& firstLine,
              std::u16string_view& recordText) {
        fields.clear();
        if (at_ >= text_.size()) return Read::End;
        firstLine = line_;
        const std::size_t start = at_;
        fields.emplace_back();
        for (;;) {
            // Taken anew for each field, as emplace_back may move the strings and leave an older
            // reference dangling.
            std::u16string& field = fields.back();
            if (at_ < text_.size() && text_[at_] == u'"') {
                ++at_;
                for (;;) {
                    if (at_ >= text_.size()) {
                        recordText = text_.substr(start);
                        return Read::UnclosedQuote;
                    }
                    const char16_t c = text_[at_++];
                    if (c == u'"') {
                        if (at_ < text_.size() && text_[at_] == u'"') {
                            field.push_back(u'"');
                            ++at_;
                            continue;
                        }
                        break;
                    }
                    // A CR with an LF after it is not counted here, since the LF is counted on the
                    // next turn: CR LF inside quotes is one line, a lone CR is one too.
                    if (c == u'\n' || (c == u'\r' && (at_ >= text_.size() || text_[at_] != u'\n')))
                        NextLine();
                    field.push_back(c);
                }
            }
            // Text after a closing quote is kept, as most readers keep it.
            while (at_ < text_.size() && text_[at_] != u',' && !IsLineBreak(text_[at_]))
                field.push_back(text_[at_++]);
            // The text may end without a line break. After a final comma, as in "a,", the new
            // empty field is already there, so the record has two fields.
            if (at_ >= text_.size()) break;
            if (text_[at_] == u',') {
                ++at_;
                fields.emplace_back();
                continue;
            }
            const std::size_t end = at_;
            // CR LF is passed as one break; otherwise the LF would be read as a blank record and
            // counted as another line.
            if (text_[at_] == u'\r' && at_ + 1 < text_.size() && text_[at_ + 1] == u'\n') ++at_;
            ++at_;
            NextLine();
            recordText = text_.substr(start, end - start);
            return Read::Record;
        }
        recordText = text_.substr(start);
        return Read::Record;
    }

  private:
    void NextLine() {
        // Stops at the largest value, as signed overflow would be undefined.
        if (line_ < std::numeric_limits<std::int32_t>::max()) ++line_;
    }

    std::u16string_view text_;
    std::size_t at_ = 0;
    std::int32_t line_ = 1;
};

}  // namespace

FormatReading ReadCsvDictionary(std::u16string_view text, const FormatOptions& options) {
    using Kind = FormatProblem::Kind;
    FormatReading out = format_detail::StartReading(TextFormat::Csv, text);
    CsvRecords records(text);
    std::vector<std::u16string> fields;
    std::int32_t line = 0;
    std::u16string_view recordText;
    for (;;) {
        const CsvRecords::Read read = records.Next(fields, line, recordText);
        if (read == CsvRecords::Read::End) break;
        if (read == CsvRecords::Read::UnclosedQuote) {
            // The open field has taken the text up to its end, so no record can follow; pairs from
            // earlier records stay in out.
            format_detail::AddProblem(out, Kind::UnclosedQuote, line, recordText);
            break;
        }
        if (fields.size() == 1 && fields[0].find_first_not_of(u' ') == std::u16string::npos)
            continue;
        // Kotoeri's "//" lines and "#" lines, unquoted: no reading begins so.
        if (recordText.starts_with(u"//") || recordText.starts_with(u"#")) {
            ++out.commentLinesSkipped;
            continue;
        }
        if (fields.size() < 2 || fields[0].empty()) {
            format_detail::AddProblem(out, Kind::NotTheFormat, line, recordText);
            continue;
        }
        if (fields[1].empty()) {
            format_detail::AddProblem(out, Kind::NoWord, line, recordText);
            continue;
        }
        if (fields.size() >= 3 && !fields[2].empty()) ++out.partsOfSpeechDropped;
        // Counted once per record however many fields are filled: "a,b,noun,x,y" adds one part of
        // speech and one comment.
        for (std::size_t i = 3; i < fields.size(); ++i) {
            if (!fields[i].empty()) {
                ++out.commentsDropped;
                break;
            }
        }
        format_detail::AddPair(out, options, line, fields[0], fields[1]);
    }
    return out;
}

// Quotes even a field that does not need it, so commas and line breaks can stay as they are; a"b
// becomes "a""b", which the reader turns back into a"b.
std::u16string CsvField(std::u16string_view field) {
    std::u16string out = u"\"";
    for (const char16_t c : field) {
        if (c == u'"') out.push_back(u'"');
        out.push_back(c);
    }
    out.push_back(u'"');
    return out;
}

}  // namespace tama
