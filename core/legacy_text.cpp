#include "core/legacy_text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <string>

namespace tama {
namespace {

// Both directions ask glibc iconv once per distinct character or byte pair and remember the
// answer, so a conversion costs a table lookup per character. The tables are filled lazily
// with relaxed atomics: two threads that race compute the same value.
constexpr std::uint32_t kKnown = 1u << 31;
constexpr std::uint32_t kReplaced = 1u << 16;  // encode: the character became "?"
constexpr std::uint32_t kTwoBytes = 1u << 17;  // encode: the value is a lead/trail pair
constexpr std::uint32_t kLeadByte = 1u << 18;  // decode of one byte: it starts a pair
constexpr char16_t kReplacement = u'\uFFFD';

class Iconv {
  public:
    Iconv(const char* to, const char* from) : handle_(iconv_open(to, from)) {
        if (handle_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " +
                                     to);
        }
    }
    ~Iconv() { iconv_close(handle_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts in as a whole; returns the number of bytes written, or -1 with errno set.
    long Convert(const std::uint8_t* in, std::size_t inLength, std::uint8_t* out,
                 std::size_t outLength) {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        char* ip = reinterpret_cast<char*>(const_cast<std::uint8_t*>(in));
        char* op = reinterpret_cast<char*>(out);
        std::size_t il = inLength;
        std::size_t ol = outLength;
        if (iconv(handle_, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) return -1;
        if (il != 0) {
            errno = EINVAL;
            return -1;
        }
        return static_cast<long>(outLength - ol);
    }

  private:
    iconv_t handle_;
};

Iconv& Encoder() {
    thread_local Iconv encoder("CP932", "UTF-16LE");
    return encoder;
}

Iconv& Decoder() {
    thread_local Iconv decoder("UTF-16LE", "CP932");
    return decoder;
}

std::array<std::atomic<std::uint32_t>, 0x10000> encodeTable{};
std::array<std::atomic<std::uint32_t>, 0x100> decodeSingleTable{};
// A pair's code unit by its lead byte's low seven bits (every lead byte of code page 932 is
// at 0x81 or above) and its trail byte; 0 while not asked. At two bytes an entry the table
// stays in the cache while a load decodes a whole dictionary through it.
std::array<std::atomic<char16_t>, 0x8000> decodePairTable{};

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The first meeting of a character; kept out of line so that the lookup itself inlines.
[[gnu::noinline]] std::uint32_t AskEncoder(char16_t c) {
    std::uint32_t entry = kKnown | kReplaced | '?';
    if (!IsSurrogate(c)) {
        const std::uint8_t in[2] = {static_cast<std::uint8_t>(c & 0xFF),
                                    static_cast<std::uint8_t>(c >> 8)};
        std::uint8_t out[4];
        const long n = Encoder().Convert(in, 2, out, sizeof out);
        if (n == 1) entry = kKnown | out[0];
        if (n == 2) entry = kKnown | kTwoBytes | (std::uint32_t{out[0]} << 8) | out[1];
    }
    encodeTable[c].store(entry, std::memory_order_relaxed);
    return entry;
}

bool IsLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Encodes the characters of in that come before the first one iconv refuses, each as
// AskEncoder would; returns how many it took. A character gives one byte or a lead byte and
// its trail, so the output splits back into characters.
std::size_t EncodeRun(const char16_t* in, std::size_t n) {
    std::uint8_t out[2 * 128];
    std::uint8_t bytes[2 * 128];
    n = std::min<std::size_t>(n, 128);
    for (std::size_t k = 0; k < n; ++k) {
        bytes[2 * k] = static_cast<std::uint8_t>(in[k] & 0xFF);
        bytes[2 * k + 1] = static_cast<std::uint8_t>(in[k] >> 8);
    }
    const long written = Encoder().Convert(bytes, 2 * n, out, sizeof out);
    if (written < 0) return 0;
    std::uint32_t entries[128];
    std::size_t j = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (j >= static_cast<std::size_t>(written)) return 0;
        if (IsLeadByte(out[j]) && j + 1 < static_cast<std::size_t>(written)) {
            entries[k] = kKnown | kTwoBytes | (std::uint32_t{out[j]} << 8) | out[j + 1];
            j += 2;
        } else {
            entries[k] = kKnown | out[j];
            j += 1;
        }
    }
    // Anything but one form per character, and the run is asked again one by one.
    if (j != static_cast<std::size_t>(written)) return 0;
    for (std::size_t k = 0; k < n; ++k)
        encodeTable[in[k]].store(entries[k], std::memory_order_relaxed);
    return n;
}

inline std::uint32_t EncodeEntry(char16_t c) {
    const std::uint32_t entry = encodeTable[c].load(std::memory_order_relaxed);
    return (entry & kKnown) ? entry : AskEncoder(c);
}

// Walks text character by character; a surrogate pair is one character that code page 932
// cannot hold. Calls emit(entry, codePoint) for each.
template <typename Emit>
void ForEachCharacter(std::u16string_view text, Emit emit) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((char32_t{c} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
            if (!emit(kKnown | kReplaced | '?', cp)) return;
            continue;
        }
        if (!emit(EncodeEntry(c), char32_t{c})) return;
    }
}

// The first meeting of a byte or a pair; kept out of line, as AskEncoder is.
[[gnu::noinline]] std::uint32_t AskDecoder(std::uint8_t b) {
    std::uint32_t entry;
    std::uint8_t out[8];
    const long n = Decoder().Convert(&b, 1, out, sizeof out);
    if (n == 2) {
        entry = kKnown | out[0] | (std::uint32_t{out[1]} << 8);
    } else if (n < 0 && errno == EINVAL) {
        entry = kKnown | kLeadByte;
    } else {
        entry = kKnown | kReplacement;
    }
    decodeSingleTable[b].store(entry, std::memory_order_relaxed);
    return entry;
}

[[gnu::noinline]] char16_t AskDecoder(std::uint8_t lead, std::uint8_t trail) {
    const std::uint8_t in[2] = {lead, trail};
    std::uint8_t out[8];
    const long n = Decoder().Convert(in, 2, out, sizeof out);
    const char16_t unit = n == 2 ? static_cast<char16_t>(out[0] | (out[1] << 8)) : kReplacement;
    if (lead >= 0x80 && unit != 0)
        decodePairTable[(std::size_t{lead & 0x7Fu} << 8) | trail].store(unit,
                                                                        std::memory_order_relaxed);
    return unit;
}

inline std::uint32_t DecodeSingle(std::uint8_t b) {
    const std::uint32_t entry = decodeSingleTable[b].load(std::memory_order_relaxed);
    return (entry & kKnown) ? entry : AskDecoder(b);
}

inline char16_t DecodePair(std::uint8_t lead, std::uint8_t trail) {
    const char16_t unit =
        decodePairTable[(std::size_t{lead & 0x7Fu} << 8) | trail].load(std::memory_order_relaxed);
    return unit != 0 && lead >= 0x80 ? unit : AskDecoder(lead, trail);
}

inline bool IsTrailByte(std::uint8_t b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

std::int16_t LegacyCodeOfEntry(std::uint32_t entry) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(entry & 0xFFFF));
}

}  // namespace

void PrepareLegacyBytes(std::u16string_view characters) {
    // The new ones, as iconv takes them: whole runs at once; a run it refuses, one by one.
    std::u16string wanted;
    for (const char16_t c : characters) {
        if (!IsSurrogate(c) && !(encodeTable[c].load(std::memory_order_relaxed) & kKnown))
            wanted.push_back(c);
    }
    for (std::size_t at = 0; at < wanted.size();) {
        const std::size_t n = std::min<std::size_t>(wanted.size() - at, 128);
        const std::size_t taken = EncodeRun(wanted.data() + at, n);
        if (taken == n) {
            at += n;
            continue;
        }
        // A run iconv refused as a whole: its characters one by one, as when met.
        for (std::size_t k = at; k < at + n; ++k) EncodeEntry(wanted[k]);
        at += n;
    }
}

std::int16_t LegacyCode(std::u16string_view text) {
    if (text.empty()) throw std::invalid_argument("LegacyCode of an empty text");
    std::int16_t code = 0;
    ForEachCharacter(text, [&](std::uint32_t entry, char32_t) {
        code = LegacyCodeOfEntry(entry);
        return false;
    });
    return code;
}

std::size_t WriteLegacyBytes(std::u16string_view text, std::uint8_t* const out, bool& stored) {
    std::uint8_t* p = out;
    std::uint32_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsSurrogate(c)) {
            // A pair or a lone half: one character that code page 932 cannot hold.
            if (c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF)
                ++i;
            *p++ = '?';
            seen |= kReplaced;
            continue;
        }
        const std::uint32_t entry = EncodeEntry(c);
        if (entry & kTwoBytes) *p++ = static_cast<std::uint8_t>((entry >> 8) & 0xFF);
        *p++ = static_cast<std::uint8_t>(entry & 0xFF);
        seen |= entry;
    }
    stored = (seen & kReplaced) == 0;
    return static_cast<std::size_t>(p - out);
}

std::size_t LegacyLength(std::u16string_view text) {
    std::size_t length = 0;
    ForEachCharacter(text, [&length](std::uint32_t entry, char32_t) {
        length += (entry & kTwoBytes) != 0 ? 2u : 1u;
        return true;
    });
    return length;
}

bool AppendLegacyBytes(std::u16string_view text, std::vector<std::uint8_t>& out) {
    const std::size_t start = out.size();
    out.resize(start + 2 * text.size());
    bool stored = true;
    out.resize(start + WriteLegacyBytes(text, out.data() + start, stored));
    return stored;
}

std::vector<std::uint8_t> ToLegacyBytes(std::u16string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 2);
    AppendLegacyBytes(text, out);
    return out;
}

std::u16string FromLegacyBytes(std::span<const std::uint8_t> bytes) {
    std::u16string out;
    AppendFromLegacyBytes(bytes, out);
    return out;
}

void AppendFromLegacyBytes(std::span<const std::uint8_t> bytes, std::u16string& out) {
    // No byte gives more than one unit: written through a pointer into room made once.
    const std::size_t start = out.size();
    out.resize(start + bytes.size());
    char16_t* const first = out.data() + start;
    char16_t* p = first;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint32_t single = DecodeSingle(bytes[i]);
        if (!(single & kLeadByte)) {
            *p++ = static_cast<char16_t>(single & 0xFFFF);
            continue;
        }
        if (i + 1 == bytes.size()) break;  // half a character at the end: dropped
        if (!IsTrailByte(bytes[i + 1])) {
            // The next byte stands on its own (a line feed, say); only the lead is lost.
            *p++ = kReplacement;
            continue;
        }
        *p++ = DecodePair(bytes[i], bytes[i + 1]);
        ++i;
    }
    out.resize(start + static_cast<std::size_t>(p - first));
}

bool DecodesWhole(std::span<const std::uint8_t> bytes) {
    // The steps of AppendFromLegacyBytes, each unit looked at instead of stored.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint32_t single = DecodeSingle(bytes[i]);
        if (!(single & kLeadByte)) {
            if (static_cast<char16_t>(single & 0xFFFF) == kReplacement) return false;
            continue;
        }
        if (i + 1 == bytes.size() || !IsTrailByte(bytes[i + 1])) return false;
        if (DecodePair(bytes[i], bytes[i + 1]) == kReplacement) return false;
        ++i;
    }
    return true;
}

std::u16string CutToLegacyBytes(std::u16string_view text, std::size_t limit) {
    // Through the bytes and back, so the text shows what the file will hold: "?" for what code
    // page 932 cannot hold, the best-fit twin for U+301C and its kind.
    std::vector<std::uint8_t> bytes = ToLegacyBytes(text);
    if (bytes.size() > limit) bytes.resize(limit);
    return FromLegacyBytes(bytes);
}

std::int16_t InitialSlot(std::u16string_view reading) {
    if (reading.empty()) throw std::invalid_argument("InitialSlot of an empty reading");
    return InitialSlotOfCode(LegacyCode(reading));
}

void ThrowNoBytes(const char* function) {
    throw std::invalid_argument(std::string(function) + " of no bytes");
}

std::optional<char32_t> FirstUnrepresentable(std::u16string_view text) {
    std::optional<char32_t> found;
    ForEachCharacter(text, [&](std::uint32_t entry, char32_t cp) {
        if (entry & kReplaced) found = cp;
        return !found;
    });
    return found;
}

std::u32string Unrepresentable(std::u16string_view text) {
    std::u32string found;
    ForEachCharacter(text, [&](std::uint32_t entry, char32_t cp) {
        if (entry & kReplaced) found.push_back(cp);
        return true;
    });
    return found;
}

}  // namespace tama
