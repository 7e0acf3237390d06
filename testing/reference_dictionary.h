#pragma once

// Dictionary files made for the tests from the format's rules alone: code page 932 by iconv
// itself and the records laid out here, so that a fault of the core's builder, header encoder
// or code-page tables cannot also stand in the bytes a test expects of them.

#include <iconv.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/dictionary_format.h"
#include "testing/file_fixtures.h"

namespace tama::testing {

// The code-page-932 bytes of text, "?" for each character (a surrogate pair is one) that has
// no form, as Windows stores it.
inline Bytes Cp932Bytes(std::u16string_view text) {
    iconv_t cd = iconv_open("CP932", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv lacks CP932");
    Bytes out;
    for (std::size_t i = 0; i < text.size();) {
        const bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
        std::size_t inLeft = pair ? 4 : 2;
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data() + i));
        char bytes[4];
        char* op = bytes;
        std::size_t outLeft = sizeof bytes;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &inLeft, &op, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
            out.push_back('?');
        else
            out.insert(out.end(), bytes, op);
        i += pair ? 2 : 1;
    }
    iconv_close(cd);
    return out;
}

// The 85 header entries as the file holds them, each 4 bytes, little-endian.
inline Bytes HeaderBytes(const std::array<std::int32_t, 85>& entries) {
    Bytes bytes;
    for (const std::int32_t entry : entries) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(entry) >> shift));
    }
    return bytes;
}

// What WriteDictionaryFile must make of groups, the bytes a conversion or a save must leave in
// its file: the header, then each group's record (its length, the reading and 0, the word
// count, each word and 0) with FF FF over the last record's length, then one 0. A header entry
// is set where a record's head (the legacy code of its first character) differs from the
// previous record's, to 0 for a symbol; the others stay -1. Throws for groups the format
// cannot hold.
inline Bytes DictionaryFileBytes(const std::vector<ReadingGroup>& groups) {
    constexpr std::int32_t kSmallA = 0x829F - 0x10000;  // "ぁ"
    constexpr std::int32_t kVu = 0x8394 - 0x10000;      // "ヴ"
    std::array<std::int32_t, 85> header;
    header.fill(-1);
    Bytes body;
    std::int32_t previousHead = 0;  // none
    std::size_t last = 0;
    for (const ReadingGroup& group : groups) {
        const Bytes reading = Cp932Bytes(group.reading);
        if (reading.empty() || group.words.empty() || group.words.size() > 255)
            throw std::invalid_argument("no record holds such a group");
        const std::uint8_t lead = reading[0];
        const bool twoBytes = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        const std::int32_t head = twoBytes ? ((lead << 8) | reading[1]) - 0x10000 : lead;
        const auto start = static_cast<std::int32_t>(body.size());
        if (head < kSmallA) {
            previousHead = 0;
            header[0] = 0;
        } else if (head != previousHead) {
            previousHead = head;
            const std::int32_t slot = head == kVu ? 84 : head - kSmallA + 1;
            if (slot > 83 && head != kVu) throw std::invalid_argument("the reading has no slot");
            header[static_cast<std::size_t>(slot)] = start;
        }
        if (body.size() > 0 && body.size() - last > 65534)
            throw std::invalid_argument("a record that is not the last is too long");
        last = body.size();
        body.insert(body.end(), {0, 0});
        body.insert(body.end(), reading.begin(), reading.end());
        body.insert(body.end(), {0, static_cast<std::uint8_t>(group.words.size())});
        for (const std::u16string& word : group.words) {
            const Bytes bytes = Cp932Bytes(word);
            body.insert(body.end(), bytes.begin(), bytes.end());
            body.push_back(0);
        }
        const std::size_t length = body.size() - last;
        body[last] = static_cast<std::uint8_t>(length & 0xFF);
        body[last + 1] = static_cast<std::uint8_t>((length >> 8) & 0xFF);
    }
    if (body.empty()) throw std::invalid_argument("no record to carry the end mark");
    if (body.size() > 2000000) throw std::invalid_argument("the records pass 2,000,000 bytes");
    body[last] = body[last + 1] = 0xFF;
    body.push_back(0);
    Bytes file = HeaderBytes(header);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

}  // namespace tama::testing
