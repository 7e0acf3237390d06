#pragma once

// Save's model part: the reading groups Save forms from the entry list, and the build that
// reports Save's progress. The window writes the built dictionary with WriteDictionaryFile,
// which reports once per written piece, and shows each multiple of kWriteProgressStep inside.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/dictionary_file.h"
#include "editor/model/entry_list.h"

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
// for one with more than 255 entries, and so on).
BuildResult BuildDictionaryForSave(const EditorDictionary& dictionary,
                                   const SaveBuildProgress& progress);

}  // namespace tama::editor
