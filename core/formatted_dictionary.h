#pragma once

// Text dictionaries of any input method's format for the converter and the editor: a file read
// whole, its encoding and format detected or as named, and its pairs as the lines the
// converter takes (a reading and a word each), with the reader's problems and counts. Our own
// lines in EUC-JP go through TextDictionaryReader as they always have.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/file_read_error.h"
#include "core/text_dictionary_line.h"
#include "core/text_encoding.h"
#include "core/text_formats.h"

namespace tama {

// What to read a file as; nothing is detected per file.
struct FormatChoice {
    std::optional<TextFormat> format;
    std::optional<CharacterEncoding> encoding;
    bool foldKana = false;
};

struct FormattedFileRead {
    enum class Status { Read, Unreadable };
    Status status = Status::Read;
    FileReadError error;  // TooLarge for a file over kMaxInputFileBytes

    TextFormat format = TextFormat::Tama;
    CharacterEncoding encoding = CharacterEncoding::EucJp;
    bool formatDetected = false;
    bool encodingDetected = false;
    bool byteOrderMark = false;

    // The reader's pairs, problems and counts; for our own format only foldedReadings and the
    // lines holding undecodable bytes (the converter names the rest as it takes the lines).
    // Held apart, so that the views below stay valid when the read is moved.
    std::unique_ptr<FormatReading> reading = std::make_unique<FormatReading>();
    // Every pair as a line of two fields in file order, our format's lines as the converter
    // splits them. The views point into storage this read owns.
    std::size_t LineCount() const {
        return format == TextFormat::Tama ? ourLines_.size() : reading->pairs.size();
    }
    NumberedLine Line(std::size_t i) const {
        if (format == TextFormat::Tama) return ourLines_[i];
        const FormatPair& pair = reading->pairs[i];
        return {{2, reading->Reading(pair), reading->Word(pair), false}, pair.line};
    }

    FormattedFileRead() = default;
    FormattedFileRead(FormattedFileRead&&) = default;
    FormattedFileRead& operator=(FormattedFileRead&&) = default;

  private:
    friend FormattedFileRead ReadFormattedDictionary(std::span<const std::uint8_t>,
                                                     const FormatChoice&);
    std::unique_ptr<std::u16string> text_;    // our format's decoded text
    std::unique_ptr<std::u16string> folded_;  // and its folded readings
    std::vector<NumberedLine> ourLines_;      // our format's lines, split
};

// Reads a regular file whole (a folder, device or FIFO is refused unread, as the converter
// refuses it, and a file over kMaxInputFileBytes by its size) and then as
// ReadFormattedDictionary reads bytes.
FormattedFileRead ReadFormattedDictionaryFile(const std::string& fileName,
                                              const FormatChoice& choice);

// Decodes bytes as choice names or as detected (DecodeDetected, DetectTextFormat) and reads
// them in their format. Our format named without an encoding is EUC-JP. Bytes with our binary
// dictionary's header are read as that dictionary (Dic), whatever format was named; bytes that
// are no text (NotTextContent) are refused as NotText, and so is anything else named Dic.
FormattedFileRead ReadFormattedDictionary(std::span<const std::uint8_t> bytes,
                                          const FormatChoice& choice);

// Whether a file so read goes through TextDictionaryReader unchanged: our format in
// EUC-JP, readings not folded.
bool ReadsAsOurOwnLines(const FormattedFileRead& read, const FormatChoice& choice);

}  // namespace tama
