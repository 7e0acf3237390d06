#pragma once

// The generated text dictionaries at the format's limit, each written once per process into a
// folder of its own.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "text_dictionary_generator.h"

namespace tama::bench {

// Records just under the 2,000,000-byte body limit.
inline constexpr std::size_t kLargestRecordBytes = 1999000;

struct LargeInput {
    explicit LargeInput(WordsPerReading words)
        : folder(std::filesystem::temp_directory_path() /
                 ("tama-bench-" + std::to_string(::getpid()) + "-" +
                  std::to_string(static_cast<int>(words)))),
          dictionary(GenerateTextDictionary(kLargestRecordBytes, 1, words)) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(dictionary.text.data()),
                   static_cast<std::streamsize>(dictionary.text.size()));
    }
    ~LargeInput() { std::filesystem::remove_all(folder); }
    LargeInput(const LargeInput&) = delete;
    LargeInput& operator=(const LargeInput&) = delete;

    std::string path() const { return (folder / name).string(); }

    std::filesystem::path folder;
    std::string name = "large.u";
    GeneratedDictionary dictionary;
};

// OneToSix: fewer readings with more words each; MostlyOne: the shape of a real dictionary,
// about 84,000 readings in 128,000 lines.
inline const LargeInput& TheLargeInput(WordsPerReading words = WordsPerReading::OneToSix) {
    if (words == WordsPerReading::MostlyOne) {
        static const LargeInput input(WordsPerReading::MostlyOne);
        return input;
    }
    static const LargeInput input(WordsPerReading::OneToSix);
    return input;
}

}  // namespace tama::bench
