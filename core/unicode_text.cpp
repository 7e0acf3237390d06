/*
 * Converts between code points, UTF-8 and UTF-16, one code point at a time. ToUtf8 reads each with
 * CodePointAt and writes it with AppendUtf8, replacing lone surrogates in between, as neither of
 * those does.
 */
#include "core/unicode_text.h"

namespace tama {

void AppendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+3042 gives E3 81 82: the top 4 bits, then 6 and 6.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void AppendUtf16(char32_t cp, std::u16string& out) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // U+20BB7 becomes 0x10BB7, whose upper bits 0x42 give D842 and whose lower ten bits 0x3B7
        // give DFB7.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

char32_t CodePointAt(std::u16string_view text, std::size_t& i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
        // Leaves i on the low surrogate, so that the caller's own ++i reaches the next code point.
        ++i;
        return 0x10000 + ((char32_t{c} - 0xD800) << 10) + (char32_t{text[i]} - 0xDC00);
    }
    return c;
}

std::size_t Utf8Sequence(const std::uint8_t* p, std::size_t left, char32_t& cp) {
    const std::uint8_t b = p[0];
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    std::size_t length = 0;
    char32_t min = 0;
    // C0 and C1 are missing because they could only begin overlong forms; F5 and above would pass
    // U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        cp = b & 0x1F;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        cp = b & 0x0F;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        cp = b & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (left < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The lead byte alone does not rule out everything: E0 80 80 decodes to 0, below min, and F4
    // 90 80 80 to 0x110000. The code point may have been changed even when 0 is returned.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

std::string CodePointToUtf8(char32_t codePoint) {
    std::string out;
    AppendUtf8(codePoint, out);
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    // One unit gives at most 3 bytes, and a pair of units 4, so the string does not grow again.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = CodePointAt(text, i);
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        AppendUtf8(cp, out);
    }
    return out;
}

}  // namespace tama
