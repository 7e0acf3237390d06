#pragma once

// Save's model part: the reading groups Save forms from the entry list, the build that
// reports Save's progress, and the whole sequence of a save (build, the check for a change
// made by another program, the write, the identity of what was written). The window shows
// texts and boxes from what SaveDictionary reports.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/dictionary_builder.h"
#include "core/dictionary_writer.h"
#include "editor/model/entry_list.h"
#include "editor/model/file_identity.h"

namespace tama::editor {

// Save shows its build text when the entries put into groups so far reach a multiple of
// kBuildProgressStep, and its write text after each body byte whose index is a multiple of
// kWriteProgressStep (index 0 included).
inline constexpr std::int32_t kBuildProgressStep = 300;
inline constexpr std::int32_t kWriteProgressStep = 3000;

// Save's reading groups: each run of consecutive entries with equal readings is one group,
// with the run's words in list order, so a group holds one word per entry. A reading in two
// runs gives two groups. When the runs are out of slot order (a loaded file's header can file
// records under other slots than their readings'), the groups are ordered stably by the slot
// of their reading; groups whose reading has no slot, or is empty, go last in list order,
// where the build refuses them.
std::vector<ReadingGroup> FormReadingGroups(const EditorDictionary& dictionary);

// taken: the entries in the groups put in so far; entryCount: all entries.
using SaveBuildProgress = std::function<void(std::int32_t taken, std::int32_t entryCount)>;

// Builds the dictionary Save writes from FormReadingGroups; the build always goes on.
// progress is called after each group that brings taken to a multiple of kBuildProgressStep;
// a multiple that falls inside a group is not reported. A list the format cannot hold is
// Refused, the error naming the reading (NoSlot for a reading without a slot, TooManyWords
// for one with more than 255 entries, and so on); refusedEntry, when given, then takes the
// index of the entry to show the user: the first of the refused group, or the one holding the
// U+0000 (-1 for an empty list).
BuildResult BuildDictionaryForSave(const EditorDictionary& dictionary,
                                   const SaveBuildProgress& progress,
                                   std::int32_t* refusedEntry = nullptr);

// Called for each multiple of kWriteProgressStep among the body bytes written, index 0 first,
// in order, with the index of the body's last byte: what a byte-by-byte write would show.
using SaveWriteProgress = std::function<void(std::int32_t index, std::int32_t lastIndex)>;

struct SaveOutcome {
    enum class Status {
        Saved,
        Refused,         // the list does not fit the format: build.error says why
        ChangedOutside,  // the file is not what expected says; nothing was written
        Failed,          // the write failed: write says where; the old file is as it was unless
                         // write.oldFileLost
        Cancelled,       // the wait for another program's save was given up; nothing was written
    };
    Status status = Status::Saved;
    BuildError buildError{};
    std::int32_t refusedEntry = -1;  // when Refused: the entry to show (BuildDictionaryForSave)
    WriteResult write{};
    FileIdentity identity;  // when Saved: the file as written, for the next save's check
};

// Builds the dictionary and writes it to path. When expected is known, the file must still be
// what it describes, or be gone (a deleted file is simply written again): this is checked
// before the write and once more just before the new file replaces the old one, so that a
// change made meanwhile by another program is never overwritten unasked. An unknown expected
// (a new name, or the user chose to overwrite) writes without a check. whileLocked is called
// while another program's save holds the folder (see LockWait); when it says to give up, the
// save ends Cancelled.
SaveOutcome SaveDictionary(const EditorDictionary& dictionary, const std::filesystem::path& path,
                           const FileIdentity& expected, const SaveBuildProgress& buildProgress,
                           const SaveWriteProgress& writeProgress,
                           const LockWait& whileLocked = nullptr);

}  // namespace tama::editor
