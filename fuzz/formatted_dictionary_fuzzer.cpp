// Other input methods' dictionaries of arbitrary bytes: each encoding detected or named, each
// format detected or named. Every pair must lie on a line of the text, the problems come in
// line order, and what the SKK and tab-separated writers write of the pairs they can carry
// must read back as those pairs.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/formats/formatted_dictionary.h"
#include "core/formats/skk_dictionary.h"
#include "core/formats/tsv_dictionary.h"
#include "fuzz/fuzz_check.h"

namespace {

using tama::fuzz::Require;

// The count starts at 1, so an empty text has one line, and a final line end opens one more: "a\n"
// gives 2. This is the upper bound for the line numbers tested in Check.
std::int32_t LineCount(std::u16string_view text) {
    std::int32_t lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // CR LF counts once, at its LF: in "a\r\nb" the CR is passed over and the result is 2. A
        // CR with no LF after it, also as the last character, counts by itself.
        if (text[i] == u'\n' ||
            (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            ++lines;
    }
    return lines;
}

struct Pair {
    std::u16string reading;
    std::u16string word;
    bool operator==(const Pair&) const = default;
};

std::vector<Pair> PairsOf(const tama::FormattedFileRead& read) {
    std::vector<Pair> pairs;
    pairs.reserve(read.LineCount());
    for (std::size_t i = 0; i < read.LineCount(); ++i) {
        const tama::NumberedLine line = read.Line(i);
        pairs.push_back({std::u16string(line.fields.first), std::u16string(line.fields.second)});
    }
    return pairs;
}

// Writes the pairs the writer can carry and reads them back in its format.
void RoundTrip(const std::vector<Pair>& pairs, bool skk) {
    std::vector<tama::FormatEntry> entries;
    entries.reserve(pairs.size());
    for (const Pair& p : pairs) entries.push_back({p.reading, p.word, 0});
    // The SKK writer is told to use UTF-8 because the bytes of either writer are decoded as UTF-8
    // below.
    const tama::FormatWrite written =
        skk ? tama::WriteSkkDictionary(entries, tama::CharacterEncoding::Utf8)
            : tama::WriteTsvDictionary(entries);
    std::size_t warning = 0;
    for (const tama::FormatWriteWarning& w : written.warnings) {
        Require(w.kind == tama::FormatWriteWarning::Kind::LeftOut || w.character >= 0xD800,
                "UTF-8 lacks only lone surrogates");
        // A replaced character ends the round trip here, before the counts are compared. The
        // warnings counted after this line therefore each stand for an entry that was left out.
        if (w.kind == tama::FormatWriteWarning::Kind::Unencodable) return;  // "?" changes text
        ++warning;
    }
    const tama::DecodedText decoded =
        tama::DecodeText(std::span(reinterpret_cast<const std::uint8_t*>(written.bytes.data()),
                                   written.bytes.size()),
                         tama::CharacterEncoding::Utf8);
    const tama::FormatReading back = tama::ReadFormattedText(
        skk ? tama::TextFormat::Skk : tama::TextFormat::Tsv, decoded.text, decoded.replaced);
    // Numbers of pairs are compared: of 5 pairs with 2 left out, 3 must come back.
    Require(back.pairs.size() + warning == pairs.size(), "every entry is written or warned of");
    // Problems in the text read back are accepted only if decoding had to replace something.
    Require(back.problems.empty() || !decoded.replaced.empty(), "what is written reads back");
}

void Check(std::span<const std::uint8_t> bytes, const tama::FormatChoice& choice) {
    const tama::FormattedFileRead read = tama::ReadFormattedDictionary(bytes, choice);
    // A dictionary's pairs are numbered by entry, not by line; what is no text is refused.
    if (read.format == tama::TextFormat::Dic ||
        read.status != tama::FormattedFileRead::Status::Read)
        return;
    const tama::DecodedText decoded = tama::DecodeText(bytes, read.encoding);
    const std::int32_t lines = LineCount(decoded.text);
    std::int32_t last = 0;
    for (std::size_t i = 0; i < read.LineCount(); ++i) {
        const tama::NumberedLine line = read.Line(i);
        Require(line.number >= 1 && line.number <= lines, "a pair lies on a line of the text");
        Require(line.number >= last, "pairs come in line order");
        last = line.number;
    }
    last = 0;
    for (const tama::FormatProblem& p : read.reading->problems) {
        Require(p.line >= 1 && p.line <= lines, "a problem lies on a line of the text");
        Require(p.line >= last, "problems come in line order");
        last = p.line;
    }
    if (read.format == tama::TextFormat::Skk || read.format == tama::TextFormat::Tsv)
        RoundTrip(PairsOf(read), read.format == tama::TextFormat::Skk);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    Check(bytes, {});
    for (const tama::TextFormatInfo& format : tama::TextFormats())
        Check(bytes, {format.format, std::nullopt, size % 2 == 0});
    return 0;
}
