#pragma once

// Reading a text dictionary file: EUC-JP text, one entry per LF-terminated line.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tama {

// Decodes EUC-JP as Windows does (glibc's EUC-JP-MS table). Each invalid byte sequence and
// each NUL byte (which no dictionary text may hold) becomes U+FFFD; line feeds always survive.
std::u16string DecodeEucJp(std::span<const std::uint8_t> bytes);

struct TextDictionary {
    bool loaded = false;
    std::string error;    // the system's description when not loaded
    std::u16string text;  // the whole decoded file
};

// Reads and decodes the whole file.
TextDictionary LoadTextDictionary(const std::string& fileName);

// Calls onLine(line) for each line of text, split at LF only (a CR stays in its line). A
// final LF ends the last line; it does not start an empty one.
template <typename OnLine>
void ForEachTextLine(std::u16string_view text, OnLine onLine) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) {
            onLine(text.substr(start));
            return;
        }
        onLine(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace tama
