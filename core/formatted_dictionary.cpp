#include "core/formatted_dictionary.h"

#include "core/bounded_read.h"
#include "core/kana_folding.h"
#include "core/text_dictionary_reader.h"

namespace tama {

FormattedFileRead ReadFormattedDictionary(std::span<const std::uint8_t> bytes,
                                          const FormatChoice& choice) {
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
    read.text_ = std::make_unique<std::u16string>(std::move(decoded.text));
    const std::u16string_view text(*read.text_);
    read.folded_ = std::make_unique<std::u16string>();
    std::vector<std::pair<std::size_t, std::size_t>> foldedAt;  // line index, start in folded_
    std::size_t start = 0;
    std::int32_t number = 0;
    std::size_t nextReplaced = 0;
    while (start < text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) end = text.size();
        ++number;
        const std::u16string_view line = text.substr(start, end - start);
        if (nextReplaced < decoded.replaced.size() && decoded.replaced[nextReplaced] < end) {
            format_detail::AddProblem(*read.reading, FormatProblem::Kind::Undecodable, number,
                                      line);
            while (nextReplaced < decoded.replaced.size() && decoded.replaced[nextReplaced] < end)
                ++nextReplaced;
        }
        const DictionaryLine fields = SplitDictionaryLine(line);
        if (fields.count > 0) {
            if (choice.foldKana && KanaFoldChanges(fields.first)) {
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

bool ReadsAsOurOwnLines(const FormattedFileRead& read, const FormatChoice& choice) {
    return read.format == TextFormat::Tama && read.encoding == CharacterEncoding::EucJp &&
           !choice.foldKana;
}

}  // namespace tama
