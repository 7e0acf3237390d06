#pragma once

// Splitting one line of a text dictionary into its reading and word.

#include <cstdint>
#include <string_view>

namespace tama {

// The fields are views into the split line. Only the first two are kept; count counts all.
struct DictionaryLine {
    std::int32_t count = 0;
    std::u16string_view first;   // the reading
    std::u16string_view second;  // the word; empty when the line has one field
    // A carriage return inside the line is followed by more than blanks, tabs and carriage
    // returns: most likely lines that end in CR alone, which this format reads as one line.
    bool textAfterCarriageReturn = false;
    // Some of that text stands in the third field or later, which is left out.
    bool textLeftOutAfterCarriageReturn = false;
};

// A line's fields with its number in its file, counted from 1.
struct NumberedLine {
    DictionaryLine fields;
    std::int32_t number = 0;
};

// Leading blanks are dropped. A blank, a tab or a carriage return ends a field; after the
// first separator only that character (and the carriage return) separates, and a run of it
// counts once. A line of blanks only has no field.
// TextDictionaryReader applies the same rule to a line's bytes as it decodes them, in two
// copies kept for the conversion's speed (text_dictionary_reader.cpp: LineSplitter::Feed for a
// line in parts, SplitWholeLine for a line in one piece); a change here is a change there, and
// text_dictionary_reader_test ties the three on a table of tricky lines.
DictionaryLine SplitDictionaryLine(std::u16string_view line);

}  // namespace tama
