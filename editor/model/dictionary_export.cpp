/*
 * Forms the dictionary's reading groups once, then uses them both to write the text and to find
 * where reading it back would differ. Both passes count one line per word from 1, so a
 * difference's line points into the text returned with it. Writing the bytes to a file is a
 * separate step, which first turns away the open dictionary's own path.
 */
#include "editor/model/dictionary_export.h"

#include <string_view>
#include <unordered_set>

#include "core/reading_words.h"
#include "core/table_order.h"
#include "editor/model/dictionary_saver.h"
#include "editor/model/file_identity.h"

namespace tama::editor {

namespace {

using Kind = BuildBackDifference::Kind;

// The converter takes each reading's distinct words in the order first read, at most 101, and
// orders its readings in table order; Save writes the groups as they are.
void FindDifferences(const std::vector<ReadingGroup>& groups,
                     std::vector<BuildBackDifference>& differences) {
    // Holds views into groups, which must stay unchanged while this runs; the differences get
    // their own copies.
    std::unordered_set<std::u16string_view> readings;
    bool previousTaken = false;
    TableOrderKey previousKey;
    std::int32_t line = 1;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const ReadingGroup& group = groups[g];
        const std::int32_t first = line;
        line += static_cast<std::int32_t>(group.words.size());
        if (!InSlotDomain(group.reading)) {
            differences.push_back({Kind::NotStored, first, group.reading, {}});
            continue;
        }
        if (!readings.insert(group.reading).second) {
            differences.push_back({Kind::ReadingAgain, first, group.reading, {}});
            continue;
        }
        std::unordered_set<std::u16string_view> words;
        for (std::size_t w = 0; w < group.words.size(); ++w) {
            const std::int32_t at = first + static_cast<std::int32_t>(w);
            if (!words.insert(group.words[w]).second) {
                differences.push_back({Kind::WordAgain, at, group.reading, group.words[w]});
            } else if (words.size() == kMaxWordsPerReading + 1) {  // the first one left out
                // Reached only by a new word, and the size equals the limit plus one just once, so
                // a group gets at most one such difference. A repeated word doesn't use up the
                // limit.
                differences.push_back({Kind::TooManyWords, at, group.reading, group.words[w]});
            }
        }
        // Readings with one symbol initial keep the order they were read in, as here.
        const TableOrderKey key = MakeTableOrderKey(group.reading, static_cast<std::uint32_t>(g));
        const auto readingOf = [&](std::uint32_t i) -> std::u16string_view {
            return groups[i].reading;
        };
        // Compares with the last group that was neither unstorable nor a repeat, not with the
        // highest so far: for う, あ, い only あ is reported, since い follows あ.
        if (previousTaken && TableOrderBefore(key, previousKey, readingOf))
            differences.push_back({Kind::OutOfOrder, first, group.reading, {}});
        previousTaken = true;
        previousKey = key;
    }
}

}  // namespace

DictionaryExport ExportTextDictionary(const EditorDictionary& dictionary, TextEncoding encoding) {
    const std::vector<ReadingGroup> groups = FormReadingGroups(dictionary);
    DictionaryExport result;
    TextDictionaryWriter writer(encoding, static_cast<std::size_t>(dictionary.EntryCount()) * 16);
    std::int32_t line = 0;
    for (const ReadingGroup& group : groups) {
        // The reading takes the line of its first word, which the loop below reaches by raising
        // line before use.
        writer.StartReading(group.reading, line + 1);
        for (const std::u16string& word : group.words) writer.AddWord(word, ++line);
    }
    result.text = writer.Take();
    FindDifferences(groups, result.differences);
    return result;
}

bool IsOpenDictionary(const EditorDictionary& dictionary, const std::filesystem::path& path) {
    return IsSameFile(path, dictionary.CurrentPath());
}

ExportOutcome WriteExportFile(const EditorDictionary& dictionary, const std::filesystem::path& path,
                              std::string_view bytes, const LockWait& whileLocked) {
    ExportOutcome outcome;
    if (IsOpenDictionary(dictionary, path)) {
        outcome.status = ExportOutcome::Status::OpenDictionary;
        return outcome;
    }
    // The span views the caller's bytes without copying them, so they must last until the write
    // returns.
    outcome.write = WriteFileSafely(
        path,
        FileContent{{},
                    std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())},
        nullptr, nullptr, nullptr, whileLocked);
    if (!outcome.write.ok()) outcome.status = ExportOutcome::Status::Failed;
    return outcome;
}

}  // namespace tama::editor
