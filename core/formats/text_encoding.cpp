#include "core/formats/text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/legacy_text.h"
#include "core/unicode_text.h"

namespace tama {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

constexpr std::array<std::pair<CharacterEncoding, std::string_view>, 5> kNames = {{
    {CharacterEncoding::Utf8, "utf-8"},
    {CharacterEncoding::Utf16Le, "utf-16le"},
    {CharacterEncoding::Utf16Be, "utf-16be"},
    {CharacterEncoding::EucJp, "euc-jp"},
    {CharacterEncoding::ShiftJis, "shift_jis"},
}};

const char* IconvName(CharacterEncoding encoding) {
    return encoding == CharacterEncoding::EucJp ? "EUC-JP-MS" : "CP932";
}

class Iconv {
  public:
    Iconv(const char* to, const char* from) : handle_(iconv_open(to, from)) {
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " +
                                     to);
    }
    ~Iconv() { iconv_close(handle_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    iconv_t get() const { return handle_; }

  private:
    iconv_t handle_;
};

// How many bytes an EUC-JP sequence iconv refused takes: a well-formed pair or triple goes
// whole, so that what follows keeps its alignment; anything else one byte, so that an ASCII
// byte after a broken lead byte (a line break above all) is itself.
std::size_t RefusedLength(const std::uint8_t* p, std::size_t left) {
    if (left < 2) return 1;
    const auto euc = [](std::uint8_t x) { return x >= 0xA1 && x <= 0xFE; };
    if ((euc(p[0]) || p[0] == 0x8E) && euc(p[1])) return 2;
    if (p[0] == 0x8F && left >= 3 && euc(p[1]) && euc(p[2])) return 3;
    return 1;
}

// For decoders that mark what they lack only by U+FFFD, in encodings that hold no U+FFFD.
void ReplacedWhereReplacement(DecodedText& out) {
    const char16_t* const text = out.text.data();
    for (const char16_t* p = text;
         (p = std::char_traits<char16_t>::find(
              p, out.text.size() - static_cast<std::size_t>(p - text), kReplacement)) != nullptr;
         ++p)
        out.replaced.push_back(static_cast<std::size_t>(p - text));
}

bool IsCodePage932Lead(std::uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Code page 932 through the table the dictionary's own texts decode with, onto the end of text:
// a byte or pair that encodes nothing is U+FFFD, which code page 932 holds no other way.
void AppendCodePage932(std::span<const std::uint8_t> bytes, std::u16string& text) {
    AppendFromLegacyBytes(bytes, text);
    // The table drops a lead byte at the very end; it is a replaced character here. Only bytes
    // that end in a lead byte can end in half a character.
    if (bytes.empty() || !IsCodePage932Lead(bytes.back())) return;
    std::size_t i = 0;
    bool dangling = false;
    while (i < bytes.size()) {
        if (!IsCodePage932Lead(bytes[i])) {
            ++i;
        } else if (i + 1 == bytes.size()) {
            dangling = true;
            ++i;
        } else {
            const std::uint8_t t = bytes[i + 1];
            i += (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC) ? 2 : 1;
        }
    }
    if (dangling) text.push_back(kReplacement);
}

void DecodeCodePage932(std::span<const std::uint8_t> bytes, DecodedText& out) {
    AppendCodePage932(bytes, out.text);
    ReplacedWhereReplacement(out);
}

void DecodeEucJp(std::span<const std::uint8_t> bytes, DecodedText& out) {
    Iconv cd("UTF-16LE", "EUC-JP-MS");
    // Neither encoding gives more than one UTF-16 unit a byte.
    out.text.resize(bytes.size());
    char* in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(bytes.data()));
    std::size_t inLeft = bytes.size();
    char* const outStart = reinterpret_cast<char*>(out.text.data());
    char* op = outStart;
    std::size_t outLeft = out.text.size() * sizeof(char16_t);
    while (inLeft > 0) {
        if (iconv(cd.get(), &in, &inLeft, &op, &outLeft) != static_cast<std::size_t>(-1)) break;
        if (errno != EILSEQ && errno != EINVAL) break;
        const std::size_t units = static_cast<std::size_t>(op - outStart) / sizeof(char16_t);
        out.replaced.push_back(units);
        std::memcpy(op, &kReplacement, sizeof kReplacement);
        op += sizeof kReplacement;
        outLeft -= sizeof kReplacement;
        const std::size_t skip =
            errno == EINVAL ? inLeft : RefusedLength(reinterpret_cast<std::uint8_t*>(in), inLeft);
        in += skip;
        inLeft -= skip;
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    out.text.resize(static_cast<std::size_t>(op - outStart) / sizeof(char16_t));
}

void DecodeUtf8(std::span<const std::uint8_t> bytes, DecodedText& out) {
    out.text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        char32_t cp = 0;
        const std::size_t n = Utf8Sequence(bytes.data() + i, bytes.size() - i, cp);
        if (n == 0) {
            out.replaced.push_back(out.text.size());
            out.text.push_back(kReplacement);
            ++i;
            continue;
        }
        AppendUtf16(cp, out.text);
        i += n;
    }
}

void DecodeUtf16(std::span<const std::uint8_t> bytes, bool bigEndian, DecodedText& out) {
    const std::size_t units = bytes.size() / 2;
    out.text.resize(units);
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint8_t a = bytes[2 * i];
        const std::uint8_t b = bytes[2 * i + 1];
        out.text[i] = static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    }
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t c = out.text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && out.text[i + 1] >= 0xDC00 &&
            out.text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out.text[i] = kReplacement;
            out.replaced.push_back(i);
        }
    }
    if (bytes.size() % 2 != 0) {
        out.replaced.push_back(out.text.size());
        out.text.push_back(kReplacement);
    }
}

// No dictionary text may hold a NUL: each is a replaced character.
void ReplaceNuls(DecodedText& out) {
    std::size_t nuls = 0;
    for (std::size_t i = 0; i < out.text.size(); ++i) {
        if (out.text[i] == u'\0') {
            out.text[i] = kReplacement;
            out.replaced.push_back(i);
            ++nuls;
        }
    }
    if (nuls > 0) std::sort(out.replaced.begin(), out.replaced.end());
}

std::size_t BomLength(std::span<const std::uint8_t> bytes, CharacterEncoding encoding) {
    const auto starts = [&](std::initializer_list<std::uint8_t> mark) {
        return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
    };
    switch (encoding) {
        case CharacterEncoding::Utf8:
            return starts({0xEF, 0xBB, 0xBF}) ? 3 : 0;
        case CharacterEncoding::Utf16Le:
            return starts({0xFF, 0xFE}) ? 2 : 0;
        case CharacterEncoding::Utf16Be:
            return starts({0xFE, 0xFF}) ? 2 : 0;
        case CharacterEncoding::EucJp:
        case CharacterEncoding::ShiftJis:
            return 0;
    }
    return 0;
}

// A line's text as the vote weighs it.
struct LineWeight {
    bool whole = true;  // no U+FFFD (nor a NUL, which decoding replaces)
    // How much it looks Japanese: its kana (half-width katakana among them) and kanji, less
    // the half-width "｡｢｣､･", which EUC-JP's symbols, hiragana and katakana become when read
    // as Shift_JIS and which real text seldom holds.
    int kanaAndKanji = 0;
};

LineWeight Weigh(std::u16string_view line) {
    // Each test a comparison of the unit's distance from a range's start, added up without a
    // branch: kana and kanji mix too irregularly for branches to be foreseen.
    const auto within = [](char16_t c, std::uint32_t first, std::uint32_t last) {
        return static_cast<int>(static_cast<std::uint32_t>(c) - first <= last - first);
    };
    int score = 0;
    int lacking = 0;
    for (const char16_t c : line) {
        score += within(c, 0x3041, 0x30FF) + within(c, 0x4E00, 0x9FFF) + within(c, 0xFF66, 0xFF9F) -
                 within(c, 0xFF61, 0xFF65);
        lacking |= static_cast<int>(c == kReplacement) | static_cast<int>(c == u'\0');
    }
    return {lacking == 0, score};
}

// What one character adds to a line's weight, kept per byte or pair that decodes to it, so
// that the vote weighs most lines from their bytes without decoding them. 0 while not known.
enum CharacterWeight : std::uint8_t {
    kNotKnown = 0,
    kLacking,     // U+FFFD or a NUL
    kLessKana,    // one of "｡｢｣､･"
    kNeither,     // anything else
    kMoreKana,    // a kana or a kanji
    kNotOneUnit,  // decodes to other than one unit: the line is decoded
    kLeadByte,    // code page 932: starts a pair
};

CharacterWeight WeightOf(std::u16string_view units) {
    if (units.size() != 1) return kNotOneUnit;
    const LineWeight weight = Weigh(units);
    if (!weight.whole) return kLacking;
    return static_cast<CharacterWeight>(kNeither + weight.kanaAndKanji);
}

// A line's weight, added up a character at a time.
struct WeightSum {
    int score = 0;
    bool lacking = false;
    void Add(CharacterWeight w) {
        score += static_cast<int>(w) - kNeither;
        lacking = lacking || w == kLacking;
    }
    LineWeight Sum() const { return {!lacking, score}; }
};

// Code page 932's weights, by byte and by pair; tables shared by all threads, which race only
// to store the same values.
std::array<std::atomic<std::uint8_t>, 0x100> sjisSingles{};
std::array<std::atomic<std::uint8_t>, 0x10000> sjisPairs{};

// The first meeting of a byte or a pair; kept out of line so that the lookup itself inlines.
[[gnu::noinline]] CharacterWeight AskCp932Weight(std::atomic<std::uint8_t>& entry,
                                                 std::span<const std::uint8_t> bytes) {
    std::u16string units;
    AppendFromLegacyBytes(bytes, units);
    // The table drops a lead byte that ends the bytes.
    const CharacterWeight known = bytes.size() == 1 && units.empty() ? kLeadByte : WeightOf(units);
    entry.store(known, std::memory_order_relaxed);
    return known;
}

inline CharacterWeight Cp932Weight(std::atomic<std::uint8_t>& entry,
                                   std::span<const std::uint8_t> bytes) {
    const auto known = static_cast<CharacterWeight>(entry.load(std::memory_order_relaxed));
    return known != kNotKnown ? known : AskCp932Weight(entry, bytes);
}

bool IsCodePage932Trail(std::uint8_t b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// The weight of a line of code page 932 (its bytes without the LF), read as AppendCodePage932
// reads it: a lead byte before a byte that is no trail, or before the LF, is U+FFFD. None when
// it cannot be told without decoding (a lead byte ending the sample, where the half character
// is dropped).
std::optional<LineWeight> WeighCodePage932(std::span<const std::uint8_t> line, bool lineFeedAfter) {
    WeightSum sum;
    for (std::size_t i = 0; i < line.size();) {
        const std::uint8_t b = line[i];
        const CharacterWeight single = Cp932Weight(sjisSingles[b], line.subspan(i, 1));
        if (single != kLeadByte) {
            sum.Add(single);
            ++i;
        } else if (i + 1 == line.size() && !lineFeedAfter) {
            return std::nullopt;
        } else if (i + 1 == line.size() || !IsCodePage932Trail(line[i + 1])) {
            sum.Add(kLacking);
            ++i;
        } else {
            sum.Add(
                Cp932Weight(sjisPairs[(std::size_t{b} << 8) | line[i + 1]], line.subspan(i, 2)));
            i += 2;
        }
    }
    return sum.Sum();
}

// EUC-JP's weights of the pairs of two bytes A1 to FE, which make up nearly all its kana and
// kanji, as the first decoder that asks for them decodes each (the converter's: no other is
// given); ASCII bytes are themselves, a NUL replaced. A pair decodes whole and alone, whatever
// stands around it, as a byte below A1 does.
constexpr std::size_t kEucRowBytes = 0xFE - 0xA1 + 1;
std::atomic<EucJpDecoder> eucPairsDecoder{nullptr};
std::array<std::atomic<std::uint8_t>, kEucRowBytes * kEucRowBytes> eucPairs{};

bool IsEucJpByte(std::uint8_t b) { return b >= 0xA1 && b <= 0xFE; }

bool HasEucPairWeights(EucJpDecoder eucJp) {
    EucJpDecoder owner = nullptr;
    return eucPairsDecoder.compare_exchange_strong(owner, eucJp) || owner == eucJp;
}

[[gnu::noinline]] CharacterWeight AskEucPairWeight(std::atomic<std::uint8_t>& entry,
                                                   std::uint8_t lead, std::uint8_t trail,
                                                   EucJpDecoder eucJp) {
    const std::uint8_t bytes[] = {lead, trail, '\n'};
    std::u16string units;
    eucJp(std::span<const std::uint8_t>(bytes), units);
    const CharacterWeight known = units.size() == 2 && units.back() == u'\n'
                                      ? WeightOf(std::u16string_view(units).substr(0, 1))
                                      : kNotOneUnit;
    entry.store(known, std::memory_order_relaxed);
    return known;
}

inline CharacterWeight EucPairWeight(std::uint8_t lead, std::uint8_t trail, EucJpDecoder eucJp) {
    std::atomic<std::uint8_t>& entry =
        eucPairs[static_cast<std::size_t>(lead - 0xA1) * kEucRowBytes + (trail - 0xA1)];
    const auto known = static_cast<CharacterWeight>(entry.load(std::memory_order_relaxed));
    return known != kNotKnown ? known : AskEucPairWeight(entry, lead, trail, eucJp);
}

// The weight of a line of EUC-JP (its bytes without the LF) from the weights of its pairs;
// none when it holds anything else (half-width kana, JIS X 0212, a broken sequence), which
// only decoding the line tells.
std::optional<LineWeight> WeighEucJpPairs(std::span<const std::uint8_t> line, EucJpDecoder eucJp) {
    WeightSum sum;
    for (std::size_t i = 0; i < line.size();) {
        const std::uint8_t b = line[i];
        if (b < 0x80) {
            sum.Add(b == 0 ? kLacking : kNeither);
            ++i;
            continue;
        }
        if (i + 1 == line.size() || !IsEucJpByte(b) || !IsEucJpByte(line[i + 1]))
            return std::nullopt;
        const CharacterWeight pair = EucPairWeight(b, line[i + 1], eucJp);
        if (pair == kNotOneUnit) return std::nullopt;
        sum.Add(pair);
        i += 2;
    }
    return sum.Sum();
}

// The line that starts at start in sample: its bytes without the LF, and with it where one
// ends it.
struct SampleLine {
    std::span<const std::uint8_t> text;
    std::span<const std::uint8_t> withBreak;
};

SampleLine LineAt(std::span<const std::uint8_t> sample, std::size_t start) {
    const std::uint8_t* const begin = sample.data() + start;
    const std::uint8_t* const end = sample.data() + sample.size();
    const std::uint8_t* const lf = std::find(begin, end, std::uint8_t{'\n'});
    return {{begin, lf}, {begin, lf == end ? end : lf + 1}};
}

// The LFs of bytes, counted in blocks of a fixed size, which the compiler makes vector code of.
std::size_t LineFeeds(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kBlock = 64;
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + kBlock <= bytes.size(); i += kBlock) {
        std::uint8_t block = 0;
        for (std::size_t j = 0; j < kBlock; ++j)
            block = static_cast<std::uint8_t>(block + (bytes[i + j] == '\n' ? 1 : 0));
        count += block;
    }
    for (; i < bytes.size(); ++i) count += bytes[i] == '\n' ? 1u : 0u;
    return count;
}

bool IsAscii(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; });
}

// text without the LF that ends it, if one does.
std::u16string_view WithoutBreak(const std::u16string& text) {
    std::u16string_view view(text);
    if (!view.empty() && view.back() == u'\n') view.remove_suffix(1);
    return view;
}

}  // namespace

std::string_view CharacterEncodingName(CharacterEncoding encoding) {
    for (const auto& [e, name] : kNames) {
        if (e == encoding) return name;
    }
    return "utf-8";
}

std::optional<CharacterEncoding> CharacterEncodingByName(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "cp932" || lower == "sjis" || lower == "shift-jis")
        return CharacterEncoding::ShiftJis;
    if (lower == "utf8") return CharacterEncoding::Utf8;
    if (lower == "eucjp") return CharacterEncoding::EucJp;
    for (const auto& [e, known] : kNames) {
        if (known == lower) return e;
    }
    return std::nullopt;
}

bool IsStrictUtf8(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n = Utf8Sequence(bytes.data() + i, bytes.size() - i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

DecodedText DecodeText(std::span<const std::uint8_t> bytes, CharacterEncoding encoding,
                       EucJpDecoder eucJp, bool atStart) {
    DecodedText out;
    out.encoding = encoding;
    const std::size_t bom = atStart ? BomLength(bytes, encoding) : 0;
    out.byteOrderMark = bom > 0;
    bytes = bytes.subspan(bom);
    switch (encoding) {
        case CharacterEncoding::Utf8:
            DecodeUtf8(bytes, out);
            break;
        case CharacterEncoding::Utf16Le:
        case CharacterEncoding::Utf16Be:
            DecodeUtf16(bytes, encoding == CharacterEncoding::Utf16Be, out);
            break;
        case CharacterEncoding::EucJp:
            if (eucJp != nullptr) {
                eucJp(bytes, out.text);
                ReplacedWhereReplacement(out);
            } else {
                DecodeEucJp(bytes, out);
            }
            break;
        case CharacterEncoding::ShiftJis:
            DecodeCodePage932(bytes, out);
            break;
    }
    // The converter's decoder has made each NUL a U+FFFD already.
    if (encoding != CharacterEncoding::EucJp || eucJp == nullptr) ReplaceNuls(out);
    return out;
}

DecodedText DecodeDetected(std::span<const std::uint8_t> bytes, EucJpDecoder eucJp) {
    return DecodeText(bytes, DetectEncoding(bytes, eucJp), eucJp);
}

CharacterEncoding DetectEncoding(std::span<const std::uint8_t> bytes, EucJpDecoder eucJp) {
    for (const CharacterEncoding e :
         {CharacterEncoding::Utf8, CharacterEncoding::Utf16Le, CharacterEncoding::Utf16Be}) {
        if (BomLength(bytes, e) > 0) return e;
    }
    if (const std::optional<CharacterEncoding> utf16 = Utf16ByZeroBytes(bytes)) return *utf16;
    if (IsStrictUtf8(bytes)) return CharacterEncoding::Utf8;
    return WeighLines(bytes, eucJp);
}

bool HasByteOrderMark(std::span<const std::uint8_t> bytes, CharacterEncoding encoding) {
    return BomLength(bytes, encoding) > 0;
}

std::optional<CharacterEncoding> Utf16ByZeroBytes(std::span<const std::uint8_t> bytes) {
    // ASCII in UTF-16 (line breaks, tabs, digits) has a zero byte on one side of each pair:
    // the high byte, second in little-endian order, first in big-endian. Some kanji and the
    // ideographic space have a zero low byte, so the side is told by what the units read as.
    const std::size_t units = std::min(bytes.size(), kDetectionHeadBytes) / 2;
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < 2 * units; ++i) zeros += bytes[i] == 0 ? 1u : 0u;
    if (zeros < 2) return std::nullopt;
    const auto textLike = [&](bool bigEndian) {
        std::size_t like = 0;
        for (std::size_t i = 0; i < units; ++i) {
            const std::uint8_t a = bytes[2 * i];
            const std::uint8_t b = bytes[2 * i + 1];
            const auto c = static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
            const bool like1 = c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0x20 && c < 0x7F) ||
                               (c >= 0xA0 && c <= 0xFF) || (c >= 0x3000 && c <= 0x9FFF) ||
                               (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x2000 && c <= 0x27FF);
            like += like1 ? 1u : 0u;
        }
        return like;
    };
    // Nearly every unit must read as text one way, and more of them than the other way.
    const std::size_t little = textLike(false);
    const std::size_t big = textLike(true);
    const std::size_t needed = units - units / 16;
    if (little >= needed && little > big) return CharacterEncoding::Utf16Le;
    if (big >= needed && big > little) return CharacterEncoding::Utf16Be;
    return std::nullopt;
}

CharacterEncoding WeighLines(std::span<const std::uint8_t> bytes, EucJpDecoder eucJp) {
    // The first part, cut after a line break, stands for the whole.
    std::span<const std::uint8_t> sample = bytes.first(std::min(bytes.size(), kDetectionBytes));
    if (sample.size() < bytes.size()) {
        std::size_t end = sample.size();
        while (end > 0 && sample[end - 1] != '\n') --end;
        if (end > 0) sample = sample.first(end);
    }
    // Each count below stops once the lines left could no longer turn it, each of them at most
    // one line's worth: what it gives is what all the lines would.
    const std::size_t lines =
        LineFeeds(sample) + (!sample.empty() && sample.back() != '\n' ? 1 : 0);

    // UTF-8 when most lines that hold more than ASCII are valid UTF-8: a stray byte spoils
    // its own line, not the file. EUC-JP and Shift_JIS lines are seldom valid UTF-8.
    std::size_t utf8Good = 0;
    std::size_t utf8Bad = 0;
    std::size_t left = lines;
    for (std::size_t start = 0; start < sample.size();) {
        const SampleLine line = LineAt(sample, start);
        start += line.withBreak.size();
        --left;
        if (IsAscii(line.text)) continue;
        ++(IsStrictUtf8(line.text) ? utf8Good : utf8Bad);
        // Not UTF-8 even if every line left were.
        if (9 * utf8Bad > utf8Good + left) break;
    }
    if (utf8Good > 0 && utf8Bad * 10 <= utf8Good + utf8Bad) return CharacterEncoding::Utf8;

    // EUC-JP or Shift_JIS, line by line: a line that only one of them decodes is its vote; a
    // line both decode goes to the one that reads it as more kana and kanji (EUC-JP on a tie).
    // A few lines of characters one of them lacks (NEC's row 13, half-width kana) do not turn
    // a file over, as a count of replaced characters would.
    // Each line is weighed apart: from its bytes where their characters are in the tables of
    // weights, else decoded with its LF, which no sequence of either takes in, so that its text
    // is what decoding the whole sample gives for it. Without the caller's decoder, iconv
    // decodes the whole sample once rather than being opened for each line.
    const std::optional<DecodedText> eucWhole =
        eucJp == nullptr ? std::optional(DecodeText(sample, CharacterEncoding::EucJp))
                         : std::nullopt;
    std::u16string_view eucRest = eucWhole ? std::u16string_view(eucWhole->text) : u"";
    const bool byEucPairs = !eucWhole && HasEucPairWeights(eucJp);
    std::u16string text;
    std::size_t eucVotes = 0;
    std::size_t sjisVotes = 0;
    left = lines;
    for (std::size_t start = 0; start < sample.size();) {
        const SampleLine line = LineAt(sample, start);
        start += line.withBreak.size();
        --left;
        std::u16string_view eucLine;
        if (eucWhole) {
            const std::size_t eucEnd = std::min(eucRest.find(u'\n'), eucRest.size());
            eucLine = eucRest.substr(0, eucEnd);
            eucRest.remove_prefix(std::min(eucEnd + 1, eucRest.size()));
        }
        // ASCII reads the same in both: such a line is whole in both or in neither, and holds
        // no kana nor kanji, so it votes for neither.
        if (IsAscii(line.text)) continue;
        std::optional<LineWeight> euc;
        if (eucJp == nullptr) {
            euc = Weigh(eucLine);
        } else {
            if (byEucPairs) euc = WeighEucJpPairs(line.text, eucJp);
            if (!euc) {
                text.clear();
                eucJp(line.withBreak, text);
                euc = Weigh(WithoutBreak(text));
            }
        }
        std::optional<LineWeight> sjis =
            WeighCodePage932(line.text, line.withBreak.size() > line.text.size());
        if (!sjis) {
            text.clear();
            AppendCodePage932(line.withBreak, text);
            sjis = Weigh(WithoutBreak(text));
        }
        if (euc->whole && !sjis->whole) {
            ++eucVotes;
        } else if (sjis->whole && !euc->whole) {
            ++sjisVotes;
        } else if (euc->whole && sjis->whole && euc->kanaAndKanji != sjis->kanaAndKanji) {
            ++(sjis->kanaAndKanji > euc->kanaAndKanji ? sjisVotes : eucVotes);
        }
        if (sjisVotes + left <= eucVotes || eucVotes + left < sjisVotes) break;
    }
    return sjisVotes > eucVotes ? CharacterEncoding::ShiftJis : CharacterEncoding::EucJp;
}

struct TextEncoder::Legacy {
    explicit Legacy(CharacterEncoding encoding) : cd(IconvName(encoding), "UTF-16LE") {}
    Iconv cd;
    // Per BMP character: 0 not asked yet; else the byte count (1 to 3, 4 for none) in the top
    // byte and the bytes below it.
    std::vector<std::uint32_t> answers = std::vector<std::uint32_t>(0x10000, 0);
};

TextEncoder::TextEncoder(CharacterEncoding encoding) : encoding_(encoding) {
    if (encoding == CharacterEncoding::EucJp || encoding == CharacterEncoding::ShiftJis)
        legacy_ = std::make_unique<Legacy>(encoding);
}

TextEncoder::~TextEncoder() = default;

bool TextEncoder::Append(std::u16string_view text, std::string& out,
                         std::vector<char32_t>* missing) {
    bool whole = true;
    const auto lacking = [&](char32_t cp) {
        if (missing) missing->push_back(cp);
        out.push_back('?');
        whole = false;
    };
    if (!legacy_) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::size_t start = i;
            const char32_t cp = CodePointAt(text, i);
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                lacking(cp);
                continue;
            }
            if (encoding_ == CharacterEncoding::Utf8) {
                AppendUtf8(cp, out);
                continue;
            }
            const bool big = encoding_ == CharacterEncoding::Utf16Be;
            for (std::size_t j = start; j <= i; ++j) {
                const char16_t u = text[j];
                out.push_back(static_cast<char>(big ? u >> 8 : u & 0xFF));
                out.push_back(static_cast<char>(big ? u & 0xFF : u >> 8));
            }
        }
        return whole;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t start = i;
        const char32_t cp = CodePointAt(text, i);
        // No JIS character lies outside the BMP, nor is NUL text.
        if (cp >= 0x10000 || cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) {
            lacking(cp);
            continue;
        }
        std::uint32_t& answer = legacy_->answers[cp];
        if (answer == 0) {
            char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data() + start));
            std::size_t inLeft = sizeof(char16_t);
            char buffer[4];
            char* op = buffer;
            std::size_t outLeft = sizeof buffer;
            iconv(legacy_->cd.get(), nullptr, nullptr, nullptr, nullptr);
            const bool done = iconv(legacy_->cd.get(), &in, &inLeft, &op, &outLeft) !=
                              static_cast<std::size_t>(-1);
            const auto n = static_cast<std::uint32_t>(op - buffer);
            if (!done || n == 0 || n > 3) {
                answer = 4u << 24;
            } else {
                answer = n << 24;
                for (std::uint32_t k = 0; k < n; ++k)
                    answer |= std::uint32_t{static_cast<std::uint8_t>(buffer[k])}
                              << (8 * (n - 1 - k));
            }
        }
        const std::uint32_t n = answer >> 24;
        if (n == 4) {
            lacking(cp);
            continue;
        }
        for (std::uint32_t k = 0; k < n; ++k)
            out.push_back(static_cast<char>((answer >> (8 * (n - 1 - k))) & 0xFF));
    }
    return whole;
}

std::string EncodeText(std::u16string_view text, CharacterEncoding encoding,
                       std::vector<char32_t>* missing) {
    std::string out;
    TextEncoder(encoding).Append(text, out, missing);
    return out;
}

}  // namespace tama
