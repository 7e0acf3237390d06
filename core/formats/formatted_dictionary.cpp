#include "core/formats/formatted_dictionary.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/bounded_read.h"
#include "core/dictionary_reader.h"
#include "core/formats/text_dictionary_reader.h"
#include "core/input_content.h"
#include "core/kana_folding.h"
#include "core/legacy_text.h"

namespace tama {
namespace {

// A part is about this many bytes of whole lines; the first is the one detection looks at.
constexpr std::size_t kPartBytes = kDetectionBytes;
// The head of the first part that the format is first detected from: some hundreds of lines.
constexpr std::size_t kFormatHeadBytes = 16 * 1024;

void DecodeEucJpAsTheConverter(std::span<const std::uint8_t> in, std::u16string& text) {
    AppendDecodedEucJp(in, text, true);
}

// Just past the last LF of bytes, or 0 when they hold none. In UTF-16 the LF is a unit of its
// own, the units counted from the start.
std::size_t LastLineEnd(std::span<const std::uint8_t> bytes, CharacterEncoding encoding) {
    // Searched from the end, where it nearly always stands within a line's length.
    if (encoding != CharacterEncoding::Utf16Le && encoding != CharacterEncoding::Utf16Be) {
        for (std::size_t end = bytes.size(); end > 0; --end) {
            if (bytes[end - 1] == '\n') return end;
        }
        return 0;
    }
    const std::size_t low = encoding == CharacterEncoding::Utf16Le ? 0 : 1;
    for (std::size_t end = bytes.size() / 2 * 2; end > 0; end -= 2) {
        if (bytes[end - 2 + low] == '\n' && bytes[end - 1 - low] == 0) return end;
    }
    return 0;
}

// The end of the last whole line in bytes (just past its LF), or 0 when none ends there. In
// UTF-16 the LF is a unit of its own. The format's cut says which lines may end a part: one
// outside quotes, so that a quoted field is never cut; a blank line, so that an entry's
// definition stays with it; one outside "/* */" blocks, as the reader keeps them.
std::size_t PartEnd(std::span<const std::uint8_t> bytes, CharacterEncoding encoding,
                    TextFormat format) {
    const PartCut cut = TextFormatInfoOf(format).cut;
    // Any line may end the part: only its last LF matters.
    if (cut == PartCut::AtLines) return LastLineEnd(bytes, encoding);
    const bool csv = cut == PartCut::OutsideQuotes;
    const bool entries = cut == PartCut::AtBlankLines;
    const bool blocks = cut == PartCut::OutsideBlocks;
    const bool wide =
        encoding == CharacterEncoding::Utf16Le || encoding == CharacterEncoding::Utf16Be;
    const std::size_t unit = wide ? 2 : 1;
    const bool big = encoding == CharacterEncoding::Utf16Be;
    std::size_t end = 0;
    bool quoted = false;
    bool blank = true;    // the line so far holds nothing but a CR
    bool leading = true;  // the line so far holds nothing but blanks
    bool inBlock = false;
    bool closesBlock = false;  // the line holds "*/"
    std::uint16_t previous = 0;
    for (std::size_t i = 0; i + unit <= bytes.size(); i += unit) {
        const std::uint16_t c =
            !wide ? bytes[i]
                  : static_cast<std::uint16_t>(big ? (bytes[i] << 8) | bytes[i + 1]
                                                   : (bytes[i + 1] << 8) | bytes[i]);
        if (csv && c == '"') quoted = !quoted;
        if (blocks && c == '*' && previous == '/' && leading) inBlock = true;
        if (blocks && c == '/' && previous == '*') closesBlock = true;
        if (c == '\n') {
            if (inBlock && closesBlock) inBlock = false;
            if (!quoted && !inBlock && (!entries || blank)) end = i + unit;
            blank = true;
            leading = true;
            closesBlock = false;
        } else if (c != '\r') {
            blank = false;
            if (c != ' ' && c != '\t' && !(c == '/' && leading)) leading = false;
        }
        previous = c;
    }
    return end;
}

// DetectTextFormat of part decoded: its format's lines nearly always decide within the first few
// kilobytes, so a head cut after a line break is decoded first, and a longer one only while
// the lines looked at so far have not decided. A head so cut decodes as the start of the whole
// part does: no sequence of any of the encodings takes an LF into it.
TextFormat DetectFormatOfPart(std::span<const std::uint8_t> part, CharacterEncoding encoding) {
    for (std::size_t head = kFormatHeadBytes; head < part.size(); head *= 4) {
        const std::size_t end = LastLineEnd(part.first(head), encoding);
        if (end == 0) continue;
        const DecodedText text = DecodeText(part.first(end), encoding, DecodeEucJpAsTheConverter);
        if (const std::optional<TextFormat> format = DetectTextFormatOfHead(text.text))
            return *format;
    }
    return DetectTextFormat(DecodeText(part, encoding, DecodeEucJpAsTheConverter).text);
}

FormattedFileRead NotText(FileReadError::Content content) {
    FormattedFileRead read;
    read.status = FormattedFileRead::Status::Unreadable;
    read.error.kind = FileReadError::Kind::NotText;
    read.error.content = content;
    return read;
}

// Our own dictionary's readings and words, record by record in body order, each entry a line
// of its own numbered from 1, as its text dump would give them; a refusal in read when it
// cannot be read.
FormatReading ReadDictionaryPairs(std::span<const std::uint8_t> bytes, const FormatChoice& choice,
                                  FormattedFileRead& read) {
    FormatReading out;
    out.format = TextFormat::Dic;
    const DictionaryReading dictionary = ReadDictionary(bytes);
    if (dictionary.status == DictionaryReading::Status::BodyTooLarge) {
        read.status = FormattedFileRead::Status::Unreadable;
        read.error.kind = FileReadError::Kind::TooLarge;
        read.error.limit = kHeaderBytes + static_cast<std::uint64_t>(kMaxReadBodyBytes);
        read.error.size = bytes.size();
        return out;
    }
    if (dictionary.status != DictionaryReading::Status::Read) {
        read.status = FormattedFileRead::Status::Unreadable;
        read.error.kind = FileReadError::Kind::NotText;
        read.error.content = FileReadError::Content::DamagedDictionary;
        return out;
    }
    out.pairs.reserve(static_cast<std::size_t>(dictionary.entryCount));
    FormatOptions options;
    options.foldKana = choice.foldKana;
    std::u16string reading;
    std::u16string word;
    std::int32_t line = 0;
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
    return out;
}

}  // namespace

// A file read a part at a time.
struct FormattedFileRead::Stream {
    std::optional<InputFile> file;  // none for a descriptor the caller owns
    int descriptor = -1;
    std::uint64_t size = 0;  // fstat's for a regular file, else 0
    std::uint64_t limit = kMaxInputFileBytes;
    std::vector<std::uint8_t> buffer;  // read and not yet taken
    std::uint64_t bytesRead = 0;
    bool ended = false;
    bool first = true;
    bool foldKana = false;

    explicit Stream(InputFile opened)
        : file(std::move(opened)),
          descriptor(file->descriptor()),
          size(file->size()),
          limit(file->limit()) {}
    Stream(int fd, std::uint64_t regularSize) : descriptor(fd), size(regularSize) {}

    // Reads until buffer holds at least want bytes or the file ends; false on a failure.
    bool Fill(std::size_t want, FileReadError& failure) {
        while (!ended && buffer.size() < want) {
            const std::size_t used = buffer.size();
            buffer.resize(std::max(want, used + 4096));
            const ssize_t n = ::read(descriptor, buffer.data() + used, buffer.size() - used);
            if (n < 0) {
                buffer.resize(used);
                if (errno == EINTR) continue;
                failure = {FileReadError::Kind::Read, errno};
                return false;
            }
            buffer.resize(used + static_cast<std::size_t>(n));
            if (n == 0) ended = true;
            bytesRead += static_cast<std::uint64_t>(n);
            if (bytesRead > limit) {
                failure.kind = FileReadError::Kind::TooLarge;
                failure.limit = limit;
                failure.size = 0;
                return false;
            }
        }
        return true;
    }
};

FormattedFileRead::FormattedFileRead() = default;
FormattedFileRead::FormattedFileRead(FormattedFileRead&&) noexcept = default;
FormattedFileRead& FormattedFileRead::operator=(FormattedFileRead&&) noexcept = default;
FormattedFileRead::~FormattedFileRead() = default;

bool FormattedFileRead::Whole() const {
    return !stream_ || (stream_->ended && stream_->buffer.empty());
}

void FormattedFileRead::TakeDictionary(FormatReading pairs) {
    *part_ = std::move(pairs);
    totalLines_ = part_->pairs.size();
}

void FormattedFileRead::TakePart(DecodedText decoded, bool foldKana) {
    FormatOptions options;
    options.foldKana = foldKana;
    FormatReading& all = *reading;
    const auto keep = [&](FormatProblem problem) {
        problem.line += linesBefore_;
        if (all.problems.size() < kFormatProblemsKept) {
            all.problems.push_back(std::move(problem));
        } else {
            ++problemsLeftOut;
        }
    };
    // The lines the part holds, as its reader numbers them: the next part's come after.
    std::int32_t lines = 0;
    if (format != TextFormat::Tama) {
        *part_ = ReadFormattedText(format, decoded.text, decoded.replaced, options);
        for (FormatPair& pair : part_->pairs) pair.line += linesBefore_;
        for (FormatProblem& problem : part_->problems) keep(std::move(problem));
        part_->problems.clear();
        all.partsOfSpeechDropped += part_->partsOfSpeechDropped;
        all.commentsDropped += part_->commentsDropped;
        all.okuriAriLeftOut += part_->okuriAriLeftOut;
        all.affixesLeftOut += part_->affixesLeftOut;
        all.numericTemplatesLeftOut += part_->numericTemplatesLeftOut;
        all.headerLinesSkipped += part_->headerLinesSkipped;
        all.commentLinesSkipped += part_->commentLinesSkipped;
        all.foldedReadings += part_->foldedReadings;
        format_detail::LineWalker walker(decoded.text);
        while (const std::optional<format_detail::TextLine> line = walker.Next())
            lines = line->number;
        totalLines_ += part_->pairs.size();
        linesBefore_ += lines;
        return;
    }

    // Ours: lines end at LF only, and split as the converter splits them.
    ourLines_.clear();
    text_ = std::make_unique<std::u16string>(std::move(decoded.text));
    const std::u16string_view text(*text_);
    folded_ = std::make_unique<std::u16string>();
    std::vector<std::pair<std::size_t, std::size_t>> foldedAt;  // line index, start in folded_
    std::size_t start = 0;
    std::size_t nextReplaced = 0;
    while (start < text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) end = text.size();
        ++lines;
        const std::u16string_view line = text.substr(start, end - start);
        if (nextReplaced < decoded.replaced.size() && decoded.replaced[nextReplaced] < end) {
            FormatProblem problem{FormatProblem::Kind::Undecodable, lines,
                                  std::u16string(line.substr(0, 200))};
            keep(std::move(problem));
            while (nextReplaced < decoded.replaced.size() && decoded.replaced[nextReplaced] < end)
                ++nextReplaced;
        }
        const DictionaryLine fields = SplitDictionaryLine(line);
        if (fields.count > 0) {
            if (foldKana && KanaFoldChanges(fields.first)) {
                foldedAt.emplace_back(ourLines_.size(), folded_->size());
                *folded_ += FoldKana(fields.first);
                ++all.foldedReadings;
            }
            ourLines_.push_back({fields, linesBefore_ + lines});
        }
        start = end + 1;
    }
    // Folded readings are viewed once the folded text has stopped growing.
    for (std::size_t i = 0; i < foldedAt.size(); ++i) {
        const std::size_t begin = foldedAt[i].second;
        const std::size_t finish =
            i + 1 < foldedAt.size() ? foldedAt[i + 1].second : folded_->size();
        ourLines_[foldedAt[i].first].fields.first =
            std::u16string_view(*folded_).substr(begin, finish - begin);
    }
    totalLines_ += ourLines_.size();
    linesBefore_ += lines;
}

bool FormattedFileRead::NextPart() {
    if (!stream_ || status != Status::Read) return false;
    Stream& stream = *stream_;
    if (!stream.first) {
        ourLines_.clear();
        *part_ = FormatReading();
    }
    std::size_t end = 0;
    for (std::size_t want = kPartBytes;; want += kPartBytes) {
        if (!stream.Fill(want, error)) {
            status = Status::Unreadable;
            stream_.reset();
            return false;
        }
        end = PartEnd(stream.buffer, encoding, format);
        if (stream.ended) {
            end = stream.buffer.size();
            break;
        }
        if (end > 0) break;
    }
    if (end == 0 && !stream.first) {
        stream_.reset();
        return false;
    }
    bytesRead_ = stream.bytesRead - (stream.buffer.size() - end);
    fileBytes_ = stream.size;
    const std::span<const std::uint8_t> bytes(stream.buffer.data(), end);
    TakePart(DecodeText(bytes, encoding, DecodeEucJpAsTheConverter, stream.first), stream.foldKana);
    stream.first = false;
    stream.buffer.erase(stream.buffer.begin(),
                        stream.buffer.begin() + static_cast<std::ptrdiff_t>(end));
    return true;
}

FormattedFileRead ReadFormattedDictionary(std::span<const std::uint8_t> bytes,
                                          const FormatChoice& choice) {
    const std::span<const std::uint8_t> head = bytes.first(std::min(bytes.size(), kInputHeadBytes));
    // Our binary dictionary whatever format was named: no text format's reading of it is
    // of any use.
    if (HasDictionaryHeader(head, bytes.size())) {
        FormattedFileRead read;
        read.format = TextFormat::Dic;
        read.formatDetected = choice.format != TextFormat::Dic;
        read.encoding = CharacterEncoding::ShiftJis;
        read.reading->format = TextFormat::Dic;
        FormatReading pairs = ReadDictionaryPairs(bytes, choice, read);
        if (read.status == FormattedFileRead::Status::Read) read.TakeDictionary(std::move(pairs));
        return read;
    }
    if (choice.format == TextFormat::Dic) return NotText(FileReadError::Content::NotOurDictionary);
    if (const auto content = NotTextContent(head)) return NotText(*content);
    FormattedFileRead read;
    // Our own lines are EUC-JP unless another encoding is named, as they always were.
    std::optional<CharacterEncoding> encoding = choice.encoding;
    if (!encoding && choice.format == TextFormat::Tama) encoding = CharacterEncoding::EucJp;
    DecodedText decoded = encoding ? DecodeText(bytes, *encoding, DecodeEucJpAsTheConverter)
                                   : DecodeDetected(bytes, DecodeEucJpAsTheConverter);
    read.encoding = decoded.encoding;
    read.encodingDetected = !encoding;
    read.byteOrderMark = decoded.byteOrderMark;
    read.format = choice.format ? *choice.format : DetectTextFormat(decoded.text);
    read.formatDetected = !choice.format;
    read.reading->format = read.format;
    read.TakePart(std::move(decoded), choice.foldKana);
    return read;
}

FormattedFileRead ReadFormattedDictionaryFile(const std::string& fileName,
                                              const FormatChoice& choice, OwnLinesPart ownLines) {
    InputFile file = InputFile::Open(fileName);
    if (!file.opened()) {
        FormattedFileRead read;
        read.status = FormattedFileRead::Status::Unreadable;
        read.error = file.error();
        return read;
    }
    return FormattedFileRead::Start(std::make_unique<FormattedFileRead::Stream>(std::move(file)),
                                    choice, ownLines);
}

FormattedFileRead ReadFormattedDictionaryDescriptor(int descriptor, const FormatChoice& choice) {
    struct stat info {};
    const bool regular = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    const auto size = regular ? static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)) : 0;
    if (size > kMaxInputFileBytes) {
        FormattedFileRead read;
        read.status = FormattedFileRead::Status::Unreadable;
        read.error.kind = FileReadError::Kind::TooLarge;
        read.error.limit = kMaxInputFileBytes;
        read.error.size = size;
        return read;
    }
    return FormattedFileRead::Start(std::make_unique<FormattedFileRead::Stream>(descriptor, size),
                                    choice);
}

FormattedFileRead FormattedFileRead::Start(std::unique_ptr<Stream> stream,
                                           const FormatChoice& choice, OwnLinesPart ownLines) {
    const auto failed = [](const FileReadError& reason) {
        FormattedFileRead read;
        read.status = Status::Unreadable;
        read.error = reason;
        return read;
    };
    FileReadError failure;
    if (!stream->Fill(kPartBytes, failure)) return failed(failure);
    // A stream of unknown size is read as far as the largest dictionary before its header
    // can be told: then it has ended, or is none.
    const std::size_t mostDictionary =
        kHeaderBytes + static_cast<std::size_t>(kMaxReadBodyBytes) + 2;
    if (!stream->file && stream->size == 0 && !stream->Fill(mostDictionary, failure))
        return failed(failure);
    const std::uint64_t size =
        stream->size > 0 || stream->file ? stream->size : stream->buffer.size();
    const std::span<const std::uint8_t> head(stream->buffer.data(),
                                             std::min(stream->buffer.size(), kInputHeadBytes));
    if (HasDictionaryHeader(head, size) || choice.format == TextFormat::Dic) {
        // At most a header and the largest body the reader takes, and one byte to tell more.
        if (!stream->Fill(mostDictionary, failure)) return failed(failure);
        return ReadFormattedDictionary(stream->buffer, choice);
    }
    if (const auto content = NotTextContent(head)) return NotText(*content);

    FormattedFileRead read;
    std::optional<CharacterEncoding> encoding = choice.encoding;
    if (!encoding && choice.format == TextFormat::Tama) encoding = CharacterEncoding::EucJp;
    const std::span<const std::uint8_t> first(stream->buffer);
    if (encoding) {
        read.encoding = *encoding;
    } else {
        // The first part stands for the whole file.
        read.encoding = DetectEncoding(first, DecodeEucJpAsTheConverter);
    }
    read.encodingDetected = !encoding;
    read.byteOrderMark = HasByteOrderMark(first, read.encoding);
    stream->foldKana = choice.foldKana;
    read.stream_ = std::move(stream);
    if (choice.format) {
        read.format = *choice.format;
    } else {
        // The format from the first part's lines, as the whole text's first lines.
        const std::size_t end =
            read.stream_->ended ? first.size() : LastLineEnd(first, read.encoding);
        read.format = DetectFormatOfPart(first.first(end > 0 ? end : first.size()), read.encoding);
    }
    read.formatDetected = !choice.format;
    read.reading->format = read.format;
    // Parsed here, it would be thrown away and read again.
    if (ownLines == OwnLinesPart::DetectOnly && ReadsAsOurOwnLines(read, choice)) return read;
    read.NextPart();
    return read;
}

bool NamesOurOwnLines(const FormatChoice& choice) {
    return choice.format == TextFormat::Tama && !choice.foldKana &&
           (!choice.encoding || *choice.encoding == CharacterEncoding::EucJp);
}

OwnLinesFirst DecideOwnLinesFirst(const std::string& fileName, const FormatChoice& choice) {
    OwnLinesFirst first;
    first.readAs = choice;
    if (!NamesOurOwnLines(choice)) return first;
    // A file that cannot be opened is the reader's to name, as it always has been.
    const std::optional<InputLook> look = LookAtFile(fileName);
    if (!look || look->content == InputContent::Text) {
        first.way = OwnLinesFirst::Way::OurOwnLines;
    } else if (look->content == InputContent::NotText) {
        first.way = OwnLinesFirst::Way::NotText;
        first.error.kind = FileReadError::Kind::NotText;
        first.error.content = look->notText;
    } else {
        first.readAs.format.reset();  // detected as the dictionary it is
    }
    return first;
}

bool ReadsAsOurOwnLines(const FormattedFileRead& read, const FormatChoice& choice) {
    return read.format == TextFormat::Tama && read.encoding == CharacterEncoding::EucJp &&
           !choice.foldKana;
}

}  // namespace tama
