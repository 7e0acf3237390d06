#include "core/message_text.h"

#include <cstdint>
#include <optional>

#include "core/unicode_text.h"

namespace tama {

namespace {

constexpr char16_t kEllipsis = u'\u2026';

void AppendHex(std::u16string& out, std::uint32_t value, int digits) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out.push_back(kDigits[(value >> shift) & 0xF]);
}

void AppendCodePoint(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// Appends one character as a message shows it.
void AppendShown(std::u16string& out, char32_t c) {
    if (c == u'\\') {
        out += u"\\\\";
    } else if (!ShownAsEscape(c)) {
        AppendCodePoint(out, c);
    } else if (c == u'\t') {
        out += u"\\t";
    } else if (c == u'\n') {
        out += u"\\n";
    } else if (c == u'\r') {
        out += u"\\r";
    } else if (c < 0x100) {
        out += u"\\x";
        AppendHex(out, c, 2);
    } else {
        out += u"\\u";
        AppendHex(out, c, 4);
    }
}

// The UTF-8 sequence at the start of bytes: its code point and length, or nothing when the
// bytes there are not a valid sequence.
std::optional<std::pair<char32_t, std::size_t>> DecodeUtf8(std::string_view bytes) {
    const auto b0 = static_cast<std::uint8_t>(bytes[0]);
    if (b0 < 0x80) return std::pair<char32_t, std::size_t>{b0, 1};
    std::size_t length = 0;
    char32_t c = 0;
    char32_t smallest = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        c = b0 & 0x1F;
        smallest = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        c = b0 & 0x0F;
        smallest = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        c = b0 & 0x07;
        smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (bytes.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return std::pair<char32_t, std::size_t>{c, length};
}

}  // namespace

bool ShownAsEscape(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::u16string MessageText(std::u16string_view text, std::size_t limit) {
    std::u16string out;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (shown == limit) {
            out.push_back(kEllipsis);
            break;
        }
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendShown(out, c);
        ++shown;
    }
    return out;
}

std::string QuotedMessageText(std::u16string_view text) {
    // Appended piece by piece: at -O3, GCC 12 takes "\"" + std::string&& for a memcpy of
    // overlapping exabytes and warns (-Wrestrict; its bug 105329), though the code is sound.
    std::string quoted = "\"";
    quoted += ToUtf8(MessageText(text));
    quoted += '"';
    return quoted;
}

std::u16string MessageFileName(std::string_view bytes) {
    std::u16string out;
    while (!bytes.empty()) {
        if (const auto decoded = DecodeUtf8(bytes)) {
            AppendShown(out, decoded->first);
            bytes.remove_prefix(decoded->second);
        } else {
            out += u"\\x";
            AppendHex(out, static_cast<std::uint8_t>(bytes[0]), 2);
            bytes.remove_prefix(1);
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto decoded = DecodeUtf8(bytes);
        if (!decoded) return false;
        bytes.remove_prefix(decoded->second);
    }
    return true;
}

}  // namespace tama
