#include "core/message_text.h"

#include <cstdint>

#include "core/unicode_text.h"

namespace tama {

namespace {

constexpr char16_t kEllipsis = u'\u2026';

void AppendHex(std::u16string& out, std::uint32_t value, int digits) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out.push_back(kDigits[(value >> shift) & 0xF]);
}

// Appends one character as a message shows it.
void AppendShown(std::u16string& out, char32_t c) {
    if (c == u'\\') {
        out += u"\\\\";
    } else if (!ShownAsEscape(c)) {
        AppendUtf16(c, out);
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

// The UTF-8 sequence at the start of bytes (not empty): its length, with its code point in c, or
// 0 when the bytes there are not a valid sequence.
std::size_t DecodeUtf8(std::string_view bytes, char32_t& c) {
    return Utf8Sequence(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), c);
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
        char32_t c = CodePointAt(text, i);
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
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
        char32_t c = 0;
        if (const std::size_t length = DecodeUtf8(bytes, c)) {
            AppendShown(out, c);
            bytes.remove_prefix(length);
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
        char32_t c = 0;
        const std::size_t length = DecodeUtf8(bytes, c);
        if (length == 0) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

}  // namespace tama
