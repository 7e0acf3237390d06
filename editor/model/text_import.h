#pragma once

// Importing text dictionaries (EUC-JP, a reading and a word per line, as the converter reads
// them) into the editor's dictionary, in two steps: the files are read and every line that
// cannot be stored is named before anything changes; then the pairs go in by AddEntry's rule,
// all of them or, when the list or a slot cannot take them, none.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/file_read_error.h"
#include "editor/model/entry_list.h"

namespace tama::editor {

// A line of a text dictionary that the editor cannot store. Line numbers count from 1 in each
// file, as the converter counts them; the reading and the word are the line's first two fields.
struct ImportProblem {
    enum class Kind {
        NoReading,    // the line begins with a tab, so its reading is empty
        NoSlot,       // the reading's initial has no slot (katakana, kanji, ASCII, ...)
        NoWord,       // the line holds a reading only
        Unencodable,  // character, in the reading or the word, has no code page 932 form
                      // (U+FFFD for bytes that are not EUC-JP)
    };
    Kind kind = Kind::NoSlot;
    std::string fileName;
    std::int32_t line = 0;
    std::u16string reading;
    std::u16string word;
    char32_t character = 0;  // for Unencodable

    bool operator==(const ImportProblem&) const = default;
};

struct UnreadableTextDictionary {
    std::string fileName;
    FileReadError error;
};

struct ImportReading {
    std::vector<DicEntry> pairs;  // the lines that can be stored, in file order, repeats kept
    std::vector<ImportProblem> problems;               // in file order
    std::vector<UnreadableTextDictionary> unreadable;  // such a file adds nothing

    // Whether every file was read and every line that holds something can be stored.
    bool Clean() const { return problems.empty() && unreadable.empty(); }
};

// Reads the files in the order given, each whole, with the converter's reader (EUC-JP as
// Windows decodes it, lines ending at LF) and its line splitter; lines of blanks only are
// skipped as the converter skips them. A reading is taken when its initial has a slot, as the
// converter takes it: it need not be what the reading box would keep. Words are taken as they
// stand, not cut to the word box's 32 bytes, as a loaded file's words are; the format's own
// limits (255 words to a reading, 65,534 bytes to a record) are Save's to refuse, as for
// entries typed in.
ImportReading ReadTextDictionaries(const std::vector<std::string>& fileNames);

// What applying pairs would do to the dictionary as it stands.
struct ImportCheck {
    enum class Outcome { Fits, ListFull, SlotFull };
    Outcome outcome = Outcome::Fits;
    std::int32_t newEntries = 0;      // pairs that would be inserted
    std::int32_t alreadyPresent = 0;  // pairs AddEntry would find present (repeats included)
    std::int16_t fullSlot = -1;       // for SlotFull: the first slot that would pass 32,767

    bool fits() const { return outcome == Outcome::Fits; }
};

// Counts, without changing anything, what ApplyImport would add. Each pair must have a reading
// in the slot domain and a word (as ReadTextDictionaries gives them). For a loaded list whose
// header filed entries under other slots than their readings', the count may exceed what
// AddEntry then inserts, never fall short of it, so a check that fits always holds. A list that
// would pass the entry limit is ListFull even when a slot would pass its own as well.
ImportCheck CheckImport(const EditorDictionary& dictionary, std::span<const DicEntry> pairs);

// An entry the import inserted: AddEntry's position at the moment of its insertion. Deleting
// the added entries at their positions in the reverse order restores the list; adding them
// again in order with AddEntry gives the same positions.
struct AddedEntry {
    std::int32_t position = 0;
    DicEntry entry;

    bool operator==(const AddedEntry&) const = default;
};

struct ImportResult {
    ImportCheck check;              // when it does not fit, nothing was changed
    std::vector<AddedEntry> added;  // in the order of insertion; empty when refused

    bool applied() const { return check.fits(); }
};

// done: pairs handled so far (added or found present); total: all pairs.
using ImportProgress = std::function<void(std::int32_t done, std::int32_t total)>;

// Checks the pairs as CheckImport does and, when they fit, adds them in order with AddEntry,
// which skips a pair already present. progress, when given, is called after each pair; the
// dictionary is then between two AddEntry calls.
ImportResult ApplyImport(EditorDictionary& dictionary, std::span<const DicEntry> pairs,
                         const ImportProgress& progress = nullptr);

}  // namespace tama::editor
