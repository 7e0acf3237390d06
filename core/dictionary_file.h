#pragma once

// The binary dictionary file: an index header of 85 body offsets, then the body (the records,
// the last one carrying the end mark FF FF instead of its length, then one 0x00 byte).

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_writer.h"
#include "core/legacy_text.h"

namespace tama {

inline constexpr std::size_t kHeaderBytes = 4 * kSlotCount;
inline constexpr std::int32_t kNoRecord = -1;
inline constexpr std::size_t kMaxWordsPerRecord = 255;
inline constexpr std::size_t kMaxRecordLength = 65534;   // 65,535 (FF FF) is the end mark
inline constexpr std::size_t kMaxRecordBytes = 2000000;  // the body buffer's last index

// Entry s is the body offset of slot s's first record, or kNoRecord.
struct IndexHeader {
    std::array<std::int32_t, kSlotCount> offsets;
};

// One reading with the words to store for it, in order: the writer's unit of input.
struct ReadingGroup {
    std::u16string reading;
    std::vector<std::u16string> words;

    bool operator==(const ReadingGroup&) const = default;
};

// Why a group list cannot be put into the format. reading names the group that broke it.
struct BuildError {
    enum class Kind {
        NoGroups,  // nothing to carry the end mark
        EmptyReading,
        NoSlot,  // the reading's initial has no slot
        NoWords,
        TooManyWords,   // value: the number of words
        RecordTooLong,  // value: the record's length in bytes
        BodyTooLarge,   // value: the bytes of records up to and including this group
        NulCharacter,   // a reading or word holds U+0000, which ends texts in the file
        // The group's slot is below the slot of the group before it: the header could not
        // point at each slot's first record. value: the slot of the group before it.
        OutOfSlotOrder,
    };
    Kind kind;
    std::u16string reading;
    std::size_t value = 0;
};

struct BuiltDictionary {
    IndexHeader header;
    std::vector<std::uint8_t> body;  // records, then the terminator byte
};

struct BuildResult {
    enum class Status { Built, Stopped, Refused };
    Status status;
    BuiltDictionary dictionary;  // only when Built
    BuildError error{};          // only when Refused
};

// Called after each group has been put into the body with (groups so far, groups in all);
// returns whether to go on.
using BuildProgress = std::function<bool(std::int32_t built, std::int32_t total)>;

// The header's bytes as the file holds them: 85 little-endian signed 32-bit entries.
std::vector<std::uint8_t> EncodeIndexHeader(const IndexHeader& header);

inline std::uint8_t LowByte(std::int32_t length) {
    return static_cast<std::uint8_t>(length & 0xFF);
}
inline std::uint8_t HighByte(std::int32_t length) {
    return static_cast<std::uint8_t>((length & 0xFF00) / 256);
}

// Builds the header and body from groups given in body order: slot 0, then slots 1 to 84 in
// ascending order. Input the format cannot hold is refused as a whole, and so are groups whose
// slots go down. A reading that comes in two groups of its slot gives two records.
BuildResult BuildDictionary(std::span<const ReadingGroup> groups, const BuildProgress& progress);

// BuildDictionary one group at a time, for callers that hold their groups in another form: the
// converter keeps its texts as the code-page-932 bytes they are stored as. Both forms of Add
// check and lay out a group exactly as BuildDictionary does.
class DictionaryBuilder {
  public:
    // bodyBytes: the room to set aside for the body, when the caller knows its size.
    explicit DictionaryBuilder(std::size_t bodyBytes = kMaxRecordBytes + 1);

    // Puts the group's record into the body; last says that no group follows (only the last
    // record may be longer than kMaxRecordLength, as it carries the end mark). Returns why the
    // group cannot be put into the format, if it cannot; the builder is then of no further use.
    std::optional<BuildError> Add(const ReadingGroup& group, bool last);
    // The same for a group given as its reading (for the slot, and to name it in an error),
    // the code-page-932 bytes of the reading, and its words as the body stores them: each
    // word's bytes followed by 0x00, wordCount of them.
    std::optional<BuildError> Add(std::u16string_view reading,
                                  std::span<const std::uint8_t> readingBytes,
                                  std::span<const std::uint8_t> storedWords, std::size_t wordCount,
                                  bool last);

    // The header and the body, the end mark put on the last record and the terminator byte
    // after it. At least one group must have been added.
    BuiltDictionary Finish();

  private:
    std::optional<BuildError> StartRecord(std::u16string_view reading, std::int16_t slot,
                                          std::int16_t head);
    std::optional<BuildError> EndRecord(std::u16string_view reading, bool last);
    void OpenRecord(std::int16_t slot, std::int16_t head);

    BuiltDictionary built_;
    std::int16_t previousHead_ = 0;  // none; no character has legacy code 0 here
    std::int16_t previousSlot_ = kSymbolSlot;
    std::size_t start_ = 0;  // where the record being put in starts
};

// Writes header and body with WriteFileSafely (see there for the safety, the refusals, the
// failures and the waits while flushing); progress counts over the body, the header having no
// progress of its own.
WriteResult WriteDictionaryFile(const std::filesystem::path& path, const IndexHeader& header,
                                std::span<const std::uint8_t> body, const WriteProgress& progress,
                                const ReplaceQuestion& replaceNow = nullptr,
                                const FlushWait& whileFlushing = nullptr);

// Writes the same bytes as WriteDictionaryFile, in order, to an open descriptor that is not a
// file to replace (tamadic's standard output: a pipe, or a file the shell opened). A failure
// (Failure::Write) or a stop leaves what was written so far there.
WriteResult WriteDictionaryStream(int fd, const IndexHeader& header,
                                  std::span<const std::uint8_t> body,
                                  const WriteProgress& progress);

}  // namespace tama
