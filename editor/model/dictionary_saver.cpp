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

namespace {

// Whether a file that should hold expected may be replaced: it still does, or it is gone.
bool MayReplace(const std::filesystem::path& path, const FileIdentity& expected) {
    if (!expected.known) return true;
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error) return true;
    return StillTheSame(path, expected);
}

}  // namespace

SaveOutcome SaveDictionary(const EditorDictionary& dictionary, const std::filesystem::path& path,
                           const FileIdentity& expected, const SaveBuildProgress& buildProgress,
                           const SaveWriteProgress& writeProgress) {
    SaveOutcome outcome;
    const BuildResult built = BuildDictionaryForSave(dictionary, buildProgress);
    if (built.status != BuildResult::Status::Built) {
        outcome.status = SaveOutcome::Status::Refused;
        outcome.buildError = built.error;
        return outcome;
    }
    if (!path.empty() && !MayReplace(path, expected)) {
        outcome.status = SaveOutcome::Status::ChangedOutside;
        return outcome;
    }
    bool changedMeanwhile = false;
    outcome.write = WriteDictionaryFile(
        path, built.dictionary.header, built.dictionary.body,
        // Called once a piece has been written: each multiple of the step inside it is shown
        // in turn, index 0 first, as a byte-by-byte write would show them.
        [&, next = std::int32_t{0}](std::int32_t lastWritten, std::int32_t last) mutable {
            for (; next <= lastWritten; next += kWriteProgressStep)
                if (writeProgress) writeProgress(next, last);
            return true;
        },
        // Asked under the writer's lock, so another save of this program cannot slip in
        // between this check and the replace.
        [&] {
            changedMeanwhile = !MayReplace(path, expected);
            return !changedMeanwhile;
        });
    if (changedMeanwhile) {
        outcome.status = SaveOutcome::Status::ChangedOutside;
        return outcome;
    }
    if (!outcome.write.ok()) {
        outcome.status = SaveOutcome::Status::Failed;
        return outcome;
    }
    // What was written, hashed where it lies rather than copied into one buffer.
    outcome.identity = WithBytes(StatFile(path), EncodeIndexHeader(built.dictionary.header),
                                 built.dictionary.body);
    return outcome;
}

}  // namespace tama::editor
