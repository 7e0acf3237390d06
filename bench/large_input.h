#pragma once

// The generated text dictionary at the format's limit, written once per process into a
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
    LargeInput()
        : folder(std::filesystem::temp_directory_path() /
                 ("tama-bench-" + std::to_string(::getpid()))),
          dictionary(GenerateTextDictionary(kLargestRecordBytes)) {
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

inline const LargeInput& TheLargeInput() {
    static const LargeInput input;
    return input;
}

}  // namespace tama::bench
