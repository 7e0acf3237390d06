#pragma once

// Reading a text dictionary file: EUC-JP text, one entry per LF-terminated line.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_read_error.h"

namespace tama {

// Decodes EUC-JP as Windows does (glibc's EUC-JP-MS table). Each invalid byte sequence and
// each NUL byte (which no dictionary text may hold) becomes U+FFFD; line feeds always survive.
std::u16string DecodeEucJp(std::span<const std::uint8_t> bytes);

// DecodeEucJp into out, reusing its storage.
void DecodeEucJpInto(std::span<const std::uint8_t> bytes, std::u16string& out);

struct TextDictionary {
    bool loaded = false;
    FileReadError error;              // when not loaded
    std::vector<std::uint8_t> bytes;  // the whole file
};

// Reads the whole file, so that a file that cannot be read adds nothing.
TextDictionary LoadTextDictionary(const std::string& fileName);

// Calls onLine(line) for each line of text, split at LF only (a CR stays in its line), until
// it returns false; returns false when it was stopped so. A final LF ends the last line; it does
// not start an empty one.
template <typename OnLine>
bool ForEachTextLine(std::u16string_view text, OnLine onLine) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) return onLine(text.substr(start));
        if (!onLine(text.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

inline constexpr std::size_t kDecodePieceBytes = 64 * 1024;

// ForEachTextLine over the decoded EUC-JP bytes. The bytes are decoded a piece at a time into
// one buffer that stays in cache, each piece ending just after a line feed. No sequence
// reaches over a line feed, so the lines are those of the whole text decoded at once.
template <typename OnLine>
bool ForEachTextLine(std::span<const std::uint8_t> bytes, OnLine onLine,
                     std::size_t pieceBytes = kDecodePieceBytes) {
    std::u16string piece;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = std::min(bytes.size(), start + std::max<std::size_t>(pieceBytes, 1));
        while (end < bytes.size() && bytes[end - 1] != '\n') ++end;
        DecodeEucJpInto(bytes.subspan(start, end - start), piece);
        if (!ForEachTextLine(std::u16string_view(piece), onLine)) return false;
        start = end;
    }
    return true;
}

}  // namespace tama
