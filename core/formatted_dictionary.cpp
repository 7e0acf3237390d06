/*
 * Turns a file or a byte buffer into numbered lines of a reading and a word. A file is read whole
 * and its bytes then take the same path as a buffer: the binary header is looked for first, then
 * signs of no text, and what remains is decoded before its format is settled. Other text formats
 * are handed to their reader, while our own lines are split here into views over strings the
 * result owns. Failures come back as an Unreadable status with an error filled in.
 */
#include "core/formatted_dictionary.h"

#include "core/bounded_read.h"
#include "core/dictionary_reader.h"
#include "core/input_content.h"
#include "core/kana_folding.h"
#include "core/legacy_text.h"
#include "core/text_dictionary_reader.h"

namespace tama {
namespace {

// Format, encoding and the empty pair list keep their defaults, so only status and error mean
// anything in this result.
FormattedFileRead NotText(FileReadError::Content content) {
    FormattedFileRead read;
    read.status = FormattedFileRead::Status::Unreadable;
    read.error.kind = FileReadError::Kind::NotText;
    read.error.content = content;
    return read;
}

// Our own dictionary's readings and words, record by record in body order, each entry a line
// of its own numbered from 1, as its text dump would give them.
FormattedFileRead ReadDictionaryPairs(std::span<const std::uint8_t> bytes,
                                      const FormatChoice& choice, bool detected) {
    const DictionaryReading dictionary = ReadDictionary(bytes);
    if (dictionary.status == DictionaryReading::Status::BodyTooLarge) {
        FormattedFileRead read;
        read.status = FormattedFileRead::Status::Unreadable;
        read.error.kind = FileReadError::Kind::TooLarge;
        // The limit counts the header too, because the size set beside it is that of the whole
        // input.
        read.error.limit = kHeaderBytes + static_cast<std::uint64_t>(kMaxReadBodyBytes);
        read.error.size = bytes.size();
        return read;
    }
    if (dictionary.status != DictionaryReading::Status::Read)
        return NotText(FileReadError::Content::DamagedDictionary);
    FormattedFileRead read;
    read.format = TextFormat::Dic;
    read.formatDetected = detected;
    read.encoding = CharacterEncoding::ShiftJis;
    FormatReading& out = *read.reading;
    out.format = TextFormat::Dic;
    out.pairs.reserve(static_cast<std::size_t>(dictionary.entryCount));
    FormatOptions options;
    options.foldKana = choice.foldKana;
    std::u16string reading;
    std::u16string word;
    std::int32_t line = 0;
    // A record's reading is decoded once and paired with each of its words: with firstWord 10 and
    // count 3 it takes words 10, 11 and 12 on three successive lines. Both strings are cleared
    // before each use because the decoder appends.
    for (const RecordReading& record : dictionary.records) {
        reading.clear();
        AppendFromLegacyBytes(BodyBytes(bytes, record.reading), reading);
        for (int i = 0; i < record.count; ++i) {
            word.clear();
            AppendFromLegacyBytes(
                BodyBytes(bytes, dictionary.words[static_cast<std::size_t>(record.firstWord + i)]),
                word);
            format_detail::AddPair(out, options, ++line, reading, word);
        }
    }
    return read;
}

}  // namespace

FormattedFileRead ReadFormattedDictionary(std::span<const std::uint8_t> bytes,
                                          const FormatChoice& choice) {
    const std::span<const std::uint8_t> head = bytes.first(std::min(bytes.size(), kInputHeadBytes));
    // Our binary dictionary whatever format was named: no text format's reading of it is
    // of any use.
    if (HasDictionaryHeader(head, bytes.size()))
        return ReadDictionaryPairs(bytes, choice, choice.format != TextFormat::Dic);
    if (choice.format == TextFormat::Dic) return NotText(FileReadError::Content::NotOurDictionary);
    if (const auto content = NotTextContent(head)) return NotText(*content);
    FormattedFileRead read;
    // Our own lines are EUC-JP unless another encoding is named, as they always were.
    std::optional<CharacterEncoding> encoding = choice.encoding;
    if (!encoding && choice.format == TextFormat::Tama) encoding = CharacterEncoding::EucJp;
    const EucJpDecoder eucJp = [](std::span<const std::uint8_t> in, std::u16string& text) {
        AppendDecodedEucJp(in, text, true);
    };
    DecodedText decoded =
        encoding ? DecodeText(bytes, *encoding, eucJp) : DecodeDetected(bytes, eucJp);
    read.encoding = decoded.encoding;
    // Taken after the EUC-JP default is filled in, so our format named without an encoding does
    // not count as detected.
    read.encodingDetected = !encoding;
    read.byteOrderMark = decoded.byteOrderMark;
    read.format = choice.format ? *choice.format : DetectTextFormat(decoded.text);
    read.formatDetected = !choice.format;
    FormatOptions options;
    options.foldKana = choice.foldKana;

    if (read.format != TextFormat::Tama) {
        *read.reading = ReadFormattedText(read.format, decoded.text, decoded.replaced, options);
        return read;
    }

    // Ours: lines end at LF only, and split as the converter splits them.
    read.reading->format = TextFormat::Tama;
    // The text must reach its final place before any view is made: a short string keeps its
    // characters inside the object, so moving it later would leave the views dangling.
    read.text_ = std::make_unique<std::u16string>(std::move(decoded.text));
    const std::u16string_view text(*read.text_);
    read.folded_ = std::make_unique<std::u16string>();
    std::vector<std::pair<std::size_t, std::size_t>> foldedAt;  // line index, start in folded_
    std::size_t start = 0;
    std::int32_t number = 0;
    std::size_t nextReplaced = 0;
    // A final LF opens no further line: "a\nb\n" gives two lines, as does "a\nb".
    while (start < text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) end = text.size();
        ++number;
        const std::u16string_view line = text.substr(start, end - start);
        // The replaced offsets are walked in step with the lines, so a line from 10 to 20 with
        // offsets 12 and 15 gets one problem, and both are passed over.
        if (nextReplaced < decoded.replaced.size() && decoded.replaced[nextReplaced] < end) {
            format_detail::AddProblem(*read.reading, FormatProblem::Kind::Undecodable, number,
                                      line);
            while (nextReplaced < decoded.replaced.size() && decoded.replaced[nextReplaced] < end)
                ++nextReplaced;
        }
        const DictionaryLine fields = SplitDictionaryLine(line);
        // A line without fields is left out, yet it has been counted, so later lines keep their
        // numbers in the file.
        if (fields.count > 0) {
            if (choice.foldKana && KanaFoldChanges(fields.first)) {
                // The current size is the index this line gets when pushed below, so this has to
                // come before the push.
                foldedAt.emplace_back(read.ourLines_.size(), read.folded_->size());
                *read.folded_ += FoldKana(fields.first);
                ++read.reading->foldedReadings;
            }
            read.ourLines_.push_back({fields, number});
        }
        start = end + 1;
    }
    // Folded readings are viewed once the folded text has stopped growing.
    for (std::size_t i = 0; i < foldedAt.size(); ++i) {
        const std::size_t begin = foldedAt[i].second;
        // A folded reading ends where the next begins: starts 0 and 4 in a text of 9 units give 0
        // to 4 and 4 to 9.
        const std::size_t finish =
            i + 1 < foldedAt.size() ? foldedAt[i + 1].second : read.folded_->size();
        read.ourLines_[foldedAt[i].first].fields.first =
            std::u16string_view(*read.folded_).substr(begin, finish - begin);
    }
    return read;
}

FormattedFileRead ReadFormattedDictionaryFile(const std::string& fileName,
                                              const FormatChoice& choice) {
    const BoundedBytes file = ReadBoundedFile(fileName);
    if (!file.read) {
        FormattedFileRead read;
        read.status = FormattedFileRead::Status::Unreadable;
        read.error = file.error;
        return read;
    }
    return ReadFormattedDictionary(file.bytes, choice);
}

// Judges by the format and encoding the read ended up with, named or detected. Status is not
// consulted, and an Unreadable read still has the defaults Tama and EucJp, so callers look at
// status first.
bool ReadsAsOurOwnLines(const FormattedFileRead& read, const FormatChoice& choice) {
    return read.format == TextFormat::Tama && read.encoding == CharacterEncoding::EucJp &&
           !choice.foldKana;
}

}  // namespace tama
