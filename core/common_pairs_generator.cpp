// Writes the decoder's table of common EUC-JP pairs (core/formats/text_dictionary_reader.cpp) as
// C++ initialisers, when the project is built: for each pair of two bytes A1 to FE, row by row, the
// character glibc's EUC-JP-MS conversion gives the pair alone (0 when it gives no single
// UTF-16 unit) in the low 16 bits, and in the high 16 bits the character's two code-page-932
// bytes as WriteLegacyBytes writes them, as they stand in memory (0 when it has no form of
// two). Made once here, the table costs a run nothing; the reader's tests check every pair
// against the conversions at run time.

#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/legacy_text.h"

namespace {

// The pair's character, or 0: as the decoder asks iconv for a sequence alone.
char16_t DecodePair(iconv_t cd, std::uint8_t lead, std::uint8_t trail) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    char* ip = in;
    std::size_t inLeft = sizeof in;
    char16_t out[4] = {};
    char* op = reinterpret_cast<char*>(out);
    std::size_t outLeft = sizeof out;
    if (iconv(cd, &ip, &inLeft, &op, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
        sizeof out - outLeft != sizeof(char16_t))
        return 0;
    return out[0];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const iconv_t cd = iconv_open("UTF-16LE", "EUC-JP-MS");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::perror("iconv_open EUC-JP-MS");
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    for (unsigned lead = 0xA1; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
            const char16_t c =
                DecodePair(cd, static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail));
            std::uint16_t code = 0;
            if (c != 0) {
                std::uint8_t stored[2];
                bool whole = true;
                const std::size_t n =
                    tama::WriteLegacyBytes(std::u16string_view(&c, 1), stored, whole);
                if (n == 2 && whole) std::memcpy(&code, stored, 2);
            }
            std::fprintf(out, "0x%08x,%s", static_cast<unsigned>(c) | (unsigned{code} << 16),
                         trail % 8 == 0 ? "\n" : " ");
        }
        std::fputc('\n', out);
    }
    iconv_close(cd);
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
