#include "editor/model/dictionary_saver.h"

#include <algorithm>

#include "core/legacy_text.h"

namespace tama::editor {

namespace {

// A run of consecutive entries with equal readings: one group, one record.
struct Run {
    std::int32_t first = 0;
    std::int32_t count = 0;
};

// The slot a run's record goes under; kSlotCount, after every slot, when it has none.
std::int16_t SlotKey(std::u16string_view reading) {
    if (reading.empty()) return kSlotCount;
    const std::int16_t slot = InitialSlot(reading);
    return HasSlot(slot) ? slot : static_cast<std::int16_t>(kSlotCount);
}

// The runs of the list in the order their groups go to the builder: list order, or stably by
// slot when the runs are out of slot order.
std::vector<Run> OrderedRuns(const EditorDictionary& dictionary) {
    std::vector<Run> runs;
    std::vector<std::int16_t> keys;
    const std::int32_t count = dictionary.EntryCount();
    for (std::int32_t i = 0; i < count;) {
        const std::u16string_view reading = dictionary.Entry(i).reading;
        std::int32_t end = i + 1;
        while (end < count && dictionary.Entry(end).reading == reading) ++end;
        runs.push_back(Run{i, end - i});
        keys.push_back(SlotKey(reading));
        i = end;
    }
    if (std::is_sorted(keys.begin(), keys.end())) return runs;

    std::vector<std::size_t> order(runs.size());
    for (std::size_t r = 0; r < order.size(); ++r) order[r] = r;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<Run> ordered;
    ordered.reserve(runs.size());
    for (const std::size_t r : order) ordered.push_back(runs[r]);
    return ordered;
}

// The entry of a refused run the user is shown: the one holding the U+0000 the build names,
// else the run's first.
std::int32_t RefusedEntryOf(const EditorDictionary& dictionary, const Run& run,
                            const BuildError& error) {
    if (error.kind == BuildError::Kind::NulCharacter) {
        for (std::int32_t e = run.first; e < run.first + run.count; ++e) {
            const EntryView entry = dictionary.Entry(e);
            if (entry.reading.find(u'\0') != std::u16string_view::npos ||
                entry.word.find(u'\0') != std::u16string_view::npos)
                return e;
        }
    }
    return run.first;
}

}  // namespace

std::vector<ReadingGroup> FormReadingGroups(const EditorDictionary& dictionary) {
    std::vector<ReadingGroup> groups;
    for (const Run& run : OrderedRuns(dictionary)) {
        ReadingGroup group{std::u16string(dictionary.Entry(run.first).reading), {}};
        group.words.reserve(static_cast<std::size_t>(run.count));
        for (std::int32_t e = run.first; e < run.first + run.count; ++e)
            group.words.emplace_back(dictionary.Entry(e).word);
        groups.push_back(std::move(group));
    }
    return groups;
}

BuildResult BuildDictionaryForSave(const EditorDictionary& dictionary,
                                   const SaveBuildProgress& progress, std::int32_t* refusedEntry) {
    if (refusedEntry != nullptr) *refusedEntry = -1;
    const std::vector<Run> runs = OrderedRuns(dictionary);
    if (runs.empty())
        return BuildResult{BuildResult::Status::Refused, {}, {BuildError::Kind::NoGroups, {}, 0}};
    // Each group goes to the builder as the bytes the file stores, taken straight from the
    // list: no group is copied out of it as texts first, and the bytes are written through
    // pointers into room that only grows, so that none is cleared first (a resize for each
    // text cleared its room, a tenth of a save).
    DictionaryBuilder builder;
    std::vector<std::uint8_t> readingBytes;
    std::vector<std::uint8_t> storedWords;
    const std::int32_t entryCount = dictionary.EntryCount();
    std::int32_t taken = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const Run& run = runs[r];
        const std::u16string_view reading = dictionary.Entry(run.first).reading;
        // No character takes more than two bytes.
        if (readingBytes.size() < 2 * reading.size()) readingBytes.resize(2 * reading.size());
        bool stored = true;
        const std::size_t readingLength = WriteLegacyBytes(reading, readingBytes.data(), stored);
        std::size_t room = 0;
        for (std::int32_t e = run.first; e < run.first + run.count; ++e)
            room += 2 * dictionary.Entry(e).word.size() + 1;
        if (storedWords.size() < room) storedWords.resize(room);
        std::uint8_t* out = storedWords.data();
        for (std::int32_t e = run.first; e < run.first + run.count; ++e) {
            out += WriteLegacyBytes(dictionary.Entry(e).word, out, stored);
            *out++ = 0;
        }
        const std::span<const std::uint8_t> words(
            storedWords.data(), static_cast<std::size_t>(out - storedWords.data()));
        if (auto error = builder.Add(reading, {readingBytes.data(), readingLength}, words,
                                     static_cast<std::size_t>(run.count), r + 1 == runs.size())) {
            if (refusedEntry != nullptr) *refusedEntry = RefusedEntryOf(dictionary, run, *error);
            return BuildResult{BuildResult::Status::Refused, {}, std::move(*error)};
        }
        taken += run.count;
        if (progress && taken % kBuildProgressStep == 0) progress(taken, entryCount);
    }
    return BuildResult{BuildResult::Status::Built, builder.Finish(), {}};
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
                           const SaveWriteProgress& writeProgress, const LockWait& whileLocked) {
    SaveOutcome outcome;
    const BuildResult built =
        BuildDictionaryForSave(dictionary, buildProgress, &outcome.refusedEntry);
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
        },
        nullptr, whileLocked);
    if (changedMeanwhile) {
        outcome.status = SaveOutcome::Status::ChangedOutside;
        return outcome;
    }
    // Nothing else stops a save's write.
    if (outcome.write.status == WriteResult::Status::Stopped) {
        outcome.status = SaveOutcome::Status::Cancelled;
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
