#pragma once

// Reading a text dictionary file: EUC-JP text, one entry per LF-terminated line. A file is
// read a piece at a time and split into fields as it comes, so that a file of any size, or a
// line of any length, costs the same memory.

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/file_read_error.h"
#include "core/formats/text_dictionary_line.h"
#include "core/uncleared_allocator.h"

namespace tama {

// Decodes EUC-JP as Windows does (glibc's EUC-JP-MS table). Each invalid byte sequence and
// each NUL byte (which no dictionary text may hold) becomes U+FFFD; line feeds always survive.
std::u16string DecodeEucJp(std::span<const std::uint8_t> bytes);

// Decodes bytes and appends the text to out. When final is false, more bytes of the same text
// follow: a sequence that the end of bytes might cut short is left for them, and the result is
// the number of bytes decoded (all but at most two). When final is true, all are decoded.
std::size_t AppendDecodedEucJp(std::span<const std::uint8_t> bytes, std::u16string& out,
                               bool final);

// Pieces small enough that a piece's bytes, lines and stored fields stay in cache together.
inline constexpr std::size_t kReadPieceBytes = 32 * 1024;

// The most characters the reader keeps of a reading or a word. Every character takes at least
// one byte in the dictionary, so a field of more could never be stored; what is kept of it is
// still enough to tell that, and to name it.
inline constexpr std::size_t kHeldFieldCharacters = 2000001;

// A line's first two fields as the dictionary stores them, made while decoding: their
// code-page-932 bytes, and whether every character had a form (none became "?").
struct StoredFields {
    std::span<const std::uint8_t> first;
    std::span<const std::uint8_t> second;
    bool firstWhole = true;
    bool secondWhole = true;
    // Where in the file the first bytes of the two fields stand that are not EUC-JP text (or a
    // NUL), which are stored as "?"; -1 when there are none.
    std::int64_t notEucJpAt = -1;
    // For a field longer than what the reader holds of it (kHeldFieldCharacters), the bytes it
    // takes in the file, so that a refusal can tell its real size; 0 for a field held whole.
    std::uint64_t firstBytesInFile = 0;
    std::uint64_t secondBytesInFile = 0;
};

// What the fields take in the file beyond what the reader held of them: added to a size a line
// is refused for, so that the refusal tells its real size (in the file's bytes, which are those
// stored for the kana and kanji of JIS X 0208).
inline std::size_t BytesNotHeld(const StoredFields& stored) {
    const auto past = [](std::uint64_t inFile, std::size_t held) {
        return inFile > held ? static_cast<std::size_t>(inFile - held) : 0;
    };
    return past(stored.firstBytesInFile, stored.first.size()) +
           past(stored.secondBytesInFile, stored.second.size());
}

// What a read file was.
struct TextDictionaryRead {
    enum class Status {
        Read,        // to its end
        Stopped,     // the caller asked to stop
        Unreadable,  // error tells why; lines before a failed read have been given
    };
    Status status = Status::Read;
    FileReadError error;
};

// Reads text dictionaries; one reader serves a whole run and reuses its buffers.
class TextDictionaryReader {
  public:
    // The receiver of a file's lines.
    class Lines {
      public:
        virtual ~Lines() = default;
        // The next lines, split into their fields, and the fields' stored forms, one for each
        // line: those that ended in one piece of the file, so that the receiver can look
        // ahead; false stops the read. The views stay valid until the next Take, also across
        // files, or until the reader is destroyed, so a receiver may keep the last line.
        virtual bool Take(std::span<const DictionaryLine> lines,
                          std::span<const StoredFields> stored) = 0;
        // Asked when one line goes on through a whole piece, and when a signal interrupted a
        // read, so that no input can keep the reader from stopping; false stops the read.
        virtual bool GoOn() = 0;
        // Told the size of a regular file once it is open, before its lines.
        virtual void Opened(std::uint64_t /*bytes*/) {}
        // Told after each piece is read, before its lines, how many bytes of the file have
        // been read so far, so that a window can show how far the read has come.
        virtual void PieceRead(std::uint64_t /*bytesRead*/) {}
    };

    explicit TextDictionaryReader(std::size_t pieceBytes = kReadPieceBytes,
                                  std::size_t heldFieldCharacters = kHeldFieldCharacters);
    ~TextDictionaryReader();
    TextDictionaryReader(const TextDictionaryReader&) = delete;
    TextDictionaryReader& operator=(const TextDictionaryReader&) = delete;

    // Gives each line of the file, split at LF only (a CR stays in its line); a final LF ends
    // the last line and starts no empty one. Only a regular file is read: the name is opened
    // without waiting (a FIFO with no writer), and a folder (Folder, EISDIR) or a device, FIFO
    // or socket (Read, EINVAL: not an object that can be read) is refused unread.
    TextDictionaryRead Read(const std::string& fileName, Lines& lines);
    // Gives each line of what an open descriptor reads (tamadic's standard input) to its end, as
    // Read gives a file's; a pipe or a terminal is read too, since it was asked for by name.
    // The descriptor is left open.
    TextDictionaryRead ReadDescriptor(int fd, Lines& lines);

  private:
    class LineSplitter;
    // Leaves what a buffer grows by as it is instead of clearing it: each of the reader's
    // buffers is written before it is read, and clearing their 160 KiB cost a short run more
    // than reading its file (the clearing, and a page fault for each of their 40 pages).
    template <typename T>
    using Buffer = std::vector<T, UnclearedAllocator<T>>;

    // Reads fd piece by piece to its end.
    TextDictionaryRead ReadPieces(int fd, Lines& lines);
    // Splits a line that lies whole in the piece, from its first byte to its line feed at end.
    void SplitWholeLine(const std::uint8_t* p, const std::uint8_t* end);
    // The file offset of a byte of the current piece.
    std::int64_t OffsetOf(const std::uint8_t* p) const {
        return pieceOffset_ + (p - piece_.data());
    }
    bool GiveLines(Lines& lines);
    // Gives the splitter's line, of any length, on its own.
    bool GiveLongLine(Lines& lines);

    Buffer<std::uint8_t> piece_;
    std::int64_t pieceOffset_ = 0;  // where the current piece starts in the file
    std::unique_ptr<LineSplitter> splitter_;
    std::size_t heldFieldCharacters_;
    // The lines that ended in the current piece, given at its end: their fields in units_, set
    // aside for a piece's worth, and their stored forms in bytes_.
    Buffer<char16_t> units_;
    std::size_t unitsUsed_ = 0;
    Buffer<std::uint8_t> bytes_;
    std::size_t bytesUsed_ = 0;
    std::vector<DictionaryLine> given_;
    std::vector<StoredFields> givenStored_;
};

}  // namespace tama
