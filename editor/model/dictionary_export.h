#pragma once

// The open dictionary as a text dictionary: Save's reading groups, a line per word, written by
// the writer tamadic dump uses. The export of an unedited loaded file is therefore that file's
// dump, and tamadic build of the EUC-JP export gives the file Save writes, unless the list holds
// what a text dictionary cannot say; the export names each such place. Every export, of text
// or of another input method's form, is written by WriteExportFile.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_writer.h"
#include "core/formats/text_dictionary_writer.h"
#include "editor/model/entry_list.h"

namespace tama::editor {

// Where the converter, reading the export, makes something else of the list than Save does.
// line is the export's line (from 1) of the word concerned, or of its group's first word.
struct BuildBackDifference {
    enum class Kind {
        NotStored,     // the reading is empty or its initial has no slot: the converter leaves
                       // its lines out (and Save refuses the list)
        ReadingAgain,  // the reading has an earlier group too: the converter makes one of both
        WordAgain,     // the word stands earlier in its group: the converter keeps it once
        TooManyWords,  // the 102nd word of a group: the converter keeps the first 101
        OutOfOrder,    // the converter puts this group's reading before the previous group's
    };
    Kind kind = Kind::NotStored;
    std::int32_t line = 0;
    std::u16string reading;
    std::u16string word;  // for WordAgain and TooManyWords

    bool operator==(const BuildBackDifference&) const = default;
};

struct DictionaryExport {
    // The text with its warnings, each at the export's line (from 1) of its text.
    TextExport text;
    // Empty when tamadic build of the EUC-JP text, if it has no warnings, gives the file Save
    // writes. A list loaded from a file the converter wrote is such a list, and stays one under
    // adds, deletes and corrections, unless a correction repeats a word of its reading, a
    // reading gets more than 101 words, or a symbol reading goes in out of the converter's
    // order (which orders symbols by code page 932, AddEntry by code unit).
    std::vector<BuildBackDifference> differences;
};

DictionaryExport ExportTextDictionary(const EditorDictionary& dictionary, TextEncoding encoding);

// An export's write, as SaveDictionary is Save's: the window words what it reports.
struct ExportOutcome {
    enum class Status {
        Written,
        OpenDictionary,  // path is the open dictionary's file: nothing was written
        Failed,          // the write failed or was stopped: write says how
    };
    Status status = Status::Written;
    WriteResult write{};
};

// Whether path names the open dictionary's file, under any of its names (IsSameFile): an
// export there would put text over the dictionary.
bool IsOpenDictionary(const EditorDictionary& dictionary, const std::filesystem::path& path);

// Writes an export's bytes (text, or another input method's form) to path through the writer
// Save uses: the same refusals (a read-only file, a device or FIFO, a link to nothing), and the
// old file kept whatever fails. The open dictionary's file is refused. whileLocked is called
// while another program's save holds the folder; when it says to give up, the write ends
// Failed with the writer's Stopped.
ExportOutcome WriteExportFile(const EditorDictionary& dictionary, const std::filesystem::path& path,
                              std::string_view bytes, const LockWait& whileLocked = nullptr);

}  // namespace tama::editor
