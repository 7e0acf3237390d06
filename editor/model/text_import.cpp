#include "editor/model/text_import.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "converter/engine/dictionary_line.h"
#include "converter/engine/text_dictionary.h"
#include "core/legacy_text.h"

namespace tama::editor {

namespace {

void TakeLine(const std::string& fileName, std::int32_t lineNumber, const DictionaryLine& fields,
              ImportReading& reading) {
    if (fields.count == 0) return;
    const auto problem = [&](ImportProblem::Kind kind, char32_t character = 0) {
        reading.problems.push_back({kind, fileName, lineNumber, std::u16string(fields.first),
                                    std::u16string(fields.second), character});
    };
    if (fields.first.empty()) {
        problem(ImportProblem::Kind::NoReading);
    } else if (!InSlotDomain(fields.first)) {
        problem(ImportProblem::Kind::NoSlot);
    } else if (fields.second.empty()) {
        problem(ImportProblem::Kind::NoWord);
    } else if (const auto c = FirstUnrepresentable(fields.first)) {
        problem(ImportProblem::Kind::Unencodable, *c);
    } else if (const auto w = FirstUnrepresentable(fields.second)) {
        problem(ImportProblem::Kind::Unencodable, *w);
    } else {
        reading.pairs.push_back({std::u16string(fields.first), std::u16string(fields.second)});
    }
}

using PairView = std::pair<std::u16string_view, std::u16string_view>;

struct PairHash {
    std::size_t operator()(const PairView& pair) const {
        const std::size_t r = std::hash<std::u16string_view>{}(pair.first);
        const std::size_t w = std::hash<std::u16string_view>{}(pair.second);
        return r ^ (w + 0x9E3779B97F4A7C15ull + (r << 6) + (r >> 2));
    }
};

// The pairs AddEntry would find present before the import: for each reading, the words of the
// run of that reading that starts at its insertion place, as far as the run stays inside the
// reading's slot. The insertion place is the slot's first entry whose reading is not less than
// the reading; for readings taken in ascending order it only moves forward, so one walk over
// each slot serves all its readings.
void AddPresentPairs(const EditorDictionary& dictionary, std::vector<std::u16string_view>& readings,
                     std::unordered_set<PairView, PairHash>& present) {
    std::sort(readings.begin(), readings.end(), [](std::u16string_view a, std::u16string_view b) {
        const std::int16_t sa = SlotOfReading(a);
        const std::int16_t sb = SlotOfReading(b);
        return sa != sb ? sa < sb : CompareCodeUnits(a, b) < 0;
    });
    std::int16_t slot = -1;
    std::int32_t at = 0;
    std::int32_t end = 0;
    for (const std::u16string_view reading : readings) {
        const std::int16_t s = SlotOfReading(reading);
        if (s != slot) {
            slot = s;
            const SlotInfo& info = dictionary.Slots()[static_cast<std::size_t>(s)];
            at = info.first;
            end = info.count == 0 ? info.first : info.first + info.count;
        }
        while (at < end && CompareCodeUnits(dictionary.Entry(at).reading, reading) < 0) ++at;
        for (std::int32_t i = at; i < end && dictionary.Entry(i).reading == reading; ++i)
            present.insert({reading, dictionary.Entry(i).word});
    }
}

}  // namespace

ImportReading ReadTextDictionaries(const std::vector<std::string>& fileNames) {
    // Takes each line the converter's reader gives, already split into its fields.
    class Lines final : public TextDictionaryReader::Lines {
      public:
        Lines(const std::string& fileName, ImportReading& reading)
            : fileName_(fileName), reading_(reading) {}
        bool Take(std::span<const DictionaryLine> lines, std::span<const StoredFields>) override {
            for (const DictionaryLine& line : lines)
                TakeLine(fileName_, ++lineNumber_, line, reading_);
            return true;
        }
        bool GoOn() override { return true; }

      private:
        const std::string& fileName_;
        ImportReading& reading_;
        std::int32_t lineNumber_ = 0;
    };

    ImportReading reading;
    TextDictionaryReader reader;
    for (const std::string& fileName : fileNames) {
        Lines lines(fileName, reading);
        const TextDictionaryRead read = reader.Read(fileName, lines);
        if (read.status == TextDictionaryRead::Status::Unreadable)
            reading.unreadable.push_back({fileName, read.error});
    }
    return reading;
}

ImportCheck CheckImport(const EditorDictionary& dictionary, std::span<const DicEntry> pairs) {
    std::unordered_set<std::u16string_view> distinct;
    std::vector<std::u16string_view> readings;
    for (const DicEntry& pair : pairs) {
        if (!InSlotDomain(pair.reading) || pair.word.empty())
            throw std::invalid_argument("an imported pair needs a reading with a slot and a word");
        if (distinct.insert(pair.reading).second) readings.push_back(pair.reading);
    }
    std::unordered_set<PairView, PairHash> present;
    AddPresentPairs(dictionary, readings, present);

    ImportCheck check;
    std::array<std::int32_t, kSlotCount> inserted{};
    for (const DicEntry& pair : pairs) {
        if (present.insert({pair.reading, pair.word}).second) {
            ++check.newEntries;
            ++inserted[static_cast<std::size_t>(SlotOfReading(pair.reading))];
        } else {
            ++check.alreadyPresent;
        }
    }

    if (dictionary.EntryCount() + check.newEntries > kMaxEntries) {
        check.outcome = ImportCheck::Outcome::ListFull;
        return check;
    }
    for (std::size_t s = 0; s < inserted.size(); ++s) {
        if (dictionary.Slots()[s].count + inserted[s] > kMaxSlotEntries) {
            check.outcome = ImportCheck::Outcome::SlotFull;
            check.fullSlot = static_cast<std::int16_t>(s);
            return check;
        }
    }
    return check;
}

ImportResult ApplyImport(EditorDictionary& dictionary, std::span<const DicEntry> pairs,
                         const ImportProgress& progress) {
    ImportResult result;
    result.check = CheckImport(dictionary, pairs);
    if (!result.check.fits()) return result;
    result.added.reserve(static_cast<std::size_t>(result.check.newEntries));
    const auto total = static_cast<std::int32_t>(pairs.size());
    for (std::int32_t i = 0; i < total; ++i) {
        const DicEntry& pair = pairs[static_cast<std::size_t>(i)];
        const AddResult added = dictionary.AddEntry(pair.reading, pair.word);
        if (added.refused()) throw std::logic_error("an import that was checked to fit did not");
        if (added.inserted()) result.added.push_back({added.position, pair});
        if (progress) progress(i + 1, total);
    }
    return result;
}

}  // namespace tama::editor
