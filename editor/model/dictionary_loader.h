#pragma once

// Loading a binary dictionary file into a new EditorDictionary. The file is read whole in one
// go; the progress the window shows is reported at the same counts as a byte-by-byte read
// would reach them. Nothing of the editor's current dictionary is touched here: the caller
// replaces its dictionary only with a loaded one.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/dictionary_check.h"
#include "editor/model/entry_list.h"
#include "editor/model/file_identity.h"

namespace tama::editor {

class LoadReport {
  public:
    virtual ~LoadReport() = default;
    // After every 3,000th body read (reads counts the final read that meets the end of the
    // file too): reads so far, and the file's length minus 340.
    virtual void BodyRead(std::int32_t reads, std::int32_t bodyBytes) = 0;
    // After a record that ends at a multiple of 300: that body position, and the body count
    // (body length + 1).
    virtual void RecordParsed(std::int32_t position, std::int32_t bodyCount) = 0;
};

struct LoadResult {
    enum class Status {
        Loaded,
        Unreadable,   // cannot be opened or read, not a regular file, or a body over 2,000,000
        Damaged,      // shorter than the header, a header value out of range, or no listed slot
        ParseFailed,  // more entries than the list holds, more than 32,767 under one slot, a
                      // record running past the buffer, or no memory
    };
    enum class Reason {
        None,
        System,  // errorNumber holds errno
        NotRegularFile,
        BodyTooLarge,
        TooShort,
        BadHeader,
        NoListedSlot,
        TooManyEntries,
        SlotTooFull,
        RunsPastBuffer,
        OutOfMemory,
    };
    Status status = Status::Loaded;
    Reason reason = Reason::None;
    int errorNumber = 0;
    EditorDictionary dictionary;  // when Loaded: the file's entries, saved flag true, no path
    FileIdentity identity;        // when Loaded: the file as it was read
    // When Loaded from a file that CheckDictionary does not pass (records filed under another
    // slot than their reading's, say): the first of its problems, and how many there are.
    std::optional<DictionaryProblem> firstProblem;
    std::size_t problems = 0;
};

LoadResult LoadDictionaryFile(const std::filesystem::path& path, LoadReport& report);

}  // namespace tama::editor
