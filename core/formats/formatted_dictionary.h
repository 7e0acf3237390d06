#pragma once

// Text dictionaries of any input method's format for the converter and the editor: a file read
// a part at a time, its encoding and format detected from its first part or as named, and its pairs
// as the lines the converter takes (a reading and a word each), with the reader's problems and
// counts. Our own lines in EUC-JP go through TextDictionaryReader as they always have.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/file_read_error.h"
#include "core/formats/text_dictionary_line.h"
#include "core/formats/text_encoding.h"
#include "core/formats/text_formats.h"

namespace tama {

// What to read a file as; nothing is detected per file.
struct FormatChoice {
    std::optional<TextFormat> format;
    std::optional<CharacterEncoding> encoding;
    bool foldKana = false;
};

// A file's problems are kept up to this many, and counted past it, so that a file of bad lines
// costs no more memory than a good one.
inline constexpr std::size_t kFormatProblemsKept = 10000;

// A caller that reads our own lines again with TextDictionaryReader (ReadsAsOurOwnLines) asks
// for DetectOnly: such a file is then only told, its first part left unparsed (no lines).
enum class OwnLinesPart { Parse, DetectOnly };

struct FormattedFileRead {
    enum class Status { Read, Unreadable };
    Status status = Status::Read;
    FileReadError error;  // TooLarge for a file over kMaxInputFileBytes

    TextFormat format = TextFormat::Tama;
    CharacterEncoding encoding = CharacterEncoding::EucJp;
    bool formatDetected = false;
    bool encodingDetected = false;
    bool byteOrderMark = false;

    // The reader's problems (the first kFormatProblemsKept, problemsLeftOut counts the rest)
    // and counts over the parts read so far; for our own format only foldedReadings and the
    // lines holding undecodable bytes (the converter names the rest as it takes the lines).
    // Its pairs are unused: the lines of the part read are below.
    std::unique_ptr<FormatReading> reading = std::make_unique<FormatReading>();
    std::int64_t problemsLeftOut = 0;

    // The lines of the part of the file read last, every pair as a line of two fields in file
    // order, our format's lines as the converter splits them. The views point into storage
    // this read owns, held apart so that they stay valid when the read is moved, and good
    // until the next NextPart.
    std::size_t LineCount() const {
        return format == TextFormat::Tama ? ourLines_.size() : part_->pairs.size();
    }
    NumberedLine Line(std::size_t i) const {
        if (format == TextFormat::Tama) return ourLines_[i];
        const FormatPair& pair = part_->pairs[i];
        return {{2, part_->Reading(pair), part_->Word(pair), false}, pair.line};
    }
    // Reads the next part of a file (about a mebibyte of whole lines), its lines replacing the
    // last part's; false at the end, and when reading failed (status and error then say why;
    // the parts before were read). Bytes read whole, and a dictionary, are one part.
    bool NextPart();
    // Whether the whole file has been read (no part is left for NextPart).
    bool Whole() const;
    // The lines of all parts read so far.
    std::size_t TotalLineCount() const { return totalLines_; }
    // The bytes of the file read so far, and its size when it was opened.
    std::uint64_t BytesRead() const { return bytesRead_; }
    std::uint64_t FileBytes() const { return fileBytes_; }

    FormattedFileRead();
    FormattedFileRead(FormattedFileRead&&) noexcept;
    FormattedFileRead& operator=(FormattedFileRead&&) noexcept;
    ~FormattedFileRead();

    struct Stream;

  private:
    friend FormattedFileRead ReadFormattedDictionary(std::span<const std::uint8_t>,
                                                     const FormatChoice&);
    friend FormattedFileRead ReadFormattedDictionaryFile(const std::string&, const FormatChoice&,
                                                         OwnLinesPart);
    friend FormattedFileRead ReadFormattedDictionaryDescriptor(int, const FormatChoice&);
    // Tells what the stream holds from its first part and reads that part.
    static FormattedFileRead Start(std::unique_ptr<Stream> stream, const FormatChoice& choice,
                                   OwnLinesPart ownLines = OwnLinesPart::Parse);
    // Reads text, decoded from one part of whole lines, into the lines.
    void TakePart(DecodedText decoded, bool foldKana);
    void TakeDictionary(FormatReading pairs);

    std::unique_ptr<FormatReading> part_ = std::make_unique<FormatReading>();
    std::unique_ptr<std::u16string> text_;    // our format's decoded text
    std::unique_ptr<std::u16string> folded_;  // and its folded readings
    std::vector<NumberedLine> ourLines_;      // our format's lines, split
    std::size_t totalLines_ = 0;
    std::int32_t linesBefore_ = 0;  // the line numbers the parts before took
    std::uint64_t bytesRead_ = 0;
    std::uint64_t fileBytes_ = 0;
    std::unique_ptr<Stream> stream_;
};

// Opens a regular file (a folder, device or FIFO is refused unread, as the converter refuses
// it, and a file over kMaxInputFileBytes by its size), tells its content, encoding and format
// from its first part as ReadFormattedDictionary tells them from bytes, and reads that part;
// NextPart reads the rest a part at a time, so that the memory a file takes is bounded
// whatever its size. Our dictionary is read whole (it is at most two megabytes).
FormattedFileRead ReadFormattedDictionaryFile(const std::string& fileName,
                                              const FormatChoice& choice,
                                              OwnLinesPart ownLines = OwnLinesPart::Parse);

// The same for an open descriptor the caller owns and closes (tamadic's standard input: a pipe,
// a terminal or a file the shell opened), read to its end a part at a time, at most
// kMaxInputFileBytes.
FormattedFileRead ReadFormattedDictionaryDescriptor(int descriptor, const FormatChoice& choice);

// Decodes bytes as choice names or as detected (DecodeDetected, DetectTextFormat) and reads
// them in their format. Our format named without an encoding is EUC-JP. Bytes with our binary
// dictionary's header are read as that dictionary (Dic), whatever format was named; bytes that
// are no text (NotTextContent) are refused as NotText, and so is anything else named Dic.
FormattedFileRead ReadFormattedDictionary(std::span<const std::uint8_t> bytes,
                                          const FormatChoice& choice);

// Read as our own lines: whether a file goes through TextDictionaryReader unchanged, exactly
// as a run without a choice reads it. The converter's build and the editor's import both ask
// here, before reading (OwnLinesFirst) and after a read that detected the format
// (ReadsAsOurOwnLines).

// Whether choice names our format in EUC-JP (or no encoding), readings not folded.
bool NamesOurOwnLines(const FormatChoice& choice);

// What to do with a file before anything of it is read.
struct OwnLinesFirst {
    enum class Way {
        OurOwnLines,  // read it with TextDictionaryReader
        NotText,      // refuse it unread: error says why
        Formatted,    // read it with ReadFormattedDictionaryFile as readAs says
    };
    Way way = Way::Formatted;
    FileReadError error;
    FormatChoice readAs;
};

// Named as ours (NamesOurOwnLines): our own lines, unless the file's head is our binary
// dictionary's (then read as that, detected) or no text at all, which no line of it could be.
// Anything else: formatted, as named.
OwnLinesFirst DecideOwnLinesFirst(const std::string& fileName, const FormatChoice& choice);

// Whether a file so read goes through TextDictionaryReader unchanged: our format in
// EUC-JP, readings not folded.
bool ReadsAsOurOwnLines(const FormattedFileRead& read, const FormatChoice& choice);

}  // namespace tama
