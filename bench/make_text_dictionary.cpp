// Writes a generated text dictionary:
//   make_text_dictionary [--mostly-one-word] OUT [RECORD_BYTES [SEED]]
// --mostly-one-word gives most readings one word, as real dictionaries have: more readings and
// lines for the same size of dictionary.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "text_dictionary_generator.h"

int main(int argc, char** argv) {
    auto words = tama::bench::WordsPerReading::OneToSix;
    if (argc > 1 && std::strcmp(argv[1], "--mostly-one-word") == 0) {
        words = tama::bench::WordsPerReading::MostlyOne;
        --argc;
        ++argv;
    }
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr,
                     "usage: make_text_dictionary [--mostly-one-word] OUT [RECORD_BYTES [SEED]]\n");
        return 2;
    }
    const std::size_t bytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1999000;
    const auto seed = static_cast<std::uint32_t>(argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1);
    const tama::bench::GeneratedDictionary d =
        tama::bench::GenerateTextDictionary(bytes, seed, words);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(d.text.data()),
              static_cast<std::streamsize>(d.text.size()));
    if (!out) {
        std::perror(argv[1]);
        return 2;
    }
    std::printf("%s: %zu lines, %zu readings, %zu words, %zu bytes of records\n", argv[1], d.lines,
                d.readings, d.words, d.recordBytes);
    return 0;
}
