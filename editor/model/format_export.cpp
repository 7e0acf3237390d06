/*
 * Flattens the dictionary's reading groups into numbered reading-word entries and hands them to
 * the SKK or the tab-separated writer, whose result goes back unchanged.
 */
#include "editor/model/format_export.h"

#include <vector>

#include "core/formats/skk_dictionary.h"
#include "core/formats/tsv_dictionary.h"
#include "editor/model/dictionary_saver.h"

namespace tama::editor {

FormatWrite ExportOtherForm(const EditorDictionary& dictionary, OtherForm form,
                            std::u16string_view partOfSpeech) {
    const std::vector<ReadingGroup> groups = FormReadingGroups(dictionary);
    std::vector<FormatEntry> entries;
    entries.reserve(static_cast<std::size_t>(dictionary.EntryCount()));
    std::int32_t line = 0;
    for (const ReadingGroup& group : groups) {
        for (const std::u16string& word : group.words)
            entries.push_back({group.reading, word, ++line});
    }
    if (form == OtherForm::Skk) return WriteSkkDictionary(entries, CharacterEncoding::EucJp);
    TsvWriteOptions options;
    options.windows = true;
    options.partOfSpeech = std::u16string(partOfSpeech);
    return WriteTsvDictionary(entries, options);
}

}  // namespace tama::editor
