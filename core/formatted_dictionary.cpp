/*
 * Turns the bytes of a text dictionary into a FormattedFileRead. The bytes are decoded first, with
 * a named or a detected encoding, and the format is then the caller's or detected from the decoded
 * text. Tama text is split here into numbered lines that view strings owned by the result; other
 * formats go to ReadFormattedText. Reading by file name loads the whole file first and returns
 * only a status and error if that fails.
 */
#include "core/formatted_dictionary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/kana_folding.h"
#include "core/text_dictionary_reader.h"

namespace tama {
namespace {

struct FileBytes {
    FormattedFileRead::Status status = FormattedFileRead::Status::Read;
    FileReadError error;
    std::vector<std::uint8_t> bytes;
};

FileBytes UnreadableFile(FileReadError::Kind kind, int errorNumber) {
    FileBytes out;
    out.status = FormattedFileRead::Status::Unreadable;
    out.error = {kind, errorNumber};
    return out;
}

FileBytes ReadWholeFile(const std::string& fileName) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer before fstat can refuse it.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return UnreadableFile(FileReadError::Kind::Open, errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return UnreadableFile(FileReadError::Kind::Read, errno);
    // Opening a folder read-only succeeds, so it is caught here, with an errno supplied since no
    // call has failed.
    if (S_ISDIR(info.st_mode)) return UnreadableFile(FileReadError::Kind::Folder, EISDIR);
    if (!S_ISREG(info.st_mode)) return UnreadableFile(FileReadError::Kind::NotRegularFile, 0);
    FileBytes out;
    // The extra byte lets a file of the reported size end without growing the buffer: 10 bytes go
    // into 11, and the next read returns 0. It also gives the doubling below a start above zero.
    out.bytes.resize(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == out.bytes.size()) {
            if (used > kMaxFormattedFileBytes)
                return UnreadableFile(FileReadError::Kind::Read, EFBIG);
            out.bytes.resize(2 * used);
        }
        const ssize_t n = ::read(fd, out.bytes.data() + used, out.bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            return UnreadableFile(FileReadError::Kind::Read, errno);
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    // The check in the loop runs only when the buffer is full; this one catches a file past the
    // limit that ended with room left.
    if (used > kMaxFormattedFileBytes) return UnreadableFile(FileReadError::Kind::Read, EFBIG);
    out.bytes.resize(used);
    return out;
}

}  // namespace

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
    // Worked out after the EUC-JP default is set, so a Tama choice without an encoding does not
    // count as detected.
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
    // Held on the heap so that the lines' views stay valid when read is moved.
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
        // A line gets one problem however many characters were replaced in it: with replaced
        // positions 2 and 4 in a line ending at 6, one report is added and both are passed over.
        if (nextReplaced < decoded.replaced.size() && decoded.replaced[nextReplaced] < end) {
            format_detail::AddProblem(*read.reading, FormatProblem::Kind::Undecodable, number,
                                      line);
            while (nextReplaced < decoded.replaced.size() && decoded.replaced[nextReplaced] < end)
                ++nextReplaced;
        }
        const DictionaryLine fields = SplitDictionaryLine(line);
        if (fields.count > 0) {
            if (choice.foldKana && KanaFoldChanges(fields.first)) {
                // Only the offset is noted, as a later append may reallocate the folded text and
                // leave a view dangling.
                foldedAt.emplace_back(read.ourLines_.size(), read.folded_->size());
                *read.folded_ += FoldKana(fields.first);
                ++read.reading->foldedReadings;
            }
            // Lines without fields are left out but still counted, so number stays the line's
            // place in the text.
            read.ourLines_.push_back({fields, number});
        }
        start = end + 1;
    }
    // Folded readings are viewed once the folded text has stopped growing.
    for (std::size_t i = 0; i < foldedAt.size(); ++i) {
        // A reading ends where the next begins: folded readings of 3 and 4 units start at 0 and 3,
        // and the last ends at 7, the folded text's size.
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
    FileBytes file = ReadWholeFile(fileName);
    if (file.status != FormattedFileRead::Status::Read) {
        FormattedFileRead read;
        read.status = file.status;
        read.error = file.error;
        return read;
    }
    return ReadFormattedDictionary(file.bytes, choice);
}

// With foldKana this is false even if no reading changed; whether format and encoding were named
// or detected makes no difference.
bool ReadsAsOurOwnLines(const FormattedFileRead& read, const FormatChoice& choice) {
    return read.format == TextFormat::Tama && read.encoding == CharacterEncoding::EucJp &&
           !choice.foldKana;
}

}  // namespace tama
