// BuildDictionary on groups made from arbitrary bytes, then the reader and the strict check on
// what it built: a list is built exactly when every group keeps within the format, and what
// is built reads back as the groups, record for record, in code page 932.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/dictionary_builder.h"
#include "core/dictionary_check.h"
#include "core/dictionary_reader.h"
#include "core/dictionary_writer.h"
#include "core/legacy_text.h"
#include "fuzz/fuzz_check.h"

namespace {

using tama::fuzz::Require;

// Characters of every kind the format meets: slot-0 symbols, hiragana at both ends, "ヴ",
// initials without a slot, a character code page 932 lacks, one outside the BMP, NUL, and a
// best-fit character.
constexpr char16_t kAlphabet[] = {u'、', u'！', u'ー', u'ぁ', u'あ',     u'い', u'ん',     u'ヴ',
                                  u'カ', u'愛', u'a',  u'?',  u'\uFF71', u'é',  u'\u301C', u'\0'};

std::u16string MakeText(FuzzedDataProvider& input, std::size_t maxCharacters) {
    std::u16string text;
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, maxCharacters);
    for (std::size_t i = 0; i < length && input.remaining_bytes() > 0; ++i) {
        const auto pick = input.ConsumeIntegralInRange<std::size_t>(0, std::size(kAlphabet));
        if (pick == std::size(kAlphabet)) {
            text += u"\U00020B9F";  // a surrogate pair
        } else {
            text += kAlphabet[pick];
        }
    }
    // Now and then a long run, to reach the record and body limits.
    if (!text.empty() && input.ConsumeIntegralInRange<int>(0, 31) == 0)
        text.append(input.ConsumeIntegralInRange<std::size_t>(1, 40000), text.back());
    return text;
}

std::size_t LegacyLength(const std::u16string& text) { return tama::ToLegacyBytes(text).size(); }

bool HoldsNul(const std::u16string& text) { return text.find(u'\0') != std::u16string::npos; }

// Whether the format can hold the groups as given, worked out apart from BuildDictionary.
bool FormatHolds(const std::vector<tama::ReadingGroup>& groups) {
    if (groups.empty()) return false;
    std::size_t body = 0;
    std::int16_t previousSlot = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const tama::ReadingGroup& group = groups[i];
        if (group.reading.empty() || HoldsNul(group.reading)) return false;
        const std::int16_t slot = tama::InitialSlot(group.reading);
        if (!tama::HasSlot(slot) || slot < previousSlot) return false;
        previousSlot = slot;
        if (group.words.empty() || group.words.size() > tama::kMaxWordsPerRecord) return false;
        std::size_t length = 2 + LegacyLength(group.reading) + 1 + 1;
        for (const std::u16string& word : group.words) {
            if (HoldsNul(word)) return false;
            length += LegacyLength(word) + 1;
        }
        if (length > tama::kMaxRecordLength && i + 1 < groups.size()) return false;
        body += length;
        if (body > tama::kMaxRecordBytes) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool inSlotOrder = input.ConsumeBool();
    const auto stopAfter = input.ConsumeIntegral<std::uint16_t>();
    std::vector<tama::ReadingGroup> groups;
    while (input.remaining_bytes() > 0 && groups.size() < 400) {
        tama::ReadingGroup group;
        group.reading = MakeText(input, 6);
        const std::size_t words = input.ConsumeIntegralInRange<std::size_t>(0, 3) == 0
                                      ? input.ConsumeIntegralInRange<std::size_t>(0, 300)
                                      : input.ConsumeIntegralInRange<std::size_t>(0, 3);
        for (std::size_t w = 0; w < words && input.remaining_bytes() > 0; ++w)
            group.words.push_back(MakeText(input, 4));
        groups.push_back(std::move(group));
    }
    if (inSlotOrder) {
        // The order the callers give, where each reading has a slot.
        std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
            const auto slot = [](const std::u16string& r) -> int {
                return r.empty() ? 1000 : tama::InitialSlot(r);
            };
            return slot(a.reading) < slot(b.reading);
        });
    }

    const bool holds = FormatHolds(groups);
    const tama::BuildResult built = tama::BuildDictionary(groups, nullptr);
    Require((built.status == tama::BuildResult::Status::Built) == holds,
            "a list is built exactly when the format holds it");
    if (built.status == tama::BuildResult::Status::Refused) {
        Require(built.error.kind == tama::BuildError::Kind::NoGroups || !groups.empty(),
                "a refusal names a group or the empty list");
    }
    if (built.status != tama::BuildResult::Status::Built) return 0;

    // A stop asked after any group, the last included, gives no result.
    const std::size_t stopAt = 1 + stopAfter % groups.size();
    const tama::BuildResult stopped = tama::BuildDictionary(
        groups,
        [&](std::int32_t done, std::int32_t) { return static_cast<std::size_t>(done) < stopAt; });
    Require(stopped.status == tama::BuildResult::Status::Stopped && stopped.dictionary.body.empty(),
            "a stop gives no result");

    std::vector<std::uint8_t> file = tama::EncodeIndexHeader(built.dictionary.header);
    file.insert(file.end(), built.dictionary.body.begin(), built.dictionary.body.end());
    const tama::DictionaryReading reading = tama::ReadDictionary(file);
    Require(reading.status == tama::DictionaryReading::Status::Read, "the reader reads it");
    Require(reading.records.size() == groups.size(), "one record per group");
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const tama::RecordReading& record = reading.records[i];
        const auto bytesOf = [&](tama::BodyRange range) {
            const auto span = tama::BodyBytes(file, range);
            return std::vector<std::uint8_t>(span.begin(), span.end());
        };
        Require(bytesOf(record.reading) == tama::ToLegacyBytes(groups[i].reading),
                "a record holds its group's reading");
        Require(record.slot == tama::InitialSlot(groups[i].reading),
                "the header files a record under its reading's slot");
        Require(record.count == groups[i].words.size(), "a record counts its group's words");
        for (std::size_t w = 0; w < groups[i].words.size(); ++w) {
            const auto index = static_cast<std::size_t>(record.firstWord) + w;
            Require(bytesOf(reading.words[index]) == tama::ToLegacyBytes(groups[i].words[w]),
                    "a record holds its group's words in order");
        }
        Require(record.endMark == (i + 1 == groups.size()), "the end mark is on the last record");
    }
    const tama::DictionaryCheck check = tama::CheckDictionary(file);
    Require(check.valid(), "the strict check passes what the writer built");
    return 0;
}
