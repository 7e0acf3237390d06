#include "editor/model/dictionary_saver.h"

#include <algorithm>
#include <numeric>

#include "core/legacy_text.h"

namespace tama::editor {

namespace {

// The slot a group's record goes under; kSlotCount, after every slot, when it has none.
std::int16_t SlotKey(const ReadingGroup& group) {
    if (group.reading.empty()) return kSlotCount;
    const std::int16_t slot = InitialSlot(group.reading);
    return HasSlot(slot) ? slot : static_cast<std::int16_t>(kSlotCount);
}

}  // namespace

std::vector<ReadingGroup> FormReadingGroups(const EditorDictionary& dictionary) {
    std::vector<ReadingGroup> groups;
    const std::int32_t count = dictionary.EntryCount();
    for (std::int32_t i = 0; i < count;) {
        ReadingGroup group{std::u16string(dictionary.Entry(i).reading), {}};
        for (; i < count && dictionary.Entry(i).reading == group.reading; ++i)
            group.words.emplace_back(dictionary.Entry(i).word);
        groups.push_back(std::move(group));
    }

    std::vector<std::int16_t> keys(groups.size());
    std::transform(groups.begin(), groups.end(), keys.begin(), SlotKey);
    if (std::is_sorted(keys.begin(), keys.end())) return groups;

    std::vector<std::size_t> order(groups.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<ReadingGroup> ordered;
    ordered.reserve(groups.size());
    for (const std::size_t g : order) ordered.push_back(std::move(groups[g]));
    return ordered;
}

BuildResult BuildDictionaryForSave(const EditorDictionary& dictionary,
                                   const SaveBuildProgress& progress) {
    const std::vector<ReadingGroup> groups = FormReadingGroups(dictionary);
    const std::int32_t entryCount = dictionary.EntryCount();
    std::int32_t taken = 0;
    return BuildDictionary(groups, [&](std::int32_t built, std::int32_t) {
        taken +=
            static_cast<std::int32_t>(groups[static_cast<std::size_t>(built - 1)].words.size());
        if (progress && taken % kBuildProgressStep == 0) progress(taken, entryCount);
        return true;
    });
}

}  // namespace tama::editor
