#pragma once

// A dictionary's entries as text dictionary lines: one "reading<separator>word" line per entry,
// in file order, that the converter splits back into the same reading and word.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/dictionary_reader.h"

namespace tama {

enum class DumpEncoding { EucJp, Utf8 };

// Something a line could not carry as it stands. offset is the file offset of the text.
struct DumpWarning {
    enum class Kind {
        Unencodable,   // character has no form in the encoding: written as "?"
        NotSplitBack,  // the line does not split back into the reading and the word (a line
                       // break in either, a blank or tab in the reading, both in the word)
    };
    Kind kind;
    std::int32_t offset = 0;
    std::u16string reading;
    std::u16string word;
    char32_t character = 0;  // for Unencodable
};

struct Dump {
    std::string text;  // the lines, each ended by a line feed
    std::vector<DumpWarning> warnings;
};

// The separator is a tab, or a blank when the word holds a tab: the converter's splitter keeps
// to the first separator it meets, so the word may then hold blanks or tabs but not both.
Dump DumpDictionary(std::span<const std::uint8_t> fileBytes, const DictionaryReading& reading,
                    DumpEncoding encoding);

}  // namespace tama
