#pragma once

// The character encodings other input methods' text dictionaries come in, decoded with glibc
// iconv (EUC-JP as Windows decodes it, Shift_JIS as code page 932) or by hand (UTF-8,
// UTF-16), and the guess of a file's encoding from its bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tama {

enum class CharacterEncoding { Utf8, Utf16Le, Utf16Be, EucJp, ShiftJis };

// The names the tools take and show: utf-8, utf-16le, utf-16be, euc-jp, shift_jis.
std::string_view CharacterEncodingName(CharacterEncoding encoding);
// Also takes cp932 and sjis for Shift_JIS; case does not matter.
std::optional<CharacterEncoding> CharacterEncodingByName(std::string_view name);

struct DecodedText {
    CharacterEncoding encoding = CharacterEncoding::Utf8;
    bool byteOrderMark = false;  // the bytes began with one (it is not in text)
    std::u16string text;
    // Where text holds a U+FFFD that stands for bytes the encoding does not hold (or a NUL
    // byte, or a lone surrogate), in ascending order.
    std::vector<std::size_t> replaced;
};

// Decodes EUC-JP bytes onto the end of text, each sequence it lacks and each NUL as U+FFFD
// (which EUC-JP holds no other way): the converter's own decoder, so that EUC-JP files of any
// format decode as our lines do. Without one, iconv's EUC-JP-MS decodes. WeighLines takes what
// the converter's does of it: an LF is an LF that no sequence takes in, any other ASCII byte is
// itself, and two bytes A1 to FE are one character (or one U+FFFD) whatever stands around them.
using EucJpDecoder = void (*)(std::span<const std::uint8_t> bytes, std::u16string& text);

// Decodes bytes as encoding; a byte order mark of that encoding at the start is skipped,
// unless the bytes are a later part of a file (atStart false). Throws std::runtime_error when
// iconv lacks the character set.
DecodedText DecodeText(std::span<const std::uint8_t> bytes, CharacterEncoding encoding,
                       EucJpDecoder eucJp = nullptr, bool atStart = true);

// The encoding bytes are most likely in, from the whole of the file's shape: a byte order
// mark's (UTF-8, UTF-16LE or BE); else UTF-16 when the zero bytes of its head stand on one side
// of each pair (Utf16ByZeroBytes); else UTF-8 when the bytes are valid UTF-8; else as
// WeighLines weighs its lines. Gives the decoding in that encoding.
DecodedText DecodeDetected(std::span<const std::uint8_t> bytes, EucJpDecoder eucJp = nullptr);
// The encoding DecodeDetected decodes bytes in, without decoding them all.
CharacterEncoding DetectEncoding(std::span<const std::uint8_t> bytes, EucJpDecoder eucJp = nullptr);
// Whether bytes begin with the byte order mark of encoding (none for EUC-JP and Shift_JIS).
bool HasByteOrderMark(std::span<const std::uint8_t> bytes, CharacterEncoding encoding);

// How much of a file the detection looks at: its head for UTF-16's zero bytes, its first part
// (cut after a line break) for the lines.
inline constexpr std::size_t kDetectionHeadBytes = 4096;
inline constexpr std::size_t kDetectionBytes = std::size_t{1} << 20;

// UTF-16LE or BE without a byte order mark, found by the zero bytes of the head (ASCII's high
// bytes): when it holds some, and nearly all its units read as text (ASCII, Latin-1, symbols,
// kana, kanji, full-width forms) in one byte order and fewer in the other. Nothing else.
std::optional<CharacterEncoding> Utf16ByZeroBytes(std::span<const std::uint8_t> bytes);

// UTF-8, EUC-JP or Shift_JIS by the lines of the first part: UTF-8 when at least nine in ten
// of the lines that hold more than ASCII are valid UTF-8 (one stray byte spoils a line, not the
// file); else a vote of the lines, each going to the encoding that alone decodes it, or, when
// both do, to the one that reads more kana and kanji in it (the half-width "｡｢｣､･" that
// EUC-JP's kana become in Shift_JIS count against it); EUC-JP on a tie.
CharacterEncoding WeighLines(std::span<const std::uint8_t> bytes, EucJpDecoder eucJp = nullptr);

// Whether bytes are valid UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsStrictUtf8(std::span<const std::uint8_t> bytes);

// Encodes text; each character the encoding lacks becomes "?" and is put in missing (as a
// code point, in text order). UTF-16 is written without a byte order mark.
std::string EncodeText(std::u16string_view text, CharacterEncoding encoding,
                       std::vector<char32_t>* missing = nullptr);

// EncodeText for many texts: iconv is opened once, and each character asked of it once.
class TextEncoder {
  public:
    explicit TextEncoder(CharacterEncoding encoding);
    ~TextEncoder();
    TextEncoder(const TextEncoder&) = delete;
    TextEncoder& operator=(const TextEncoder&) = delete;

    // Appends text's bytes to out; returns false when a character became "?" (put in missing).
    bool Append(std::u16string_view text, std::string& out, std::vector<char32_t>* missing);

  private:
    struct Legacy;
    CharacterEncoding encoding_;
    std::unique_ptr<Legacy> legacy_;  // EUC-JP and Shift_JIS: iconv and the answers so far
};

}  // namespace tama
