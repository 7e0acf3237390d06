#include "core/formats/text_dictionary_reader.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "core/dictionary_reader.h"
#include "core/legacy_text.h"

namespace tama {
namespace {

// glibc's EUC-JP-MS table is asked once per distinct byte sequence and the answers are kept,
// so decoding costs a table lookup per character instead of two iconv passes. Entries are
// filled lazily with relaxed atomics: two threads that race store the same value.
constexpr std::uint32_t kKnown = 1u << 31;
constexpr std::uint32_t kCharacter = 1u << 16;  // low 16 bits: the character
constexpr std::uint32_t kLonger = 1u << 17;     // the bytes so far start a longer sequence
constexpr std::uint32_t kBroken = 1u << 18;
constexpr char16_t kReplacement = u'\uFFFD';

std::array<std::atomic<std::uint32_t>, 0x100> singleTable{};
std::array<std::atomic<std::uint32_t>, 0x10000> pairTable{};
std::array<std::atomic<std::uint32_t>, 0x10000> tripleTable{};  // after 0x8F

// The pairs of two bytes A1 to FE, JIS X 0208 and its extensions, which make up nearly all of
// a dictionary's kana and kanji: the character in the low 16 bits, 0 when the pair alone is no
// character; in the high 16 bits its two code-page-932 bytes as they stand in memory, as
// WriteLegacyBytes writes them, so that one store of 16 bits writes both; 0 when it has no
// form of two. The entries are made from the same two conversions when the project is built
// (common_pairs_generator.cpp), since asking for them at each run cost a short one more than
// a tenth of its work; the tests check every pair against the conversions.
constexpr std::size_t kRowBytes = 0xFE - 0xA1 + 1;
constexpr std::uint32_t kCommonPairRows[kRowBytes * kRowBytes] = {
#include "core/common_pairs.inc"
};

// The same, indexed by the two bytes as one number, so that decoding looks a pair up without
// checking either byte's range first: every other pair's entry is 0 and sends it the long way.
// Only the common pairs' entries are ever read, a row's 94 side by side, so what decoding
// keeps in cache is no more than the rows it meets.
constexpr std::array<std::uint32_t, 0x10000> commonPairs = [] {
    std::array<std::uint32_t, 0x10000> table{};
    for (std::size_t row = 0; row < kRowBytes; ++row) {
        for (std::size_t cell = 0; cell < kRowBytes; ++cell)
            table[((0xA1 + row) << 8) | (0xA1 + cell)] = kCommonPairRows[row * kRowBytes + cell];
    }
    return table;
}();

std::size_t CommonPair(std::uint8_t lead, std::uint8_t trail) {
    return (std::size_t{lead} << 8) | trail;
}

iconv_t EucJpHandle() {
    struct Handle {
        iconv_t cd = iconv_open("UTF-16LE", "EUC-JP-MS");
        ~Handle() {
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        }
    };
    thread_local Handle handle;
    if (handle.cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv lacks EUC-JP-MS");
    return handle.cd;
}

std::uint32_t AskIconv(const std::uint8_t* bytes, std::size_t length) {
    const iconv_t cd = EucJpHandle();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(bytes));
    std::size_t inLeft = length;
    char16_t out[4];
    char* op = reinterpret_cast<char*>(out);
    std::size_t outLeft = sizeof out;
    if (iconv(cd, &in, &inLeft, &op, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0 &&
        sizeof out - outLeft == sizeof(char16_t)) {
        return kKnown | kCharacter | out[0];
    }
    return kKnown | (errno == EINVAL ? kLonger : kBroken);
}

template <std::size_t N>
std::uint32_t Lookup(std::array<std::atomic<std::uint32_t>, N>& table, std::size_t index,
                     const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t entry = table[index].load(std::memory_order_relaxed);
    if (entry == 0) {
        entry = AskIconv(bytes, length);
        table[index].store(entry, std::memory_order_relaxed);
    }
    return entry;
}

bool IsEucByte(std::uint8_t b) { return b >= 0xA1 && b <= 0xFE; }

// How many bytes one replacement stands for. A well-formed pair or triple that the table
// lacks goes whole, so the characters after it keep their alignment; otherwise only the first
// byte goes, so a line feed after a broken lead byte still ends its line.
std::size_t BrokenSequenceLength(const std::uint8_t* p, std::size_t left) {
    if (left >= 2 && (IsEucByte(p[0]) || p[0] == 0x8E) && IsEucByte(p[1])) return 2;
    if (left >= 3 && p[0] == 0x8F && IsEucByte(p[1]) && IsEucByte(p[2])) return 3;
    return 1;
}

// Decodes the sequence at p, of which left bytes are there: returns the bytes it takes and
// sets c, or returns 0 when it might take bytes beyond left and more may follow (final false).
// A sequence looks at most two bytes ahead, also when it turns out broken.
inline std::size_t DecodeSequence(const std::uint8_t* p, std::size_t left, bool final,
                                  char16_t& c) {
    const std::uint8_t b = p[0];
    if (left >= 2) {
        // A common pair that is a character looks no further than its two bytes; any other
        // pair's entry is 0.
        c = static_cast<char16_t>(commonPairs[CommonPair(b, p[1])]);
        if (c != 0) return 2;
    }
    std::uint32_t entry = Lookup(singleTable, b, p, 1);
    if (entry & kCharacter) {
        c = static_cast<char16_t>(entry & 0xFFFF);
        // No dictionary text may hold a NUL; and a byte 0x80 to 0x9F outside a pair, which the
        // table takes for a C1 control, is no EUC-JP text.
        if (c == u'\0' || (c >= 0x80 && c <= 0x9F)) c = kReplacement;
        return 1;
    }
    if (!final && left < 3) return 0;
    std::size_t length = 1;
    if (entry & kLonger) {
        c = kReplacement;
        if (left == 1) return 1;  // cut off by the end of the text
        length = 2;
        entry = Lookup(pairTable, (std::size_t{b} << 8) | p[1], p, 2);
        if (entry & kLonger) {
            if (left == 2) return 2;
            length = 3;
            entry = b == 0x8F ? Lookup(tripleTable, (std::size_t{p[1]} << 8) | p[2], p, 3)
                              : AskIconv(p, 3);
        }
    }
    if (entry & kCharacter) {
        c = static_cast<char16_t>(entry & 0xFFFF);
        if (c == u'\0') c = kReplacement;
        return length;
    }
    c = kReplacement;
    return BrokenSequenceLength(p, left);
}

// Where in p[0, n) the first sequence stands that decodes to U+FFFD (bytes that are not EUC-JP
// text, or a NUL), or n when none does; final as for AppendDecodedEucJp.
std::size_t FirstBrokenSequence(const std::uint8_t* p, std::size_t n, bool final) {
    std::size_t i = 0;
    while (i < n) {
        char16_t c = 0;
        const std::size_t length = DecodeSequence(p + i, n - i, final, c);
        if (length == 0) break;
        if (c == kReplacement) return i;
        i += length;
    }
    return n;
}

bool HoldsReplacement(std::u16string_view text) {
    return text.find(kReplacement) != std::u16string_view::npos;
}

// Decodes p[0, n) into out, which has room for n units; returns the units written and sets
// consumed to the bytes decoded (see AppendDecodedEucJp for final).
std::size_t DecodeInto(const std::uint8_t* p, std::size_t n, bool final, char16_t* out,
                       std::size_t& consumed) {
    char16_t* const start = out;
    std::size_t i = 0;
    while (i < n) {
        const std::size_t length = DecodeSequence(p + i, n - i, final, *out);
        if (length == 0) break;
        ++out;
        i += length;
    }
    consumed = i;
    return static_cast<std::size_t>(out - start);
}

// A field decoded, and stored as the dictionary stores it, as far as it has come.
struct FieldOut {
    char16_t* text;       // room for a unit a byte
    std::uint8_t* bytes;  // room for two bytes a unit
    std::size_t length = 0;
    std::size_t storedLength = 0;
    bool whole = true;
};

// Decodes from p until the first ASCII byte that stop says ends the field, or until end, where
// an ASCII byte stands (the line feed): as no sequence takes an ASCII byte after its first,
// the bytes looked at ahead are the line's own and the text is what decoding the whole line
// gives. Each character is stored as it is decoded. Returns where it stopped.
template <typename Stop>
const std::uint8_t* DecodeFieldUntil(const std::uint8_t* p, const std::uint8_t* const end,
                                     Stop stop, FieldOut& field) {
    char16_t* text = field.text + field.length;
    std::uint8_t* bytes = field.bytes + field.storedLength;
    bool whole = true;
    while (p < end) {
        const std::uint8_t b = *p;
        // A common pair, the usual character, is looked up first by its two bytes; no byte of
        // one is ASCII, so none is a separator. The byte after the first of a pair is the
        // line's own, at end at the latest.
        const std::uint32_t entry = commonPairs[CommonPair(b, p[1])];
        const auto code = static_cast<std::uint16_t>(entry >> 16);
        if (code != 0) {
            *text++ = static_cast<char16_t>(entry);
            std::memcpy(bytes, &code, 2);
            bytes += 2;
            p += 2;
            continue;
        }
        if (b < 0x80 && stop(b)) break;
        const auto left = static_cast<std::size_t>(end - p) + 1;
        p += DecodeSequence(p, std::min<std::size_t>(left, 3), true, *text);
        bool stored = true;
        bytes += WriteLegacyBytes(std::u16string_view(text, 1), bytes, stored);
        whole = whole && stored;
        ++text;
    }
    field.length = static_cast<std::size_t>(text - field.text);
    field.storedLength = static_cast<std::size_t>(bytes - field.bytes);
    field.whole = field.whole && whole;
    return p;
}

// Decodes a field's bytes that an ASCII byte follows (a separator or the line feed) as the
// whole text would decode them: a sequence cut short by the end is broken byte by byte, as it
// is when the ASCII byte is there. out has room for n units; returns the units written.
std::size_t DecodeField(const std::uint8_t* p, std::size_t n, bool followed, char16_t* out) {
    std::size_t done = 0;
    std::size_t written = DecodeInto(p, n, !followed, out, done);
    if (done == n) return written;
    std::uint8_t tail[3];
    const std::size_t left = n - done;  // at most two bytes
    std::memcpy(tail, p + done, left);
    tail[left] = '\n';
    char16_t decoded[3];
    const std::size_t more = DecodeInto(tail, left + 1, true, decoded, done) - 1;  // not the LF
    std::memcpy(out + written, decoded, more * sizeof(char16_t));
    return written + more;
}

}  // namespace

std::u16string DecodeEucJp(std::span<const std::uint8_t> bytes) {
    std::u16string text;
    AppendDecodedEucJp(bytes, text, true);
    return text;
}

std::size_t AppendDecodedEucJp(std::span<const std::uint8_t> bytes, std::u16string& text,
                               bool final) {
    // No EUC-JP sequence gives more than one UTF-16 unit per byte.
    const std::size_t start = text.size();
    text.resize(start + bytes.size());
    std::size_t consumed = 0;
    const std::size_t written =
        DecodeInto(bytes.data(), bytes.size(), final, text.data() + start, consumed);
    text.resize(start + written);
    return consumed;
}

// Splits one line on its bytes as SplitDictionaryLine splits its text, and decodes only the
// first two fields. The bytes may come in parts, and a field is kept only up to a limit, so a
// line of any length takes bounded memory. Splitting bytes gives the fields of the decoded
// text: no sequence of EUC-JP-MS holds a byte below 0x80 after its first, and each such byte
// is the character of the same value, so a blank, tab, CR or LF byte is that character
// wherever it stands, and the bytes between two of them decode as they do within the whole.
// A copy of SplitDictionaryLine's rule (text_dictionary_line.cpp) for a line in parts;
// SplitWholeLine is the other, for a line in one piece. They are kept apart for speed: the
// whole line, nearly every one, decodes straight into the piece's buffers.
class TextDictionaryReader::LineSplitter {
  public:
    enum class End { Continues, LineFeed, EndOfFile };

    explicit LineSplitter(std::size_t heldCharacters) : held_(heldCharacters) {}

    // Takes the next bytes of the line, p standing at offset in the file; unless end is
    // Continues the line ends after them and line() holds its fields until the next call.
    void Feed(const std::uint8_t* p, const std::uint8_t* const end, End lineEnd,
              std::int64_t offset) {
        if (ended_) StartLine();
        feedStart_ = p;
        feedOffset_ = offset;
        // The state is kept in locals: the compiler must assume that a store through a byte
        // pointer may change any member.
        std::uint8_t separator = separator_;
        std::uint8_t skipping = skipping_;
        bool leading = leading_;
        while (p < end) {
            if (leading) {
                while (p < end && *p == ' ') ++p;
                if (p == end) break;
                leading = false;
            }
            if (skipping != 0) {
                while (p < end && *p == skipping) ++p;
                if (p == end) break;
                skipping = 0;
            }
            const std::uint8_t* run = p;
            if (separator == 0) {
                while (p < end && *p != ' ' && *p != '\t' && *p != '\r') ++p;
            } else {
                while (p < end && *p != separator && *p != '\r') ++p;
            }
            if (p == end) {
                // The field goes on into the next part, or ends with the line.
                Content(run, p,
                        lineEnd == End::Continues  ? Continuation::More
                        : lineEnd == End::LineFeed ? Continuation::EndsBeforeAscii
                                                   : Continuation::EndsTheText);
                break;
            }
            Content(run, p, Continuation::EndsBeforeAscii);
            separator = *p;
            skipping = *p;
            afterCarriageReturn_ = afterCarriageReturn_ || *p == '\r';
            ++p;
            if (field_ < std::numeric_limits<std::int32_t>::max()) ++field_;
        }
        separator_ = separator;
        skipping_ = skipping;
        leading_ = leading;
        if (lineEnd != End::Continues) Finish(lineEnd, OffsetOf(end));
    }

    const DictionaryLine& line() const { return line_; }
    // The bytes of the file that field 1 or 2 of the line takes, when it was longer than is
    // held of it; else 0.
    std::uint64_t BytesOfCutField(std::size_t field) const {
        const Field& f = fields_[field - 1];
        return f.full ? f.bytes : 0;
    }
    // Where the line's first bytes that are not EUC-JP text stand in the file, or -1.
    std::int64_t notEucJpAt() const { return notEucJpAt_; }

  private:
    enum class Continuation { More, EndsBeforeAscii, EndsTheText };

    // The decoded text of one field, and the bytes of it not decoded yet.
    struct Field {
        std::vector<char16_t> units;  // the text is the first length units; the rest is room
        std::size_t length = 0;
        std::vector<std::uint8_t> pending;
        bool full = false;
        std::uint64_t bytes = 0;  // of the file, all of it, held or not

        // Room for n more units after the text.
        char16_t* Room(std::size_t n) {
            if (units.size() < length + n) units.resize(std::max(2 * units.size(), length + n));
            return units.data() + length;
        }
    };

    void StartLine() {
        for (Field& field : fields_) {
            field.length = 0;
            field.pending.clear();
            field.full = false;
            field.bytes = 0;
        }
        leading_ = true;
        ended_ = false;
        field_ = 1;
        separator_ = 0;
        skipping_ = 0;
        afterCarriageReturn_ = false;
        textAfterCarriageReturn_ = false;
        textLeftOutAfterCarriageReturn_ = false;
        notEucJpAt_ = -1;
    }

    std::int64_t OffsetOf(const std::uint8_t* p) const { return feedOffset_ + (p - feedStart_); }

    // Notes where the first broken sequence of bytes stands, the units from decoded on having
    // been decoded from bytes, which begin at offset.
    void NoteBroken(const Field& field, std::size_t decoded, const std::uint8_t* bytes,
                    std::size_t n, bool final, std::int64_t offset) {
        if (notEucJpAt_ >= 0 ||
            !HoldsReplacement({field.units.data() + decoded, field.length - decoded}))
            return;
        notEucJpAt_ = offset + static_cast<std::int64_t>(FirstBrokenSequence(bytes, n, final));
    }

    void Content(const std::uint8_t* p, const std::uint8_t* end, Continuation continuation) {
        if (afterCarriageReturn_ && !textLeftOutAfterCarriageReturn_) {
            const bool text =
                std::any_of(p, end, [](std::uint8_t b) { return b != ' ' && b != '\t'; });
            textAfterCarriageReturn_ = textAfterCarriageReturn_ || text;
            textLeftOutAfterCarriageReturn_ = text && field_ > 2;
        }
        if (field_ > 2) return;
        Field& field = fields_[static_cast<std::size_t>(field_ - 1)];
        const auto n = static_cast<std::size_t>(end - p);
        field.bytes += n;
        if (field.full) return;
        const std::size_t decoded = field.length;
        if (continuation != Continuation::More && field.pending.empty()) {
            field.length +=
                DecodeField(p, n, continuation == Continuation::EndsBeforeAscii, field.Room(n));
            NoteBroken(field, decoded, p, n, true, OffsetOf(p));
        } else {
            field.pending.insert(field.pending.end(), p, end);
            // Decoded as it comes, so that pending stays a few bytes however long the field.
            const std::size_t held = field.pending.size();
            std::size_t done = held;
            char16_t* room = field.Room(done);
            const bool more = continuation == Continuation::More;
            if (more) {
                field.length += DecodeInto(field.pending.data(), done, false, room, done);
            } else {
                field.length += DecodeField(field.pending.data(), done,
                                            continuation == Continuation::EndsBeforeAscii, room);
            }
            // The bytes held back from before stand just before p.
            NoteBroken(field, decoded, field.pending.data(), held, !more,
                       OffsetOf(p) - static_cast<std::int64_t>(held - n));
            field.pending.erase(field.pending.begin(),
                                field.pending.begin() + static_cast<std::ptrdiff_t>(done));
        }
        if (field.length >= held_) {
            field.length = held_;
            field.pending.clear();
            field.full = true;
        }
    }

    void Finish(End lineEnd, std::int64_t lineEndOffset) {
        ended_ = true;
        if (!leading_ && field_ <= 2) {
            // The field in progress ends with the line: what is pending of it is decoded now.
            Field& field = fields_[static_cast<std::size_t>(field_ - 1)];
            if (!field.full && !field.pending.empty()) {
                const std::size_t decoded = field.length;
                field.length +=
                    DecodeField(field.pending.data(), field.pending.size(),
                                lineEnd == End::LineFeed, field.Room(field.pending.size()));
                // The bytes held back stand just before the line's end.
                NoteBroken(field, decoded, field.pending.data(), field.pending.size(), true,
                           lineEndOffset - static_cast<std::int64_t>(field.pending.size()));
                field.pending.clear();
                field.length = std::min(field.length, held_);
            }
        }
        line_ = DictionaryLine{};
        if (leading_) return;  // blanks only, or nothing
        line_.count = field_;
        line_.first = {fields_[0].units.data(), fields_[0].length};
        line_.second = {fields_[1].units.data(), fields_[1].length};
        line_.textAfterCarriageReturn = textAfterCarriageReturn_;
        line_.textLeftOutAfterCarriageReturn = textLeftOutAfterCarriageReturn_;
    }

    std::size_t held_;
    Field fields_[2];
    DictionaryLine line_;
    bool ended_ = true;
    bool leading_ = true;
    std::int32_t field_ = 1;
    std::uint8_t separator_ = 0;  // 0 until the first separator: then blank and tab both
    std::uint8_t skipping_ = 0;   // the separator whose run is being skipped
    bool afterCarriageReturn_ = false;
    bool textAfterCarriageReturn_ = false;
    bool textLeftOutAfterCarriageReturn_ = false;
    std::int64_t notEucJpAt_ = -1;
    const std::uint8_t* feedStart_ = nullptr;
    std::int64_t feedOffset_ = 0;
};

TextDictionaryReader::TextDictionaryReader(std::size_t pieceBytes, std::size_t heldFieldCharacters)
    : piece_(std::max<std::size_t>(pieceBytes, 1)),
      splitter_(std::make_unique<LineSplitter>(heldFieldCharacters)),
      heldFieldCharacters_(heldFieldCharacters),
      units_(piece_.size()),
      bytes_(2 * piece_.size()) {
    // Room for a piece of lines of 16 bytes, about what a dictionary's take, so that the lists
    // are not grown by doubling, copied and faulted in again at each step of the first piece.
    given_.reserve(piece_.size() / 16);
    givenStored_.reserve(piece_.size() / 16);
}

TextDictionaryReader::~TextDictionaryReader() = default;

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

TextDictionaryRead Unreadable(FileReadError::Kind kind, int errorNumber) {
    return {TextDictionaryRead::Status::Unreadable, {kind, errorNumber}};
}

}  // namespace

void TextDictionaryReader::SplitWholeLine(const std::uint8_t* p, const std::uint8_t* const end) {
    // The splitter's rules for a line in one part (SplitDictionaryLine's, copied for speed; see
    // LineSplitter), its two fields decoded as they are found into the room after the piece's
    // earlier lines: a piece's fields take no more units than it has bytes, and stored no more
    // than two bytes a unit.
    DictionaryLine line;
    FieldOut first{units_.data() + unitsUsed_, bytes_.data() + bytesUsed_};
    FieldOut second = first;
    while (p < end && *p == ' ') ++p;
    std::int64_t notEucJpAt = -1;
    // Where each field stands in the piece.
    const std::uint8_t* firstBegin = p;
    const std::uint8_t* firstEnd = p;
    const std::uint8_t* secondBegin = p;
    const std::uint8_t* secondEnd = p;
    // Notes where the field from start to p holds its first broken sequence, if it does.
    const auto noteBroken = [&](const std::uint8_t* start, const FieldOut& field) {
        if (notEucJpAt >= 0 || field.whole ||
            !HoldsReplacement({field.text, std::min(field.length, heldFieldCharacters_)}))
            return;
        notEucJpAt = OffsetOf(start) + static_cast<std::int64_t>(FirstBrokenSequence(
                                           start, static_cast<std::size_t>(p - start), true));
    };
    if (p < end) {
        line.count = 1;
        const std::uint8_t* const firstStart = p;
        p = DecodeFieldUntil(
            p, end, [](std::uint8_t b) { return b == ' ' || b == '\t' || b == '\r'; }, first);
        noteBroken(firstStart, first);
        firstBegin = firstStart;
        firstEnd = p;
        second = {first.text + first.length, first.bytes + first.storedLength};
    }
    if (p < end) {
        std::uint8_t separator = *p;
        bool afterCarriageReturn = separator == '\r';
        line.count = 2;
        while (++p < end && *p == separator) {
        }
        const std::uint8_t* const secondStart = p;
        p = DecodeFieldUntil(
            p, end, [separator](std::uint8_t b) { return b == separator || b == '\r'; }, second);
        noteBroken(secondStart, second);
        secondBegin = secondStart;
        secondEnd = p;
        if (afterCarriageReturn) {
            line.textAfterCarriageReturn =
                std::any_of(secondStart, p, [](std::uint8_t b) { return b != ' ' && b != '\t'; });
        }
        // Further fields are only counted, and looked at for text after a carriage return.
        while (p < end) {
            const std::uint8_t c = *p;
            separator = c;
            afterCarriageReturn = afterCarriageReturn || c == '\r';
            if (line.count < std::numeric_limits<std::int32_t>::max()) ++line.count;
            while (++p < end && *p == c) {
            }
            const std::uint8_t* const run = p;
            while (p < end && *p != separator && *p != '\r') ++p;
            if (afterCarriageReturn && !line.textLeftOutAfterCarriageReturn &&
                std::any_of(run, p, [](std::uint8_t b) { return b != ' ' && b != '\t'; })) {
                line.textAfterCarriageReturn = true;
                line.textLeftOutAfterCarriageReturn = true;
            }
        }
    }
    std::uint64_t firstBytesInFile = 0;
    std::uint64_t secondBytesInFile = 0;
    if (first.length > heldFieldCharacters_)
        firstBytesInFile = static_cast<std::uint64_t>(firstEnd - firstBegin);
    if (second.length > heldFieldCharacters_)
        secondBytesInFile = static_cast<std::uint64_t>(secondEnd - secondBegin);
    if (first.length > heldFieldCharacters_ || second.length > heldFieldCharacters_) {
        // Fields are kept up to the limit, as the splitter keeps them: cut, and stored again.
        const std::u16string firstKept(first.text, std::min(first.length, heldFieldCharacters_));
        const std::u16string secondKept(second.text, std::min(second.length, heldFieldCharacters_));
        std::copy(firstKept.begin(), firstKept.end(), first.text);
        std::copy(secondKept.begin(), secondKept.end(), first.text + firstKept.size());
        first.length = firstKept.size();
        second = {first.text + first.length, first.bytes, secondKept.size()};
        first.storedLength = WriteLegacyBytes(firstKept, first.bytes, first.whole);
        second.bytes = first.bytes + first.storedLength;
        second.storedLength = WriteLegacyBytes(secondKept, second.bytes, second.whole);
    }
    line.first = {first.text, first.length};
    line.second = {second.text, second.length};
    given_.push_back(line);
    givenStored_.push_back({{first.bytes, first.storedLength},
                            {second.bytes, second.storedLength},
                            first.whole,
                            second.whole,
                            notEucJpAt,
                            firstBytesInFile,
                            secondBytesInFile});
    unitsUsed_ += first.length + second.length;
    bytesUsed_ += first.storedLength + second.storedLength;
}

bool TextDictionaryReader::GiveLines(Lines& lines) {
    if (given_.empty()) return true;
    const bool goOn = lines.Take(given_, givenStored_);
    given_.clear();
    givenStored_.clear();
    unitsUsed_ = 0;
    bytesUsed_ = 0;
    return goOn;
}

bool TextDictionaryReader::GiveLongLine(Lines& lines) {
    // Given from units_ like any other line, so that it stays valid until the next Take even
    // when the splitter starts on another line meanwhile.
    const DictionaryLine& line = splitter_->line();
    const std::size_t n = line.first.size() + line.second.size();
    if (units_.size() < n) units_.resize(n);
    if (bytes_.size() < 2 * n) bytes_.resize(2 * n);
    std::copy(line.first.begin(), line.first.end(), units_.data());
    std::copy(line.second.begin(), line.second.end(), units_.data() + line.first.size());
    const DictionaryLine given{line.count,
                               {units_.data(), line.first.size()},
                               {units_.data() + line.first.size(), line.second.size()},
                               line.textAfterCarriageReturn,
                               line.textLeftOutAfterCarriageReturn};
    StoredFields stored;
    stored.notEucJpAt = splitter_->notEucJpAt();
    stored.firstBytesInFile = splitter_->BytesOfCutField(1);
    stored.secondBytesInFile = splitter_->BytesOfCutField(2);
    const std::size_t first = WriteLegacyBytes(given.first, bytes_.data(), stored.firstWhole);
    const std::size_t second =
        WriteLegacyBytes(given.second, bytes_.data() + first, stored.secondWhole);
    stored.first = {bytes_.data(), first};
    stored.second = {bytes_.data() + first, second};
    return lines.Take({&given, 1}, {&stored, 1});
}

TextDictionaryRead TextDictionaryReader::Read(const std::string& fileName, Lines& lines) {
    given_.clear();
    givenStored_.clear();
    unitsUsed_ = 0;
    bytesUsed_ = 0;
    // O_NONBLOCK: opening a FIFO must not wait for a writer before fstat can refuse it.
    const FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        const int error = errno;
        if (IsSocket(fileName, error)) return Unreadable(FileReadError::Kind::NotRegularFile, 0);
        return Unreadable(FileReadError::Kind::Open, error);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return Unreadable(FileReadError::Kind::Read, errno);
    if (S_ISDIR(info.st_mode)) return Unreadable(FileReadError::Kind::Folder, EISDIR);
    // A device or FIFO may never end: it is not read at all.
    if (!S_ISREG(info.st_mode)) return Unreadable(FileReadError::Kind::NotRegularFile, 0);
    lines.Opened(static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)));
    return ReadPieces(file.get(), lines);
}

TextDictionaryRead TextDictionaryReader::ReadDescriptor(int fd, Lines& lines) {
    given_.clear();
    givenStored_.clear();
    unitsUsed_ = 0;
    bytesUsed_ = 0;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return Unreadable(FileReadError::Kind::Read, errno);
    if (S_ISDIR(info.st_mode)) return Unreadable(FileReadError::Kind::Folder, EISDIR);
    if (S_ISREG(info.st_mode))
        lines.Opened(static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)));
    return ReadPieces(fd, lines);
}

TextDictionaryRead TextDictionaryReader::ReadPieces(int fd, Lines& lines) {
    using Status = TextDictionaryRead::Status;
    using End = LineSplitter::End;
    LineSplitter& splitter = *splitter_;
    bool inLine = false;  // the current line began in an earlier piece
    std::uint64_t bytesRead = 0;
    pieceOffset_ = 0;
    for (;;) {
        const ssize_t n = ::read(fd, piece_.data(), piece_.size());
        if (n < 0) {
            if (errno != EINTR) return Unreadable(FileReadError::Kind::Read, errno);
            if (!lines.GoOn()) return {Status::Stopped, {}};
            continue;
        }
        if (n == 0) {
            if (inLine) {
                splitter.Feed(nullptr, nullptr, End::EndOfFile,
                              static_cast<std::int64_t>(bytesRead));
                if (!GiveLongLine(lines)) return {Status::Stopped, {}};
            }
            return {Status::Read, {}};
        }
        pieceOffset_ = static_cast<std::int64_t>(bytesRead);
        bytesRead += static_cast<std::uint64_t>(n);
        lines.PieceRead(bytesRead);
        const std::uint8_t* p = piece_.data();
        const std::uint8_t* const end = p + n;
        bool lineEnded = false;
        while (p < end) {
            const auto* lf = static_cast<const std::uint8_t*>(
                std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (lf == nullptr) break;
            if (inLine) {
                // A line begun in an earlier piece, of any length: given on its own, from the
                // splitter, before the lines that follow it in this piece.
                splitter.Feed(p, lf, End::LineFeed, OffsetOf(p));
                if (!GiveLongLine(lines)) return {Status::Stopped, {}};
            } else {
                SplitWholeLine(p, lf);
            }
            lineEnded = true;
            inLine = false;
            p = lf + 1;
        }
        if (!GiveLines(lines)) return {Status::Stopped, {}};
        if (p < end) {
            const bool throughAWholePiece = inLine && !lineEnded;
            splitter.Feed(p, end, End::Continues, OffsetOf(p));
            inLine = true;
            if (throughAWholePiece && !lines.GoOn()) return {Status::Stopped, {}};
        }
    }
}

}  // namespace tama
